// libFuzzer target of the skeleton runtime's readers: the input is an atlas
// text, a zero byte and a skeleton JSON text (a missing or refused atlas is
// replaced by a small one, so that the JSON reader always runs). Data that
// reads is then used as a game would: every animation on two tracks with
// mixes, moved forwards and back with events, every skin, world transforms,
// bounds with their tests, and the world vertices of every attachment.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Animation/Runtime/SkelRuntime.h"

namespace {

const char kFallbackAtlas[] = "page.png\nsize: 64, 64\nbody\n  xy: 0, 0\n  size: 32, 16\n";

void Exercise(const skel::SkeletonData& data)
{
    skel::Skeleton skeleton(data);
    skel::AnimationStateData stateData(data);
    stateData.defaultMix = 0.1f;
    skel::AnimationState state(stateData);
    int events = 0;
    state.rendererObject = &events;
    state.listener = [](skel::AnimationState& s, int, skel::EventType type, const skel::Event*) {
        if (type == skel::EventType::Event) ++*static_cast<int*>(s.rendererObject);
    };
    skel::SkeletonBounds bounds;
    std::vector<float> world;
    const float deltas[] = {0.0f, 0.25f, 1.0f / 60, -0.5f, 3.5f, 1e6f};
    for (size_t a = 0; a < data.animations.size() && a < 8; ++a) {
        state.SetAnimation(0, data.animations[a].get(), true);
        state.SetAnimation(1, data.animations[data.animations.size() - 1 - a].get(), false);
        for (float delta : deltas) {
            state.Update(delta);
            state.Apply(skeleton);
            skeleton.UpdateWorldTransform();
        }
    }
    for (size_t s = 0; s < data.skins.size() && s < 8; ++s) {
        skeleton.SetSkin(data.skins[s].get());
        skeleton.SetSlotsToSetupPose();
    }
    skeleton.flipX = true;
    skeleton.UpdateWorldTransform();
    bounds.Update(skeleton, true);
    bounds.ContainsPoint(0, 0);
    bounds.IntersectsSegment(-100, -100, 100, 100);
    for (const auto& slot : skeleton.slots) {
        const skel::Attachment* attachment = slot->attachment;
        if (attachment == nullptr) continue;
        if (attachment->type == skel::AttachmentType::Region) {
            float corners[8];
            static_cast<const skel::RegionAttachment*>(attachment)->ComputeWorldVertices(slot->BoneOf(), corners);
        } else {
            const auto* vertices = static_cast<const skel::VertexAttachment*>(attachment);
            world.assign(vertices->worldVerticesLength, 0.0f);
            vertices->ComputeWorldVertices(skeleton, *slot, world.data());
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const char* text = reinterpret_cast<const char*>(bytes);
    const void* zero = std::memchr(bytes, 0, size);
    const size_t atlasLength = zero ? size_t(static_cast<const uint8_t*>(zero) - bytes) : 0;
    const char* json = zero ? text + atlasLength + 1 : text;
    const size_t jsonLength = zero ? size - atlasLength - 1 : size;

    skel::SetYDown(true);
    std::string error;
    std::unique_ptr<skel::Atlas> atlas = skel::Atlas::FromText(text, atlasLength, "", nullptr, &error);
    if (atlas == nullptr)
        atlas = skel::Atlas::FromText(kFallbackAtlas, sizeof kFallbackAtlas - 1, "", nullptr, &error);
    if (atlas == nullptr)
        __builtin_trap(); // the fallback always reads
    skel::SkeletonJson reader(*atlas);
    std::unique_ptr<skel::SkeletonData> data = reader.Read(json, jsonLength);
    if (data != nullptr)
        Exercise(*data);
    else if (reader.Error().empty())
        __builtin_trap(); // a refusal always says why
    return 0;
}
