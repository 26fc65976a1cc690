// Timelines, animations, mixes and the animation state.
#include <algorithm>
#include <cmath>

#include "Files/Animation/Runtime/SkelAnimation.h"

namespace skel {

namespace {
// Tracks a state may hold: a track number from a script cannot claim more.
constexpr int kMaxTracks = 1024;

// Brings an angle difference into -180..180 so that a turn takes the short way. fmod keeps the
// sign of its input, so both corrections are needed: 350 becomes -10, and -190 becomes 170.
float Wrap180(float degrees)
{
    degrees = std::fmod(degrees, 360.0f);
    if (degrees > 180) degrees -= 360;
    if (degrees < -180) degrees += 360;
    return degrees;
}
} // namespace

// ---- Keyed frames -------------------------------------------------------------------

size_t KeyedFrames::FrameBefore(float time) const
{
    // The last frame whose time is not after time (the caller checked time >= times[0]).
    const auto it = std::upper_bound(times.begin(), times.end(), time);
    // upper_bound finds the first frame after time, so stepping back one lands on the last of
    // several frames with equal times: for times 0, 1, 1, 2 and time 1 the result is 2. With no
    // frame at or before time the subtraction would wrap round.
    return size_t(it - times.begin()) - 1;
}

// When this returns false neither output is written, and the timelines then leave the pose as it
// is.
bool KeyedFrames::Sample(float time, size_t* frame, float* percent) const
{
    if (times.empty() || time < times[0]) return false;
    const size_t i = FrameBefore(time);
    *frame = i;
    *percent = 0;
    // The last frame has nothing to move towards and a stepped frame holds, so both keep percent
    // at 0.
    if (i + 1 < times.size() && !stepped[i]) {
        const float span = times[i + 1] - times[i];
        *percent = span > 0 ? (time - times[i]) / span : 0;
    }
    return true;
}

// Moves the bone from its present rotation towards the keyed one by alpha, which is how a new
// animation fades in over the pose an earlier one left. The target is the setup rotation plus the
// keyed angle.
void RotateTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<Event>*, float alpha) const
{
    size_t i;
    float percent;
    if (!frames.Sample(time, &i, &percent)) return;
    Bone& bone = *skeleton.bones[size_t(bone_)];
    float angle = angles[i];
    // Halfway from 170 to -170 the wrapped difference is 20, so the angle is 180 and not 0.
    if (i + 1 < angles.size()) angle += Wrap180(angles[i + 1] - angles[i]) * percent;
    const float target = bone.Data().rotation + angle;
    bone.rotation += Wrap180(target - bone.rotation) * alpha;
}

void TranslateTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<Event>*, float alpha) const
{
    size_t i;
    float percent;
    if (!frames.Sample(time, &i, &percent)) return;
    Bone& bone = *skeleton.bones[size_t(bone_)];
    float vx = xs[i], vy = ys[i];
    if (i + 1 < xs.size()) {
        vx += (xs[i + 1] - xs[i]) * percent;
        vy += (ys[i + 1] - ys[i]) * percent;
    }
    // Keyed scale multiplies the setup scale, while a keyed translation is added to the setup
    // place. In both cases alpha blends from the bone's present value.
    if (scale) {
        const float tx = bone.Data().scaleX * vx, ty = bone.Data().scaleY * vy;
        bone.scaleX += (tx - bone.scaleX) * alpha;
        bone.scaleY += (ty - bone.scaleY) * alpha;
    } else {
        const float tx = bone.Data().x + vx, ty = bone.Data().y + vy;
        bone.x += (tx - bone.x) * alpha;
        bone.y += (ty - bone.y) * alpha;
    }
}

void ColourTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<Event>*, float alpha) const
{
    size_t i;
    float percent;
    if (!frames.Sample(time, &i, &percent)) return;
    Colour c = colours[i];
    if (i + 1 < colours.size()) {
        const Colour& n = colours[i + 1];
        c.r += (n.r - c.r) * percent;
        c.g += (n.g - c.g) * percent;
        c.b += (n.b - c.b) * percent;
        c.a += (n.a - c.a) * percent;
    }
    // Keyed colours replace the setup colour instead of tinting it; alpha decides how far the slot
    // moves from its present colour.
    Colour& s = skeleton.slots[size_t(slot)]->colour;
    s.r += (c.r - s.r) * alpha;
    s.g += (c.g - s.g) * alpha;
    s.b += (c.b - s.b) * alpha;
    s.a += (c.a - s.a) * alpha;
}

// Swaps cannot be blended, so alpha is ignored and the last frame reached decides. A frame without
// a name empties the slot; before the first frame the slot keeps what it has.
void AttachmentTimeline::Apply(Skeleton& skeleton, float, float time, std::vector<Event>*, float) const
{
    if (frames.times.empty() || time < frames.times[0]) return;
    const size_t i = frames.FrameBefore(time);
    Slot& target = *skeleton.slots[size_t(slot)];
    target.attachment = hasName[i] ? skeleton.GetAttachment(slot, names[i]) : nullptr;
}

// The range excludes lastTime and includes time, so calls that follow on from each other fire an
// event once. A lastTime of -1 lets an event at time 0 fire.
void EventTimeline::Apply(Skeleton&, float lastTime, float time, std::vector<Event>* fired, float) const
{
    if (fired == nullptr) return;
    for (const Event& event : events)
        if (event.time > lastTime && event.time <= time) fired->push_back(event);
}

// ---- Animations -------------------------------------------------------------------

void Animation::Apply(Skeleton& skeleton, float lastTime, float time, bool loop, std::vector<Event>* events,
                      float alpha) const
{
    float at = std::max(0.0f, std::min(time, duration));
    // A looping time wraps into the duration: 2.5 with a duration of 1 gives 0.5, and exactly 2
    // gives 0. Without looping the pose holds at the clamped end.
    if (loop && duration > 0) at = time - std::floor(time / duration) * duration;
    for (const auto& timeline : timelines) {
        // Events need the span passed since the last call, so they are split off from the
        // timelines that only need a place in the loop.
        const auto* keyed = dynamic_cast<const EventTimeline*>(timeline.get());
        if (keyed == nullptr) {
            timeline->Apply(skeleton, lastTime, at, nullptr, alpha);
            continue;
        }
        if (events == nullptr || time < lastTime) continue; // moving back fires nothing
        // Without looping the unwrapped times serve as they are: once lastTime has passed an
        // event, it cannot fire again.
        if (!loop || duration <= 0) {
            keyed->Apply(skeleton, lastTime, time, events, alpha);
            continue;
        }
        // Once per loop: the rest of the last loop, then the start of the current one.
        const float lastLoop = lastTime < 0 ? 0 : std::floor(lastTime / duration);
        // A negative lastTime stands for not yet applied; -1 keeps events at time 0 inside the
        // range.
        const float lastAt = lastTime < 0 ? -1 : lastTime - lastLoop * duration;
        const float loopNow = std::floor(time / duration);
        if (loopNow == lastLoop) {
            keyed->Apply(skeleton, lastAt, at, events, alpha);
        } else {
            // With a duration of 1, going from 0.8 to 1.2 fires the events in 0.8..1 and then
            // those from 0 to 0.2.
            keyed->Apply(skeleton, lastAt, duration, events, alpha);
            keyed->Apply(skeleton, -1, at, events, alpha);
        }
    }
}

// ---- Mixes and state ----------------------------------------------------------------

void AnimationStateData::SetMix(const std::string& from, const std::string& to, float duration)
{
    const Animation* a = m_data.FindAnimation(from);
    const Animation* b = m_data.FindAnimation(to);
    if (a == nullptr) {
        ReportError("Animation not found: %s", from.c_str());
        return;
    }
    if (b == nullptr) {
        ReportError("Animation not found: %s", to.c_str());
        return;
    }
    SetMix(a, b, duration);
}

void AnimationStateData::SetMix(const Animation* from, const Animation* to, float duration)
{
    // The pair is ordered, so a mix from a to b says nothing about b to a. Setting a pair again
    // replaces its duration.
    m_mixes[{from, to}] = duration;
}

float AnimationStateData::GetMix(const Animation* from, const Animation* to) const
{
    const auto it = m_mixes.find({from, to});
    return it == m_mixes.end() ? defaultMix : it->second;
}

TrackEntry* AnimationState::SetAnimation(int track, const Animation* animation, bool loop)
{
    if (track < 0 || track >= kMaxTracks || animation == nullptr) return nullptr;
    // Tracks skipped over stay null, which is why the other methods test each entry.
    if (size_t(track) >= m_tracks.size()) m_tracks.resize(size_t(track) + 1);
    auto entry = std::make_unique<TrackEntry>();
    entry->animation = animation;
    entry->loop = loop;
    std::unique_ptr<TrackEntry>& slot = m_tracks[size_t(track)];
    if (slot != nullptr) {
        // The mix is looked up while the slot still holds the outgoing animation. With no mix time
        // the old entry is destroyed when the slot is overwritten.
        entry->mixDuration = m_data.GetMix(slot->animation, animation);
        if (entry->mixDuration > 0) {
            // Dropping the older fade first keeps at most one outgoing entry behind a track,
            // however fast animations are changed.
            slot->previous.reset();
            entry->previous = std::move(slot);
        }
    }
    slot = std::move(entry);
    TrackEntry* made = slot.get();
    // The new entry is already in place, so a listener that asks for the current entry gets this
    // one.
    if (listener != nullptr) listener(*this, track, EventType::Start, nullptr);
    return made;
}

void AnimationState::ClearTrack(int track)
{
    if (track < 0 || size_t(track) >= m_tracks.size() || m_tracks[size_t(track)] == nullptr) return;
    m_tracks[size_t(track)].reset();
    if (listener != nullptr) listener(*this, track, EventType::End, nullptr);
}

void AnimationState::Update(float delta)
{
    for (auto& entry : m_tracks) {
        if (entry == nullptr) continue;
        entry->time += delta;
        if (entry->previous == nullptr) continue;
        entry->previous->time += delta;
        // A negative delta cannot take the mix below its start. Once the mix is complete the
        // outgoing entry is freed and Apply poses the current animation alone.
        entry->mixTime = std::max(0.0f, entry->mixTime + delta);
        if (entry->mixTime >= entry->mixDuration) entry->previous.reset();
    }
}

void AnimationState::Apply(Skeleton& skeleton)
{
    // The listener may change the tracks (a script sets an animation in its
    // event): each track is looked up afresh and its events fire after its
    // entry is done with.
    std::vector<Event> events;
    // Tracks apply in rising order, so a higher track overlays the lower ones. The size is read
    // again each round because a listener may add tracks.
    for (size_t t = 0; t < m_tracks.size(); ++t) {
        TrackEntry* entry = m_tracks[t].get();
        if (entry == nullptr) continue;
        float alpha = 1;
        if (TrackEntry* previous = entry->previous.get()) {
            // The outgoing animation poses at full strength without firing events, then the
            // current one blends over it: 0.1 into a mix of 0.4 gives alpha 0.25.
            previous->animation->Apply(skeleton, previous->lastTime, previous->time, previous->loop, nullptr, 1);
            previous->lastTime = previous->time;
            alpha = entry->mixDuration > 0 ? std::min(1.0f, entry->mixTime / entry->mixDuration) : 1;
        }
        events.clear();
        entry->animation->Apply(skeleton, entry->lastTime, entry->time, entry->loop, &events, alpha);
        // Stored before the listener runs, since a listener that replaces or clears this track
        // destroys the entry.
        entry->lastTime = entry->time;
        if (listener == nullptr) continue;
        for (const Event& event : events) listener(*this, int(t), EventType::Event, &event);
    }
}

TrackEntry* AnimationState::GetCurrent(int track) const
{
    if (track < 0 || size_t(track) >= m_tracks.size()) return nullptr;
    return m_tracks[size_t(track)].get();
}

} // namespace skel
