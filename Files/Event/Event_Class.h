#pragma once
// The code of one event (or timeline moment), and the event kinds.
#include <cstdint>

#include "Files/Run/GameChunk.h"

class CCode;
class CInstance;

enum EventType : int32_t {
    ev_create = 0,
    ev_destroy = 1,
    ev_alarm = 2,
    ev_step = 3,
    ev_collision = 4,
    ev_keyboard = 5,
    ev_mouse = 6,
    ev_other = 7,
    ev_draw = 8,
    ev_keypress = 9,
    ev_keyrelease = 10,
    ev_trigger = 11,
    ev_cleanup = 12,
    ev_gesture = 13,
    ev_pre_create = 14,
};
constexpr int EVENT_KIND_COUNT = 15;

class CEvent {
public:
    CEvent() = default;
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Reads the event's action list at container offset actionList:
    // {number of actions, offsets of the action records}. A container with
    // bytecode, or a compiled game, gives the event the code record of the
    // code index at byte 32 of the first action record. Always true.
    bool LoadFromChunk(const GameChunk& chunk, uint32_t actionList);
    bool Compile() { return true; }
    // Runs the code for self and other with "argument_relative" cleared;
    // errors are reported (not fatal). The run's success.
    bool Execute(CInstance* self, CInstance* other);
    void Clear() {}
    // Lookups treat an event without code text as absent.
    bool HasCode() const { return codeText != nullptr; }

    CCode* code = nullptr; // owned
    const char* codeText = nullptr;
};

// The "argument_relative" built-in global.
extern bool g_ArgumentRelative;
