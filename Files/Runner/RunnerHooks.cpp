/*
 * Joins the engine's modules at run time. The collector, the container reader, the event dispatch,
 * the debugger link and others reach code elsewhere through tables of function pointers, and
 * Runner_ConnectHooks fills these with plain functions, captureless lambdas and the modules' own
 * connect calls. The tables are global state, so connecting has to come before the first call
 * through them. Runner_MissingHooks then tests the entries and returns a readable label for each
 * group that is still unset. Apart from that, the last two functions collect the usage facts from
 * the game header, the platform and the gamepads, and send them if the header asks for it.
 */
#include "Files/Runner/RunnerHooks.h"

#include <algorithm>
#include <cstring>

#include "Files/Animation/SkeletonAnimation_Class.h"
#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Base/Console.h"
#include "Files/Debug/Debug_Overlay.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics_API/Graphics_Device.h"
#include "Files/Graphics/Graphics_ViewUpdate.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Base/UsagePing.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Execute.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Event/Event_Dispatch.h"
#include "Files/Font/Font_Main.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Support/Support_Stream.h"
#include "Files/Function/Function_Interaction.h"
#include "Files/Function/Ombra_Functions.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/IO/Http_Request.h"
#include "Files/IO/Gamepad_Class.h"
#include "Files/IO/IO_Main.h"
#include "Files/IO/LoadSave.h"
#include "Files/Graphics_API/Shader_Main.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/IO/Async_Request.h"
#include "Files/Motion/Motion_Mask.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Base.h"
#include "Files/Object/Object_Main.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Path/Path_Main.h"
#include "Files/Code/Code_Main.h"
#include "Files/Code/VM_Exec.h"
#include "Files/Code/VM_Stack.h"
#include "Files/Runner/FrameLoop.h"
#include "Files/Code/VM_DebugLink.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Debug/Debug_Packet.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics_API/Graphics_FunctionsM.h"
#include "Files/IO/IO_Main.h"
#include "Files/Motion/Motion_Instance.h"
#include "Files/Runner/GameFile.h"
#include "Host/Window/HostWindow.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Command.h"
#include "Files/Run/Run_SaveLoad.h"
#include "Files/Runner/CommandLine.h"
#include "Files/Runner/Platform_Services.h"
#include "Files/Runner/Runner.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Physics/PhysicsWorld_Class.h"
#include "Files/Timeline/TimeLine_Main.h"
#include "Files/Room/Layer_Main.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/Joystick/HostJoystick.h"
#include "Files/IO/JSON_Convert.h"
#include "files/javascript/JS_Function.h"
#include "files/javascript/JS_Global.h"
#include "files/javascript/JS_GlobalFunctions.h"
#include "files/javascript/JS_Object.h"
#include "files/javascript/JS_RegExp.h"

namespace {

// --- what the dispatch stages read of the running room ---------------------------

bool RoomSize(int* width, int* height)
{
    // Without a current room the result is false and both outputs keep their old values, so a
    // caller must test the result before using them.
    const CRoom* room = Room_Current();
    if (room == nullptr)
        return false;
    *width = room->width;
    *height = room->height;
    return true;
}

bool RoomUsesViews()
{
    // No current room counts as views being off; the null test has to stay first because the flag
    // is read through the pointer.
    const CRoom* room = Room_Current();
    return room != nullptr && room->viewsEnabled;
}

bool RoomView_(int index, DispatchView* view)
{
    // A room has eight view slots, so index 0 to 7 is accepted, and a slot may itself be null. In
    // all the refused cases nothing is written to the view.
    const CRoom* room = Room_Current();
    if (room == nullptr || index < 0 || index >= 8 || room->views[index] == nullptr)
        return false;
    // The fields are copied one by one, so the dispatch stages hold a snapshot and no pointer into
    // the room, which may change while their events run.
    const RoomView& slot = *room->views[index];
    view->visible = slot.visible;
    view->x = slot.x;
    view->y = slot.y;
    view->width = slot.width;
    view->height = slot.height;
    view->angle = slot.angle;
    return true;
}

// --- asset names for the constant lookup ------------------------------------------

int FindAudio(const char* name) { return Audio_Find(name); }
int FindBackground(const char* name) { return Background_Find(name); }
int FindShader(const char* name) { return Shader_FindByName(name); }

// --- the object layer's asset names (the resource object) -------------------------

const char* ShaderName(int i)
{
    // A slot without a record yields null, the same answer NameIfExists gives for the other asset
    // kinds.
    const ShaderRecord* record = Shader_Get(i);
    return record != nullptr ? record->name : nullptr;
}
// The existence test and the name getter are template arguments, not captured values, so each
// pairing becomes an ordinary function whose address fits a table row. The getter runs only after
// the test has accepted the index; a gap in the asset table gives null.
template <bool (*Exists)(int32_t), const char* (*Name)(int32_t)> const char* NameIfExists(int i)
{
    return Exists(i) ? Name(i) : nullptr;
}
// A function pointer used as a template argument has to match the parameter's type, so this form
// spells the index as plain int. Where int32_t is int, the two forms do the same.
template <bool (*Exists)(int), const char* (*Name)(int)> const char* NameIfExistsInt(int i)
{
    return Exists(i) ? Name(i) : nullptr;
}

// Stored as the container reader's setupObjectMode hook. It turns on the mode that
// CreateGlobalObject switched off for the new game, then builds the resource object from the asset
// tables.
void SetupObjectMode()
{
    GC_SetObjectMode(true);
    // Each row pairs a function that returns the number of assets with one that returns the name
    // at an index, or null for an unused index in the rows that go through the helpers above.
    // Nothing is counted here; the functions are only handed on. Being static, the table keeps its
    // address after the call returns.
    static const JSAssetKind kinds[] = {
        {Object_Count, NameIfExists<Object_Exists, Object_GetName>},
        {Sprite_Count, NameIfExists<Sprite_Exists, Sprite_GetName>},
        {Sound_GetCount, Sound_NameOrNull},
        {Audio_GetNameCount, Audio_GetNameAt},
        {Background_Count, NameIfExistsInt<Background_Exists, Background_GetName>},
        {Path_GetCount, NameIfExistsInt<Path_Exists, Path_GetName>},
        {Font_Count, NameIfExistsInt<Font_Exists, Font_GetName>},
        {TimeLine_GetCount, NameIfExistsInt<TimeLine_Exists, TimeLine_GetName>},
        {Script_Count, NameIfExistsInt<Script_Exists, Script_GetName>},
        {Room_GetCount, NameIfExistsInt<Room_Exists, Room_GetName>},
        {Shader_Count, ShaderName},
    };
    // The row count comes from the array itself, eleven at present, so a new asset kind needs only
    // its row.
    JS_CreateResourceObject(kinds, int(sizeof kinds / sizeof kinds[0]));
}

// The object layer and its services: values, the collector, instances, the
// container reader and the interpreter.
void ConnectObjectLayer()
{
    // JS_ValueObjectHooks and VM_ObjectLayerServices are called right here and their results
    // stored, while the other entries store the function itself. JS_Init in particular does not
    // run now: it waits in the container reader's table until the reader calls it.
    RValue_SetObjectHooks(JS_ValueObjectHooks());
    g_GCRoots.markObjectLayer = JS_MarkLayer;
    g_GCRoots.forgetObjectLayer = JS_ForgetLayer;
    g_ObjectLayerHooks.callDispose = JS_CallDispose;
    g_InstanceServices.addBuiltinAccessors = JS_AddInstanceAccessors;
    g_GameDataHooks.registerObjectLayer = JS_Init;
    g_GameDataHooks.setupObjectMode = SetupObjectMode;
    g_JSInterpreter = VM_ObjectLayerServices();
    g_ObjectLayerHooks.releaseRegex = JS_RegExp_Release;
    g_JSJson.fromValue = JSON_FromValue;
}

void CreateGlobalObject()
{
    // A new game starts outside the object mode; its header turns it on after the walk.
    GC_SetObjectMode(false);
    // One object is sized for the larger of the two name counts: with 40 global and 65 instance
    // names it gets 65 slots. The counts are read when the hook runs, so names registered later
    // are not part of this size.
    int slots = std::max(Variable_GlobalCount(), Variable_InstanceCount());
    Variable_SetGlobalObject(OBObjectBase::Alloc(slots, KIND_UNSET, false));
}

// --- the keyboard and mouse state for the built-in variables, the device-mouse
// built-ins, saved games and the legacy joystick events ------------------------------

void ConnectInput()
{
    // The built-in mouse variables know no device number, so these lambdas fix it at 0. The
    // coordinates are widened to double, the type the variable services use.
    BuiltinVariableServices& v = g_BuiltinVariableServices;
    v.mouseRoomX = [] { return static_cast<double>(GR_Window_DeviceMouseRoomX(0)); };
    v.mouseRoomY = [] { return static_cast<double>(GR_Window_DeviceMouseRoomY(0)); };
    v.getMouseButton = [] { return IO_GetMouseButton(0); };
    // The button comes first and the device second. Both are integers, so the compiler would
    // accept them swapped.
    v.setMouseButton = [](int32_t button) { IO_SetMouseButton(button, 0); };
    v.getMouseLastButton = [] { return IO_GetLastMouseButton(0); };
    v.setMouseLastButton = [](int32_t button) { IO_SetLastMouseButton(button, 0); };
    v.getKey = IO_GetCurrentKey;
    v.setKey = IO_SetCurrentKey;
    v.getLastKey = IO_GetLastKey;
    v.setLastKey = IO_SetLastKey;
    v.getLastChar = IO_GetLastChar;
    v.setLastChar = IO_SetLastChar;
    v.getKeyboardString = IO_GetKeyboardString;
    v.setKeyboardString = IO_SetKeyboardString;

    // These queries take the device first, while the IO functions take the button first, so the
    // lambdas swap the two: checkButton(1, 2) ends in IO_CheckMouseButton(2, 1). Assigning the IO
    // functions directly could compile and still ask for the wrong button.
    PlatformMouseQueries mouse;
    mouse.checkButton = [](int device, int button) { return IO_CheckMouseButton(button, device); };
    mouse.checkButtonPressed = [](int device, int button) { return IO_CheckMouseButtonPressed(button, device); };
    mouse.checkButtonReleased = [](int device, int button) { return IO_CheckMouseButtonReleased(button, device); };
    mouse.roomX = [](int device) { return static_cast<double>(GR_Window_DeviceMouseRoomX(device)); };
    mouse.roomY = [](int device) { return static_cast<double>(GR_Window_DeviceMouseRoomY(device)); };
    Platform_SetMouseQueries(mouse);

    // The size is read from the GUI settings at each call, so a change of the GUI's size is seen
    // without connecting again.
    g_VirtualKeyServices.guiSize = [](int* width, int* height) {
        *width = g_GuiSettings.width;
        *height = g_GuiSettings.height;
    };
    g_VirtualKeyServices.windowToGui = [](float matrix[6]) {
        // Reduces the 4x4 inverse GUI matrix to the six numbers of a flat transform: elements 0,
        // 1, 4 and 5 are the scale and rotation part, 12 and 13 the offset. A pure scale of 0.5
        // with the offset (10, 20) becomes 0.5, 0, 0, 0.5, 10, 20.
        const float* m = g_GuiInverse.m;
        const float picked[6] = {m[0], m[1], m[4], m[5], m[12], m[13]};
        // The size is taken from the local array, 6 floats. The parameter is only a pointer
        // despite its written bound, so sizeof matrix would give the size of a pointer.
        std::memcpy(matrix, picked, sizeof picked);
    };
    g_VirtualKeyServices.drawRectangles = Overlay_DrawWindowRectangles;

    // Reading and writing the cameras are member functions, which a plain function pointer cannot
    // hold; the lambdas supply the global camera manager as the object.
    g_GameStateServices.writeCameras = [](CGameStateStream* stream) { g_CameraManager.WriteState(stream); };
    g_GameStateServices.readCameras = [](CGameStateStream* stream) { g_CameraManager.ReadState(stream); };
    g_GameStateServices.writeInput = IO_SaveState;
    g_GameStateServices.readInput = [](CGameStateStream* stream) { IO_LoadState(stream); };

    // A joystick counts as present when its position can be read; the position itself is thrown
    // away.
    g_DispatchInput.joystickPresent = [](int joystick) {
        Host::JoystickPosition position;
        return HostJoystick_GetPosition(joystick, &position);
    };
    g_DispatchInput.joystickRead = [](int joystick, LegacyJoystickState* state) {
        Host::JoystickPosition position;
        // On a failed read the caller's state is left as it was, and the false result is the only
        // sign of it.
        if (!HostJoystick_GetPosition(joystick, &position))
            return false;
        // Only the first two axes and the buttons are passed on; the legacy events get nothing
        // else of the position.
        state->x = position.axes[0];
        state->y = position.axes[1];
        state->buttons = position.buttons;
        return true;
    };
}

// One row of the table in Runner_MissingHooks: the label to report and the result of its test,
// already worked out when the row is built.
struct NamedHook {
    const char* name;
    bool set;
};

// Particle systems of new-format games live on layers as elements that hold
// the system's index: the particle module reaches the layers through these.
void ConnectParticleLayers()
{
    // Two rooms are in play here. The searches by id and by name look in the layer module's target
    // room, whereas adding and removing elements works on the current room. An id found by
    // findLayer therefore need not exist where addElement looks; targetIsCurrentRoom lets a caller
    // tell the two situations apart.
    ParticleLayerServices& s = g_ParticleLayerServices;
    s.hasTargetRoom = [] { return Layer_GetTargetRoom() != nullptr; };
    // The null test matters: with neither a target nor a current room, the comparison alone would
    // find two equal null pointers and answer true.
    s.targetIsCurrentRoom = [] { return Layer_GetTargetRoom() != nullptr && Layer_GetTargetRoom() == Room_Current(); };
    s.findLayer = [](int32_t id, float* depth) {
        // The depth output is optional. It is written only if the layer was found and the caller
        // passed a pointer, so a caller may use this as a mere existence test.
        const CLayer* layer = Layer_FindByID(Layer_GetTargetRoom(), id);
        if (layer && depth)
            *depth = float(layer->depth);
        return layer != nullptr;
    };
    s.findLayerByName = [](const char* name) {
        const CLayer* layer = Layer_FindByName(Layer_GetTargetRoom(), name);
        // The answer for an unknown name is -1.
        return layer ? layer->id : -1;
    };
    s.addElement = [](int32_t id, int32_t system) {
        CRoom* room = Room_Current();
        CLayer* layer = Layer_FindByID(room, id);
        // The layer is looked up before the element is allocated, so the -1 path leaves no element
        // behind that would have to be freed.
        if (!layer)
            return -1;
        CLayerParticleElement* element = Layer_AllocParticleSystemElement();
        // The element carries only the index of the particle system, not the system itself. It is
        // set before the element joins the layer, so the layer does not receive an element without
        // its system.
        element->systemIndex = system;
        return Layer_AddElement(room, layer, element, true);
    };
    s.addElementAtDepth = [](int32_t depth, int32_t system) {
        // Here the caller names a depth instead of a layer, so only the room has to exist;
        // choosing the layer is left to Layer_AddElementAtDepth. As above, the -1 return comes
        // before the allocation.
        CRoom* room = Room_Current();
        if (!room)
            return -1;
        CLayerParticleElement* element = Layer_AllocParticleSystemElement();
        element->systemIndex = system;
        return Layer_AddElementAtDepth(room, depth, element, true, true);
    };
    s.removeElement = [](int32_t element) { Layer_RemoveElement(Room_Current(), element, true, false); };
    g_RoomDrawParticles.drawElement = ParticleSystem_DrawElement;
}

} // namespace

namespace {

// The debugger link's hooks on the window, the room and the textures.
void ConnectDebugLink()
{
    VM_ConnectDebugLink();
    DebugLinkHooks& h = g_DebugLinkHooks;
    h.pumpMessages = Platform_ProcessMessages;
    h.bringWindowToFront = [] {
        // The window is shown before it is focused, since a hidden window cannot take the keyboard
        // focus.
        HostWindow_Show();
        HostWindow_Focus();
    };
    h.leftButtonDown = [] { return IO_MouseDown(1, 0); };
    h.mouseInRoom = [](double* x, double* y) {
        // The mapping to the room yields whole numbers, so the doubles handed to the debugger
        // never have a fraction.
        int rx = 0, ry = 0;
        GR_Window_PointToRoom(IO_MouseX(), IO_MouseY(), &rx, &ry);
        *x = rx;
        *y = ry;
    };
    h.instanceAt = [](double x, double y) {
        // Walks the active list from its head and returns the first live instance whose collision
        // test accepts the point. Where instances overlap, the order of the list decides, not
        // their depth. If the room has no instance lists, the loop is skipped and the answer is
        // -1.
        if (RoomInstances* room = Instance_RoomLists())
            for (CInstance* i = room->active.head; i != nullptr; i = i->next)
                if (Instance_IsLive(i) && Instance_CollisionPoint(i, float(x), float(y), true))
                    return i->id;
        // The cast keeps this return the same type as the instance id; a lambda without a declared
        // return type needs all its returns to agree.
        return int32_t(-1);
    };
    h.readTexture = [](int32_t id, bool isTexture, int32_t* texture, int32_t* width, int32_t* height,
                       uint32_t** pixels) {
        *texture = isTexture ? id : Surface_GetTexture(id);
        // One test turns away an unknown texture, one without a device object and one with an
        // empty size. The texture output has been written by then, but the width, height and
        // pixels have not.
        const TextureRecord* record = GR_Texture_Get(*texture);
        if (!record || !record->native || record->width <= 0 || record->height <= 0)
            return false;
        *width = record->width;
        *height = record->height;
        *pixels = reinterpret_cast<uint32_t*>(GR_Surface_ReadPixels(record->native, 0, 0, *width, *height));
        // A failed read-back also returns false, although the width and height are already set;
        // the result has to be tested before the outputs are used.
        return *pixels != nullptr;
    };
    // The order of the numbers is the format the debugger reads. Switched off, the list is a
    // single 0. Otherwise come the texture count, the application surface, the number of surfaces
    // and their ids: 12 textures, application surface 0 and the surfaces 0 and 3 give 12, 0, 2, 0,
    // 3.
    h.writeSurfaceList = [](IBuffer* buffer, bool on) {
        if (!on) {
            Debug_WriteU32(buffer, 0);
            return;
        }
        const int textures = GR_Texture_Count();
        Debug_WriteS32(buffer, textures);
        // With no textures the list ends after its count, so a reader must not expect the surface
        // part when the first number is 0.
        if (textures < 1)
            return;
        Debug_WriteS32(buffer, Surface_GetApplicationSurface());
        // The ids are taken once into a vector, so the count written next and the ids after it
        // come from the same list.
        const std::vector<int32_t> ids = Surface_Ids();
        Debug_WriteU32(buffer, uint32_t(ids.size()));
        for (int32_t id : ids)
            Debug_WriteU32(buffer, uint32_t(id));
    };
    // Hands out a pointer into the loaded game image, not a copy, so it must not be used after the
    // image is released. Without debug data the pointer is null and the size is forced to 0.
    h.debugInfoFile = [](const uint8_t** data, uint32_t* size) {
        *data = g_GameImage.debugInfo;
        *size = g_GameImage.debugInfo ? g_GameImage.debugInfoSize : 0;
    };
}

} // namespace

// Call this before game data is read or events are dispatched, as both go through these tables. A
// new hook needs its assignment here or in a helper, and its own row in Runner_MissingHooks,
// because that table is written by hand and does not follow from the assignments.
void Runner_ConnectHooks()
{
    ConnectDebugLink();
    g_DispatchRoom.roomSize = RoomSize;
    g_DispatchRoom.usesViews = RoomUsesViews;
    g_DispatchRoom.view = RoomView_;
    // For an unknown tile set the result is false and neither the frame count nor the frame time
    // is written.
    g_LayerTilesets.animation = [](int32_t tileset, int32_t* framesPerTile, int64_t* frameTime) {
        const CBackground* set = Background_Get(tileset);
        if (!set)
            return false;
        *framesPerTile = Tileset_FramesPerTile(set);
        *frameTime = Tileset_FrameTime(set);
        return true;
    };
    g_DispatchRoom.persistent = Room_CurrentIsPersistent;
    g_DispatchAsync.processReadyRequests = Async_DeliverRecords;
    g_DispatchAsync.reapWorkerThreads = LoadSave_ReapHttpThreads;
    // The casts to void* drop the parameter lists of these four functions. If one of their
    // signatures changes, the compiler will not complain here, yet the libraries would still call
    // it in the old way.
    g_DLLCallbacks.postMapEvent = reinterpret_cast<void*>(Async_PostMapEvent);
    g_DLLCallbacks.createMap = reinterpret_cast<void*>(DsMap_CreateFromEntries);
    g_DLLCallbacks.addReal = reinterpret_cast<void*>(DsMap_AddRealLocked);
    g_DLLCallbacks.addString = reinterpret_cast<void*>(DsMap_AddStringLocked);
    g_DispatchAsync.runQueuedCalls = OmbraServices_RunQueuedCalls;
    IO_SetPauseHandler(PauseEvent_Register);

    g_GCRoots.globalObject = Variable_GlobalObject;
    g_GCRoots.markDataStructures = Ds_MarkAll;

    g_FunctionNameLookups.script = Script_Find;
    g_FunctionNameLookups.extensionFunction = Extension_FindFunction;
    Variable_SetScriptNameLookup(Script_TopLevelName);
    Variable_SetEngineSelf(JS_EngineSelf);
    // The same eleven asset kinds as in SetupObjectMode's table, but in the opposite direction:
    // here a name leads to an index, there an index leads to a name.
    Constant_SetAssetFinder(ASSET_SPRITE, Sprite_Find);
    Constant_SetAssetFinder(ASSET_SOUND, Sound_Find);
    Constant_SetAssetFinder(ASSET_OBJECT, Object_Find);
    Constant_SetAssetFinder(ASSET_AUDIO, FindAudio);
    Constant_SetAssetFinder(ASSET_BACKGROUND, FindBackground);
    Constant_SetAssetFinder(ASSET_PATH, Path_Find);
    Constant_SetAssetFinder(ASSET_FONT, Font_Find);
    Constant_SetAssetFinder(ASSET_TIMELINE, TimeLine_Find);
    Constant_SetAssetFinder(ASSET_SCRIPT, Script_Find);
    Constant_SetAssetFinder(ASSET_ROOM, Room_Find);
    Constant_SetAssetFinder(ASSET_SHADER, FindShader);

    g_GameDataHooks.registerBuiltins = InitVLSFunctions;
    SupportStream_SetFileReader(LoadSave_ReadExistingFile);
    g_GameDataHooks.requestEndGame = EndGame;
    g_GameDataHooks.createGlobalObject = CreateGlobalObject;
    // Completes the container reader's table, too: three of its entries are set just above, while
    // registerObjectLayer and setupObjectMode are set in this call.
    ConnectObjectLayer();

    g_InstanceServices.dispatchSerial = Event_DispatchSerial;
    g_MessageBoxHooks.leaveFullScreen = GR_Window_LeaveFullScreen;
    // The function never returns, but [[noreturn]] is not part of a function's type, so the
    // compiler does not know this at a call through the pointer.
    g_RunHooks.exitReleasing = Runner_ExitReleasing;
    g_RuntimeErrorHooks.pumpMessages = Platform_ProcessMessages;
    g_RuntimeErrorHooks.clearInput = IO_Clear;
    g_RuntimeErrorHooks.debuggerHold = Debug_HoldForError;
    Code_SetInterpreter(VM_Run);
    VM_SetMessagePump(Runner_PumpInterpreter);
    ConnectInput();
    // These calls let the modules fill in their own entries. The check below also tests pointers
    // such as spriteFacts, makeSkeleton and cameraMatrix, which are not assigned by name in the
    // code here.
    Sprite_ConnectServices();
    Skeleton_ConnectServices();
    RoomDraw_ConnectHooks();
    Physics_ConnectServices();
    Layer_ConnectServices();
    // Room drawing needs four particle entries. Three are set here and the fourth, drawElement, in
    // ConnectParticleLayers; the check reports the group as missing if one of them is null.
    g_RoomDrawParticles.maxDepth = ParticleSystem_MaxDepth;
    g_RoomDrawParticles.nextDepthBelow = ParticleSystem_NextDepthBelow;
    g_RoomDrawParticles.drawAtDepth = ParticleSystem_DrawAtDepth;
    ConnectParticleLayers();
    DebugOverlay_SetFrameEndHook(DebugOverlay_FrameEndDraw);
    // Passes the function, not its result, so the device need not exist yet when the hooks are
    // connected; its limit is asked for when the hook is called.
    GR_ImageLimit_SetMaxSideHook(GR_D3D_GetMaxTextureSize);
    GR_Texture_SetSurfacesFreeHook(Surface_FreeAll);
    GR_Surface_SetUnwindHook(Surface_UnwindTargets);
}

std::vector<std::string> Runner_MissingHooks()
{
    // All the tests run while this array is built, so the result describes the moment of the call
    // and makes sense only after Runner_ConnectHooks. Rows either compare pointers or ask the
    // module that keeps its hook private. A row joining several pointers fails if one is null, and
    // its label does not tell which. The row for the built-in variables' input tests just two
    // entries out of the group that ConnectInput sets together.
    const NamedHook hooks[] = {
        {"room size of the dispatch stages", g_DispatchRoom.roomSize != nullptr},
        {"interpreter, window and textures of the debugger link", Debug_LinkHooksConnected()},
        {"room views of the dispatch stages", g_DispatchRoom.usesViews != nullptr && g_DispatchRoom.view != nullptr},
        {"tile sets of the layers' step", g_LayerTilesets.animation != nullptr},
        {"room persistence of the event guard", g_DispatchRoom.persistent != nullptr},
        {"asynchronous result delivery", g_DispatchAsync.processReadyRequests != nullptr},
        {"HTTP workers of the asynchronous stage", g_DispatchAsync.reapWorkerThreads != nullptr},
        {"entry points of the libraries' callbacks", g_DLLCallbacks.postMapEvent != nullptr &&
                                                         g_DLLCallbacks.createMap != nullptr &&
                                                         g_DLLCallbacks.addReal != nullptr &&
                                                         g_DLLCallbacks.addString != nullptr},
        {"script callbacks of the asynchronous stage", g_DispatchAsync.runQueuedCalls != nullptr},
        {"pause event of the window intake", IO_PauseHandlerConnected()},
        {"global object root of the collector", g_GCRoots.globalObject != nullptr},
        {"data structures of the collector", g_GCRoots.markDataStructures != nullptr},
        {"asset lookup of constants", Constant_AssetFindersConnected()},
        {"file reader of memory streams", SupportStream_FileReaderConnected()},
        {"script and extension names of the function table",
         g_FunctionNameLookups.script != nullptr && g_FunctionNameLookups.extensionFunction != nullptr},
        {"script names of the variable tables", Variable_ScriptNameLookupConnected()},
        {"object layer of the built-in variables", Variable_EngineSelfConnected()},
        {"built-in registration of the container reader", g_GameDataHooks.registerBuiltins != nullptr},
        {"game end of the container reader", g_GameDataHooks.requestEndGame != nullptr},
        {"global object of the container reader", g_GameDataHooks.createGlobalObject != nullptr},
        {"object mode of the container reader", g_GameDataHooks.setupObjectMode != nullptr},
        {"object layer of the container reader", g_GameDataHooks.registerObjectLayer != nullptr},
        {"object layer of the collector", g_GCRoots.markObjectLayer != nullptr && g_GCRoots.forgetObjectLayer != nullptr},
        {"object layer of values", RValue_ObjectHooks().defaultValue != nullptr},
        {"object layer of instances and objects",
         g_InstanceServices.addBuiltinAccessors != nullptr && g_ObjectLayerHooks.callDispose != nullptr},
        {"interpreter of the object layer", JS_InterpreterConnected()},
        {"regular expressions of objects", g_ObjectLayerHooks.releaseRegex != nullptr},
        {"engine JSON of the object layer", g_JSJson.fromValue != nullptr},
        {"dispatch serial of instances", g_InstanceServices.dispatchSerial != nullptr},
        {"full screen of message boxes", g_MessageBoxHooks.leaveFullScreen != nullptr},
        {"release at a fatal failure", g_RunHooks.exitReleasing != nullptr},
        {"window, input and debugger of the error report",
         g_RuntimeErrorHooks.pumpMessages != nullptr && g_RuntimeErrorHooks.clearInput != nullptr &&
             g_RuntimeErrorHooks.debuggerHold != nullptr},
        {"bytecode interpreter of code records", Code_InterpreterInstalled()},
        {"message pump of the interpreter", VM_MessagePumpConnected()},
        {"input state of the built-in variables",
         g_BuiltinVariableServices.getKey != nullptr && g_BuiltinVariableServices.getKeyboardString != nullptr},
        {"input state of saved games", g_GameStateServices.writeInput != nullptr && g_GameStateServices.readInput != nullptr},
        {"joysticks of the legacy joystick events", g_DispatchInput.joystickRead != nullptr},
        {"drawing of the virtual buttons",
         g_VirtualKeyServices.guiSize != nullptr && g_VirtualKeyServices.windowToGui != nullptr &&
             g_VirtualKeyServices.drawRectangles != nullptr},
        {"sprite facts of instances", g_InstanceServices.spriteFacts != nullptr},
        {"skeleton states of instances",
         g_InstanceServices.makeSkeleton != nullptr && g_InstanceServices.copySkeleton != nullptr &&
             g_InstanceServices.freeSkeleton != nullptr && g_InstanceServices.skeletonFrames != nullptr},
        {"box and precise tests of skeleton states", Motion_SkeletonServicesConnected()},
        {"cameras of the container reader", g_GameDataHooks.resetCameras != nullptr},
        {"cameras of saved games", g_GameStateServices.writeCameras != nullptr && g_GameStateServices.readCameras != nullptr},
        {"room drawing of the built-in variables",
         g_BuiltinVariableServices.viewCurrent != nullptr && g_BuiltinVariableServices.applicationSurface != nullptr},
        {"camera matrices of the mouse mapping", g_WindowMapping.cameraMatrix != nullptr},
        {"bounding boxes of instances", g_InstanceServices.computeBoundingBox != nullptr},
        {"physics worlds of rooms and bodies of instances", Physics_ServicesConnected()},
        {"layers of instances and the built-in variables", Layer_ServicesConnected()},
        {"particle systems of room drawing", g_RoomDrawParticles.maxDepth != nullptr &&
                                                 g_RoomDrawParticles.nextDepthBelow != nullptr &&
                                                 g_RoomDrawParticles.drawAtDepth != nullptr &&
                                                 g_RoomDrawParticles.drawElement != nullptr},
        {"layers of particle systems", g_ParticleLayerServices.addElementAtDepth != nullptr &&
                                           g_ParticleLayerServices.removeElement != nullptr},
        {"drawing of the debug overlay at the frame's end", DebugOverlay_FrameEndHookConnected()},
        {"device's largest texture side of the image decoders", GR_ImageLimit_MaxSideHookConnected()},
        {"surfaces of the texture table and the device reset", GR_Texture_SurfacesFreeHookConnected()},
        {"surface stack of the device's target unwinding", GR_Surface_UnwindHookConnected()},
        {"collision tracking of instances",
         g_InstanceServices.collisionMarkDirty != nullptr && g_InstanceServices.collisionRemove != nullptr},
    };
    // The labels are copied into strings, so the list outlives the table, and they keep the
    // table's order. An empty list means that each row's test passed.
    std::vector<std::string> missing;
    for (const NamedHook& hook : hooks)
        if (!hook.set)
            missing.push_back(hook.name);
    return missing;
}

UsagePingFacts Runner_UsagePingFacts()
{
    // Collects the facts whether or not the statistics are switched on; the decision to send is
    // made in Runner_SendUsagePing.
    const GameHeader& h = g_GameHeader;
    UsagePingFacts facts;
    facts.statisticsBlock = h.statisticsBlock;
    facts.statisticsOn = h.statisticsSwitch != 0;
    // This field receives a digest of the machine id, not the id itself.
    facts.machineIdDigest = UsagePing_MachineIdDigest(Platform_GetMachineId());
    // The sizes are those of the destination arrays, so the header's digest and statisticsId must
    // each be at least as long as the field they fill.
    std::memcpy(facts.headerDigest, h.digest, sizeof facts.headerDigest);
    std::memcpy(facts.gameId, h.statisticsId, sizeof facts.gameId);
    facts.gameName = h.gameName;
    for (int i = 0; i < 4; ++i)
        facts.version[i] = static_cast<int>(h.version[i]);
    facts.osVersion = Platform_GetOSVersion();
    facts.language = Platform_GetLanguage();
    facts.region = Platform_GetRegion();
    facts.systemInfoJson = Platform_GetSystemInfoJson();
    facts.windowWidth = static_cast<int>(h.windowWidth);
    facts.windowHeight = static_cast<int>(h.windowHeight);
    facts.dpiX = Platform_GetDpiX();
    facts.dpiY = Platform_GetDpiY();
    // Each slot's connected flag and its two numbers (button and axis counts, in the record's order).
    for (int slot = 0; slot < Gamepad_Count(); ++slot) {
        // An entry is added for empty slots as well, so the position in the list equals the slot
        // number. If only slot 2 of four has a pad object, entries 0, 1 and 3 are false, 0, 0. A
        // pad object that is not connected still reports its counts.
        const CGamepad* pad = Gamepad_Get(slot);
        facts.pads.push_back({pad && pad->connected, pad ? pad->buttonCount : 0, pad ? pad->axisCount : 0});
    }
    return facts;
}

void Runner_SendUsagePing()
{
    const GameHeader& h = g_GameHeader;
    // Both the header's statistics block and its switch have to be set. The facts are gathered
    // inside the condition, so a game without statistics makes none of the platform queries.
    if (h.statisticsBlock && h.statisticsSwitch != 0)
        UsagePing_Send(Runner_UsagePingFacts());
}
