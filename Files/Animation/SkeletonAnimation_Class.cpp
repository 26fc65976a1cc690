/*
 * Loads skeletal sprites from atlas and JSON text, gives instances a state that plays their
 * animations, and draws or hit-tests the posed result. A CSkeletonSprite owns the atlas, reader
 * and skeleton data, and each CSkeletonInstance builds its own skeleton and animation state on
 * that shared data. Drawing and collision go through Pose, which advances the tracks by the change
 * in frame, lets animation events run scripts, then refreshes world transforms and bounds. Those
 * scripts may delete states or sprites, so g_poseDepth makes deletions wait until no pose runs.
 * Events go to g_DrawingInstance, which the collision queries set for their duration.
 * Skeleton_ConnectServices must run before instances can get skeletons through the service tables.
 */
#include "Files/Animation/SkeletonAnimation_Class.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "Files/Base/Console.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Event/Event_Class.h"
#include "Files/Event/Event_Perform.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_PNG.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureDraw.h"
#include "Files/Graphics_API/Graphics_Batch.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/IO/LoadSave.h"
#include "Files/Motion/Motion_Mask.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_FrameClock.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_DsMutex.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Variable/Variable_BuiltIn.h"

namespace {

// Other events 58 and 59: the animation update and the animation event.
constexpr int kEventAnimationUpdate = 58;
constexpr int kEventAnimationEvent = 59;

// The page image of a container skeleton while its atlas is made (null while
// loading from files), and the release flag raised while a skeleton sprite
// goes: only then do page disposals free their textures.
struct PendingImage {
    // Borrowed from the container data given to LoadFromData and set only while Build runs. A
    // non-null value tells CreatePageTexture to decode these bytes instead of opening a file.
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    // Replaces the decoded size on the atlas page, but only when both values are above zero.
    int width = 0, height = 0;
};
PendingImage g_pendingImage;
bool g_releaseTextures = false;

// Poses running, and the states freed meanwhile.
int g_poseDepth = 0;
// Owned here once Free has queued them, and deleted by ReleaseDeferred when g_poseDepth is back at
// zero.
std::vector<CSkeletonInstance*> g_freedDuringPose;

// What a skeleton sprite destroyed while a pose runs (a script of an
// animation event deleted it) leaves behind: the states still posing use it.
struct DeadSkeletonData {
    // The reader is built on the atlas and states point into the data, so FreeSkeletonData takes
    // these apart in the order data, reader, atlas.
    std::unique_ptr<skel::Atlas> atlas;
    std::unique_ptr<skel::SkeletonJson> reader;
    std::unique_ptr<skel::SkeletonData> data;
};
std::vector<DeadSkeletonData> g_deadDuringPose;

// Every live skeleton state: a skeleton sprite that goes empties the states made from its data.
std::set<CSkeletonInstance*>& LiveStates()
{
    // Built at the first call, so it exists by the time the first state registers itself in its
    // constructor.
    static std::set<CSkeletonInstance*> states;
    return states;
}

// Floored modulo: the result lies from 0 up to the modulus for negative values too. Wrap(-3, 10)
// takes floor(-0.3) = -1 and gives 7. A zero, negative or NaN modulus gives 0, which covers
// animations without length.
double Wrap(double value, double modulus)
{
    if (!(modulus > 0)) return 0;
    return value - std::floor(value / modulus) * modulus;
}

// A file of the save area, else beside the game.
bool ReadGameFile(const char* name, std::vector<uint8_t>* bytes)
{
    const std::string path = LoadSave_ExistingPath(name);
    return !path.empty() && LoadSave_ReadFile(path, bytes);
}

// Called for the atlas pages while the atlas text is read. When no bytes can be found or decoded
// it returns early and leaves the page as it was, without reporting an error.
void CreatePageTexture(skel::AtlasPage& page, const char* path, void*)
{
    std::vector<uint8_t> file;
    const uint8_t* bytes = g_pendingImage.bytes;
    size_t size = g_pendingImage.size;
    // The local vector owns the file's bytes, so it has to stay in scope until the PNG has been
    // decoded.
    if (bytes == nullptr) {
        if (!ReadGameFile(path, &file)) return;
        bytes = file.data();
        size = file.size();
    }
    int width = 0, height = 0;
    uint8_t* pixels = Image_DecodePNG(bytes, size, &width, &height, false);
    if (pixels == nullptr) return;
    // The page may carry the container's size while the texture itself is created at the size the
    // PNG really has, because the pixel buffer matches only the latter.
    const bool given = g_pendingImage.bytes != nullptr && g_pendingImage.width > 0 && g_pendingImage.height > 0;
    page.width = given ? g_pendingImage.width : width;
    page.height = given ? g_pendingImage.height : height;
    // Four bytes per pixel. The product is taken in size_t so that a large image does not overflow
    // int.
    page.rendererObject = GR_Texture_CreateFromPixels(width, height, pixels, size_t(width) * size_t(height) * 4);
    ReadPNG_Free(pixels);
}

// Atlases made for sprite attachments use the same hooks, but their textures belong to ordinary
// sprites. With the flag down, only the page's reference is dropped and the texture lives on.
void DisposePageTexture(skel::AtlasPage& page, void*)
{
    if (g_releaseTextures && page.rendererObject >= 0) GR_Texture_Free(page.rendererObject);
    page.rendererObject = -1;
}

const skel::AtlasPageHooks kPageHooks{CreatePageTexture, DisposePageTexture, nullptr};

void ReportRuntimeError(const char* text) { dbg_csol->Output("Spine Error:%s\n", text); }

// Appends to a list the caller found in the table.
void AppendToList(int32_t list, const RValue* value)
{
    // Looks the list up again for each value, so an id that is out of range or no longer has a
    // list is ignored.
    int32_t count = 0;
    CDS_List** table = DsList_GetTable(&count);
    if (list >= 0 && list < count && table[list] != nullptr) table[list]->Add(value);
}

// Turns the empty name that the getters return for nothing into the null that the setters take as
// a default. The pointer belongs to the given string and is valid only as long as that string is.
const char* OrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

// A temporary state of the sprite, posed and drawn, then gone.
struct TemporaryState {
    // Lives on the stack of the drawing method, so its destructor takes it out of LiveStates on
    // each return path.
    explicit TemporaryState(CSkeletonSprite* sprite) : state(sprite) {}
    CSkeletonInstance state;
};

} // namespace

// ---- Speed and lookups --------------------------------------------------------------

int Skeleton_GameSpeed()
{
    // The speed converts between seconds of animation time and frames. New-format games take it
    // from the frame clock, others from the current room, with 30 when no room speed is available.
    if (g_GameHeader.newFormat) return int(g_FrameClock.GetFPS());
    int speed = 30;
    return Room_CurrentSpeed(&speed) ? speed : 30;
}

// Null for an unknown index and for sprites of another kind, so callers need only one test.
CSkeletonSprite* Skeleton_SpriteOf(int32_t index)
{
    CSprite* sprite = Sprite_Get(index);
    return sprite != nullptr && sprite->m_kind == kSpriteKindSkeleton ? sprite->m_skeleton : nullptr;
}

CSkeletonInstance* Skeleton_InstanceOf(CInstance* instance)
{
    return instance != nullptr ? static_cast<CSkeletonInstance*>(instance->GetSkeletonInstance()) : nullptr;
}

// ---- Skeleton sprites ---------------------------------------------------------------

bool CSkeletonSprite::Build(const char* atlasText, size_t atlasLength, const char* jsonText, size_t jsonLength,
                            bool verbose)
{
    std::string error;
    // A refused atlas frees the textures its pages already made.
    g_releaseTextures = true;
    // Page textures are created during this call through kPageHooks, so g_pendingImage must
    // already be set or cleared by the caller.
    m_atlas = skel::Atlas::FromText(atlasText, atlasLength, "", &kPageHooks, &error);
    g_releaseTextures = false;
    if (m_atlas == nullptr) {
        skel::ReportError("%s", error.c_str());
        return false;
    }
    if (verbose && !m_atlas->Regions().empty()) {
        const skel::AtlasRegion& region = *m_atlas->Regions()[0];
        dbg_csol->Output("First region name: %s, x: %d, y: %d\n", region.name.c_str(), region.x, region.y);
    }
    if (verbose && !m_atlas->Pages().empty()) {
        const skel::AtlasPage& page = m_atlas->Pages()[0];
        dbg_csol->Output("First page name: %s, size: %d, %d\n", page.name.c_str(), page.width, page.height);
    }
    // The reader keeps working on this atlas, which therefore has to outlive it. On a failed read
    // the atlas and reader stay in place until the next Destroy.
    m_reader = std::make_unique<skel::SkeletonJson>(*m_atlas);
    m_data = m_reader->Read(jsonText, jsonLength);
    if (verbose) {
        if (m_data != nullptr)
            dbg_csol->Output("Default skin name: %s\n", m_data->defaultSkin ? m_data->defaultSkin->Name().c_str() : "");
        else
            dbg_csol->Output("Error: %s\n", m_reader->Error().c_str());
    }
    return m_data != nullptr;
}

bool CSkeletonSprite::LoadFromFile(const char* path)
{
    const std::string full = path ? path : "";
    const size_t slash = full.find_last_of("\\/");
    const size_t dot = full.find_last_of('.');
    const size_t nameFrom = slash == std::string::npos ? 0 : slash + 1;
    // A dot inside the directory does not count as an extension. For "dir/hero.json" the name
    // starts at 4 and the dot is at 8, giving "hero" and "dir/"; for "a.b/hero" the dot at 1 lies
    // before the name at 4 and the path is refused.
    if (dot == std::string::npos || dot < nameFrom) return false;
    // Without pending bytes, CreatePageTexture reads the page images from files.
    g_pendingImage = {};
    return LoadFromFiles(full.substr(nameFrom, dot - nameFrom), full.substr(0, nameFrom));
}

// Drops the old skeleton before reading, so a failed load leaves the sprite empty instead of
// keeping its earlier data. Both the .atlas and the .json file must be readable.
bool CSkeletonSprite::LoadFromFiles(const std::string& name, const std::string& directory)
{
    Destroy();
    std::vector<uint8_t> atlas, json;
    if (!ReadGameFile((directory + name + ".atlas").c_str(), &atlas) ||
        !ReadGameFile((directory + name + ".json").c_str(), &json))
        return false;
    return Build(reinterpret_cast<const char*>(atlas.data()), atlas.size(), reinterpret_cast<const char*>(json.data()),
                 json.size(), true);
}

// The data holds the JSON text, the atlas text and the page image back to back, in that order.
// Like the file loader, it empties the sprite first, so refused data leaves no skeleton.
bool CSkeletonSprite::LoadFromData(const uint8_t* data, size_t available, uint32_t jsonLength, uint32_t atlasLength,
                                   uint32_t imageLength, uint32_t pageWidth, uint32_t pageHeight)
{
    Destroy();
    // The sum is taken in 64 bits, because three 32-bit lengths could wrap round and appear to
    // fit.
    if (data == nullptr || uint64_t(jsonLength) + atlasLength + imageLength > available) return false;
    // The container's bytes stay as they are: the texts are restored in copies.
    std::vector<uint8_t> json(data, data + jsonLength), atlas(data + jsonLength, data + jsonLength + atlasLength);
    SkeletonText_Scramble(json.data(), json.size(), true);
    SkeletonText_Scramble(atlas.data(), atlas.size(), true);
    // The image is not copied, so the container data must stay valid through Build. Capping each
    // side at 1 << 24 keeps the conversion to int positive.
    g_pendingImage = {data + size_t(jsonLength) + atlasLength, imageLength,
                      int(std::min<uint32_t>(pageWidth, 1u << 24)), int(std::min<uint32_t>(pageHeight, 1u << 24))};
    const bool ok = Build(reinterpret_cast<const char*>(atlas.data()), atlas.size(),
                          reinterpret_cast<const char*>(json.data()), json.size(), false);
    // The pointer must not outlive the caller's data, and a later load from files would otherwise
    // decode this image again.
    g_pendingImage = {};
    return ok;
}

namespace {

// States made from the data keep nothing of it; then it goes, its page textures with it.
void FreeSkeletonData(DeadSkeletonData dead)
{
    // Init(nullptr) drops the skeletons that point into the data, so it has to come before the
    // data is reset. States are matched by the address of their data, and states of other sprites
    // are left alone.
    if (dead.data != nullptr) {
        const std::set<CSkeletonInstance*> states = LiveStates();
        for (CSkeletonInstance* state : states)
            if (state->SkeletonOf() != nullptr && &state->SkeletonOf()->Data() == dead.data.get()) state->Init(nullptr);
    }
    // Releases users before what they use. Only the atlas reset runs with the flag raised, since
    // that is when the page hooks free the textures.
    dead.data.reset();
    dead.reader.reset();
    g_releaseTextures = true;
    dead.atlas.reset();
    g_releaseTextures = false;
}

// Once no pose runs: the states and the skeleton data that went while one ran.
void ReleaseDeferred()
{
    // Called at the start of Pose and at the end of Destroy. Inside a running pose it does
    // nothing, and the entries wait for a later call.
    if (g_poseDepth > 0) return;
    std::vector<CSkeletonInstance*> freed;
    // Swapped into a local list first, so that the shared list is already empty while destructors
    // run.
    freed.swap(g_freedDuringPose);
    for (CSkeletonInstance* s : freed) delete s;
    std::vector<DeadSkeletonData> dead;
    dead.swap(g_deadDuringPose);
    // Comes after the queued states are deleted, so FreeSkeletonData has to empty only the states
    // that are still in use.
    for (DeadSkeletonData& d : dead) FreeSkeletonData(std::move(d));
}

} // namespace

// Moves everything out first, so the sprite itself is empty at once even when the data must wait
// for a running pose. That also makes a second call harmless and lets the loaders refill the
// sprite straight away.
void CSkeletonSprite::Destroy()
{
    DeadSkeletonData dead{std::move(m_atlas), std::move(m_reader), std::move(m_data)};
    if (g_poseDepth > 0) {
        g_deadDuringPose.push_back(std::move(dead));
        return;
    }
    FreeSkeletonData(std::move(dead));
    ReleaseDeferred();
}

// Adds the names in the order the data holds them. The first one is also the animation that
// SetAnimation picks for a null name on track 0.
void CSkeletonSprite::ListAnimations(int32_t list) const
{
    if (m_data == nullptr) return;
    for (const auto& animation : m_data->animations) {
        RValue name{};
        RValue_CreateString(&name, animation->name.c_str());
        AppendToList(list, &name);
        RValue_Free(&name);
    }
}

void CSkeletonSprite::ListSkins(int32_t list) const
{
    if (m_data == nullptr) return;
    for (const auto& skin : m_data->skins) {
        RValue name{};
        RValue_CreateString(&name, skin->Name().c_str());
        AppendToList(list, &name);
        RValue_Free(&name);
    }
}

// Adds one new map per slot. The list receives the map ids as plain numbers, and nothing here
// destroys those maps.
void CSkeletonSprite::ListSlots(int32_t list) const
{
    if (m_data == nullptr) return;
    for (const skel::SlotData& slot : m_data->slots) {
        const char* bone = m_data->bones[size_t(slot.bone)].name.c_str();
        const char* attachment = slot.hasAttachment ? slot.attachmentName.c_str() : "(none)";
        // The entries come in threes of key, number and text. The number is unused here because a
        // text is given; the event map in Listener passes a null text where the number counts.
        const int32_t map =
            DsMap_CreateFromEntries(3, "name", 0.0, slot.name.c_str(), "bone", 0.0, bone, "attachment", 0.0, attachment);
        RValue id{};
        RValue_SetReal(&id, double(map));
        AppendToList(list, &id);
    }
}

// ---- Drawing -------------------------------------------------------------------------

uint32_t CSkeletonSprite::SlotColour(const skel::Skeleton& skeleton, const skel::Slot& slot, uint32_t colour,
                                     float alpha)
{
    const skel::Colour& s = slot.colour;
    const skel::Colour& k = skeleton.colour;
    // The incoming colour has red in its low byte, while the result has alpha on top and red above
    // green and blue. With a white slot and skeleton and alpha 1, colour 0x0000FF becomes
    // 0xFFFF0000. The mask keeps each component inside its own byte.
    const uint32_t red = uint32_t(int64_t(s.r * k.r * (float(colour & 0xFF) / 255.0f) * 255.0f)) & 0xFF;
    const uint32_t green = uint32_t(int64_t(s.g * k.g * (float(colour >> 8 & 0xFF) / 255.0f) * 255.0f)) & 0xFF;
    const uint32_t blue = uint32_t(int64_t(s.b * k.b * (float(colour >> 16 & 0xFF) / 255.0f) * 255.0f)) & 0xFF;
    const uint32_t a = uint32_t(int64_t(s.a * k.a * alpha * 255.0f)) & 0xFF;
    return a << 24 | red << 16 | green << 8 | blue;
}

// Uses the bones' world transforms as they stand, so the skeleton must have been posed before.
// Slots are drawn in drawOrder, so later ones land on top of earlier ones.
void CSkeletonSprite::DrawSlots(const skel::Skeleton& skeleton, uint32_t colour, float alpha)
{
    const float z = g_RenderShadows.depth2D;
    // Kept outside the loop so that meshes reuse the same storage.
    std::vector<float> world;
    for (const skel::Slot* slot : skeleton.drawOrder) {
        if (slot->attachment == nullptr) continue;
        const uint32_t vertexColour = SlotColour(skeleton, *slot, colour, alpha);
        if (slot->attachment->type == skel::AttachmentType::Region) {
            const auto& region = *static_cast<const skel::RegionAttachment*>(slot->attachment);
            NativeTexture* texture = GR_Texture_GetNative(region.rendererObject);
            float corners[8];
            region.ComputeWorldVertices(slot->BoneOf(), corners);
            // The stride of 24 bytes is three position floats, a packed colour and two texture
            // coordinates. The vertices are written straight into the batch; if it has no room to
            // give, the rest of the skeleton is not drawn.
            auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLELIST, texture, 24, 6));
            if (v == nullptr) return;
            // Corners 2, 3, 4, 4, 1, 2 (top left, top right, bottom right, bottom left).
            static const int kCorner[6] = {1, 2, 3, 3, 0, 1};
            for (int i = 0; i < 6; ++i) {
                const int k = kCorner[i];
                v[i] = {corners[2 * k], corners[2 * k + 1], z, vertexColour, region.uvs[2 * k], region.uvs[2 * k + 1]};
            }
        } else if (slot->attachment->type == skel::AttachmentType::Mesh) {
            const auto& mesh = *static_cast<const skel::MeshAttachment*>(slot->attachment);
            // A mesh goes out in one piece, so one with more indices than a batch can hold is
            // skipped, and the remaining slots still draw.
            if (mesh.triangles.empty() || mesh.triangles.size() > size_t(GR_D3D_MaxBatchVerts)) continue;
            // Counts floats, not vertices: vertex k sits at 2k and 2k + 1.
            world.resize(mesh.worldVerticesLength);
            mesh.ComputeWorldVertices(skeleton, *slot, world.data());
            auto* v = static_cast<VertexTex*>(GR_D3D_AllocVerts(PRIM_TRIANGLELIST, GR_Texture_GetNative(mesh.rendererObject),
                                                                 24, int(mesh.triangles.size())));
            if (v == nullptr) return;
            for (size_t i = 0; i < mesh.triangles.size(); ++i) {
                const size_t k = mesh.triangles[i]; // checked against the vertex count when read
                v[i] = {world[2 * k], world[2 * k + 1], z, vertexColour, mesh.uvs[2 * k], mesh.uvs[2 * k + 1]};
            }
        }
    }
}

// Draws the box around all polygons first, then each polygon.
void CSkeletonSprite::DrawBoundsOutline(const skel::SkeletonBounds& bounds)
{
    Draw_Line(bounds.minX, bounds.minY, bounds.minX, bounds.maxY);
    Draw_Line(bounds.minX, bounds.maxY, bounds.maxX, bounds.maxY);
    Draw_Line(bounds.maxX, bounds.maxY, bounds.maxX, bounds.minY);
    Draw_Line(bounds.maxX, bounds.minY, bounds.minX, bounds.minY);
    for (const skel::BoundsPolygon& polygon : bounds.polygons) {
        const std::vector<float>& v = polygon.vertices;
        const size_t n = v.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            // Joins the last vertex to the first: with 4 vertices, edge 3 runs from vertex 3 to
            // vertex 0. An empty polygon never gets here, so the remainder by zero does not arise.
            const size_t j = (i + 1) % n;
            Draw_Line(v[2 * i], v[2 * i + 1], v[2 * j], v[2 * j + 1]);
        }
    }
}

// An instance being drawn uses its own state and keeps its animation, skin and attachments.
// Without one, the sprite is drawn through a temporary state with the first animation and the
// default skin.
void CSkeletonSprite::Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                           float alpha)
{
    skel::SetYDown(true);
    CInstance* current = g_DrawingInstance;
    if (CSkeletonInstance* state = Skeleton_InstanceOf(current)) {
        skel::Skeleton* skeleton = state->SkeletonOf();
        // A state without a skeleton draws nothing; it does not fall back to a temporary one.
        if (skeleton == nullptr) return;
        // Passing the instance makes the pose run its animation update event, which the other
        // drawing methods leave out by passing null.
        state->Pose(frame, x, y, xscale, yscale, angle, current);
        // The pose's events may have dropped the state (a script changed the sprite).
        state = Skeleton_InstanceOf(current);
        if (state == nullptr || state->SkeletonOf() == nullptr) return;
        DrawSlots(*state->SkeletonOf(), colour, alpha);
        if (state->drawCollision) DrawBoundsOutline(state->Bounds());
        return;
    }
    DrawAnimation(nullptr, nullptr, frame, x, y, xscale, yscale, angle, colour, alpha, nullptr);
}

// With an instance that has a state, the chosen animation and skin stay set on that state after
// the draw. Otherwise a temporary state made from this sprite is used and dropped on return.
void CSkeletonSprite::DrawAnimation(const char* animation, const char* skin, int frame, float x, float y,
                                    float xscale, float yscale, float angle, uint32_t colour, float alpha,
                                    CInstance* instance)
{
    skel::SetYDown(true);
    std::unique_ptr<CSkeletonInstance> temporary;
    CSkeletonInstance* state = Skeleton_InstanceOf(instance);
    if (state == nullptr) {
        temporary = std::make_unique<CSkeletonInstance>(this);
        state = temporary.get();
    }
    if (state->SkeletonOf() == nullptr) return;
    if (animation != nullptr) {
        // Setting an animation restarts track 0 and puts the remembered frame back to 0, so one
        // that is already playing is left to run on.
        if (state->GetAnimationName(0) != animation) state->SetMainAnimation(animation);
    } else if (temporary == nullptr) {
        // A null name means the first animation. A temporary state already got it from Init, so
        // only an instance's state needs the call.
        state->SetMainAnimation(nullptr);
    }
    if (skin != nullptr) {
        // SetSkin also resets the slots, so naming the skin already worn keeps the attachments
        // chosen earlier. A null skin takes the other branch and resets them on each call.
        if (state->GetSkinName() != skin) state->SetSkin(skin);
    } else {
        state->SetSkin(nullptr);
    }
    state->Pose(frame, x, y, xscale, yscale, angle, nullptr);
    // A pose empties a state whose skeleton data went (its sprite was deleted).
    if (state->SkeletonOf() == nullptr) return;
    DrawSlots(*state->SkeletonOf(), colour, alpha);
}

// Turns a time into the nearest frame of the animation and poses a temporary state there, so no
// instance's playback is touched.
void CSkeletonSprite::DrawTime(const char* animation, const char* skin, float time, float x, float y, float xscale,
                               float yscale, float angle, uint32_t colour, float alpha)
{
    skel::SetYDown(true);
    TemporaryState temporary(this);
    CSkeletonInstance& state = temporary.state;
    if (state.SkeletonOf() == nullptr) return;
    state.SetMainAnimation(animation);
    state.SetSkin(skin);
    // Stays 0 for an animation without length. With a duration of 2 seconds at speed 30 there are
    // 60 frames, and time 0.5 gives 0.5 / 2 * 60 + 0.5 = 15.5, which is cut to frame 15.
    int frame = 0;
    if (const skel::Animation* main = state.MainAnimation(); main != nullptr && main->duration > 0)
        frame = Real_ToInt32Trunc(double(time) / main->duration * state.GetFrameCount(0) + 0.5);
    state.Pose(frame, x, y, xscale, yscale, angle, nullptr);
    if (state.SkeletonOf() == nullptr) return;
    DrawSlots(*state.SkeletonOf(), colour, alpha);
}

// Draws the source's look in another animation, skin or place by changing a copy, so the source
// keeps its own track position and slots.
void CSkeletonSprite::DrawInstanceCopy(CSkeletonInstance* source, const char* animation, const char* skin, int frame,
                                       float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                                       float alpha)
{
    skel::SetYDown(true);
    if (source == nullptr || source->SkeletonOf() == nullptr) return;
    TemporaryState temporary(nullptr);
    CSkeletonInstance& copy = temporary.state;
    copy.CopyFrom(*source);
    if (copy.SkeletonOf() == nullptr) return;
    copy.SetMainAnimation(animation);
    copy.SetSkin(skin);
    copy.Pose(frame, x, y, xscale, yscale, angle, nullptr);
    if (copy.SkeletonOf() == nullptr || source->SkeletonOf() == nullptr) return;
    const skel::Skeleton& from = *source->SkeletonOf();
    // Carries over only attachments made from sprites; for other names the sprite-only search
    // finds nothing and the slot keeps what the new skin and animation gave it. This follows
    // SetSkin and Pose because both can change the slots. Slots are paired by name, and the size
    // tests cover a skeleton that changed during the pose.
    for (size_t s = 0; s < from.slots.size() && s < copy.SkeletonOf()->slots.size(); ++s) {
        const skel::Slot& slot = *from.slots[s];
        if (slot.attachment != nullptr)
            copy.SetAttachment(slot.Data().name.c_str(), slot.attachment->name.c_str(), true);
    }
    DrawSlots(*copy.SkeletonOf(), colour, alpha);
}

void CSkeletonSprite::DrawCollision(const char* animation, int frame, float x, float y, float xscale, float yscale,
                                    float angle)
{
    skel::SetYDown(true);
    TemporaryState temporary(this);
    CSkeletonInstance& state = temporary.state;
    if (state.SkeletonOf() == nullptr) return;
    state.SetMainAnimation(animation);
    state.Pose(frame, x, y, xscale, yscale, angle, nullptr);
    // The bounds are a member of the state, and Init resets them, so no second test for a skeleton
    // is needed here.
    DrawBoundsOutline(state.Bounds());
}

// ---- Skeleton instances -------------------------------------------------------------

CSkeletonInstance::CSkeletonInstance(CSkeletonSprite* sprite)
{
    // Registered even when it stays empty, because CopyFrom or Init may give it data later. A null
    // sprite or one without data leaves no skeleton, and the other methods have to allow for that.
    LiveStates().insert(this);
    if (sprite != nullptr && sprite->Data() != nullptr) Init(sprite->Data());
}

CSkeletonInstance::~CSkeletonInstance()
{
    LiveStates().erase(this);
    Init(nullptr);
}

// Rebuilds the state on the given data, which is borrowed and must outlive it; null just empties
// the state. Attachments made from sprites and the play position are lost either way.
void CSkeletonInstance::Init(const skel::SkeletonData* data)
{
    // Everything goes first (a state made again, or emptied when its data goes).
    m_state.reset();
    // The animation state was built on this mix table, so it is reset first.
    m_stateData.reset();
    m_skeleton.reset();
    m_bounds = {};
    m_spriteAttachments.clear();
    m_spriteAttachmentAtlases.clear(); // their pages hold sprites' textures: not freed
    m_mainAnimation = nullptr;
    m_frame = 0;
    m_frameSet = false;
    m_data = data;
    if (data == nullptr) return;
    m_skeleton = std::make_unique<skel::Skeleton>(*data);
    if (skel::Bone* root = m_skeleton->RootBone()) {
        // The scale the skeleton was authored with. PoseOnce multiplies it into the requested
        // scale, since it overwrites the root bone's own.
        m_baseXScale = root->scaleX;
        m_baseYScale = root->scaleY;
    }
    m_stateData = std::make_unique<skel::AnimationStateData>(*data);
    m_state = std::make_unique<skel::AnimationState>(*m_stateData);
    m_state->rendererObject = this;
    m_state->listener = Listener;
    // SetAnimation reads both m_data and m_state, so this can run only once they are set. Data
    // without animations gives a state that holds its setup pose.
    if (!data->animations.empty()) SetMainAnimation(nullptr);
    if (data->defaultSkin != nullptr) m_skeleton->SetSkin(data->defaultSkin);
    m_skeleton->SetSlotsToSetupPose();
}

// Rebuilds this state on the source's data and then repeats its settings. The source must be a
// different state, because Init clears this one before anything is read from the source.
void CSkeletonInstance::CopyFrom(CSkeletonInstance& source)
{
    Init(source.m_data);
    if (m_skeleton == nullptr) return;
    SetMainAnimation(OrNull(source.GetAnimationName(0)));
    if (source.m_skeleton->skin != nullptr) {
        const std::string name = source.GetSkinName();
        SetSkin(OrNull(name));
    }
    m_skeleton->SetSlotsToSetupPose();
    // Made anew rather than shared, since each state owns its attachments. The two source lists
    // run in step, and MakeRegionAttachment gives each atlas exactly one page, hence page 0.
    for (size_t i = 0; i < source.m_spriteAttachments.size(); ++i) {
        const skel::RegionAttachment& a = *source.m_spriteAttachments[i];
        const skel::Atlas& atlas = *source.m_spriteAttachmentAtlases[i];
        const skel::AtlasPage& page = atlas.Pages()[0];
        MakeRegionAttachment(a.name.c_str(), page.name.c_str(), page.rendererObject, int(a.width), int(a.height),
                             a.region->u, a.region->v, a.region->u2, a.region->v2, a.x, a.y, a.scaleX, a.scaleY,
                             a.rotation);
    }
    // Has to follow the loop above, because SetAttachment looks attachments up by name in this
    // state's own list. A slot that is empty in the source is emptied here too.
    for (const auto& slot : source.m_skeleton->slots)
        SetAttachment(slot->Data().name.c_str(), slot->attachment ? slot->attachment->name.c_str() : nullptr, false);
    // The mixes are keyed by animation pointers, which are valid here as both states use the same
    // data.
    for (const auto& mix : source.m_stateData->Mixes()) m_stateData->SetMix(mix.first.first, mix.first.second, mix.second);
    drawCollision = source.drawCollision;
    const skel::Skeleton& from = *source.m_skeleton;
    // Makes the position differ from the one posed below, for example -40 against 40, so that
    // PoseOnce sees a change and writes the placement.
    m_skeleton->x = -from.x;
    const skel::Bone* root = from.RootBone();
    Pose(source.m_frame, from.x, from.y, root ? root->scaleX : 1, root ? root->scaleY : 1, root ? root->rotation : 0,
         nullptr);
    m_frameSet = false;
}

void CSkeletonInstance::SetMainAnimation(const char* name)
{
    SetAnimation(name, 0);
}

// A null name picks the first animation and is accepted on track 0 only. An unknown name leaves
// the track playing what it had. Animations are set to loop.
void CSkeletonInstance::SetAnimation(const char* name, int track)
{
    if (m_state == nullptr) return;
    const skel::Animation* animation = nullptr;
    if (name == nullptr) {
        if (track != 0 || m_data->animations.empty()) return;
        animation = m_data->animations[0].get();
    } else {
        animation = m_data->FindAnimation(name);
    }
    if (animation == nullptr || m_state->SetAnimation(track, animation, true) == nullptr) return;
    // Track 0 sets the pace: PoseOnce measures its steps in frames of m_mainAnimation, starting
    // from m_frame. Other tracks do not touch either.
    if (track == 0) {
        m_frame = 0;
        m_mainAnimation = animation;
    }
}

// Leaves m_mainAnimation set. Once track 0 has no entry, GetFrameCount(0) gives 0 and PoseOnce
// stops advancing the tracks until a new main animation is set.
void CSkeletonInstance::ClearTrack(int track)
{
    if (m_state != nullptr && track >= 0 && size_t(track) < m_state->TrackCount()) m_state->ClearTrack(track);
}

// The pair is ordered, so a mix from one animation to another says nothing about the way back.
// Nothing is set unless both names are known.
void CSkeletonInstance::SetMix(const char* from, const char* to, float duration)
{
    if (m_stateData != nullptr && from != nullptr && to != nullptr) {
        const skel::Animation* a = m_data->FindAnimation(from);
        const skel::Animation* b = m_data->FindAnimation(to);
        if (a != nullptr && b != nullptr) m_stateData->SetMix(a, b, duration);
    }
}

// An empty string stands for a track with nothing playing.
std::string CSkeletonInstance::GetAnimationName(int track) const
{
    const skel::TrackEntry* entry = m_state ? m_state->GetCurrent(track) : nullptr;
    return entry != nullptr ? entry->animation->name : std::string();
}

float CSkeletonInstance::GetAnimationDuration(const char* name) const
{
    const skel::Animation* animation = m_data && name ? m_data->FindAnimation(name) : nullptr;
    if (animation == nullptr) {
        dbg_csol->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    return animation->duration;
}

// Rounds to the nearest whole frame: 1.5 seconds at speed 30 gives 45. The result follows the game
// speed, so it can change while the game runs.
int CSkeletonInstance::GetAnimationFrames(const char* name) const
{
    const skel::Animation* animation = m_data && name ? m_data->FindAnimation(name) : nullptr;
    if (animation == nullptr) {
        dbg_csol->Output("WARNING: Could not find animation \"%s\"\n", name ? name : "");
        return 0;
    }
    return Real_ToInt32Trunc(double(animation->duration) * Skeleton_GameSpeed() + 0.5);
}

// Rounds like GetAnimationFrames but asks about what the track plays now, and returns 0 without a
// warning when it is empty.
int CSkeletonInstance::GetFrameCount(int track) const
{
    const skel::TrackEntry* entry = m_state ? m_state->GetCurrent(track) : nullptr;
    if (entry == nullptr) return 0;
    return Real_ToInt32Trunc(double(entry->animation->duration) * Skeleton_GameSpeed() + 0.5);
}

// The entry's time keeps growing as the animation loops, so it is wrapped to one run. At speed 30
// with a duration of 2 seconds, time 2.5 is frame 75, reported as 15.
double CSkeletonInstance::GetFrame(int track) const
{
    const skel::TrackEntry* entry = m_state ? m_state->GetCurrent(track) : nullptr;
    const int speed = Skeleton_GameSpeed();
    if (entry == nullptr || speed <= 0) return 0;
    return Wrap(double(entry->time) * speed, double(entry->animation->duration) * speed);
}

// The reverse of GetFrame. A frame outside the animation wraps, so -1 of 60 becomes 59.
void CSkeletonInstance::SetFrame(int track, double frame)
{
    skel::TrackEntry* entry = m_state ? m_state->GetCurrent(track) : nullptr;
    const int speed = Skeleton_GameSpeed();
    if (entry == nullptr || speed <= 0) return;
    entry->time = float(Wrap(frame, double(entry->animation->duration) * speed) / speed);
    // The caller's frame and placement may be unchanged, so without this flag PoseOnce would see
    // nothing to do and the new time would not show.
    m_frameSet = true;
}

// A null name asks for the default skin and leaves the current one if the data has none. Resetting
// the slots afterwards replaces attachments set on them earlier, so SetAttachment calls belong
// after this one.
void CSkeletonInstance::SetSkin(const char* name)
{
    if (m_skeleton == nullptr) return;
    if (name != nullptr)
        m_skeleton->SetSkinByName(name);
    else if (m_data->defaultSkin != nullptr)
        m_skeleton->SetSkin(m_data->defaultSkin);
    m_skeleton->SetSlotsToSetupPose();
}

std::string CSkeletonInstance::GetSkinName() const
{
    return m_skeleton && m_skeleton->skin ? m_skeleton->skin->Name() : std::string();
}

std::string CSkeletonInstance::GetAttachmentName(const char* slot) const
{
    const skel::Slot* found = m_skeleton && slot ? m_skeleton->FindSlot(slot) : nullptr;
    return found != nullptr && found->attachment != nullptr ? found->attachment->name : std::string();
}

// Null clears the slot, and a name found nowhere leaves it unchanged. With spriteOnly the skins
// are passed over and only attachments made from sprites are searched.
void CSkeletonInstance::SetAttachment(const char* slotName, const char* name, bool spriteOnly)
{
    skel::Slot* slot = m_skeleton && slotName ? m_skeleton->FindSlot(slotName) : nullptr;
    if (slot == nullptr) return;
    if (name == nullptr) {
        slot->attachment = nullptr;
        return;
    }
    const int index = slot->Data().index;
    if (!spriteOnly) {
        // The worn skin is asked first, then the others in data order, so a name that several
        // skins share resolves to the one in use. Attachments made from sprites come last.
        skel::Attachment* found = m_skeleton->skin ? m_skeleton->skin->Find(index, name) : nullptr;
        for (size_t s = 0; found == nullptr && s < m_data->skins.size(); ++s)
            if (m_data->skins[s].get() != m_skeleton->skin) found = m_data->skins[s]->Find(index, name);
        if (found != nullptr) {
            slot->attachment = found;
            return;
        }
    }
    // The first match wins, so of two attachments made under one name the older is used. The slot
    // only borrows the pointer; the list holds it through unique_ptr, so adding more does not move
    // it.
    for (const auto& attachment : m_spriteAttachments) {
        if (attachment->name == name) {
            slot->attachment = attachment.get();
            return;
        }
    }
}

// Skin attachments have to belong to the given slot, while those made from sprites fit any slot
// and are found even if the slot name is unknown.
bool CSkeletonInstance::FindAttachment(const char* slotName, const char* name) const
{
    if (m_skeleton == nullptr || slotName == nullptr || name == nullptr) return false;
    const int index = m_skeleton->FindSlotIndex(slotName);
    if (index >= 0)
        for (const auto& skin : m_data->skins)
            if (skin->Find(index, name) != nullptr) return true;
    for (const auto& attachment : m_spriteAttachments)
        if (attachment->name == name) return true;
    return false;
}

// Makes one frame of a bitmap sprite usable as an attachment. It puts it in no slot; SetAttachment
// does that by name.
void CSkeletonInstance::CreateAttachment(const char* name, CSprite* sprite, int frame, float xorigin, float yorigin,
                                         float xscale, float yscale, float rotation)
{
    if (sprite == nullptr || name == nullptr || m_skeleton == nullptr) return;
    // The remainder wraps a frame number past the end, so frame 7 of a 5-frame sprite uses frame
    // 2. A sprite of another kind or without frames gives no entry.
    const TexturePageEntry* entry = sprite->m_frameCount > 0 && sprite->m_kind == kSpriteKindBitmap
                                        ? sprite->FrameEntry(frame % sprite->m_frameCount)
                                        : nullptr;
    if (entry == nullptr) {
        rel_csol->Output("ERROR: Sprite '%s' is not valid for use as an attachment\n",
                         sprite->m_name ? sprite->m_name : "");
        return;
    }
    const TextureRecord* texture = GR_Texture_Get(entry->textureId);
    const float tw = texture ? texture->texelWidth : 0, th = texture ? texture->texelHeight : 0;
    // Pixel positions on the texture page become texture coordinates: x 64 with a texel width of
    // 1/256 gives 0.25. A missing texture record leaves them all at 0. The frame's own offset is
    // taken off the requested origin.
    MakeRegionAttachment(name, sprite->m_name ? sprite->m_name : "", entry->textureId, entry->width, entry->height,
                         float(entry->x) * tw, float(entry->y) * th, float(entry->x + entry->width) * tw,
                         float(entry->y + entry->height) * th, xorigin - float(entry->xOffset),
                         yorigin - float(entry->yOffset), xscale, yscale, rotation);
}

// Wraps an existing texture in an atlas of one page and one region, so that the normal loader can
// build the attachment. The texture is borrowed and must outlive the attachment.
void CSkeletonInstance::MakeRegionAttachment(const char* name, const char* pageName, int texture, int width,
                                             int height, float u, float v, float u2, float v2, float x, float y,
                                             float xscale, float yscale, float rotation)
{
    const TextureRecord* record = GR_Texture_Get(texture);
    auto atlas = std::make_unique<skel::Atlas>(&kPageHooks);
    const size_t page = atlas->AddPage(pageName, record ? record->width : 0, record ? record->height : 0, texture);
    atlas->AddRegion(name, page, width, height, u, v, u2, v2);
    skel::AtlasAttachmentLoader loader(*atlas);
    std::string error;
    // The loader finds the region by name, which is why the region was added under the
    // attachment's own name.
    std::unique_ptr<skel::RegionAttachment> attachment = loader.NewRegionAttachment(name, name, &error);
    if (attachment == nullptr) return;
    attachment->width = float(width);
    attachment->height = float(height);
    attachment->x = x;
    attachment->y = y;
    attachment->scaleX = xscale;
    attachment->scaleY = yscale;
    attachment->rotation = rotation;
    // Must follow the assignments above, as it works out the corners from size, position, scale
    // and rotation.
    attachment->UpdateOffset();
    // The attachment points to the region inside this atlas, so both are handed over together.
    AddSpriteAttachment(std::move(attachment), std::move(atlas));
}

void CSkeletonInstance::AddSpriteAttachment(std::unique_ptr<skel::RegionAttachment> attachment,
                                            std::unique_ptr<skel::Atlas> atlas)
{
    // The two lists must grow together: CopyFrom pairs attachment i with atlas i.
    m_spriteAttachments.push_back(std::move(attachment));
    m_spriteAttachmentAtlases.push_back(std::move(atlas));
}

// ---- Bones ---------------------------------------------------------------------------

namespace {
// The null text marks the entry as a number.
void AddReal(CDS_Map* map, const char* key, double value) { map->AddKeyValue(key, value, nullptr); }

// The real value of a text key, false when absent.
bool ReadReal(CDS_Map* map, const char* key, float* out)
{
    // A missing key leaves the output untouched, so maps that hold only some of the values change
    // only those.
    RValue k{};
    RValue_CreateString(&k, key);
    DsMapPair* pair = map->Find(&k);
    RValue_Free(&k);
    if (pair == nullptr) return false;
    *out = float(RValue_ToReal(&pair->value));
    return true;
}
} // namespace

// Reports the bone's setup values from the shared data, not its current pose, which GetBoneState
// gives.
bool CSkeletonInstance::GetBoneData(const char* boneName, int32_t mapIndex) const
{
    if (m_data == nullptr || boneName == nullptr) return false;
    const int index = m_data->FindBoneIndex(boneName);
    // Taken before the lookup and held until return, so that the map cannot go away while it is
    // filled.
    DsMutexGuard guard;
    CDS_Map* map = DsMap_Get(mapIndex);
    if (index < 0 || map == nullptr) return false;
    const skel::BoneData& bone = m_data->bones[size_t(index)];
    AddReal(map, "length", bone.length);
    AddReal(map, "x", bone.x);
    AddReal(map, "y", bone.y);
    AddReal(map, "angle", bone.rotation);
    AddReal(map, "xscale", bone.scaleX);
    AddReal(map, "yscale", bone.scaleY);
    // The root bone has no parent, so its map gets no such key.
    if (bone.parent >= 0) map->AddKeyValue("parent", 0, m_data->bones[size_t(bone.parent)].name.c_str());
    return true;
}

bool CSkeletonInstance::SetBoneData(const char* boneName, int32_t mapIndex)
{
    if (m_data == nullptr || boneName == nullptr) return false;
    const int index = m_data->FindBoneIndex(boneName);
    DsMutexGuard guard;
    CDS_Map* map = DsMap_Get(mapIndex);
    if (index < 0 || map == nullptr) return false;
    // The data is shared by every instance of the sprite.
    skel::BoneData& bone = const_cast<skel::BoneData&>(m_data->bones[size_t(index)]);
    // Keys absent from the map keep the bone's present values. The root scale that Init stored in
    // m_baseXScale and m_baseYScale is not updated by this.
    ReadReal(map, "length", &bone.length);
    ReadReal(map, "x", &bone.x);
    ReadReal(map, "y", &bone.y);
    ReadReal(map, "angle", &bone.rotation);
    ReadReal(map, "xscale", &bone.scaleX);
    ReadReal(map, "yscale", &bone.scaleY);
    return true;
}

// The local values are current, but the world values date from the last UpdateBounds, so a change
// through SetBoneState shows in them only after another one.
bool CSkeletonInstance::GetBoneState(const char* boneName, int32_t mapIndex) const
{
    const skel::Bone* bone = m_skeleton && boneName ? m_skeleton->FindBone(boneName) : nullptr;
    DsMutexGuard guard;
    CDS_Map* map = DsMap_Get(mapIndex);
    if (bone == nullptr || map == nullptr) return false;
    AddReal(map, "x", bone->x);
    AddReal(map, "y", bone->y);
    AddReal(map, "angle", bone->rotation);
    AddReal(map, "xscale", bone->scaleX);
    AddReal(map, "yscale", bone->scaleY);
    AddReal(map, "worldX", bone->worldX);
    AddReal(map, "worldY", bone->worldY);
    AddReal(map, "worldAngleX", bone->WorldRotationX());
    AddReal(map, "worldAngleY", bone->WorldRotationY());
    AddReal(map, "worldScaleX", bone->WorldScaleX());
    AddReal(map, "worldScaleY", bone->WorldScaleY());
    AddReal(map, "appliedAngle", bone->appliedRotation);
    AddReal(map, "worldSignX", bone->worldSignX);
    AddReal(map, "worldSignY", bone->worldSignY);
    if (bone->Parent() != nullptr) map->AddKeyValue("parent", 0, bone->Parent()->Data().name.c_str());
    return true;
}

// Changes only the local values of this one state, and a later pose may overwrite them from the
// animation. On the root bone, a scale or angle that differs from the requested pose counts as a
// change, and PoseOnce writes its own over it.
bool CSkeletonInstance::SetBoneState(const char* boneName, int32_t mapIndex)
{
    skel::Bone* bone = m_skeleton && boneName ? m_skeleton->FindBone(boneName) : nullptr;
    DsMutexGuard guard;
    CDS_Map* map = DsMap_Get(mapIndex);
    if (bone == nullptr || map == nullptr) return false;
    ReadReal(map, "x", &bone->x);
    ReadReal(map, "y", &bone->y);
    ReadReal(map, "angle", &bone->rotation);
    ReadReal(map, "xscale", &bone->scaleX);
    ReadReal(map, "yscale", &bone->scaleY);
    return true;
}

// ---- Pose and bounds ----------------------------------------------------------------

void CSkeletonInstance::Free(void* state)
{
    // Takes void so that it fits the instance service table. During a pose the state may still be
    // on the call stack, hence the queue.
    auto* s = static_cast<CSkeletonInstance*>(state);
    if (g_poseDepth > 0)
        g_freedDuringPose.push_back(s);
    else
        delete s;
}

void CSkeletonInstance::Pose(int frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance)
{
    ReleaseDeferred();
    // Tested only now because the release above may have emptied this very state, if its sprite
    // was deleted during an earlier pose.
    if (m_skeleton == nullptr) return;
    // A script of this pose's events that poses it again sees it as it stands.
    if (m_posing) {
        // The nested call's frame and placement are ignored; advancing the tracks again from
        // inside their own event would recurse.
        UpdateBounds();
        return;
    }
    m_posing = true;
    // A counter rather than a flag, because an event of this state may pose another one. Queued
    // deletions are not carried out when it drops back, but at the next Pose or Destroy, so
    // callers can still look at the state after Pose returns.
    ++g_poseDepth;
    PoseOnce(frame, x, y, xscale, yscale, angle, instance);
    --g_poseDepth;
    m_posing = false;
}

// Advances and applies the animation only if something changed since the last pose, then runs the
// update event and refreshes the bounds. Both script calls can empty the state, so the skeleton is
// tested again after each.
void CSkeletonInstance::PoseOnce(int frame, float x, float y, float xscale, float yscale, float angle,
                                 CInstance* instance)
{
    skel::Bone* root = m_skeleton->RootBone();
    // The root bone gets the size only, and the sign goes to the flip flags below. A scale of -2
    // on a base of 0.5 gives 1 with flipX set.
    const float sx = std::fabs(xscale * m_baseXScale), sy = std::fabs(yscale * m_baseYScale);
    const bool change = m_frameSet || frame != m_frame || x != m_skeleton->x || y != m_skeleton->y ||
                        (root != nullptr && (sx != root->scaleX || sy != root->scaleY || angle != root->rotation));
    if (change) {
        const int n = GetFrameCount(0);
        if (n > 0 && m_mainAnimation != nullptr) {
            // Compares positions within the loop. With 60 frames, going from 59 to 60 gives 0 - 59
            // = -59, and adding 60 makes it one step forward. Any smaller drop counts as going
            // back: 30 to 10 is -20. A one-frame animation moves a whole run each time.
            const int a = frame % n, b = m_frame % n;
            int step = a - b;
            if (b - a >= n - 1) step += n;
            // Turns frames into seconds of the main animation, and this one delta moves every
            // track: 1 of 60 frames in a 2-second animation is 1/30 second.
            m_state->Update(float(step) / float(n) * m_mainAnimation->duration);
            m_state->Apply(*m_skeleton); // animation events run here
            if (m_skeleton == nullptr) return;
        }
        // Kept as given, not wrapped, since the change test compares it with the caller's raw
        // frame.
        m_frame = frame;
        m_skeleton->x = x;
        m_skeleton->y = y;
        m_skeleton->flipX = xscale * m_baseXScale < 0;
        m_skeleton->flipY = yscale * m_baseYScale < 0;
        // Fetched again because an event may have rebuilt the skeleton. Writing after Apply makes
        // the requested scale and angle win over whatever the animation gave the root bone.
        if ((root = m_skeleton->RootBone()) != nullptr) {
            root->scaleX = sx;
            root->scaleY = sy;
            root->rotation = angle;
        }
        m_frameSet = false;
    } else if (instance == nullptr) {
        // Nothing moved and there is no instance to notify, so the bounds of the last pose still
        // hold.
        return;
    }
    // Runs even if nothing changed, and before the world transforms are computed, so bones a
    // script moves through SetBoneState here take effect in this same draw.
    if (instance != nullptr) PerformInstanceEvent(instance, instance, ev_other, kEventAnimationUpdate);
    if (m_skeleton == nullptr) return;
    UpdateBounds();
}

// The bounds are built from the bones' world transforms, so these come first. The caller must have
// checked that there is a skeleton.
void CSkeletonInstance::UpdateBounds()
{
    m_skeleton->UpdateWorldTransform();
    m_bounds.Update(*m_skeleton, true);
}

bool CSkeletonInstance::ComputeBoundingBox(int frame, float x, float y, float xscale, float yscale, float angle,
                                           int32_t box[4])
{
    if (m_bounds.polygons.empty()) return false;
    Pose(frame, x, y, xscale, yscale, angle, nullptr);
    // Rounds the edges to whole pixels: 10.6 becomes 11 and 10.4 becomes 10.
    box[0] = Real_ToInt32Trunc(m_bounds.minX + 0.5);
    box[1] = Real_ToInt32Trunc(m_bounds.minY + 0.5);
    box[2] = Real_ToInt32Trunc(m_bounds.maxX + 0.5);
    box[3] = Real_ToInt32Trunc(m_bounds.maxY + 0.5);
    return true;
}

// Gives the unrounded extents of the skeleton as it stands, without advancing the animation. On
// false the output is not written.
bool CSkeletonInstance::GetMinMax(float out[4])
{
    if (m_skeleton == nullptr) return false;
    UpdateBounds();
    if (m_bounds.polygons.empty()) return false;
    out[0] = m_bounds.minX;
    out[1] = m_bounds.minY;
    out[2] = m_bounds.maxX;
    out[3] = m_bounds.maxY;
    return true;
}

int CSkeletonInstance::GetBoundsCount()
{
    if (m_skeleton == nullptr) return 0;
    UpdateBounds();
    return int(m_bounds.polygons.size());
}

bool CSkeletonInstance::GetBounds(int index, std::string* name, std::vector<float>* points)
{
    // Checked again after the update, since that rebuilds the polygons and may leave fewer of
    // them.
    if (m_skeleton == nullptr || index < 0 || size_t(index) >= m_bounds.polygons.size()) return false;
    UpdateBounds();
    if (size_t(index) >= m_bounds.polygons.size()) return false;
    const skel::BoundsPolygon& polygon = m_bounds.polygons[size_t(index)];
    *name = polygon.box->name;
    *points = polygon.vertices;
    return true;
}

// ---- Collisions ------------------------------------------------------------------------

bool CSkeletonInstance::CollidePoint(const PoseArgs& p, float px, float py)
{
    // Collision poses pass no instance, so they do not run the update event. Animation events can
    // still fire if the frame has moved on. A state emptied meanwhile has no polygons and so hits
    // nothing.
    Pose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr);
    return m_bounds.ContainsPoint(px, py) != nullptr;
}

bool CSkeletonInstance::CollideLine(const PoseArgs& p, float x1, float y1, float x2, float y2)
{
    Pose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr);
    return m_bounds.IntersectsSegment(x1, y1, x2, y2) != nullptr;
}

bool CSkeletonInstance::CollideRectangle(const PoseArgs& p, float x1, float y1, float x2, float y2)
{
    Pose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr);
    // Tests the rectangle as its diagonal followed by its four sides, stopping at the first that
    // meets a polygon.
    const float segments[5][4] = {
        {x1, y1, x2, y2}, {x1, y1, x2, y1}, {x2, y1, x2, y2}, {x2, y2, x1, y2}, {x1, y2, x1, y1},
    };
    for (const auto& s : segments)
        if (m_bounds.IntersectsSegment(s[0], s[1], s[2], s[3]) != nullptr) return true;
    return false;
}

// Walks the whole pixels shared by the ellipse's box and the skeleton's bounds, and reports a hit
// at the first that lies in both the ellipse and a polygon.
bool CSkeletonInstance::CollideEllipse(const PoseArgs& p, const int32_t box[4])
{
    Pose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr);
    // Having polygons also means m_skeleton exists, as Init clears the two together.
    if (m_bounds.polygons.empty()) return false;
    // Summed in 64 bits, because two large 32-bit edges could overflow.
    const int64_t cx = (int64_t(box[0]) + box[2]) / 2, cy = (int64_t(box[1]) + box[3]) / 2;
    const int64_t rx = (int64_t(box[2]) - box[0]) / 2, ry = (int64_t(box[3]) - box[1]) / 2;
    const float w = m_bounds.maxX - m_bounds.minX, h = m_bounds.maxY - m_bounds.minY;
    const float ox = m_skeleton->x - m_bounds.minX, oy = m_skeleton->y - m_bounds.minY;
    const int i0 = Real_ToInt32Trunc(std::max(m_bounds.minX, float(box[0])));
    const int i1 = Real_ToInt32Trunc(std::min(m_bounds.maxX, float(box[2])));
    const int j0 = Real_ToInt32Trunc(std::max(m_bounds.minY, float(box[1])));
    const int j1 = Real_ToInt32Trunc(std::min(m_bounds.maxY, float(box[3])));
    const bool plain = p.xscale == 1 && p.yscale == 1 && std::fabs(p.angle) < 0.0001f;
    const double theta = -double(p.angle) * M_PI / 180.0;
    for (int64_t i = i0; i <= i1; ++i) {
        for (int64_t j = j0; j <= j1; ++j) {
            // Distance from the centre in radii. In a box from 10 to 20 the centre is 15 and the
            // radius 5, so pixel 19 gives 0.8. With a radius of 0 only the centre line counts, and
            // the value 2 pushes other pixels past the limit of 1.
            const double ex = rx != 0 ? double(i - cx) / double(rx) : (i == cx ? 0 : 2);
            const double ey = ry != 0 ? double(j - cy) / double(ry) : (j == cy ? 0 : 2);
            if (ex * ex + ey * ey > 1) continue;
            double u, v;
            if (plain) {
                u = double(i) - std::trunc(p.x - ox - 0.5);
                v = double(j) - std::trunc(p.y - oy - 0.5);
            } else {
                // Turns the pixel back about the instance's position and undoes the scale, then
                // measures it from the corner of the bounds. The unrotated, unscaled case above
                // needs only a subtraction.
                u = std::floor((std::cos(theta) * (i - p.x) + std::sin(theta) * (j - p.y)) / p.xscale + ox);
                v = std::floor((std::cos(theta) * (j - p.y) - std::sin(theta) * (i - p.x)) / p.yscale + oy);
            }
            if (u < 0 || u >= w || v < 0 || v >= h) continue;
            if (m_bounds.ContainsPoint(float(i), float(j)) != nullptr) return true;
        }
    }
    return false;
}

bool CSkeletonInstance::CollideSkeleton(const PoseArgs& p, CSkeletonInstance& other, const PoseArgs& otherPose)
{
    // Both states stay until the test ends, whatever their poses' events drop.
    ++g_poseDepth;
    // With the depth raised, the ReleaseDeferred call at the start of each pose does nothing, so
    // posing the second state cannot delete the first.
    const bool hit = CollideSkeletonPosing(p, other, otherPose);
    --g_poseDepth;
    return hit;
}

bool CSkeletonInstance::CollideSkeletonPosing(const PoseArgs& p, CSkeletonInstance& other, const PoseArgs& otherPose)
{
    Pose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr);
    // Both are posed before either is read, because the events of one pose may change the other
    // state.
    other.Pose(otherPose.frame, otherPose.x, otherPose.y, otherPose.xscale, otherPose.yscale, otherPose.angle, nullptr);
    // Takes each edge of the other skeleton's polygons, including the closing one, against the
    // polygons of this state.
    for (const skel::BoundsPolygon& polygon : other.m_bounds.polygons) {
        const std::vector<float>& v = polygon.vertices;
        const size_t n = v.size() / 2;
        for (size_t i = 0; i < n; ++i) {
            const size_t k = (i + 1) % n;
            if (m_bounds.IntersectsSegment(v[2 * i], v[2 * i + 1], v[2 * k], v[2 * k + 1]) != nullptr) return true;
        }
    }
    return false;
}

// Compares this skeleton's polygons with the collision mask of an ordinary sprite placed at pose
// o, pixel by pixel where the sprite's box and the skeleton's bounds overlap.
bool CSkeletonInstance::CollideSpriteMask(const PoseArgs& p, CSprite* sprite, const int32_t box[4], const PoseArgs& o)
{
    Pose(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, nullptr);
    if (sprite == nullptr || sprite->m_frameCount <= 0 || m_bounds.polygons.empty()) return false;
    // Comes before MaskFor so that the masks are unpacked when one is picked.
    sprite->UnpackMasks();
    const SpriteMask* mask = sprite->MaskFor(o.frame);
    const int64_t i0 = Real_ToInt32Trunc(std::max(m_bounds.minX, float(box[0])));
    const int64_t i1 = Real_ToInt32Trunc(std::min(m_bounds.maxX, float(box[2])));
    const int64_t j0 = Real_ToInt32Trunc(std::max(m_bounds.minY, float(box[1])));
    const int64_t j1 = Real_ToInt32Trunc(std::min(m_bounds.maxY, float(box[3])));
    const double theta = -double(o.angle) * M_PI / 180.0;
    const double c = std::cos(theta), s = std::sin(theta);
    for (int64_t i = i0; i <= i1; ++i) {
        for (int64_t j = j0; j <= j1; ++j) {
            // Maps a room pixel to a mask cell: subtract the position, turn back, undo the scale
            // and add the origin. Without rotation, pixel 110 with position 100, scale 2 and
            // origin 8 gives cell 13.
            const double mx = std::trunc((c * (double(i) - o.x) + s * (double(j) - o.y)) / o.xscale + sprite->m_originX);
            const double my = std::trunc((c * (double(j) - o.y) - s * (double(i) - o.x)) / o.yscale + sprite->m_originY);
            // Written as a negated test so that a NaN from a zero scale is skipped as well. What
            // passes fits the mask, which the int conversions below rely on.
            if (!(mx >= 0 && my >= 0 && mx < sprite->m_width && my < sprite->m_height)) continue;
            if (sprite->MaskCell(mask, int(mx), int(my)) && m_bounds.ContainsPoint(float(i), float(j)) != nullptr)
                return true;
        }
    }
    return false;
}

// ---- Events -----------------------------------------------------------------------------

void CSkeletonInstance::Listener(skel::AnimationState&, int track, skel::EventType type, const skel::Event* event)
{
    // The event goes to the current instance, not to an owner stored in the state. Without a
    // current one, as when code poses a state outside any instance, it is dropped.
    CInstance* current = g_DrawingInstance;
    if (type != skel::EventType::Event || event == nullptr || event->data == nullptr || current == nullptr) return;
    const skel::EventData& data = *event->data;
    // A text set on the event itself takes precedence over the default in its definition.
    const std::string& text = event->hasString ? event->stringValue : data.stringValue;
    const int32_t map = DsMap_CreateFromEntries(5, "name", 0.0, data.name.c_str(), "track", double(track), nullptr,
                                                "integer", double(event->intValue), nullptr, "float",
                                                double(event->floatValue), nullptr, "string", 0.0, text.c_str());
    // Remembers the map itself besides its id, so that the clean-up can tell it from a later map
    // under the same id.
    const DsMapRef made = DsMap_Ref(map);
    g_BuiltinGlobals.eventData = map;
    PerformInstanceEvent(current, current, ev_other, kEventAnimationEvent);
    // Unless the event destroyed it (and perhaps made a map of its own in its id).
    DsMap_DestroyRef(made);
    g_BuiltinGlobals.eventData = -1;
}

// ---- Instance collisions ----------------------------------------------------------------

namespace {

// An instance's placement as a pose: its image index, position, scales and angle.
CSkeletonInstance::PoseArgs PoseOf(const CInstance* instance)
{
    CSkeletonInstance::PoseArgs p;
    // Image indexes can be fractional: 3.7 is frame 3. Flooring first makes -0.5 frame -1, where
    // plain truncation would give 0.
    p.frame = Real_ToInt32Trunc(std::floor(double(instance->imageIndex)));
    p.x = instance->x;
    p.y = instance->y;
    p.xscale = instance->imageXScale;
    p.yscale = instance->imageYScale;
    p.angle = instance->imageAngle;
    return p;
}

// Runs a query of the instance's skeleton state with the instance as the
// current one (its animation events run for it); false without a state.
template <class Query>
bool AskSkeleton(CInstance* instance, Query query)
{
    auto* state = static_cast<CSkeletonInstance*>(instance->skeleton);
    if (state == nullptr) return false;
    // Saved and put back because a script run by the query may itself ask another skeleton, and
    // the outer caller expects its own instance afterwards.
    CInstance* saved = g_DrawingInstance;
    g_DrawingInstance = instance;
    const bool answer = query(*state, PoseOf(instance));
    g_DrawingInstance = saved;
    return answer;
}

// Fills the table through which the general collision code reaches skeletons. Each entry takes the
// pose from the instance's present placement and answers false when it has no skeleton state.
void ConnectCollisions()
{
    SkeletonCollisionServices& s = g_SkeletonCollision;
    s.box = [](CInstance* i, int32_t box[4]) {
        return AskSkeleton(i, [&](CSkeletonInstance& k, const CSkeletonInstance::PoseArgs& p) {
            return k.ComputeBoundingBox(p.frame, p.x, p.y, p.xscale, p.yscale, p.angle, box);
        });
    };
    s.point = [](CInstance* i, float px, float py) {
        return AskSkeleton(i, [&](CSkeletonInstance& k, const auto& p) { return k.CollidePoint(p, px, py); });
    };
    s.rectangle = [](CInstance* i, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        return AskSkeleton(i, [&](CSkeletonInstance& k, const auto& p) {
            return k.CollideRectangle(p, float(x1), float(y1), float(x2), float(y2));
        });
    };
    s.ellipse = [](CInstance* i, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        const int32_t box[4] = {x1, y1, x2, y2};
        return AskSkeleton(i, [&](CSkeletonInstance& k, const auto& p) { return k.CollideEllipse(p, box); });
    };
    s.line = [](CInstance* i, float x1, float y1, float x2, float y2) {
        return AskSkeleton(i, [&](CSkeletonInstance& k, const auto& p) { return k.CollideLine(p, x1, y1, x2, y2); });
    };
    s.skeletons = [](CInstance* self, CInstance* other) {
        // Tests the other state first, since CollideSkeleton takes it by reference. Both poses run
        // with self as the current instance, so animation events of the other skeleton go to self
        // as well.
        auto* theirs = static_cast<CSkeletonInstance*>(other->skeleton);
        return theirs != nullptr && AskSkeleton(self, [&](CSkeletonInstance& k, const auto& p) {
                   return k.CollideSkeleton(p, *theirs, PoseOf(other));
               });
    };
    s.spriteMask = [](CInstance* self, CInstance* other) {
        // An instance without a mask of its own collides with its sprite. An index that matches no
        // sprite ends in CollideSpriteMask, which answers false for null.
        CSprite* sprite = Sprite_Get(other->maskIndex >= 0 ? other->maskIndex : other->spriteIndex);
        return AskSkeleton(self, [&](CSkeletonInstance& k, const auto& p) {
            return k.CollideSpriteMask(p, sprite, other->bbox, PoseOf(other));
        });
    };
}

} // namespace

// ---- Start-up -------------------------------------------------------------------------------

void Skeleton_ConnectServices()
{
    skel::SetErrorHook(ReportRuntimeError);
    // Gives null for sprites without a usable skeleton. The state is owned by whoever asked for it
    // and goes back through freeSkeleton.
    g_InstanceServices.makeSkeleton = [](CInstance* instance) -> void* {
        CSkeletonSprite* sprite = Skeleton_SpriteOf(instance->spriteIndex);
        return sprite != nullptr && sprite->IsValid() ? new CSkeletonInstance(sprite) : nullptr;
    };
    // Starts from an empty state and lets CopyFrom build it. The source must not be null.
    g_InstanceServices.copySkeleton = [](void* source) -> void* {
        auto* copy = new CSkeletonInstance(nullptr);
        copy->CopyFrom(*static_cast<CSkeletonInstance*>(source));
        return copy;
    };
    // Uses Free rather than a plain delete, because an instance may drop its skeleton from a
    // script that runs inside that skeleton's pose.
    g_InstanceServices.freeSkeleton = CSkeletonInstance::Free;
    g_InstanceServices.skeletonFrames = [](void* state) { return static_cast<CSkeletonInstance*>(state)->GetFrameCount(0); };
    ConnectCollisions();
}
