#pragma once
// The timeline kinds of the runtime (made by the JSON reader). Between two
// keyed frames values move linearly, or hold until the next frame when the
// first is stepped. Angles take the short way round.
#include "Files/Animation/Runtime/SkelRuntime.h"

namespace skel {

struct KeyedFrames {
    std::vector<float> times; // not decreasing
    std::vector<bool> stepped;
    size_t FrameBefore(float time) const;
    // The frame at or before time and how far towards the next; false before the first.
    bool Sample(float time, size_t* frame, float* percent) const;
};

class RotateTimeline : public Timeline {
public:
    int bone_ = 0;
    KeyedFrames frames;
    std::vector<float> angles;
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events, float alpha) const override;
};

// Translation (added to the setup place) or scale (times the setup scale).
class TranslateTimeline : public Timeline {
public:
    int bone_ = 0;
    bool scale = false;
    KeyedFrames frames;
    std::vector<float> xs, ys;
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events, float alpha) const override;
};

class ColourTimeline : public Timeline {
public:
    int slot = 0;
    KeyedFrames frames;
    std::vector<Colour> colours;
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events, float alpha) const override;
};

class AttachmentTimeline : public Timeline {
public:
    int slot = 0;
    KeyedFrames frames;
    std::vector<bool> hasName;
    std::vector<std::string> names;
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events, float alpha) const override;
};

class EventTimeline : public Timeline {
public:
    std::vector<Event> events; // by time
    void Apply(Skeleton& skeleton, float lastTime, float time, std::vector<Event>* events, float alpha) const override;
};

} // namespace skel
