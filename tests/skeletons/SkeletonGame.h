#pragma once
// The skeleton tests' game: the fixture skeleton as a container sprite (its
// page a 64 x 64 PNG: the region red on its left half and blue on its right,
// so that its turn shows) shown by one object in a 320 x 240 room at speed 60.
#include <string>

#include "GameDescription.h"
#include "TexturePages.h"
#include "support/GameBuilders.h"
#include "support/SkeletonFixture.h"

inline vlpack::Sprite FixtureSkeletonSprite(const char* json = FixtureSkeletonText())
{
    vlpack::Image page;
    page.width = page.height = 64;
    page.rgba.assign(64 * 64 * 4, 0);
    for (uint32_t y = 16; y < 32; ++y)
        for (uint32_t x = 0; x < 32; ++x) {
            uint8_t* p = &page.rgba[(y * 64 + x) * 4];
            p[0] = x < 16 ? 230 : 40;
            p[1] = 40;
            p[2] = x < 16 ? 40 : 230;
            p[3] = 255;
        }
    vlpack::Sprite sprite;
    sprite.name = "spr_skeleton";
    sprite.extendedHeader = true;
    sprite.kind = 2;
    sprite.skeletonJson = json;
    sprite.skeletonAtlas = FixtureAtlasText();
    sprite.skeletonImage = vlpack::EncodePng(page);
    sprite.skeletonPageWidth = 64;
    sprite.skeletonPageHeight = 64;
    return sprite;
}

// Object 0 "hero" shows sprite 0 and has the given events; one hero at (x, y).
inline vlpack::GameDescription SkeletonGame(std::vector<vlpack::ObjectEvent> events = {}, int x = 100, int y = 80)
{
    vlpack::GameDescription game;
    game.header.windowWidth = 320;
    game.header.windowHeight = 240;
    game.sprites = {FixtureSkeletonSprite()};
    vlpack::Object hero = MakeObject("hero", std::move(events));
    hero.sprite = 0;
    game.objects = {hero};
    vlpack::Room room = MakeRoom("room", {Placed(0, 100001, x, y)});
    room.width = 320;
    room.height = 240;
    room.speed = 60;
    room.colour = 0x302010;
    game.rooms = {room};
    return game;
}
