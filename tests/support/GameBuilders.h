#pragma once
// Short forms for the parts of a game description that tests build.
#include <algorithm>
#include <cstdint>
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

// Blank sprite records (no frames, no image) for the sprite and mask indices
// the objects name, when the game has no sprites of its own: the container
// then names only records that exist, while the tests answer the sprites'
// facts themselves. Returns the game given.
inline vlpack::GameDescription WithBlankSprites(vlpack::GameDescription game)
{
    if (!game.sprites.empty())
        return game;
    int32_t count = 0;
    for (const vlpack::Object& object : game.objects)
        for (int32_t word : {object.sprite, object.mask}) {
            // Bit 31 of the sprite word is a flag unless bits 28 to 30 are set too.
            const int32_t index = (uint32_t(word) & 0x70000000u) == 0 ? int32_t(uint32_t(word) & 0x7FFFFFFFu) : word;
            if (index >= 0 && index < 4096)
                count = std::max(count, index + 1);
        }
    for (int32_t i = 0; i < count; ++i) {
        vlpack::Sprite sprite;
        sprite.name = "spr_blank_" + std::to_string(i);
        game.sprites.push_back(sprite);
    }
    return game;
}
