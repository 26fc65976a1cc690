// The skeleton JSON reader (json-c parses; this walks the objects).
//
// The text is one object:
//   "bones": [{"name", "parent", "length", "x", "y", "rotation", "scaleX", "scaleY"}]
//            (a parent is an earlier bone; the first bone is the root)
//   "slots": [{"name", "bone", "color": "rrggbbaa", "attachment"}]  (in draw order)
//   "skins": {"<skin>": {"<slot>": {"<name>": attachment}}}, or
//            [{"name": "<skin>", "attachments": {"<slot>": {"<name>": attachment}}}]
//   attachment: {"type": "region" (the default), "boundingbox" or "mesh", "path"/"name"
//            (the atlas region, by default the attachment's name), "color";
//            region: "x", "y", "rotation", "scaleX", "scaleY", "width", "height";
//            bounding box: "vertexCount", "vertices";
//            mesh: "uvs" (0..1 over the region), "triangles", "vertices"}
//            Vertices are x, y pairs, or when their count is not twice the vertex
//            count, per vertex a bone count and that many bone index, x, y, weight.
//   "events": {"<name>": {"int", "float", "string"}}
//   "animations": {"<name>": {
//            "bones": {"<bone>": {"rotate": [{"time", "angle"}],
//                                  "translate": [{"time", "x", "y"}], "scale": [{"time", "x", "y"}]}},
//            "slots": {"<slot>": {"attachment": [{"time", "name"}], "color": [{"time", "color"}]}},
//            "events": [{"time", "name", "int", "float", "string"}]}}
//   Keyed frames take "curve": "stepped" to hold until the next frame; any
//   other curve is linear. The duration is the last keyed time.
#include <json-c/json.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "Files/Animation/Runtime/SkelAnimation.h"

namespace skel {

namespace {

// Nesting the reader accepts (the format needs six levels).
constexpr int kJsonDepth = 32;

// Carried through all the read functions. Fail returns false so that a check can report and leave
// in one statement, and the first message is kept because it is the one nearest the cause.
struct Reader {
    const AtlasAttachmentLoader& loader;
    std::string error;
    bool Fail(const std::string& text)
    {
        if (error.empty()) error = text;
        return false;
    }
};

// Looks up a member without taking a reference, so the result lives only as long as the root
// object. A null or non-object parent gives null, and so does a JSON null, which json-c hands out
// as a null pointer; both therefore read as missing.
json_object* Member(json_object* object, const char* key)
{
    json_object* value = nullptr;
    if (object == nullptr || !json_object_is_type(object, json_type_object)) return nullptr;
    return json_object_object_get_ex(object, key, &value) ? value : nullptr;
}

bool IsNumber(json_object* v) { return json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int); }

// A finite number member, or the default; false when present but not a number.
bool Number(Reader& r, json_object* object, const char* key, float fallback, float* out)
{
    json_object* v = Member(object, key);
    if (v == nullptr) {
        *out = fallback;
        return true;
    }
    // json-c would also convert texts and booleans, so the type is checked as well. The limit lies
    // just under the largest float, which keeps the narrowing below from overflowing.
    const double d = json_object_get_double(v);
    if (!IsNumber(v) || !std::isfinite(d) || std::fabs(d) > 3.0e38)
        return r.Fail(std::string("\"") + key + "\" is not a number");
    *out = float(d);
    return true;
}

bool Integer(Reader& r, json_object* object, const char* key, int fallback, int* out)
{
    json_object* v = Member(object, key);
    if (v == nullptr) {
        *out = fallback;
        return true;
    }
    // Read as a double so that a value outside int is seen and refused instead of clamped. A
    // fraction is accepted and cut off: 2.7 gives 2.
    const double d = json_object_get_double(v);
    // Written as a negated range so that a NaN, which fails every comparison, is refused too.
    if (!IsNumber(v) || !(d >= INT_MIN && d <= INT_MAX)) return r.Fail(std::string("\"") + key + "\" is not an integer");
    *out = int(d);
    return true;
}

// A text member; false when present but not a text.
bool Text(Reader& r, json_object* object, const char* key, std::string* out, bool* present = nullptr)
{
    json_object* v = Member(object, key);
    // present separates a missing or null member from an empty text, which the attachment frames
    // and the parent lookup depend on.
    if (present) *present = v != nullptr && !json_object_is_type(v, json_type_null);
    // out is left alone here, so a caller sets its default in out beforehand.
    if (v == nullptr || json_object_is_type(v, json_type_null)) return true;
    if (!json_object_is_type(v, json_type_string)) return r.Fail(std::string("\"") + key + "\" is not a text");
    // Copied by length, so the text outlives the JSON object and may contain zero bytes.
    out->assign(json_object_get_string(v), size_t(json_object_get_string_len(v)));
    return true;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads red, green, blue and alpha as two hex digits each, scaled to 0..1: "ff8000ff" gives 1,
// about 0.502, 0 and 1. A missing colour keeps what out already holds.
bool ColourOf(Reader& r, json_object* object, const char* key, Colour* out)
{
    std::string text;
    bool present = false;
    if (!Text(r, object, key, &text, &present)) return false;
    if (!present) return true;
    if (text.size() != 8) return r.Fail("a colour is not eight hex digits: " + text);
    // Collected here first, so a bad digit leaves out unchanged.
    float channel[4];
    for (int k = 0; k < 4; ++k) {
        const int hi = HexDigit(text[2 * size_t(k)]), lo = HexDigit(text[2 * size_t(k) + 1]);
        if (hi < 0 || lo < 0) return r.Fail("a colour is not eight hex digits: " + text);
        channel[k] = float(hi * 16 + lo) / 255.0f;
    }
    *out = {channel[0], channel[1], channel[2], channel[3]};
    return true;
}

bool Floats(Reader& r, json_object* array, const char* what, std::vector<float>* out)
{
    // A missing list counts as an empty one; callers that need a certain number of values must
    // check the size.
    if (array == nullptr) return true;
    if (!json_object_is_type(array, json_type_array)) return r.Fail(std::string("\"") + what + "\" is not a list");
    const size_t n = json_object_array_length(array);
    out->reserve(n);
    for (size_t i = 0; i < n; ++i) {
        json_object* v = json_object_array_get_idx(array, i);
        const double d = json_object_get_double(v);
        if (!IsNumber(v) || !std::isfinite(d) || std::fabs(d) > 3.0e38)
            return r.Fail(std::string("\"") + what + "\" holds a value that is not a number");
        out->push_back(float(d));
    }
    return true;
}

// Vertices of a bounding box or mesh of vertexCount vertices.
bool Vertices(Reader& r, json_object* object, size_t vertexCount, size_t boneCount, VertexAttachment& attachment)
{
    std::vector<float> values;
    if (!Floats(r, Member(object, "vertices"), "vertices", &values)) return false;
    // Set the same way for both forms, since each vertex ends up as one x, y pair whether or not
    // it is weighted.
    attachment.worldVerticesLength = vertexCount * 2;
    // The size alone tells the forms apart. A weighted vertex takes at least five numbers, a count
    // and one group of four, so a well-formed weighted list cannot have two per vertex unless both
    // are empty.
    if (values.size() == vertexCount * 2) {
        attachment.vertices = std::move(values);
        return true;
    }
    size_t at = 0;
    for (size_t v = 0; v < vertexCount; ++v) {
        if (at >= values.size()) return r.Fail("the weighted vertices of " + attachment.name + " end early");
        // Splits the mixed list in two: 2, 0, 10, 0, 0.5, 1, -5, 0, 0.5 puts 2, 0, 1 into bones
        // and 10, 0, 0.5, -5, 0, 0.5 into vertices. The count stays in bones so that a reader
        // knows how many groups belong to the vertex.
        const float count = values[at++];
        // The numbers arrive as floats, so a fraction must be refused before the cast would
        // silently cut it off.
        if (!(count >= 1 && count <= float(boneCount)) || count != std::floor(count))
            return r.Fail("a weighted vertex of " + attachment.name + " names a bad bone count");
        attachment.bones.push_back(int(count));
        for (int k = 0; k < int(count); ++k) {
            // at never exceeds the size, so the subtraction cannot wrap round.
            if (values.size() - at < 4) return r.Fail("the weighted vertices of " + attachment.name + " end early");
            const float bone = values[at];
            // Checked here so that the stored index stays within the skeleton's bone list.
            if (!(bone >= 0 && bone < float(boneCount)) || bone != std::floor(bone))
                return r.Fail("a weighted vertex of " + attachment.name + " names a bone that does not exist");
            attachment.bones.push_back(int(bone));
            attachment.vertices.insert(attachment.vertices.end(), values.begin() + long(at) + 1,
                                       values.begin() + long(at) + 4);
            at += 4;
        }
    }
    // Left-over numbers mean the list and the vertex count disagree, so the attachment is refused
    // rather than read in part.
    if (at != values.size()) return r.Fail("the weighted vertices of " + attachment.name + " run past their count");
    return true;
}

// Builds one attachment of the named type. A null result comes with a message in the reader, so
// callers only pass the failure on.
std::unique_ptr<Attachment> ReadAttachment(Reader& r, const SkeletonData& data, const std::string& name,
                                           json_object* object)
{
    if (!json_object_is_type(object, json_type_object)) {
        r.Fail("attachment " + name + " is not an object");
        return nullptr;
    }
    std::string type = "region", actualName = name, path;
    bool hasPath = false;
    if (!Text(r, object, "type", &type) || !Text(r, object, "name", &actualName)) return nullptr;
    // Set after "name" is read, so the atlas lookup falls back from "path" to "name" and then to
    // the key in the skin.
    path = actualName;
    if (!Text(r, object, "path", &path, &hasPath)) return nullptr;

    if (type == "region") {
        std::string error;
        auto region = r.loader.NewRegionAttachment(actualName, path, &error);
        if (region == nullptr) {
            r.Fail(error);
            return nullptr;
        }
        RegionAttachment& a = *region;
        // The size defaults to the region's original, untrimmed size, or to 32 when the loader
        // gave an attachment without an atlas region.
        if (!Number(r, object, "x", 0, &a.x) || !Number(r, object, "y", 0, &a.y) ||
            !Number(r, object, "rotation", 0, &a.rotation) || !Number(r, object, "scaleX", 1, &a.scaleX) ||
            !Number(r, object, "scaleY", 1, &a.scaleY) ||
            !Number(r, object, "width", a.region ? float(a.region->originalWidth) : 32, &a.width) ||
            !Number(r, object, "height", a.region ? float(a.region->originalHeight) : 32, &a.height) ||
            !ColourOf(r, object, "color", &a.colour))
            return nullptr;
        a.UpdateOffset();
        return region;
    }
    if (type == "boundingbox") {
        auto box = std::make_unique<BoundingBoxAttachment>(actualName);
        int count = 0;
        if (!Integer(r, object, "vertexCount", 0, &count)) return nullptr;
        // Bounds the count before it is turned into size_t, where a negative one would become
        // huge.
        if (count < 0 || count > 65536) {
            r.Fail("bounding box " + actualName + " has a bad vertex count");
            return nullptr;
        }
        if (!Vertices(r, object, size_t(count), data.bones.size(), *box)) return nullptr;
        return box;
    }
    if (type == "mesh") {
        auto mesh = std::make_unique<MeshAttachment>(actualName);
        mesh->path = path;
        // The pointer belongs to the atlas, so the atlas must outlive the skeleton data. Meshes
        // ask the atlas directly, while region attachments go through the loader.
        mesh->region = r.loader.AtlasOf().FindRegion(path);
        if (mesh->region == nullptr) {
            r.Fail("Region not found in atlas: " + path + " (mesh attachment: " + actualName + ")");
            return nullptr;
        }
        if (!Floats(r, Member(object, "uvs"), "uvs", &mesh->regionUVs) || !ColourOf(r, object, "color", &mesh->colour))
            return nullptr;
        // The uvs set the vertex count, two numbers each. The cap of 65536 vertices makes 65535
        // the highest index, the most a uint16_t can hold.
        if (mesh->regionUVs.size() % 2 != 0 || mesh->regionUVs.size() > 2 * 65536) {
            r.Fail("mesh " + actualName + " has a bad uv count");
            return nullptr;
        }
        const size_t vertexCount = mesh->regionUVs.size() / 2;
        // Read as floats to share the list check. Floats hold whole numbers exactly far beyond
        // 65535, so no index is rounded on the way.
        std::vector<float> triangles;
        if (!Floats(r, Member(object, "triangles"), "triangles", &triangles)) return nullptr;
        if (triangles.size() % 3 != 0) {
            r.Fail("mesh " + actualName + " has a triangle list that is not whole triangles");
            return nullptr;
        }
        for (float index : triangles) {
            // Every index is checked before the cast, which would otherwise wrap a large one round
            // to some other vertex.
            if (!(index >= 0 && index < float(vertexCount)) || index != std::floor(index)) {
                r.Fail("mesh " + actualName + " names a vertex that does not exist");
                return nullptr;
            }
            mesh->triangles.push_back(uint16_t(index));
        }
        if (!Vertices(r, object, vertexCount, data.bones.size(), *mesh)) return nullptr;
        mesh->UpdateUVs(r.loader.AtlasOf());
        return mesh;
    }
    r.Fail("attachment " + actualName + " has an unknown type: " + type);
    return nullptr;
}

// Builds one skin, looking its slots up by name, so the slots must already be read. A null slots
// gives an empty skin. The skin joins the data only after all its attachments have been read.
bool ReadSkin(Reader& r, SkeletonData& data, const std::string& skinName, json_object* slots)
{
    if (slots != nullptr && !json_object_is_type(slots, json_type_object))
        return r.Fail("skin " + skinName + " is not an object");
    auto skin = std::make_unique<Skin>(skinName);
    if (slots != nullptr) {
    // The json-c macro declares the key and value variables itself. Both are borrowed from the
    // object being walked.
    json_object_object_foreach(slots, slotName, attachments)
    {
        const int slot = data.FindSlotIndex(slotName);
        if (slot < 0) return r.Fail(std::string("Skin slot not found: ") + slotName);
        if (!json_object_is_type(attachments, json_type_object))
            return r.Fail(std::string("the attachments of slot ") + slotName + " are not an object");
        json_object_object_foreach(attachments, attachmentName, value)
        {
            std::unique_ptr<Attachment> attachment = ReadAttachment(r, data, attachmentName, value);
            if (attachment == nullptr) return false;
            // Done after reading, because the attachment's own "name" was needed for the atlas
            // lookup but lookups in the skin go by the key.
            attachment->name = attachmentName; // the key names it in the skin
            skin->Add(slot, std::move(attachment));
        }
    }
    }
    // A plain pointer taken before the move; it stays good because moving the unique_ptr does not
    // move the skin itself.
    if (skinName == "default") data.defaultSkin = skin.get();
    data.skins.push_back(std::move(skin));
    return true;
}

// Keyed frames: every element an object with a "time" not below the last.
bool ReadFrames(Reader& r, json_object* list, const std::string& what, KeyedFrames& frames, float* duration)
{
    // Called before the values of a timeline are read. Success means the list is an array of
    // objects with one entry in frames for each, so callers can fetch the elements again without
    // checks.
    if (!json_object_is_type(list, json_type_array)) return r.Fail(what + " is not a list");
    const size_t n = json_object_array_length(list);
    for (size_t i = 0; i < n; ++i) {
        json_object* frame = json_object_array_get_idx(list, i);
        if (!json_object_is_type(frame, json_type_object)) return r.Fail(what + " holds a frame that is not an object");
        float time;
        if (!Number(r, frame, "time", 0, &time)) return false;
        // Equal times pass, which allows a sudden jump: the sampling picks the later of the two.
        // The order matters because frames are found by binary search.
        if (time < 0 || (!frames.times.empty() && time < frames.times.back()))
            return r.Fail(what + " has frames out of order");
        std::string curve;
        if (!Text(r, frame, "curve", &curve)) return false;
        frames.times.push_back(time);
        frames.stepped.push_back(curve == "stepped");
        *duration = std::max(*duration, time);
    }
    return true;
}

// Reads the bone, slot and event timelines of one animation. Names are turned into indexes or
// pointers here, so applying needs no bone, slot or event lookup by name. An unknown name or
// timeline kind fails the whole read.
bool ReadAnimation(Reader& r, SkeletonData& data, const std::string& name, json_object* object)
{
    if (!json_object_is_type(object, json_type_object)) return r.Fail("animation " + name + " is not an object");
    auto animation = std::make_unique<Animation>();
    animation->name = name;
    // Every ReadFrames call below raises this one value, so it ends as the latest keyed time of
    // all the timelines, events included.
    float& duration = animation->duration;

    if (json_object* bones = Member(object, "bones")) {
        if (!json_object_is_type(bones, json_type_object)) return r.Fail("the bones of " + name + " are not an object");
        json_object_object_foreach(bones, boneName, timelines)
        {
            const int bone = data.FindBoneIndex(boneName);
            if (bone < 0) return r.Fail(std::string("Bone not found: ") + boneName);
            if (!json_object_is_type(timelines, json_type_object))
                return r.Fail(std::string("the timelines of bone ") + boneName + " are not an object");
            json_object_object_foreach(timelines, kind, list)
            {
                // Used only in messages, to say which timeline is at fault.
                const std::string what = name + " " + boneName + " " + kind;
                if (std::strcmp(kind, "rotate") == 0) {
                    auto timeline = std::make_unique<RotateTimeline>();
                    timeline->bone_ = bone;
                    if (!ReadFrames(r, list, what, timeline->frames, &duration)) return false;
                    // Adds one angle per keyed frame, keeping angles as long as frames.times;
                    // RotateTimeline::Apply indexes both with the same frame number.
                    for (size_t i = 0; i < timeline->frames.times.size(); ++i) {
                        float angle;
                        if (!Number(r, json_object_array_get_idx(list, i), "angle", 0, &angle)) return false;
                        timeline->angles.push_back(angle);
                    }
                    animation->timelines.push_back(std::move(timeline));
                } else if (std::strcmp(kind, "translate") == 0 || std::strcmp(kind, "scale") == 0) {
                    auto timeline = std::make_unique<TranslateTimeline>();
                    timeline->bone_ = bone;
                    timeline->scale = std::strcmp(kind, "scale") == 0;
                    // The neutral value of each kind: a scale left out multiplies by 1 and a
                    // translation left out adds 0.
                    const float fallback = timeline->scale ? 1.0f : 0.0f;
                    if (!ReadFrames(r, list, what, timeline->frames, &duration)) return false;
                    for (size_t i = 0; i < timeline->frames.times.size(); ++i) {
                        float vx, vy;
                        json_object* frame = json_object_array_get_idx(list, i);
                        if (!Number(r, frame, "x", fallback, &vx) || !Number(r, frame, "y", fallback, &vy)) return false;
                        timeline->xs.push_back(vx);
                        timeline->ys.push_back(vy);
                    }
                    animation->timelines.push_back(std::move(timeline));
                } else {
                    return r.Fail("unknown bone timeline: " + what);
                }
            }
        }
    }

    if (json_object* slots = Member(object, "slots")) {
        if (!json_object_is_type(slots, json_type_object)) return r.Fail("the slots of " + name + " are not an object");
        json_object_object_foreach(slots, slotName, timelines)
        {
            const int slot = data.FindSlotIndex(slotName);
            if (slot < 0) return r.Fail(std::string("Slot not found: ") + slotName);
            if (!json_object_is_type(timelines, json_type_object))
                return r.Fail(std::string("the timelines of slot ") + slotName + " are not an object");
            json_object_object_foreach(timelines, kind, list)
            {
                const std::string what = name + " " + slotName + " " + kind;
                if (std::strcmp(kind, "attachment") == 0) {
                    auto timeline = std::make_unique<AttachmentTimeline>();
                    timeline->slot = slot;
                    if (!ReadFrames(r, list, what, timeline->frames, &duration)) return false;
                    for (size_t i = 0; i < timeline->frames.times.size(); ++i) {
                        std::string attachment;
                        bool present = false;
                        if (!Text(r, json_object_array_get_idx(list, i), "name", &attachment, &present)) return false;
                        // A missing or null name is kept as false, which empties the slot when the
                        // frame is reached. hasName and names both grow for every frame so that
                        // they stay in step with the times.
                        timeline->hasName.push_back(present);
                        // Not checked against the skins here; the name is looked up in the
                        // skeleton each time the timeline is applied.
                        timeline->names.push_back(attachment);
                    }
                    animation->timelines.push_back(std::move(timeline));
                } else if (std::strcmp(kind, "color") == 0) {
                    auto timeline = std::make_unique<ColourTimeline>();
                    timeline->slot = slot;
                    if (!ReadFrames(r, list, what, timeline->frames, &duration)) return false;
                    for (size_t i = 0; i < timeline->frames.times.size(); ++i) {
                        // Made anew for each frame, so a frame without a colour gets the type's
                        // default and not the colour of the frame before.
                        Colour c;
                        if (!ColourOf(r, json_object_array_get_idx(list, i), "color", &c)) return false;
                        timeline->colours.push_back(c);
                    }
                    animation->timelines.push_back(std::move(timeline));
                } else {
                    return r.Fail("unknown slot timeline: " + what);
                }
            }
        }
    }

    if (json_object* events = Member(object, "events")) {
        auto timeline = std::make_unique<EventTimeline>();
        // Serves to check the order and raise the duration; only the times are carried over, into
        // the events themselves.
        KeyedFrames frames;
        if (!ReadFrames(r, events, name + " events", frames, &duration)) return false;
        for (size_t i = 0; i < frames.times.size(); ++i) {
            json_object* e = json_object_array_get_idx(events, i);
            std::string eventName;
            if (!Text(r, e, "name", &eventName)) return false;
            const EventData* eventData = data.FindEvent(eventName);
            if (eventData == nullptr) return r.Fail("Event not found: " + eventName);
            Event event;
            // Points into the skeleton data, which must therefore outlive the event. The target is
            // a heap object of its own, so it does not move when the list grows.
            event.data = eventData;
            event.time = frames.times[i];
            // A keyed event takes its missing numbers from the event's definition. A missing text
            // is not filled in; hasString records whether the frame gave its own.
            if (!Integer(r, e, "int", eventData->intValue, &event.intValue) ||
                !Number(r, e, "float", eventData->floatValue, &event.floatValue) ||
                !Text(r, e, "string", &event.stringValue, &event.hasString))
                return false;
            timeline->events.push_back(std::move(event));
        }
        animation->timelines.push_back(std::move(timeline));
    }

    data.animations.push_back(std::move(animation));
    return true;
}

// Reads the sections in the order they depend on each other: slots name bones, skins name slots,
// and animations name bones, slots and events. Moving a section ahead of one it names would make
// its lookups fail. The order in the text itself does not matter.
bool ReadRoot(Reader& r, SkeletonData& data, json_object* root)
{
    if (!json_object_is_type(root, json_type_object)) return r.Fail("the skeleton is not an object");

    json_object* bones = Member(root, "bones");
    if (bones != nullptr && !json_object_is_type(bones, json_type_array)) return r.Fail("\"bones\" is not a list");
    const size_t boneCount = bones ? json_object_array_length(bones) : 0;
    for (size_t i = 0; i < boneCount; ++i) {
        json_object* b = json_object_array_get_idx(bones, i);
        if (!json_object_is_type(b, json_type_object)) return r.Fail("a bone is not an object");
        BoneData bone;
        bone.index = int(i);
        std::string parent;
        bool hasParent = false;
        if (!Text(r, b, "name", &bone.name) || !Text(r, b, "parent", &parent, &hasParent) ||
            !Number(r, b, "length", 0, &bone.length) || !Number(r, b, "x", 0, &bone.x) ||
            !Number(r, b, "y", 0, &bone.y) || !Number(r, b, "rotation", 0, &bone.rotation) ||
            !Number(r, b, "scaleX", 1, &bone.scaleX) || !Number(r, b, "scaleY", 1, &bone.scaleY))
            return false;
        if (hasParent) {
            // Looked up before this bone is added, so only earlier bones can match. A parent's
            // index is thus lower than its child's, which rules out cycles and lets a single
            // forward pass meet parents first.
            bone.parent = data.FindBoneIndex(parent);
            if (bone.parent < 0) return r.Fail("Parent bone not found: " + parent);
        } else if (i > 0) {
            return r.Fail("bone " + bone.name + " has no parent; only the first bone is the root");
        }
        data.bones.push_back(std::move(bone));
    }

    json_object* slots = Member(root, "slots");
    if (slots != nullptr && !json_object_is_type(slots, json_type_array)) return r.Fail("\"slots\" is not a list");
    const size_t slotCount = slots ? json_object_array_length(slots) : 0;
    for (size_t i = 0; i < slotCount; ++i) {
        json_object* s = json_object_array_get_idx(slots, i);
        if (!json_object_is_type(s, json_type_object)) return r.Fail("a slot is not an object");
        SlotData slot;
        // The place in the list becomes both the slot's number and its draw order.
        slot.index = int(i);
        std::string bone;
        // A missing colour keeps the default of SlotData. hasAttachment records whether the slot
        // starts with an attachment at all.
        if (!Text(r, s, "name", &slot.name) || !Text(r, s, "bone", &bone) || !ColourOf(r, s, "color", &slot.colour) ||
            !Text(r, s, "attachment", &slot.attachmentName, &slot.hasAttachment))
            return false;
        slot.bone = data.FindBoneIndex(bone);
        if (slot.bone < 0) return r.Fail("Slot bone not found: " + bone);
        data.slots.push_back(std::move(slot));
    }

    if (json_object* skins = Member(root, "skins")) {
        // In the object form the key is the skin's name; in the list form the name and the
        // attachments are members of each element. Both end in ReadSkin.
        if (json_object_is_type(skins, json_type_object)) {
            json_object_object_foreach(skins, skinName, value)
            {
                if (!ReadSkin(r, data, skinName, value)) return false;
            }
        } else if (json_object_is_type(skins, json_type_array)) {
            for (size_t i = 0; i < json_object_array_length(skins); ++i) {
                json_object* s = json_object_array_get_idx(skins, i);
                std::string skinName;
                if (!Text(r, s, "name", &skinName)) return false;
                // Member gives null when "attachments" is missing, which ReadSkin takes as a skin
                // without attachments.
                if (!ReadSkin(r, data, skinName, Member(s, "attachments"))) return false;
            }
        } else {
            return r.Fail("\"skins\" is neither an object nor a list");
        }
    }

    if (json_object* events = Member(root, "events")) {
        if (!json_object_is_type(events, json_type_object)) return r.Fail("\"events\" is not an object");
        json_object_object_foreach(events, eventName, value)
        {
            // Allocated singly because the animations read below keep pointers to these
            // definitions.
            auto event = std::make_unique<EventData>();
            event->name = eventName;
            if (!json_object_is_type(value, json_type_object)) return r.Fail("event " + event->name + " is not an object");
            if (!Integer(r, value, "int", 0, &event->intValue) || !Number(r, value, "float", 0, &event->floatValue) ||
                !Text(r, value, "string", &event->stringValue))
                return false;
            data.events.push_back(std::move(event));
        }
    }

    if (json_object* animations = Member(root, "animations")) {
        if (!json_object_is_type(animations, json_type_object)) return r.Fail("\"animations\" is not an object");
        json_object_object_foreach(animations, animationName, value)
        {
            if (!ReadAnimation(r, data, animationName, value)) return false;
        }
    }
    return true;
}

} // namespace

// Parses the text, checks that nothing but white space follows it, and fills a new SkeletonData
// from the objects. On failure it returns null with the reason in m_error, and partly filled data
// is discarded.
std::unique_ptr<SkeletonData> SkeletonJson::Read(const char* text, size_t length)
{
    m_error.clear();
    if (text == nullptr || length == 0) {
        m_error = "the skeleton text is empty";
        return nullptr;
    }
    // json_tokener_parse_ex takes its length as an int, so a longer text would be passed on with a
    // wrong length.
    if (length > size_t(INT_MAX)) {
        m_error = "the skeleton text is too long";
        return nullptr;
    }
    // The depth limit makes deeply nested text a parse error instead of letting it grow the
    // parser's stack.
    json_tokener* tokener = json_tokener_new_ex(kJsonDepth);
    if (tokener == nullptr) {
        m_error = "out of memory";
        return nullptr;
    }
    json_object* root = json_tokener_parse_ex(tokener, text, int(length));
    // The status and the end position belong to the tokener, so both are taken before it is freed.
    // A text that breaks off early gives a status other than success and is refused below.
    const json_tokener_error status = json_tokener_get_error(tokener);
    size_t end = size_t(json_tokener_get_parse_end(tokener));
    json_tokener_free(tokener);
    while (end < length && (text[end] == ' ' || text[end] == '\n' || text[end] == '\r' || text[end] == '\t')) ++end;
    if (root == nullptr || status != json_tokener_success || end != length) {
        m_error = std::string("Invalid skeleton JSON: ") +
                  (status != json_tokener_success ? json_tokener_error_desc(status) : "text after the skeleton");
        // Releasing a null root does nothing, so this serves both a failed parse and a good object
        // with text after it.
        json_object_put(root);
        return nullptr;
    }
    auto data = std::make_unique<SkeletonData>();
    Reader reader{m_loader, {}};
    const bool ok = ReadRoot(reader, *data, root);
    // Released whether or not the read succeeded. Nothing in the data points into the JSON,
    // because names and texts were copied into strings.
    json_object_put(root);
    if (!ok) {
        m_error = reader.error;
        return nullptr;
    }
    return data;
}

} // namespace skel
