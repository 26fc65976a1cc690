// The game's runner as a player starts it, with an observer for whole-process
// tests: VELMORA_PROBE_STEPS lists step counts ("600,1500"); once that many
// steps have run, the observer prints the player's place and what it holds:
//   probe after 1500 steps: man x 512.25 y -903.5 z 0 item obj_ball "ball"
// ("item noone" with empty hands, "man none" without a player). It watches
// the frame loop's stages: each step begins with its input stage, which in a
// playback reads the step's record, so a count of steps is a count of
// records played back whatever the machine's speed.
//
// VELMORA_PROBE_WATCH adds lines to each report, one per watch (separated by
// commas): "buurman" the first instance's place and item as for the player,
// "#obj_gat" the number of active instances of the object and its
// descendants (those the world's distance culling has deactivated, far from
// the camera, do not count),
// "obj_letter.in_brievenbus" a variable of the object's first instance
// ("obj_treasure_map.pieces[3]" an element of an array variable);
// "obj_autoband@2" and "obj_autoband@2.z" name the object's third active
// instance (in the room's order) instead of its first; "obj_balk@1>ander" and
// "obj_balk@1>ander.z" the instance whose id the variable `ander` holds;
// a "~" before the object ("~obj_treasure_map@0.image_index",
// "#~obj_treasure_map") takes in the instances the culling has deactivated
// too, after the active ones:
//   probe after 1500 steps: #obj_gat = 4
//
// VELMORA_PROBE_STEER=1 steers the player for authoring recordings: before
// each step's input the probe prints "steer <step> <report> | <watches>" and
// reads one line from standard input, the virtual-key codes held in that
// step (blank for none); the runner's "-record" writes them as a recording.
//
// VELMORA_PROBE_FAST=1 (and steering) runs the frames without their wait: the
// steps run as they do at 60 a second, only sooner.
//
// VELMORA_PROBE_SEED=<n> makes a run repeatable: the random generator is
// seeded with n before the first step and `randomize` seeds it from the step
// count and its own calls instead of the clock, so a playback meets the same
// throws and wanderings every time (a recording holds no seed).
//
// VELMORA_PROBE_PAUSE=<n> stops the game once n steps have run (after that
// step's reports), with the picture of the last step on the screen, and
// prints "probe paused after <n> steps"; a quit request then ends the process.
//
// VELMORA_PROBE_RESTARTS=n,k restarts the game (game_restart) every n steps,
// k times, printing after each restart's first n - 1 steps the player's place
// and the process's resident memory:
//   probe restart 3: man x 512.25 ... resident kb 123456
// and ends the game after the last.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Files/Base/Random.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "Files/IO/IO_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/GameLink.h"
#include "Files/Run/Run_Command.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Runner/Runner.h"
#include "Files/Variable/Variable_Access.h"
#include "Host/Signal/HostSignal.h"

namespace {

std::set<long> g_reportAt;
std::vector<std::string> g_watches;
bool g_steer = false;
bool g_fast = false;
bool g_seeded = false;
uint32_t g_seed = 0, g_randomizeCalls = 0;
std::set<int> g_held;
long g_stepsRun = 0;
long g_restartEvery = 0, g_restarts = 0, g_restartsDone = 0;
long g_pauseAt = 0;

// The resident memory of this process in KB (VmRSS), 0 when unreadable.
long ResidentKilobytes()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(status);
    return kb;
}

// The instance's own variable ("pieces[2]": an element of its array),
// undefined when it has none.
struct Value {
    RValue v;
    Value(CInstance* instance, const std::string& name)
    {
        RValue_SetUndefined(&v);
        const size_t open = name.find('[');
        const int index = open == std::string::npos ? VARIABLE_NO_INDEX : std::atoi(name.c_str() + open + 1);
        const int id = Variable_Lookup(name.substr(0, open).c_str());
        if (id < 0 || (open != std::string::npos && index < 0) || !Variable_Get(instance, id, index, &v))
            RValue_SetUndefined(&v);
    }
    ~Value() { RValue_Free(&v); }
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
};

// A number, or NaN for any other kind of value.
double Number(const Value& value)
{
    const uint32_t kind = RValue_Kind(&value.v);
    return kind == KIND_NUMBER || kind == KIND_BOOL || kind == KIND_INT32 || kind == KIND_INT64
               ? RValue_ToReal(const_cast<RValue*>(&value.v))
               : std::nan("");
}

// Whether the object is the given one or one of its descendants.
bool IsOrDescends(int object, int ancestor)
{
    const CObjectDef* def = Object_Get(object);
    return object == ancestor || (def && def->HasAncestor(ancestor));
}

// The object's n-th active instance in the room's order, or with `culled`
// the n-th of its active then its deactivated instances.
CInstance* NthOf(int objectIndex, int n, bool culled)
{
    RoomInstances* lists = Instance_RoomLists();
    if (!lists) return nullptr;
    for (InstanceList* list : {&lists->active, &lists->deactivated}) {
        for (CInstance* i = list->head; i; i = i->next)
            if (i->objectIndex == objectIndex && n-- == 0) return i;
        if (!culled) break;
    }
    return nullptr;
}

// The instance a watch names: "object" or "object@n", followed by any number
// of ">variable" steps, each to the instance whose id that variable holds
// ("obj_balk@2>ander", the beam's other end).
CInstance* Named(const std::string& name)
{
    const size_t step = name.find('>');
    const bool culled = name[0] == '~';
    const std::string first = name.substr(culled ? 1 : 0, step == std::string::npos ? step : step - (culled ? 1 : 0));
    const size_t at = first.find('@');
    CInstance* who = at == std::string::npos
                         ? NthOf(Object_Find(first.c_str()), 0, culled)
                         : NthOf(Object_Find(first.substr(0, at).c_str()), std::atoi(first.c_str() + at + 1), culled);
    for (size_t from = step; who && from != std::string::npos;) {
        const size_t next = name.find('>', from + 1);
        const Value id(who, name.substr(from + 1, next == std::string::npos ? std::string::npos : next - from - 1));
        const double held = Number(id);
        who = held >= 100000 ? Instance_FindById(int32_t(held)) : nullptr;
        from = next;
    }
    return who;
}

// "<name> x .. y .. z .. item ..." of the instance the name gives.
std::string Place(const std::string& object)
{
    CInstance* who = Named(object);
    if (!who) return object + " none";
    char line[256];
    Value z(who, "z"), item(who, "item");
    std::snprintf(line, sizeof line, "%s x %.9g y %.9g z %.17g", object.c_str(), double(who->x), double(who->y), Number(z));
    std::string text = line;
    const double held = Number(item);
    CInstance* thing = held >= 100000 ? Instance_FindById(int32_t(held)) : nullptr;
    if (!thing) return text + (held < 0 ? " item noone" : " item " + std::to_string(held));
    Value name(thing, "name");
    const char* given = RValue_Kind(&name.v) == KIND_STRING ? RValue_GetStringText(&name.v) : nullptr;
    return text + " item " + Object_GetName(thing->objectIndex) + " \"" + (given ? given : "") + "\"";
}

std::string Watch(const std::string& watch)
{
    if (watch[0] == '#') {
        const bool culled = watch[1] == '~';
        const int object = Object_Find(watch.c_str() + (culled ? 2 : 1));
        int count = 0;
        RoomInstances* lists = Instance_RoomLists();
        for (InstanceList* list : {lists ? &lists->active : nullptr, lists && culled ? &lists->deactivated : nullptr})
            for (CInstance* i = list ? list->head : nullptr; i; i = i->next)
                count += object >= 0 && !i->markedForDeletion && (culled || !i->deactivated) &&
                         IsOrDescends(i->objectIndex, object);
        return watch + " = " + std::to_string(count);
    }
    const size_t dot = watch.find('.');
    if (dot == std::string::npos) return Place(watch);
    CInstance* who = Named(watch.substr(0, dot));
    if (!who) return watch + " = none";
    Value value(who, watch.substr(dot + 1));
    if (RValue_Kind(&value.v) == KIND_STRING) return watch + " = \"" + RValue_GetStringText(&value.v) + "\"";
    char number[64];
    std::snprintf(number, sizeof number, "%.17g", Number(value));
    return watch + " = " + number;
}

// `randomize` of a repeatable run: a seed from the fixed seed, the step and the call.
void SteppedRandomize(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    const uint32_t seed = g_seed ^ (uint32_t(g_stepsRun) * 2654435761u) ^ (++g_randomizeCalls * 40503u);
    Random_SetSeed(int32_t(seed));
    RValue_SetReal(&result, double(seed));
}

// Holds exactly the keys of the line: the others go up, new ones down.
void Steer(const std::string& line)
{
    std::set<int> keys;
    std::istringstream in(line);
    for (int key; in >> key;)
        if (key > 0 && key < 256) keys.insert(key);
    for (int key : g_held)
        if (!keys.count(key)) IO_OnKeyUp(key);
    for (int key : keys)
        if (!g_held.count(key)) IO_OnKeyDown(key, false);
    g_held = keys;
}

void Observe(const char* stage)
{
    if (std::strcmp(stage, "Input")) return;
    if (g_fast) g_RunState.frameWait = 0;
    if (g_seeded && g_stepsRun == 0) {
        Random_SetSeed(int32_t(g_seed));
        Function_Replace("randomize", SteppedRandomize);
        Function_Replace("randomise", SteppedRandomize);
    }
    if (g_reportAt.count(g_stepsRun)) {
        std::printf("probe after %ld steps: %s\n", g_stepsRun, Place("man").c_str());
        for (const std::string& w : g_watches) std::printf("probe after %ld steps: %s\n", g_stepsRun, Watch(w).c_str());
        std::fflush(stdout);
    }
    if (g_pauseAt > 0 && g_stepsRun == g_pauseAt) {
        std::printf("probe paused after %ld steps\n", g_stepsRun);
        std::fflush(stdout);
        HostSignal_BeginImmediateExit();
        for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (g_steer) {
        std::string line = "steer " + std::to_string(g_stepsRun) + " " + Place("man");
        for (const std::string& w : g_watches) line += " | " + Watch(w);
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        std::string keys;
        if (!std::getline(std::cin, keys)) g_steer = false;
        Steer(g_steer ? keys : "");
    }
    ++g_stepsRun;
    if (g_restartEvery > 0 && g_stepsRun % g_restartEvery == 0) {
        std::printf("probe restart %ld: %s resident kb %ld\n", g_restartsDone, Place("man").c_str(), ResidentKilobytes());
        std::fflush(stdout);
        if (g_restartsDone++ < g_restarts)
            Command_GameRestart();
        else
            Command_GameEnd();
    }
}

} // namespace

int main(int argc, char** argv)
{
    HostSignal_InstallQuitHandlers();
    if (const char* steps = std::getenv("VELMORA_PROBE_STEPS")) {
        for (const char* p = steps; *p;) {
            char* end = nullptr;
            const long n = std::strtol(p, &end, 10);
            if (end == p || n <= 0) {
                std::fprintf(stderr, "VELMORA_PROBE_STEPS: step counts above 0, separated by commas\n");
                return 2;
            }
            g_reportAt.insert(n);
            p = *end == ',' ? end + 1 : end;
        }
    }
    if (const char* watches = std::getenv("VELMORA_PROBE_WATCH")) {
        std::istringstream in(watches);
        for (std::string w; std::getline(in, w, ',');)
            if (!w.empty()) g_watches.push_back(w);
    }
    g_steer = std::getenv("VELMORA_PROBE_STEER") != nullptr;
    g_fast = g_steer || std::getenv("VELMORA_PROBE_FAST") != nullptr;
    if (const char* seed = std::getenv("VELMORA_PROBE_SEED")) {
        g_seeded = true;
        g_seed = uint32_t(std::strtoul(seed, nullptr, 10));
    }
    if (const char* restarts = std::getenv("VELMORA_PROBE_RESTARTS")) {
        if (std::sscanf(restarts, "%ld,%ld", &g_restartEvery, &g_restarts) != 2 || g_restartEvery <= 1 || g_restarts < 0) {
            std::fprintf(stderr, "VELMORA_PROBE_RESTARTS: steps between restarts (above 1), a comma, the restarts\n");
            return 2;
        }
    }
    if (const char* pause = std::getenv("VELMORA_PROBE_PAUSE")) {
        g_pauseAt = std::strtol(pause, nullptr, 10);
        if (g_pauseAt <= 0) {
            std::fprintf(stderr, "VELMORA_PROBE_PAUSE: a step count above 0\n");
            return 2;
        }
    }
    if (!g_reportAt.empty() || g_steer || g_fast || g_seeded || g_restartEvery > 0 || g_pauseAt > 0)
        Runner_SetStepStageObserver(Observe);
    std::vector<std::string> arguments(argv, argv + argc);
    return Runner_Main(arguments, CompiledGame_FillLink) & 0xFF;
}
