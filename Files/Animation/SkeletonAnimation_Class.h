#pragma once
// Skeleton sprites and skeleton instances over the skeleton runtime
// (Files/Animation/Runtime/). A skeleton sprite (CSprite kind 2) owns one
// CSkeletonSprite: the atlas with its page textures, the JSON reader and the
// skeleton data shared by every instance of the sprite. An instance showing a
// skeleton sprite gets, on first use, its own CSkeletonInstance: a posed
// skeleton, an animation state with tracks and mixes, attachments made from
// ordinary sprites and its bounding polygons.
//
// Animation is counted in frames of the game speed: in new-format games the
// frame clock's rate, else the current room's speed (30 without a room). A
// pose moves the state by whole frames of its main animation as the frame
// number moves (from the last frame to the first it moves forward).
//
// Main thread only.
//
// Skeleton sprites and skeleton instances (SkeletonAnimation_Class): CSkeletonSprite (a container
// record's scrambled texts, restored with SkeletonText_Scramble of Sprite_Record.h, or a ".json"
// file with its ".atlas"; atlas pages become textures through the runtime's page hooks).
//
// CSkeletonInstance (an instance's posed skeleton, made on first use through
// g_InstanceServices.makeSkeleton; tracks, mixes, frames counted at the game speed, skins,
// attachments from sprites, bones through ds_maps, bounds and the collision tests; animation
// events run other event 59 with event_data; a state freed while a pose runs goes when no pose
// runs, and so does the skeleton data of a sprite deleted while one runs).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Files/Animation/Runtime/SkelRuntime.h"

class CInstance;
class CSprite;
class CSkeletonInstance;

class CSkeletonSprite {
public:
    CSkeletonSprite() = default;
    ~CSkeletonSprite() { Destroy(); }
    CSkeletonSprite(const CSkeletonSprite&) = delete;
    CSkeletonSprite& operator=(const CSkeletonSprite&) = delete;

    // A ".json" file (any case) with its ".atlas" beside it.
    bool LoadFromFile(const char* path);
    bool LoadFromFiles(const std::string& name, const std::string& directory);
    // A container record's body: the scrambled JSON and atlas texts, then the
    // page image (PNG) of imageLength bytes; available is what the chunk holds
    // from data on. False when a length runs past it or a text is refused.
    bool LoadFromData(const uint8_t* data, size_t available, uint32_t jsonLength, uint32_t atlasLength,
                      uint32_t imageLength, uint32_t pageWidth, uint32_t pageHeight);
    void Destroy();
    bool IsValid() const { return m_reader != nullptr && m_data != nullptr && m_atlas != nullptr; }
    const skel::SkeletonData* Data() const { return m_data.get(); }

    void ListAnimations(int32_t list) const;
    void ListSkins(int32_t list) const;
    void ListSlots(int32_t list) const;

    // The sprite drawing's entry: the current skeleton instance's own pose
    // when there is one, else the sprite's default pose at the frame.
    void Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    void DrawAnimation(const char* animation, const char* skin, int frame, float x, float y, float xscale,
                       float yscale, float angle, uint32_t colour, float alpha, CInstance* instance);
    void DrawTime(const char* animation, const char* skin, float time, float x, float y, float xscale, float yscale,
                  float angle, uint32_t colour, float alpha);
    void DrawInstanceCopy(CSkeletonInstance* source, const char* animation, const char* skin, int frame, float x,
                          float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
    void DrawCollision(const char* animation, int frame, float x, float y, float xscale, float yscale, float angle);

    // Textured triangles of every drawn slot (colour 0xBBGGRR, alpha 0..1).
    static void DrawSlots(const skel::Skeleton& skeleton, uint32_t colour, float alpha);
    // The device colour of a slot's vertices.
    static uint32_t SlotColour(const skel::Skeleton& skeleton, const skel::Slot& slot, uint32_t colour, float alpha);
    static void DrawBoundsOutline(const skel::SkeletonBounds& bounds);

private:
    bool Build(const char* atlasText, size_t atlasLength, const char* jsonText, size_t jsonLength, bool verbose);

    std::unique_ptr<skel::Atlas> m_atlas;
    std::unique_ptr<skel::SkeletonJson> m_reader;
    std::unique_ptr<skel::SkeletonData> m_data;
};

class CSkeletonInstance {
public:
    explicit CSkeletonInstance(CSkeletonSprite* sprite);
    ~CSkeletonInstance();
    CSkeletonInstance(const CSkeletonInstance&) = delete;
    CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

    void Init(const skel::SkeletonData* data);
    void CopyFrom(CSkeletonInstance& source);

    // Animations and tracks. A null name: the first animation.
    void SetMainAnimation(const char* name);
    void SetAnimation(const char* name, int track);
    void ClearTrack(int track);
    void SetMix(const char* from, const char* to, float duration);
    std::string GetAnimationName(int track) const;
    float GetAnimationDuration(const char* name) const;
    int GetAnimationFrames(const char* name) const;
    int GetFrameCount(int track) const;
    double GetFrame(int track) const;
    void SetFrame(int track, double frame);

    // Skins and attachments.
    void SetSkin(const char* name);
    std::string GetSkinName() const;
    std::string GetAttachmentName(const char* slot) const;
    void SetAttachment(const char* slot, const char* name, bool spriteOnly);
    bool FindAttachment(const char* slot, const char* name) const;
    void CreateAttachment(const char* name, CSprite* sprite, int frame, float xorigin, float yorigin, float xscale,
                          float yscale, float rotation);
    void MakeRegionAttachment(const char* name, const char* pageName, int texture, int width, int height, float u,
                              float v, float u2, float v2, float x, float y, float xscale, float yscale,
                              float rotation);

    // Bones through ds_maps (false when the bone or the map does not exist).
    bool GetBoneData(const char* bone, int32_t map) const;
    bool SetBoneData(const char* bone, int32_t map);
    bool GetBoneState(const char* bone, int32_t map) const;
    bool SetBoneState(const char* bone, int32_t map);

    // Pose and bounds.
    void Pose(int frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance);
    bool ComputeBoundingBox(int frame, float x, float y, float xscale, float yscale, float angle, int32_t box[4]);
    bool GetMinMax(float out[4]);
    int GetBoundsCount();
    // The polygon's name and points (x, y pairs); false outside the polygons.
    bool GetBounds(int index, std::string* name, std::vector<float>* points);

    // Collisions (each poses first, without an instance).
    struct PoseArgs {
        int frame = 0;
        float x = 0, y = 0, xscale = 1, yscale = 1, angle = 0;
    };
    bool CollidePoint(const PoseArgs& pose, float px, float py);
    bool CollideLine(const PoseArgs& pose, float x1, float y1, float x2, float y2);
    bool CollideRectangle(const PoseArgs& pose, float x1, float y1, float x2, float y2);
    bool CollideEllipse(const PoseArgs& pose, const int32_t box[4]);
    bool CollideSkeleton(const PoseArgs& pose, CSkeletonInstance& other, const PoseArgs& otherPose);
    // Against another instance's sprite: the sprite's frame placed by other
    // (frame, position, scales, angle) inside box, other's bounding box; a
    // point counts where the sprite's mask is solid (every point of the frame
    // without per-pixel masks) and a polygon holds it.
    bool CollideSpriteMask(const PoseArgs& pose, CSprite* sprite, const int32_t box[4], const PoseArgs& other);

    skel::Skeleton* SkeletonOf() const { return m_skeleton.get(); }
    const skel::SkeletonBounds& Bounds() const { return m_bounds; }
    skel::AnimationState* State() const { return m_state.get(); }
    const skel::Animation* MainAnimation() const { return m_mainAnimation; }
    int StoredFrame() const { return m_frame; }

    bool drawCollision = false;

    // The instance layer's free: a state freed while any pose runs (a script
    // in an animation event changed the sprite) goes when no pose runs.
    static void Free(void* state);

private:
    void AddSpriteAttachment(std::unique_ptr<skel::RegionAttachment> attachment, std::unique_ptr<skel::Atlas> atlas);
    void UpdateBounds();
    bool CollideSkeletonPosing(const PoseArgs& pose, CSkeletonInstance& other, const PoseArgs& otherPose);
    void PoseOnce(int frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance);
    static void Listener(skel::AnimationState& state, int track, skel::EventType type, const skel::Event* event);

    int m_frame = 0;
    bool m_frameSet = false;
    bool m_posing = false; // a pose of this state runs (its events' scripts may pose it again)
    float m_baseXScale = 1, m_baseYScale = 1;
    std::vector<std::unique_ptr<skel::RegionAttachment>> m_spriteAttachments;
    std::vector<std::unique_ptr<skel::Atlas>> m_spriteAttachmentAtlases;
    std::unique_ptr<skel::Skeleton> m_skeleton;
    skel::SkeletonBounds m_bounds;
    const skel::Animation* m_mainAnimation = nullptr;
    std::unique_ptr<skel::AnimationStateData> m_stateData;
    std::unique_ptr<skel::AnimationState> m_state;
    const skel::SkeletonData* m_data = nullptr;
};

// The game speed skeleton frames are counted in.
int Skeleton_GameSpeed();
// The skeleton sprite of a sprite index, null when it is not one.
CSkeletonSprite* Skeleton_SpriteOf(int32_t sprite);
// The instance's skeleton state, made on first use when its sprite is a skeleton sprite.
CSkeletonInstance* Skeleton_InstanceOf(CInstance* instance);
// Connects the instance layer's skeleton services and the runtime's hooks (start-up).
void Skeleton_ConnectServices();
