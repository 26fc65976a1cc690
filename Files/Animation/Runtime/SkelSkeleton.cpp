// Attachments, skins, data lookups, posed skeletons and bounding polygons.
#include <algorithm>
#include <cmath>

#include "Files/Animation/Runtime/SkelRuntime.h"

namespace skel {

namespace {
// Angles are kept in degrees throughout, while std::sin, std::cos and std::atan2 work in radians,
// so each trigonometric call here converts on the way in or out.
constexpr float kDegRad = 3.14159265358979323846f / 180.0f;
constexpr float kRadDeg = 180.0f / 3.14159265358979323846f;
} // namespace

// ---- Attachments -----------------------------------------------------------------

void RegionAttachment::SetRegion(const AtlasRegion& r, const Atlas& atlas)
{
    // The region is borrowed, so the atlas must outlive the attachment.
    region = &r;
    // A page index beyond the atlas's pages gives -1, the same value as a page without a texture,
    // instead of a read past the end.
    rendererObject = r.page < atlas.Pages().size() ? atlas.Pages()[r.page].rendererObject : -1;
    if (r.rotate) {
        const float rotated[8] = {r.u, r.v, r.u2, r.v, r.u2, r.v2, r.u, r.v2};
        std::copy(rotated, rotated + 8, uvs);
    } else {
        // v grows down the page, so the bottom corners take v2 and the top ones v.
        const float plain[8] = {r.u, r.v2, r.u, r.v, r.u2, r.v, r.u2, r.v2};
        std::copy(plain, plain + 8, uvs);
    }
}

// Bakes size, scale, rotation and place into offset, which ComputeWorldVertices reads. Call it
// again after any of those fields or the region changes, otherwise the old corners stay in use.
void RegionAttachment::UpdateOffset()
{
    float regionWidth = width, regionHeight = height, originalWidth = width, originalHeight = height;
    float offsetX = 0, offsetY = 0;
    // Without a region, or with one that has no original size, the whole width and height are
    // filled as if nothing had been trimmed.
    if (region != nullptr && region->originalWidth > 0 && region->originalHeight > 0) {
        regionWidth = float(region->width);
        regionHeight = float(region->height);
        originalWidth = float(region->originalWidth);
        originalHeight = float(region->originalHeight);
        offsetX = float(region->offsetX);
        offsetY = float(region->offsetY);
    }
    // Scale from untrimmed image pixels to attachment units; a zero original size gives 0 instead
    // of a division by zero. With width 100, original width 200 and scaleX 1, sx is 0.5.
    const float sx = originalWidth != 0 ? width / originalWidth * scaleX : 0;
    const float sy = originalHeight != 0 ? height / originalHeight * scaleY : 0;
    // The untrimmed image is centred on the attachment's place, and the trimmed part sits inside
    // it. Continuing the example, offsetX 20 and region width 120 give left = -50 + 10 = -40 and
    // right = -40 + 60 = 20.
    const float left = -width / 2 * scaleX + offsetX * sx;
    const float bottom = -height / 2 * scaleY + offsetY * sy;
    const float right = left + regionWidth * sx;
    const float top = bottom + regionHeight * sy;
    const float cosine = std::cos(rotation * kDegRad), sine = std::sin(rotation * kDegRad);
    const float corners[8] = {left, bottom, left, top, right, top, right, bottom};
    for (int k = 0; k < 4; ++k) {
        const float cx = corners[2 * k], cy = corners[2 * k + 1];
        // The corners are already scaled, so they are turned first and moved last; moving them
        // first would swing the attachment's place around the bone.
        offset[2 * k] = cx * cosine - cy * sine + x;
        offset[2 * k + 1] = cx * sine + cy * cosine + y;
    }
}

void RegionAttachment::ComputeWorldVertices(const Bone& bone, float out[8]) const
{
    for (int k = 0; k < 4; ++k) {
        const float lx = offset[2 * k], ly = offset[2 * k + 1];
        out[2 * k] = bone.a * lx + bone.b * ly + bone.worldX;
        out[2 * k + 1] = bone.c * lx + bone.d * ly + bone.worldY;
    }
}

// Needs current world transforms, so Skeleton::UpdateWorldTransform must run first. The caller
// owns out and must give it room for worldVerticesLength floats.
void VertexAttachment::ComputeWorldVertices(const Skeleton& skeleton, const Slot& slot, float* out) const
{
    if (bones.empty()) {
        const Bone& bone = slot.BoneOf();
        // Bounded by both lengths: if there are fewer vertices than worldVerticesLength asks for,
        // the rest of out is left as it was.
        for (size_t i = 0; i + 1 < vertices.size() && i + 1 < worldVerticesLength; i += 2) {
            const float lx = vertices[i], ly = vertices[i + 1];
            out[i] = bone.a * lx + bone.b * ly + bone.worldX;
            out[i + 1] = bone.c * lx + bone.d * ly + bone.worldY;
        }
        return;
    }
    // Weighted: the reader checked every count and bone index.
    size_t b = 0, v = 0;
    // Two cursors walk the packed arrays: b over counts and bone indices, v over x, y, weight
    // groups. A vertex on bones 0 and 3 is stored as 2, 0, 3 in bones and six floats in vertices,
    // so b moves by 3 and v by 6.
    for (size_t w = 0; w + 1 < worldVerticesLength; w += 2) {
        float wx = 0, wy = 0;
        const int count = bones[b++];
        for (int k = 0; k < count; ++k, ++b, v += 3) {
            const Bone& bone = *skeleton.bones[size_t(bones[b])];
            const float lx = vertices[v], ly = vertices[v + 1], weight = vertices[v + 2];
            // Each bone places its own copy of the vertex, and the copies are summed by weight.
            // Nothing divides by the total, so the weights must add up to 1 for the vertex to land
            // between them.
            wx += (bone.a * lx + bone.b * ly + bone.worldX) * weight;
            wy += (bone.c * lx + bone.d * ly + bone.worldY) * weight;
        }
        out[w] = wx;
        out[w + 1] = wy;
    }
}

void MeshAttachment::UpdateUVs(const Atlas& atlas)
{
    // Without a region the coordinates stay zero but keep their full count, so uvs matches
    // regionUVs in length.
    uvs.assign(regionUVs.size(), 0.0f);
    if (region == nullptr) return;
    rendererObject = region->page < atlas.Pages().size() ? atlas.Pages()[region->page].rendererObject : -1;
    const float du = region->u2 - region->u, dv = region->v2 - region->v;
    for (size_t i = 0; i + 1 < regionUVs.size(); i += 2) {
        // Maps 0..1 over the region to the page: with u 0.25 and u2 0.75, a plain 0.5 becomes 0.5.
        // In a rotated region the page's u follows the mesh's v, and the page's v runs against the
        // mesh's u.
        if (region->rotate) {
            uvs[i] = region->u + regionUVs[i + 1] * du;
            uvs[i + 1] = region->v + (1 - regionUVs[i]) * dv;
        } else {
            uvs[i] = region->u + regionUVs[i] * du;
            uvs[i + 1] = region->v + regionUVs[i + 1] * dv;
        }
    }
}

std::unique_ptr<RegionAttachment> AtlasAttachmentLoader::NewRegionAttachment(const std::string& name,
                                                                             const std::string& path,
                                                                             std::string* error) const
{
    const AtlasRegion* region = m_atlas.FindRegion(path);
    if (region == nullptr) {
        if (error) *error = "Region not found in atlas: " + path + " (region attachment: " + name + ")";
        return nullptr;
    }
    auto attachment = std::make_unique<RegionAttachment>(name);
    attachment->path = path;
    // Only the region, texture id and texture coordinates are set here. Size and place still have
    // their defaults and offset is all zero, so the caller must fill them in and then call
    // UpdateOffset.
    attachment->SetRegion(*region, m_atlas);
    return attachment;
}

// ---- Skins and data ---------------------------------------------------------------

void Skin::Add(int slot, std::unique_ptr<Attachment> attachment)
{
    const std::string name = attachment->name;
    // Adding the same slot and name again destroys the earlier attachment, and any Slot still
    // pointing at it is left dangling.
    m_entries[{slot, name}] = std::move(attachment);
}

Attachment* Skin::Find(int slot, const std::string& name) const
{
    const auto it = m_entries.find({slot, name});
    return it == m_entries.end() ? nullptr : it->second.get();
}

// The first match wins when names repeat. The stored index is returned, and Skeleton uses it as a
// position in its own list, so each bone's index must equal its place in bones; the same holds for
// slots.
int SkeletonData::FindBoneIndex(const std::string& name) const
{
    for (const BoneData& bone : bones)
        if (bone.name == name) return bone.index;
    return -1;
}

int SkeletonData::FindSlotIndex(const std::string& name) const
{
    for (const SlotData& slot : slots)
        if (slot.name == name) return slot.index;
    return -1;
}

// The skin stays owned by the data, so the pointer is good only while the data keeps it.
const Skin* SkeletonData::FindSkin(const std::string& name) const
{
    for (const auto& skin : skins)
        if (skin->Name() == name) return skin.get();
    return nullptr;
}

const EventData* SkeletonData::FindEvent(const std::string& name) const
{
    for (const auto& event : events)
        if (event->name == name) return event.get();
    return nullptr;
}

const Animation* SkeletonData::FindAnimation(const std::string& name) const
{
    for (const auto& animation : animations)
        if (animation->name == name) return animation.get();
    return nullptr;
}

// ---- Bones and skeletons ----------------------------------------------------------

void Bone::SetToSetupPose()
{
    x = m_data.x;
    y = m_data.y;
    rotation = m_data.rotation;
    scaleX = m_data.scaleX;
    scaleY = m_data.scaleY;
}

// The angle of the bone's x axis, the column (a, c). With y down c has the opposite sign, so it is
// negated: a root turned by 90 degrees has a = 0 and c = -1, which reads as 90 again.
float Bone::WorldRotationX() const { return std::atan2(YDown() ? -c : c, a) * kRadDeg; }
// The angle of the y axis, which is 90 for an unturned, unflipped bone, not 0.
float Bone::WorldRotationY() const { return std::atan2(YDown() ? -d : d, b) * kRadDeg; }
// A column's length is never negative, so mirroring is lost here; worldSignX and worldSignY carry
// it.
float Bone::WorldScaleX() const { return std::sqrt(a * a + c * c); }
float Bone::WorldScaleY() const { return std::sqrt(b * b + d * d); }

// Bones and slots keep references into data, so data must outlive the skeleton and its bone and
// slot lists must not be resized meanwhile.
Skeleton::Skeleton(const SkeletonData& data) : m_data(data)
{
    bones.reserve(data.bones.size());
    for (const BoneData& boneData : data.bones) {
        // The parent is looked up among the bones built so far, which works only because a parent
        // has a lower index than its children.
        Bone* parent = boneData.parent >= 0 ? bones[size_t(boneData.parent)].get() : nullptr;
        bones.push_back(std::make_unique<Bone>(boneData, parent));
    }
    slots.reserve(data.slots.size());
    for (const SlotData& slotData : data.slots) {
        slots.push_back(std::make_unique<Slot>(slotData, *bones[size_t(slotData.bone)]));
        drawOrder.push_back(slots.back().get());
    }
    // No skin is set yet, so the setup attachments come from the default skin.
    SetSlotsToSetupPose();
}

// One pass is enough because parents come before children, so a parent's world transform is
// already new when a child reads it. Call this after changing poses, flips or the skeleton's
// place.
void Skeleton::UpdateWorldTransform()
{
    const float fx = flipX ? -1.0f : 1.0f;
    // flipY and the y-down switch cancel out: with both on, fy is 1.
    const float fy = (flipY ? -1.0f : 1.0f) * (YDown() ? -1.0f : 1.0f);
    for (auto& owned : bones) {
        Bone& bone = *owned;
        const float cosine = std::cos(bone.rotation * kDegRad), sine = std::sin(bone.rotation * kDegRad);
        // The local matrix scales first and then rotates.
        const float la = cosine * bone.scaleX, lb = -sine * bone.scaleY;
        const float lc = sine * bone.scaleX, ld = cosine * bone.scaleY;
        // A bone without a parent hangs from the skeleton itself. With y down, a skeleton y of 100
        // and a root y of 10 give worldY = -10 + 100 = 90.
        float pa = fx, pb = 0, pc = 0, pd = fy, px = x, py = y;
        // The signs follow flips and negative scales only; the y-down switch is left out, so an
        // unflipped skeleton starts at 1.
        float signX = flipX ? -1.0f : 1.0f, signY = flipY ? -1.0f : 1.0f;
        if (const Bone* parent = bone.Parent()) {
            pa = parent->a;
            pb = parent->b;
            pc = parent->c;
            pd = parent->d;
            px = parent->worldX;
            py = parent->worldY;
            signX = parent->worldSignX;
            signY = parent->worldSignY;
        }
        bone.a = pa * la + pb * lc;
        bone.b = pa * lb + pb * ld;
        bone.c = pc * la + pd * lc;
        bone.d = pc * lb + pd * ld;
        // The bone's origin goes through the parent's matrix, so its own rotation and scale do not
        // move it.
        bone.worldX = pa * bone.x + pb * bone.y + px;
        bone.worldY = pc * bone.x + pd * bone.y + py;
        bone.appliedRotation = bone.rotation;
        // Two mirrorings cancel: a negative scaleX under a parent whose sign is -1 gives 1.
        bone.worldSignX = signX * (bone.scaleX < 0 ? -1.0f : 1.0f);
        bone.worldSignY = signY * (bone.scaleY < 0 ? -1.0f : 1.0f);
    }
}

void Skeleton::SetBonesToSetupPose()
{
    for (auto& bone : bones) bone->SetToSetupPose();
}

// Also restores the draw order to the data's slot order. Attachments are looked up through the
// current skin, so calling this after SetSkin dresses the slots in the new skin.
void Skeleton::SetSlotsToSetupPose()
{
    drawOrder.clear();
    for (auto& owned : slots) {
        Slot& slot = *owned;
        drawOrder.push_back(&slot);
        slot.colour = slot.Data().colour;
        slot.attachment =
            slot.Data().hasAttachment ? GetAttachment(slot.Data().index, slot.Data().attachmentName) : nullptr;
    }
}

void Skeleton::SetSkin(const Skin* newSkin)
{
    if (newSkin != nullptr && skin == nullptr) {
        for (auto& owned : slots) {
            Slot& slot = *owned;
            if (!slot.Data().hasAttachment) continue;
            // Looks in the new skin alone, not through GetAttachment, so a slot the skin has
            // nothing for keeps its attachment instead of falling back to the default skin's.
            if (Attachment* attachment = newSkin->Find(slot.Data().index, slot.Data().attachmentName))
                slot.attachment = attachment;
        }
    }
    skin = newSkin;
}

bool Skeleton::SetSkinByName(const std::string& name)
{
    const Skin* found = m_data.FindSkin(name);
    // An unknown name is reported and leaves the current skin in place.
    if (found == nullptr) {
        ReportError("Skin not found: %s", name.c_str());
        return false;
    }
    SetSkin(found);
    return true;
}

Bone* Skeleton::FindBone(const std::string& name) const
{
    const int index = m_data.FindBoneIndex(name);
    return index < 0 ? nullptr : bones[size_t(index)].get();
}

Slot* Skeleton::FindSlot(const std::string& name) const
{
    const int index = m_data.FindSlotIndex(name);
    return index < 0 ? nullptr : slots[size_t(index)].get();
}

int Skeleton::FindSlotIndex(const std::string& name) const { return m_data.FindSlotIndex(name); }

Attachment* Skeleton::GetAttachment(int slot, const std::string& name) const
{
    // The fallback works per attachment, so a skin needs to hold only what differs from the
    // default skin.
    if (skin != nullptr)
        if (Attachment* attachment = skin->Find(slot, name)) return attachment;
    return m_data.defaultSkin != nullptr ? m_data.defaultSkin->Find(slot, name) : nullptr;
}

// ---- Bounds ---------------------------------------------------------------------

void SkeletonBounds::Update(const Skeleton& skeleton, bool updateBox)
{
    polygons.clear();
    // Start values beyond any expected coordinate, so the first vertex replaces them.
    minX = minY = 1e30f;
    maxX = maxY = -1e30f;
    for (const auto& owned : skeleton.slots) {
        const Slot& slot = *owned;
        if (slot.attachment == nullptr || slot.attachment->type != AttachmentType::BoundingBox) continue;
        const auto* box = static_cast<const BoundingBoxAttachment*>(slot.attachment);
        BoundsPolygon polygon;
        polygon.box = box;
        polygon.vertices.resize(box->worldVerticesLength);
        box->ComputeWorldVertices(skeleton, slot, polygon.vertices.data());
        if (updateBox) {
            for (size_t i = 0; i + 1 < polygon.vertices.size(); i += 2) {
                minX = std::min(minX, polygon.vertices[i]);
                maxX = std::max(maxX, polygon.vertices[i]);
                minY = std::min(minY, polygon.vertices[i + 1]);
                maxY = std::max(maxY, polygon.vertices[i + 1]);
            }
        }
        polygons.push_back(std::move(polygon));
    }
    // The start values must not leak out when no box was gathered; the bounds become all zero
    // instead.
    if (polygons.empty() || !updateBox) minX = minY = maxX = maxY = 0;
}

// Counts the edges crossed to the left of the point; an odd count means inside. In a square from 0
// to 10, the point (5, 5) has only the edge at x = 0 on its left, so it is inside.
bool SkeletonBounds::PolygonContains(const BoundsPolygon& polygon, float x, float y)
{
    const std::vector<float>& v = polygon.vertices;
    const size_t n = v.size() / 2;
    bool inside = false;
    // j trails i by one and starts at the last vertex, which closes the polygon.
    for (size_t i = 0, j = n ? n - 1 : 0; i < n; j = i++) {
        const float xi = v[2 * i], yi = v[2 * i + 1], xj = v[2 * j], yj = v[2 * j + 1];
        // One end must be strictly below y and the other at or above it, so a vertex exactly at y
        // is not counted twice. Level edges never pass, which keeps yj - yi from being zero below.
        if ((yi < y && yj >= y) || (yj < y && yi >= y))
            if (xi + (y - yi) / (yj - yi) * (xj - xi) < x) inside = !inside;
    }
    return inside;
}

// Intersects the endless lines through the segment and each edge, then checks that the point lies
// within both. A segment wholly inside the polygon touches no edge and gives false.
bool SkeletonBounds::PolygonIntersectsSegment(const BoundsPolygon& polygon, float x1, float y1, float x2, float y2)
{
    const std::vector<float>& v = polygon.vertices;
    const size_t n = v.size() / 2;
    if (n < 2) return false;
    const float width12 = x1 - x2, height12 = y1 - y2, det1 = x1 * y2 - y1 * x2;
    float x3 = v[2 * (n - 1)], y3 = v[2 * (n - 1) + 1];
    for (size_t i = 0; i < n; ++i) {
        const float x4 = v[2 * i], y4 = v[2 * i + 1];
        const float det2 = x3 * y4 - y3 * x4;
        const float width34 = x3 - x4, height34 = y3 - y4;
        const float det3 = width12 * height34 - height12 * width34;
        // Zero means parallel lines, so an edge lying along the segment is not a hit by itself.
        if (det3 != 0) {
            // For the segment (0, 5) to (10, 5) and the edge (5, 0) to (5, 10), det1 is -50, det2
            // is 50 and det3 is 100, which gives the point (5, 5).
            const float px = (det1 * width34 - width12 * det2) / det3;
            const float py = (det1 * height34 - height12 * det2) / det3;
            // The ends may come in either order, and touching an end counts as a hit.
            const bool onFirst = ((px >= x1 && px <= x2) || (px >= x2 && px <= x1)) &&
                                 ((py >= y1 && py <= y2) || (py >= y2 && py <= y1));
            const bool onSecond = ((px >= x3 && px <= x4) || (px >= x4 && px <= x3)) &&
                                  ((py >= y3 && py <= y4) || (py >= y4 && py <= y3));
            if (onFirst && onSecond) return true;
        }
        x3 = x4;
        y3 = y4;
    }
    return false;
}

const BoundsPolygon* SkeletonBounds::ContainsPoint(float x, float y) const
{
    // Polygons are in the skeleton's slot order, not its draw order, so where boxes overlap the
    // earlier slot wins.
    for (const BoundsPolygon& polygon : polygons)
        if (PolygonContains(polygon, x, y)) return &polygon;
    return nullptr;
}

const BoundsPolygon* SkeletonBounds::IntersectsSegment(float x1, float y1, float x2, float y2) const
{
    for (const BoundsPolygon& polygon : polygons)
        if (PolygonIntersectsSegment(polygon, x1, y1, x2, y2)) return &polygon;
    return nullptr;
}

} // namespace skel
