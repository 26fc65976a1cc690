// The game's runner as a player starts it, with an observer for whole-process
// tests: VELMORA_PROBE_STEPS lists step counts ("600,1500"); once that many
// steps have run, the observer prints the player's place and what it holds:
//   probe after 1500 steps: man x 512.25 y -903.5 z 0 item obj_ball "ball"
// ("item noone" with empty hands, "man none" without a player). It watches
// the frame loop's stages: each step begins with its input stage, which in a
// playback reads the step's record, so a count of steps is a count of
// records played back whatever the machine's speed.
// VELMORA_PROBE_RESTARTS=n,k restarts the game (game_restart) every n steps,
// k times, printing after each restart's first n - 1 steps the player's place
// and the process's resident memory:
//   probe restart 3: man x 512.25 ... resident kb 123456
// and ends the game after the last.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Run/GameLink.h"
#include "Files/Run/Run_Command.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Runner/Runner.h"
#include "Files/Variable/Variable_Access.h"
#include "Host/Signal/HostSignal.h"

namespace {

std::set<long> g_reportAt;
long g_stepsRun = 0;
long g_restartEvery = 0, g_restarts = 0, g_restartsDone = 0;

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

// The instance's own variable, undefined when it has none.
struct Value {
    RValue v;
    Value(CInstance* instance, const char* name)
    {
        RValue_SetUndefined(&v);
        const int id = Variable_Lookup(name);
        if (id < 0 || !Variable_Get(instance, id, VARIABLE_NO_INDEX, &v)) RValue_SetUndefined(&v);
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

CInstance* FirstOf(int objectIndex)
{
    RoomInstances* lists = Instance_RoomLists();
    for (CInstance* i = lists ? lists->active.head : nullptr; i; i = i->next)
        if (i->objectIndex == objectIndex) return i;
    return nullptr;
}

std::string Describe()
{
    CInstance* man = FirstOf(Object_Find("man"));
    if (!man) return "man none";
    char line[256];
    Value z(man, "z"), item(man, "item");
    std::snprintf(line, sizeof line, "man x %.9g y %.9g z %.17g", double(man->x), double(man->y), Number(z));
    std::string text = line;
    const double held = Number(item);
    CInstance* thing = held >= 100000 ? Instance_FindById(int32_t(held)) : nullptr;
    if (!thing) return text + (held < 0 ? " item noone" : " item " + std::to_string(held));
    Value name(thing, "name");
    const char* given = RValue_Kind(&name.v) == KIND_STRING ? RValue_GetStringText(&name.v) : nullptr;
    return text + " item " + Object_GetName(thing->objectIndex) + " \"" + (given ? given : "") + "\"";
}

void Observe(const char* stage)
{
    if (std::string(stage) != "Input") return;
    if (g_reportAt.count(g_stepsRun)) {
        std::printf("probe after %ld steps: %s\n", g_stepsRun, Describe().c_str());
        std::fflush(stdout);
    }
    ++g_stepsRun;
    if (g_restartEvery > 0 && g_stepsRun % g_restartEvery == 0) {
        std::printf("probe restart %ld: %s resident kb %ld\n", g_restartsDone, Describe().c_str(), ResidentKilobytes());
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
        Runner_SetStepStageObserver(Observe);
    }
    if (const char* restarts = std::getenv("VELMORA_PROBE_RESTARTS")) {
        if (std::sscanf(restarts, "%ld,%ld", &g_restartEvery, &g_restarts) != 2 || g_restartEvery <= 1 || g_restarts < 0) {
            std::fprintf(stderr, "VELMORA_PROBE_RESTARTS: steps between restarts (above 1), a comma, the restarts\n");
            return 2;
        }
        Runner_SetStepStageObserver(Observe);
    }
    std::vector<std::string> arguments(argv, argv + argc);
    return Runner_Main(arguments, CompiledGame_FillLink) & 0xFF;
}
