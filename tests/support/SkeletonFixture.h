#pragma once
// The runtime tests' fixture skeleton: a root and an arm bone, a region on the
// arm, a bounding box on the root and one animation that turns the arm a
// quarter turn in a second with an event at half a second.
#include <cstring>
#include <memory>
#include <string>

#include "Files/Animation/Runtime/SkelRuntime.h"

inline const char* FixtureAtlasText()
{
    return "\n"
           "fixture.png\n"
           "size: 64, 64\n"
           "format: RGBA8888\n"
           "filter: Linear, Linear\n"
           "repeat: none\n"
           "body\n"
           "  rotate: false\n"
           "  xy: 0, 16\n"
           "  size: 32, 16\n"
           "  orig: 32, 16\n"
           "  offset: 0, 0\n"
           "  index: -1\n";
}

inline const char* FixtureSkeletonText()
{
    return R"({
  "bones": [
    {"name": "root"},
    {"name": "arm", "parent": "root", "x": 10, "length": 32}
  ],
  "slots": [
    {"name": "body", "bone": "arm", "attachment": "body"},
    {"name": "hit", "bone": "root", "attachment": "hitbox"}
  ],
  "skins": {
    "default": {
      "body": {"body": {"x": 16, "width": 32, "height": 16}},
      "hit": {"hitbox": {"type": "boundingbox", "vertexCount": 4, "vertices": [-5, -5, 5, -5, 5, 5, -5, 5]}}
    }
  },
  "events": {"step": {"int": 7, "float": 1.5, "string": "left"}},
  "animations": {
    "swing": {
      "bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}},
      "events": [{"time": 0.5, "name": "step"}]
    }
  }
})";
}

struct FixtureSkeleton {
    std::unique_ptr<skel::Atlas> atlas;
    std::unique_ptr<skel::SkeletonData> data;
    std::string error;
};

inline FixtureSkeleton LoadFixture(const char* atlasText = FixtureAtlasText(),
                                   const char* skeletonText = FixtureSkeletonText())
{
    FixtureSkeleton f;
    f.atlas = skel::Atlas::FromText(atlasText, std::strlen(atlasText), "", nullptr, &f.error);
    if (f.atlas == nullptr) return f;
    skel::SkeletonJson json(*f.atlas);
    f.data = json.Read(skeletonText, std::strlen(skeletonText));
    if (f.data == nullptr) f.error = json.Error();
    return f;
}
