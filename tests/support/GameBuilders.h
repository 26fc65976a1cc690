#pragma once
// Short forms for the parts of a game description that tests build.
#include <string>
#include <utility>
#include <vector>

#include "GameDescription.h"

inline vlpack::Object MakeObject(const std::string& name, std::vector<vlpack::ObjectEvent> events,
                                 bool persistent = false, int parent = -1)
{
    vlpack::Object object;
    object.name = name;
    object.events = std::move(events);
    object.persistent = persistent;
    object.parent = parent;
    return object;
}

inline vlpack::RoomInstance Placed(int object, int id, int x = 0, int y = 0, std::string creationCode = {})
{
    vlpack::RoomInstance instance;
    instance.object = object;
    instance.id = id;
    instance.x = x;
    instance.y = y;
    instance.creationCode = std::move(creationCode);
    return instance;
}

inline vlpack::Room MakeRoom(const std::string& name, std::vector<vlpack::RoomInstance> instances,
                             bool persistent = false)
{
    vlpack::Room room;
    room.name = name;
    room.instances = std::move(instances);
    room.persistent = persistent;
    return room;
}
