#pragma once
// The skeleton runtime: texture atlases, skeleton data read from JSON, posed
// skeletons with world transforms, animation state with tracks, mixes and
// events, bounding polygons, and the world vertices of region and mesh
// attachments. A library of its own: it knows nothing of the engine, which
// gives it textures through the atlas page hooks and hears its errors through
// the error hook.
//
// Units and axes: the data's local space has y up (angles counter-clockwise
// in degrees); the skeleton's world space has y down while the y-down switch
// is on (the engine never turns it off), so that a positive angle still turns
// counter-clockwise on the screen.
//
// Every input is outside data: counts and indices are checked against what
// the text holds; a reader that fails gives no data and an error text.
//
// The skeleton runtime, a library of its own that knows nothing of the engine (SkelRuntime.h):
// atlas texts with page hooks, skeleton JSON through json-c (every count and index checked), bones
// with world transforms (y down while the switch is on), slots, skins, region, mesh (weighted or
// not) and bounding-box attachments, keyed timelines (rotate, translate, scale, colour,
// attachment, events), the animation state with tracks, mixes and a listener, bounds with point
// and segment tests.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace skel {

// ---- Hooks and switches --------------------------------------------------------

using ErrorHook = void (*)(const char* text);
// The hook that hears errors the runtime reports itself (null: none).
void SetErrorHook(ErrorHook hook);
void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SetYDown(bool on);
bool YDown();

// ---- Atlas ---------------------------------------------------------------------

struct AtlasPage {
    std::string name;
    int width = 0, height = 0;
    int rendererObject = -1; // the engine's texture id, -1 without one
};

struct AtlasRegion {
    std::string name;
    size_t page = 0;
    int x = 0, y = 0, width = 0, height = 0;
    float u = 0, v = 0, u2 = 0, v2 = 0;
    int offsetX = 0, offsetY = 0, originalWidth = 0, originalHeight = 0;
    bool rotate = false;
    int index = -1;
};

// How pages get and lose their textures. create may set the page's size and
// renderer object; dispose is called once for every page when the atlas goes.
struct AtlasPageHooks {
    void (*create)(AtlasPage& page, const char* path, void* user) = nullptr;
    void (*dispose)(AtlasPage& page, void* user) = nullptr;
    void* user = nullptr;
};

class Atlas {
public:
    explicit Atlas(const AtlasPageHooks* hooks = nullptr);
    ~Atlas();
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;

    // Reads an atlas text; null with the error text when it is malformed.
    // Page image paths are the directory followed by the page name.
    static std::unique_ptr<Atlas> FromText(const char* text, size_t length, const char* directory,
                                           const AtlasPageHooks* hooks, std::string* error);

    // Pages and regions made by code (attachments from sprites). The region's
    // texture coordinates are given; its place is 0, 0 on the page.
    size_t AddPage(const std::string& name, int width, int height, int rendererObject);
    const AtlasRegion& AddRegion(const std::string& name, size_t page, int width, int height, float u, float v,
                                 float u2, float v2);

    const AtlasRegion* FindRegion(const std::string& name) const;
    const std::vector<AtlasPage>& Pages() const { return m_pages; }
    const std::vector<std::unique_ptr<AtlasRegion>>& Regions() const { return m_regions; }

private:
    AtlasPageHooks m_hooks;
    std::vector<AtlasPage> m_pages;
    std::vector<std::unique_ptr<AtlasRegion>> m_regions; // stable addresses for attachments
};

// ---- Data ----------------------------------------------------------------------

struct Colour {
    float r = 1, g = 1, b = 1, a = 1;
};

struct BoneData {
    int index = 0;
    std::string name;
    int parent = -1; // always an earlier bone
    float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
};

struct SlotData {
    int index = 0;
    std::string name;
    int bone = 0;
    Colour colour;
    bool hasAttachment = false;
    std::string attachmentName;
};

class Bone;
class Slot;
class Skeleton;

enum class AttachmentType { Region, BoundingBox, Mesh };

struct Attachment {
    explicit Attachment(AttachmentType t, std::string n) : type(t), name(std::move(n)) {}
    virtual ~Attachment() = default;
    AttachmentType type;
    std::string name;
};

// Corner order of offsets, world vertices and texture coordinates: 1 bottom
// left, 2 top left, 3 top right, 4 bottom right (in the attachment's y-up
// space); two floats each.
struct RegionAttachment : Attachment {
    explicit RegionAttachment(std::string n) : Attachment(AttachmentType::Region, std::move(n)) {}
    std::string path;
    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 0, height = 0;
    Colour colour;
    const AtlasRegion* region = nullptr;
    int rendererObject = -1;
    float offset[8] = {};
    float uvs[8] = {};
    void SetRegion(const AtlasRegion& region, const Atlas& atlas);
    // The corners in the attachment's bone space from its size, place, scale,
    // rotation and the region's trim.
    void UpdateOffset();
    void ComputeWorldVertices(const Bone& bone, float out[8]) const;
};

// Vertices in bone space: without weights two floats each (the slot's bone);
// with weights, per vertex a bone count n and n groups of bone index, x, y,
// weight (bones holds the counts and indices, vertices the x, y, weight).
struct VertexAttachment : Attachment {
    using Attachment::Attachment;
    std::vector<int> bones;
    std::vector<float> vertices;
    size_t worldVerticesLength = 0; // two floats a vertex
    // worldVerticesLength floats; weighted vertices read the skeleton's bones.
    void ComputeWorldVertices(const Skeleton& skeleton, const Slot& slot, float* out) const;
};

struct BoundingBoxAttachment : VertexAttachment {
    explicit BoundingBoxAttachment(std::string n) : VertexAttachment(AttachmentType::BoundingBox, std::move(n)) {}
};

struct MeshAttachment : VertexAttachment {
    explicit MeshAttachment(std::string n) : VertexAttachment(AttachmentType::Mesh, std::move(n)) {}
    std::string path;
    Colour colour;
    std::vector<float> regionUVs; // 0..1 over the region
    std::vector<float> uvs;       // on the page
    std::vector<uint16_t> triangles;
    const AtlasRegion* region = nullptr;
    int rendererObject = -1;
    void UpdateUVs(const Atlas& atlas);
};

// Makes region attachments over an atlas.
class AtlasAttachmentLoader {
public:
    explicit AtlasAttachmentLoader(const Atlas& atlas) : m_atlas(atlas) {}
    // Null with the error text when the atlas has no region of the path.
    std::unique_ptr<RegionAttachment> NewRegionAttachment(const std::string& name, const std::string& path,
                                                          std::string* error) const;
    const Atlas& AtlasOf() const { return m_atlas; }

private:
    const Atlas& m_atlas;
};

class Skin {
public:
    explicit Skin(std::string name) : m_name(std::move(name)) {}
    const std::string& Name() const { return m_name; }
    void Add(int slot, std::unique_ptr<Attachment> attachment);
    Attachment* Find(int slot, const std::string& name) const;
    const std::map<std::pair<int, std::string>, std::unique_ptr<Attachment>>& Entries() const { return m_entries; }

private:
    std::string m_name;
    std::map<std::pair<int, std::string>, std::unique_ptr<Attachment>> m_entries;
};

struct EventData {
    std::string name;
    int intValue = 0;
    float floatValue = 0;
    std::string stringValue;
};

struct Event {
    const EventData* data = nullptr;
    float time = 0;
    int intValue = 0;
    float floatValue = 0;
    bool hasString = false;
    std::string stringValue;
};

// One keyed property over time; frames are sorted by time.
class Timeline {
public:
    virtual ~Timeline() = default;
    // Poses the skeleton at time, mixed by alpha into its current values;
    // events keyed in (lastTime, time] are appended.
    virtual void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events,
                       float alpha) const = 0;
};

struct Animation {
    std::string name;
    float duration = 0;
    std::vector<std::unique_ptr<Timeline>> timelines;
    // Applies every timeline at time (wrapped when looping, held at the end
    // otherwise); events between lastTime and time fire once per loop.
    void Apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<Event>* events,
               float alpha) const;
};

class SkeletonData {
public:
    std::vector<BoneData> bones;
    std::vector<SlotData> slots;
    std::vector<std::unique_ptr<Skin>> skins;
    const Skin* defaultSkin = nullptr;
    std::vector<std::unique_ptr<EventData>> events;
    std::vector<std::unique_ptr<Animation>> animations;

    int FindBoneIndex(const std::string& name) const;
    int FindSlotIndex(const std::string& name) const;
    const Skin* FindSkin(const std::string& name) const;
    const EventData* FindEvent(const std::string& name) const;
    const Animation* FindAnimation(const std::string& name) const;
};

// Reads skeleton JSON; attachments take their regions from the atlas.
class SkeletonJson {
public:
    explicit SkeletonJson(const Atlas& atlas) : m_loader(atlas) {}
    std::unique_ptr<SkeletonData> Read(const char* text, size_t length);
    const std::string& Error() const { return m_error; }

private:
    AtlasAttachmentLoader m_loader;
    std::string m_error;
};

// ---- Posed skeleton --------------------------------------------------------------

class Bone {
public:
    Bone(const BoneData& data, Bone* parent) : m_data(data), m_parent(parent) { SetToSetupPose(); }
    const BoneData& Data() const { return m_data; }
    Bone* Parent() const { return m_parent; }
    void SetToSetupPose();

    float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1;
    float appliedRotation = 0;
    // World transform: (a b; c d) and the world place.
    float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
    float WorldRotationX() const;
    float WorldRotationY() const;
    float WorldScaleX() const;
    float WorldScaleY() const;
    // The product of the scale signs from the skeleton's flips down to this bone.
    float worldSignX = 1, worldSignY = 1;

private:
    const BoneData& m_data;
    Bone* m_parent;
};

class Slot {
public:
    Slot(const SlotData& data, Bone& bone) : m_data(data), m_bone(bone) {}
    const SlotData& Data() const { return m_data; }
    Bone& BoneOf() const { return m_bone; }
    Colour colour;
    Attachment* attachment = nullptr;

private:
    const SlotData& m_data;
    Bone& m_bone;
};

class Skeleton {
public:
    explicit Skeleton(const SkeletonData& data);
    const SkeletonData& Data() const { return m_data; }

    std::vector<std::unique_ptr<Bone>> bones; // the first is the root
    std::vector<std::unique_ptr<Slot>> slots;
    std::vector<Slot*> drawOrder;
    const Skin* skin = nullptr;
    float x = 0, y = 0;
    bool flipX = false, flipY = false;
    Colour colour;

    Bone* RootBone() const { return bones.empty() ? nullptr : bones[0].get(); }
    void UpdateWorldTransform();
    void SetBonesToSetupPose();
    void SetSlotsToSetupPose();
    // Changes the skin; slots keep their attachments, except that when no skin
    // was set the new skin's attachments of the setup names are attached.
    void SetSkin(const Skin* newSkin);
    bool SetSkinByName(const std::string& name);
    Bone* FindBone(const std::string& name) const;
    Slot* FindSlot(const std::string& name) const;
    int FindSlotIndex(const std::string& name) const;
    // The current skin's attachment, else the default skin's.
    Attachment* GetAttachment(int slot, const std::string& name) const;

private:
    const SkeletonData& m_data;
};

// ---- Animation state -----------------------------------------------------------

class AnimationStateData {
public:
    explicit AnimationStateData(const SkeletonData& data) : m_data(data) {}
    const SkeletonData& Data() const { return m_data; }
    float defaultMix = 0;
    // Names the data does not have are ignored.
    void SetMix(const std::string& from, const std::string& to, float duration);
    void SetMix(const Animation* from, const Animation* to, float duration);
    float GetMix(const Animation* from, const Animation* to) const;
    const std::map<std::pair<const Animation*, const Animation*>, float>& Mixes() const { return m_mixes; }

private:
    const SkeletonData& m_data;
    std::map<std::pair<const Animation*, const Animation*>, float> m_mixes;
};

struct TrackEntry {
    const Animation* animation = nullptr;
    bool loop = false;
    float time = 0;
    float lastTime = -1; // below 0: nothing applied yet
    std::unique_ptr<TrackEntry> previous; // the entry mixed out
    float mixTime = 0, mixDuration = 0;
};

enum class EventType { Start = 0, End = 1, Complete = 2, Event = 3 };

class AnimationState;
using StateListener = void (*)(AnimationState& state, int track, EventType type, const Event* event);

class AnimationState {
public:
    explicit AnimationState(const AnimationStateData& data) : m_data(data) {}
    const AnimationStateData& Data() const { return m_data; }
    void* rendererObject = nullptr;
    StateListener listener = nullptr;

    // Puts the animation on the track; the entry there is mixed out over the
    // mix duration of the pair.
    TrackEntry* SetAnimation(int track, const Animation* animation, bool loop);
    void ClearTrack(int track);
    // Moves every track's time by delta seconds (back for a negative delta).
    void Update(float delta);
    // Poses the skeleton from the tracks in order; events fire through the listener.
    void Apply(Skeleton& skeleton);
    TrackEntry* GetCurrent(int track) const;
    size_t TrackCount() const { return m_tracks.size(); }

private:
    const AnimationStateData& m_data;
    std::vector<std::unique_ptr<TrackEntry>> m_tracks;
};

// ---- Bounds --------------------------------------------------------------------

struct BoundsPolygon {
    const BoundingBoxAttachment* box = nullptr;
    std::vector<float> vertices; // x, y pairs in world space
};

class SkeletonBounds {
public:
    std::vector<BoundsPolygon> polygons;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    // The world polygons of every slot's bounding box, and their box when asked.
    void Update(const Skeleton& skeleton, bool updateBox);
    // The first polygon that holds the point (even-odd), or null.
    const BoundsPolygon* ContainsPoint(float x, float y) const;
    // The first polygon that an edge of crosses the segment, or null.
    const BoundsPolygon* IntersectsSegment(float x1, float y1, float x2, float y2) const;
    static bool PolygonContains(const BoundsPolygon& polygon, float x, float y);
    static bool PolygonIntersectsSegment(const BoundsPolygon& polygon, float x1, float y1, float x2, float y2);
};

} // namespace skel
