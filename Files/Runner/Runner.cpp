#include "Files/Variable/Variable_BuiltInGlobal.h"
#include "Files/Room/Room_Functions.h"
#include "Files/Runner/Runner.h"

#include "Files/Base/Console.h"
#include "Files/Base/Thread.h"
#include "Files/Base/Timing.h"
#include "Files/Debug/Debug_Profiler.h"
#include "Files/Font/Font_Main.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Passes.h"
#include "Files/Run/Run_Score.h"
#include "Files/Script/Script_Main.h"
#include "Files/Background/Background_Main.h"
#include "Files/Buffer/Buffer_Async.h"
#include "Files/Buffer/Buffer_Functions.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Function/Ombra_Functions.h"
#include "Files/Steam/Steam_Functions.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Function/Function_Action.h"
#include "Files/Function/Function_D3D.h"
#include "Files/Function/Function_Physics.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/Function/Function_File.h"
#include "Files/Function/Function_Gamepad.h"
#include "Files/Function/Function_Graphics.h"
#include "Files/Function/Function_Math.h"
#include "Files/Function/Function_Misc.h"
#include "Files/Function/Function_Instance.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/IO/Gesture_Main.h"
#include "Files/IO/Http_Request.h"
#include "Files/IO/IO_Dialog.h"
#include "Files/IO/IO_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Motion/Motion_Grid.h"
#include "Files/Function/Function_Resource.h"
#include "Files/Timeline/TimeLine_Main.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Event/Event_Dispatch.h"
#include "Files/Event/Event_Names.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Layer_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/Run_Room.h"
#include "Files/Base/CRC32.h"
#include "Files/Base/Random.h"
#include "Files/Debug/Debug_Overlay.h"
#include "Files/Run/Run_Command.h"
#include "Files/Runner/Platform_Services.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Platform/MemoryManager.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/VM_Debug.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Object/Object_Base.h"
#include "Files/Run/Run_Collision.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_BuiltinTexture.h"
#include "Files/Particle/Particle_Functions.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/Graphics_API/Graphics_Light.h"
#include "Files/Graphics_API/Shader_Main.h"
#include "Files/Function/Function_VertexBuffer.h"
#include "Files/Graphics_API/Graphics_RenderState.h"
#include "Files/Option/Option_Main.h"
#include "Files/Run/Run_ScreenSave.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Function/Function_Network.h"
#include "Files/Networking/Network.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Runner/RunnerHooks.h"
#include "Files/Sound/SoundHardware.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sound/Sound_Functions.h"
#include "Files/Runner/RunnerWindow.h"
#include "Files/Variable/Variable_Access.h"
#include "Host/Http/HostHttp.h"
#include "Host/Crash/HostCrash.h"
#include "Host/Dialog/HostDialog.h"
#include "Host/FileSystem/HostFileSystem.h"
#include "Host/Graphics/Recording/RecordingGraphicsDevice.h"
#include "Host/MessageBox/HostMessageBox.h"
#include "Host/Signal/HostSignal.h"
#include "files/javascript/JS_Global.h"
#include "Host/Window/HostWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

bool g_RelaunchSwitch = false;
static int s_refusedExitCode = 0; // 1 after a refused game or a fatal runtime error
bool g_FirstPass = true;
std::vector<std::string> g_CommandLine;

namespace {

void Headless_ExceptionFilter(uint32_t code, void* address)
{
    std::printf("\nException detected during headless!\nVLS stack frame is!\n");
    for (const CallstackFrame* frame = Callstack_Head(); frame; frame = frame->previous)
        std::printf("%s\n", frame->name ? frame->name : "");
    const CCode* running = Code_Current();
    if (const char* name = running ? running->name : nullptr) {
        std::printf("Failing function is\n");
        std::printf("%s\n", name);
    }
    std::printf("Exception happened code=%08x address=%p\n", code, address);
    std::fflush(stdout);
    std::_Exit(1);
}

// A part of an '@' name that would leave the folder or name a device is refused.
bool IsSafeComponent(const std::string& part)
{
    return !part.empty() && part != "." && part != ".." && part.find_first_of("/\\:") == std::string::npos;
}

// A container that fails its checks in either pass is refused whole: nothing
// of it is used, the reason is shown, and the process ends with exit code 1
// (a pass started by a game change ends its game instead).
void RefuseContainer()
{
    if (!g_LaunchedByChange)
        HostSignal_SetQuitExitCode(1);
    Platform_MessageBox(("Unable to load the game: " + GameData_GetError()).c_str());
    if (!g_LaunchedByChange)
        Runner_ExitReleasing(1);
    EndGame();
}

// The handler of RuntimeError: the report is shown as fatal, then the process
// ends with code 1 (or, in a pass launched by a game change, the game's end is
// requested and the caller goes on).
void EndRunOnRuntimeError(const char* message)
{
    if (g_RuntimeErrors.watchEvaluation) {
        g_RuntimeErrors.scriptErrorFlag = true;
        return;
    }
    // The run ends with code 1 after the report, also when a quit request
    // arrives while it shows.
    if (!g_LaunchedByChange)
        HostSignal_SetQuitExitCode(1);
    RuntimeError_Report(message, true);
    if (g_LaunchedByChange) {
        EndGame();
        return;
    }
    Runner_ExitReleasing(1);
}

} // namespace

[[noreturn]] void Runner_ExitReleasing(int code)
{
    static bool releasing = false;
    if (!releasing) {
        releasing = true;
        Runner_End();
        Runner_Shutdown();
        Runner_FreeGlobals();
        RunnerWindow_Destroy();
    }
    Runner_Exit(code);
}

bool Platform_MoveAtFile(const std::string& folder, const std::string& name)
{
    if (name.find('@') == std::string::npos)
        return false;
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = name.find('@', start);
        parts.push_back(name.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            break;
        start = at + 1;
    }
    for (const std::string& part : parts)
        if (!IsSafeComponent(part))
            return false;
    return HostFS_MoveIntoSubfolders(folder, name, parts);
}

std::string Runner_ProgramFolder(const std::string& exePath)
{
    const size_t slash = exePath.find_last_of('/');
    if (slash == std::string::npos)
        return std::string();
    return slash == 0 ? std::string("/") : exePath.substr(0, slash);
}

void Platform_ExpandAtFileNames(const std::string& folder)
{
    if (folder.empty())
        return;
    for (const Host::DirEntry& entry : HostFS_ListDirectory(folder)) {
        if (!entry.isRegular || entry.isHidden || entry.isReadOnly)
            continue;
        Platform_MoveAtFile(folder, entry.name);
    }
}

// Common controls and GDI+ have no counterpart here, and the pointer table
// belongs to the input state, which starts empty.
void Platform_Init() {}

bool Runner_InitSubsystems()
{
    if (!GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize)) {
        dbg_csol->Output("The built-in image table is damaged\n");
        return false;
    }
    InputQuery_Init();
    Timing_Init();
    CRC32_InitTable();
    Platform_Init();
    Draw_InitDefaults();
    Constant_RegisterBuiltins(g_GameHeader.newFormat, g_Options.steam);
    GR_Graphics_InitState();
    Particle_FreeAll();
    LightState_Reset();
    Run_Init();
    Variable_InitBuiltins();
    Path_ResetTable();
    Score_Init();
    Run_ResetLists();
    Camera_RegisterFunctions();
    RuntimeError_SetHandler(EndRunOnRuntimeError);
    RuntimeError_SetNameLookups(Object_GetName, TimeLine_GetName);
    Event_SetObjectNameLookup(Object_GetName);
    DebugOverlay_Init();
    // "-debug" starts with the timing bars shown, "-audiodebug" with the audio display.
    g_DebugOverlay.switches |= uint8_t(g_Options.debugFlags & (DEBUG_OVERLAY_TIMING | DEBUG_OVERLAY_AUDIO));
    Collision_Init();
    Runner_ConnectHooks();
    const std::vector<std::string> missing = Runner_MissingHooks();
    if (!missing.empty()) {
        std::string text = "Start-up error: not connected:";
        for (const std::string& name : missing)
            text += " " + name + ";";
        HostSignal_SetQuitExitCode(1);
        Platform_MessageBox(text.c_str());
        Runner_ExitReleasing(1);
    }
    Platform_ProcessMessages();
    return true;
}

void InitVLSFunctions()
{
    struct Group {
        const char* log;
        void (*registerGroup)();
    };
    static const Group groups[] = {
        {"HighScore..", Score_Load},
        {"Game..", InitGameFunctions},
        {"Math..", InitMathFunctions},
        {"Graphic..", Function_Graphics_Init},
        {"Action..", InitActionFunctions},
        {"File..", InitFileFunctions},
        {"Resource..", InitResourceFunctions},
        {"Interaction..", InitInteractionFunctions},
        {"3D..", D3D_RegisterFunctions},
        {"Particle..", Function_Particle_Init},
        {"Misc..", [] { InitMiscFunctions(g_Options.steam || g_GameHeader.noExternalDlls); }},
        {"DS..", InitDSFunctions},
        {"Sound..", InitSoundFunctions},
        {"Physics..", InitPhysicsFunctions},
        {"Gamepad..", InitGamepadFunctions},
        {"Buffers..", [] {
             InitBufferFunctions();
             VertexBuffer_RegisterFunctions();
         }},
        {"Networking..", InitNetworkingFunctions},
        {"Shaders..", [] {
             Shader_RegisterFunctions();
             VertexFormat_RegisterFunctions();
             InitSteamFunctions();
             Push_RegisterFunctions();
         }},
        {"Ombra..", [] {
             OmbraServices_Init();
             // The service registration ends with the object layer's hook built-ins.
             JS_RegisterHookBuiltins();
             Win8_RegisterFunctions();
             InitLayerFunctions();
         }},
    };
    for (const Group& group : groups) {
        silent_csol->Output("%s", group.log);
        group.registerGroup();
    }
    silent_csol->Output("Fini\n");
}

bool InitGraphics()
{
    if (g_GameOptions.changeDisplayMode) {
        static const int kWidths[] = {-1, 320, 640, 800, 1024, 1280, 1600};
        static const int kHeights[] = {-1, 240, 480, 600, 768, 1024, 1200};
        static const int kFrequencies[] = {255, 60, 70, 85, 100, 120};
        const int resolution = g_GameOptions.resolution >= 1 && g_GameOptions.resolution <= 6 ? g_GameOptions.resolution : 0;
        const int frequency = g_GameOptions.frequency >= 1 && g_GameOptions.frequency <= 5 ? g_GameOptions.frequency : 0;
        const int depth = g_GameOptions.colourDepth == 1 ? 16 : g_GameOptions.colourDepth == 2 ? 32 : 255;
        // 255 and -1 leave a value as it is.
        GR_Display_SetMode(kWidths[resolution], kHeights[resolution], frequency ? kFrequencies[frequency] : -1,
                           depth == 255 ? -1 : depth);
    }
    GR_D3D_ReadOptions();
    silent_csol->Output("GR_D3D_Init()\n");
    if (!GR_D3D_Init(static_cast<int>(g_GameHeader.windowWidth), static_cast<int>(g_GameHeader.windowHeight),
                     g_GameHeader.infoFlags))
        return false;
    GR_Window_InitViewTable();
    ScreenSave_SetPixelReader([](int width, int height, int x, int y, int* outWidth, int* outHeight) {
        *outWidth = width;
        *outHeight = height;
        return GR_D3D_ReadScreenPixels(width, height, x, y, outWidth, outHeight);
    });
    silent_csol->Output("Background_InitTextures()\n");
    Background_InitTextures();
    silent_csol->Output("Sprite_InitTextures()\n");
    Sprite_InitTextures();
    silent_csol->Output("Font_InitTextures()\n");
    Font_InitTextures();
    return true;
}

bool Runner_PrepareAssets()
{
    struct Step {
        const char* log;
        bool (*run)();
        const char* failure;
    };
    static const Step steps[] = {
        {"Extension_Prepare() \n", Extension_Prepare, "Failed to prepare extension packages."},
        {"Code_Constant_Prepare() \n", Code_Constant_Prepare, "Failed to define the constants."},
        {"Script_Prepare() \n", Script_Prepare, "Failed to compile the scripts."},
        {"TimeLine_Prepare() \n", TimeLine_Prepare, "Failed to compile the actions in the time lines."},
        {"Object_Prepare() \n", Object_Prepare, "Failed to compile the actions in the objects."},
        {"Room_Prepare() \n", Room_Prepare, "Failed to compile the actions in the objects."},
        {"Sound_Prepare() \n", SoundSystem_Prepare, "Failed to prepare the sounds."},
    };
    for (const Step& step : steps) {
        silent_csol->Output("%s", step.log);
        if (!step.run()) {
            // The game is refused (Runner_RefuseGame) once the message is read.
            if (!g_LaunchedByChange)
                HostSignal_SetQuitExitCode(1);
            Platform_MessageBox(step.failure);
            return false;
        }
    }
    silent_csol->Output("InitGraphics() \n");
    silent_csol->Output("Finished PrepareGame() \n");
    return true;
}

bool PrepareGame()
{
    CRand_Seed(2101988);
    if (!LoadGameData()) {
        dbg_csol->Output("Failed to load the game\n");
        RefuseContainer();
        return false;
    }
    Variable_InitGlobalVarFlags();
    silent_csol->Output("PrepareGame()\n");
    if (!Runner_PrepareAssets())
        return false;
    silent_csol->Output("Run_Start\n");
    Run_Start();
    return true;
}

void Run_Start()
{
    // A Quit that arrived during start-up (the window closed) ends the run before it begins.
    if (g_RunState.quit) {
        g_RunState.running = 0;
        return;
    }
    if (g_RunState.running == 0) {
        g_RunState.running = 1;
        Game_Start();
    }
    g_RunState.running = 1;
    g_RunState.debuggerWait = 0;
    Run_EnterMainLoop();
    if (!g_GameHeader.debuggerDisabled)
        g_Profiler.Init(g_Options.profileDumpFile.empty() ? nullptr : g_Options.profileDumpFile.c_str(),
                        g_Options.profileDumpInterval);
}

void ShowSplash()
{
    if (g_Options.headless || !Platform_HasSplash())
        return;
    bool interpolation = GR_D3D_GetTextureInterpolation();
    GR_D3D_SetTextureInterpolation(true);
    for (int i = 0; i < 5; ++i) {
        Start_Frame();
        Draw_Clear(0xff000000);
        Platform_DrawSplash(i);
        End_Frame(true);
        Platform_ProcessMessages();
    }
    GR_D3D_SetTextureInterpolation(interpolation);
    Platform_DrawSplash(-1);
}

// A game that a preparation step refused (the step has shown its message; a
// container refused by a pass was handled by RefuseContainer): nothing of it
// runs, and the process ends with code 1 after a normal end of the pass, or,
// in a pass started by a game change, the game ends.
static void Runner_RefuseGame()
{
    g_RunState.running = 0;
    if (g_LaunchedByChange)
        EndGame();
    else
        s_refusedExitCode = 1;
}

void Runner_StartUp()
{
    silent_csol->Output("Create Error Form\n");
    silent_csol->Output("\n***************************************\n*     Ombra Runner v%d.%d(%d)[r%d]    *\n"
                        "***************************************\t \n",
                        1, 0, 999, 32908);
    Thread_MarkMainThread();
    RunnerLoadGame();
    if (!g_GameImage.data)
        return;
    // The command line and "options.ini" are read: the interpreter's trace,
    // the executor ("-oldexec" runs no code) and the creation traces of
    // script objects ("-vmtrace") follow them.
    VM_SetTrace(g_Options.trace);
    Code_SetExecutorOff(!g_Options.newExecutor);
    g_GCMarkState.traceCreation = g_Options.vmTrace;
    silent_csol->Output("Get Resolution\n");
    g_GameDataSettings.inAWindow = g_Options.inAWindow;
    g_GameDataSettings.launchedByExitGame = g_LaunchedByChange;
    if (!GameData_ReadHeader(g_GameImage.data, g_GameImage.size)) {
        RefuseContainer();
        return;
    }
    silent_csol->Output("Create Window\n");
    // Without a window or a device the game cannot run: the failure has shown its message.
    if (!GR_Window_Create(static_cast<int>(g_GameHeader.windowWidth), static_cast<int>(g_GameHeader.windowHeight)))
        Runner_ExitReleasing(1);
    silent_csol->Output("Init Graphics\n");
    if (!InitGraphics())
        Runner_ExitReleasing(1);
    silent_csol->Output("IO Init\n");
    IO_Init();
    // A playback file that cannot be read is refused as a missing game is:
    // the message, then exit code 1 (no game runs without the input asked for).
    if (!IO_PlaybackRefusal().empty()) {
        HostSignal_SetQuitExitCode(1);
        Platform_MessageBox(IO_PlaybackRefusal().c_str());
        Runner_ExitReleasing(1);
    }
    silent_csol->Output("Process Messages\n");
    Platform_ProcessMessages();
    silent_csol->Output("Splash!\n");
    ShowSplash();
    silent_csol->Output("Start Frame\n");
    Start_Frame();
    silent_csol->Output("Part Create Textures\n");
    Particle_InitTextures();
    Debug_InitRemoteInterface(g_Options.debugPort, g_Options.debugPingPort);
    silent_csol->Output("VM Init\n");
    VM_ResetBreakpoints();
    silent_csol->Output("Create Score Form\n");
    silent_csol->Output("Create Load Form\n");
    silent_csol->Output("Do The Work\n");
    if (!PrepareGame())
        Runner_RefuseGame();
}

int Runner_Main(const std::vector<std::string>& arguments, CompiledGameFill fillLink)
{
    RunnerLoadGame_SetCompiledGame(fillLink);
    Thread_MarkMainThread();
    g_CommandLine = arguments;
    // Until the frame loop runs, a quit request cannot reach it: it ends the
    // process at once (one that came before, from main's start, too).
    HostSignal_InstallQuitHandlers();
    HostSignal_BeginImmediateExit();
    // '@' files are moved only inside the program's own folder, once per
    // process; when the program's path cannot be read nothing is moved and no
    // "data.win" is looked for (never in the current folder instead).
    const std::string programFolder = Runner_ProgramFolder(Platform_GetExePath());
    Platform_ExpandAtFileNames(programFolder);

    do {
        // The previous pass posted its own Quit at its end; it does not reach this pass.
        HostWindow_DiscardQuit();
        g_RelaunchSwitch = false;
        g_HasGameFile = false;
        g_GameFile.clear();
        const std::string besideExe = programFolder + "/data.win";
        if (!programFolder.empty() && HostFS_FileExists(besideExe)) {
            g_GameFile = besideExe;
            g_HasGameFile = true;
        }
        ParseCommandLine(g_CommandLine);
        HostMessageBox_SetBackend(g_Options.headless ? Host::MessageBoxBackend::Null : Host::MessageBoxBackend::SDL);
        HostDialog_SetBackend(g_Options.headless ? Host::DialogBackend::Null : Host::DialogBackend::SDL);
        OutOfMemory_SetHeadless(g_Options.headless);
        // The HTTP built-ins and downloads talk to the network through libcurl.
        HostHttp_SetBackend(Host::HttpBackend::Curl);
        if (g_Options.headless)
            HostCrash_InstallHandler(Headless_ExceptionFilter);
        // A device without a window (headless runs) checks its calls but keeps none.
        HostGraphics_SetRecordingKeepsCalls(false);
        if (g_HasGameFile)
            g_GameFile = HostFS_FullPath(g_GameFile);

        if (!Runner_InitSubsystems())
            return 1;
        Runner_StartUp();
        HostSignal_EndImmediateExit();
        if (g_RunState.running == 1)
            Run_AnnounceMainLoop();
        RunnerWindow_Focus();
        while (g_RunState.running == 1) {
            IO_CopyLivePointers();
            Runner_Frame();
            Platform_ProcessMessages();
        }
        // A fatal runtime error (as room_goto to a room that does not exist)
        // ended the game: the process reports it with exit code 1.
        if (g_RuntimeErrors.endingByError && !g_LaunchedByChange)
            s_refusedExitCode = 1;
        if (g_RunState.running == 0)
            Game_End();
        Runner_End();
        HostWindow_PostQuit();
        Runner_Shutdown();
        Runner_PrepareRelaunch();
        // A quit signal ends the process, not only this pass: no exit game follows it.
        if (HostSignal_QuitReceived())
            g_RelaunchSwitch = false;
        Runner_FreeGlobals();
        RunnerWindow_Destroy();
        g_FirstPass = false;
        if (g_RelaunchSwitch && s_refusedExitCode == 0)
            HostSignal_BeginImmediateExit();
    } while (g_RelaunchSwitch && s_refusedExitCode == 0);
    return s_refusedExitCode;
}

void Runner_End()
{
    g_Profiler.Finish();
    IO_Shutdown();
}

void Runner_Shutdown()
{
    Gesture_Shutdown();
    SoundSystem_Quit();
    Sound_FreeAll();
    GC_FreeAllObjects();
    GC_ResetGenerations();
    Debug_DestroyServer();
    Network_CloseAll();
    Steam_Shutdown();
    Score_Save();
    Score_Free();
    OmbraServices_Shutdown();
    Http_Shutdown();
    DLL_ForgetAll();
    File_CloseAll();
    Ds_FreeAll();
    BufferAsync_Reset();
    Buffer_FreeAll();
    Grid_FreeAll();
    Constant_FreeAll();
    Function_FreeTable();
    Room_DeleteStates();
    Instance_DeleteAll();
    Run_FreeLists();
    Game_FreeTables();
    Layer_FreePools();
    Variable_FreeTables();
    Variable_FreeBuiltins();
    OBObjectBase::ClearFreeList();
    // Texture fonts use their records' texture-page entries in the game data.
    Font_Shutdown();
    Draw_FreeDefaultFont();
    Particle_Shutdown();
    // Models and shaders hold device objects: they go while the device lives.
    D3DModel_FreeAll();
    Shader_FreeAll();
    Runner_FreeGameData();
    g_Profiler.Free();
}

void Runner_PrepareRelaunch()
{
    const std::string exe = g_CommandLine.empty() ? Platform_GetExePath() : g_CommandLine.front();
    const GameChangeRequest change = Run_TakeGameChange();
    if (!change.gameFile.empty()) {
        // The next pass's arguments stay a token list: nothing is parsed again from text.
        g_CommandLine = {exe, "-game", change.gameFile};
        std::string shown = "-game \"" + change.gameFile + "\"";
        if (!change.exitGame.empty()) {
            g_CommandLine.push_back("-exit");
            g_CommandLine.push_back(change.exitGame);
            shown += " -exit \"" + change.exitGame + "\"";
            std::printf("%s\n", shown.c_str());
            g_LaunchedByChange = true;
        }
        g_RelaunchSwitch = true;
        Platform_SetSavePrePend(change.saveFolder);
    } else if (!g_ExitGame.empty()) {
        g_RuntimeErrors = RuntimeErrorState();
        g_CommandLine = {exe, "-game", g_ExitGame};
        g_LaunchedByChange = false;
        g_RelaunchSwitch = true;
        g_ExitGame.clear();
        Platform_SetSavePrePend("");
        g_GameHeader.gameName.clear();
    }
}

void Runner_FreeGlobals()
{
    g_BuiltinGlobals.captionScore = RefString_Drop(g_BuiltinGlobals.captionScore);
    g_BuiltinGlobals.captionLives = RefString_Drop(g_BuiltinGlobals.captionLives);
    g_BuiltinGlobals.captionHealth = RefString_Drop(g_BuiltinGlobals.captionHealth);
    g_GameFile.clear();
    g_HasGameFile = false;
}
