/*
 * Saves the running game to a stream and brings it back. Saving writes run globals, global
 * variables, cameras, rooms and input, in that order, into a script's buffer or a file. Loading
 * has two stages: the load calls only queue a copy of the bytes in g_queue, and
 * Game_ProcessQueuedLoad later parses all of it into a GameSavedState before ApplyGame touches
 * anything live. A save that fails a check therefore leaves the running game as it was. Writers,
 * checkers and readers share one layout, so a change to one section needs the same change in all
 * three.
 */
#include "Files/Run/Run_SaveLoad.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/IO/LoadSave.h"
#include "Files/Room/Room_Class.h"
#include "Files/Room/Room_Main.h"
#include "Files/Room/Room_State.h"
#include "Files/Run/GameData.h"
#include "Files/Run/Run_Room.h"
#include "Files/Run/Run_SaveStream.h"
#include "Files/Base/RunState.h"
#include "Files/Variable/Variable_Access.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Host/FileSystem/HostFileSystem.h"
#include "Platform/MemoryManager.h"

// Hooks for the camera, input and window parts, each tested before use. Without a writer a valid
// default section is saved, and without a reader the section is checked but not applied.
GameStateServices g_GameStateServices;

namespace {

// One camera: id, six 16-float matrices, nine floats, four script and target
// words, the 2D flag and the view-changed flag.
constexpr int64_t kCameraBytes = 4 + 6 * 16 * 4 + 9 * 4 + 6 * 4;
// The virtual-button table of the input state: 128 entries of two s16 and
// ten s32.
constexpr int32_t kVirtualButtons = 128;
// Comes to 44 bytes an entry, so a full table takes 128 * 44 = 5632 bytes after its version and
// count.
constexpr int64_t kVirtualButtonBytes = 2 * 2 + 10 * 4;

// The queued state: a buffer of the engine's own, outside the buffer table,
// so no script can change or delete it before the next step reads it.
struct QueueState {
    // Null when nothing is queued, which is what Game_HasQueuedLoad tests.
    std::unique_ptr<IBuffer> buffer;
    bool fileLoadPending = false; // the queued buffer came from game_load
    std::string requestedFile;
    // Tells a request without a name from one with an empty name, since requestedFile is empty in
    // both cases.
    bool fileRequested = false;
};
QueueState g_queue;

// A part of the stream that was checked and is handed whole to its reader.
struct Section {
    // Offsets from the start of the queued bytes, with end just past the last byte. A section from
    // 120 to 200 is 80 bytes long.
    int64_t start = 0;
    int64_t end = 0;
};

// The run globals as read, not yet live. The three captions are owned here and freed by the
// destructor, which is why copying is forbidden: two copies would free the same text.
struct RunGlobals {
    // Stays -1 until read, a value that ReadRooms refuses as the current room.
    int32_t room = -1;
    int32_t pendingRoom = ROOM_CHANGE_NONE;
    int32_t transitionKind = 0;
    int32_t score = 0;
    bool showScore = false;
    bool captionChanged = false;
    char* captionScore = nullptr;
    int32_t lives = 0;
    bool showLives = false;
    char* captionLives = nullptr;
    double health = 0;
    bool showHealth = false;
    char* captionHealth = nullptr;
    int32_t cursorSprite = -1;
    int32_t stepCounter = 0;
    bool drawEvents = true;

    RunGlobals() = default;
    RunGlobals(const RunGlobals&) = delete;
    RunGlobals& operator=(const RunGlobals&) = delete;
    ~RunGlobals()
    {
        MemoryManager::Free(captionScore);
        MemoryManager::Free(captionLives);
        MemoryManager::Free(captionHealth);
    }
};

// The whole saved game, parsed and checked, before anything live changes.
struct GameSavedState {
    // Run globals and rooms are held as values. The global variables, cameras and input are held
    // only as checked byte ranges, so the queued buffer must live until ApplyGame is done.
    RunGlobals run;
    Section globals;
    Section cameras;
    int32_t instanceIdCounter = 0;
    int32_t tileIdCounter = 0;
    std::vector<std::unique_ptr<RoomSavedState>> rooms; // null: no kept room in the slot
    Section input;
};

// A string is written even when there is no caption, because the reader expects one in each of the
// three places.
void WriteCaption(CGameStateStream* s, const RefString* caption)
{
    s->WriteString(caption != nullptr && caption->text != nullptr ? caption->text : "");
}

// --- Writing -------------------------------------------------------------------------

void WriteRunGlobals(CGameStateStream* s)
{
    const BuiltinGlobalState& g = g_BuiltinGlobals;
    // Version and game id come first, so ReadRunGlobals can refuse a foreign save before it reads
    // fields whose layout may differ.
    s->WriteS32(GAME_SAVE_VERSION);
    // The unsigned id is stored as signed and cast back on reading: 4000000000 is written as
    // -294967296 and compares equal again after the cast.
    s->WriteS32(static_cast<int32_t>(g_GameHeader.gameId));
    s->WriteS32(Room_CurrentIndex());
    s->WriteS32(Run_PendingRoom);
    s->WriteS32(g.transitionKind);
    s->WriteS32(g.score);
    s->WriteBool(g.showScore != 0);
    s->WriteBool(g.captionChanged != 0);
    WriteCaption(s, g.captionScore);
    s->WriteS32(g.lives);
    s->WriteBool(g.showLives != 0);
    WriteCaption(s, g.captionLives);
    s->WriteF64(g.health);
    s->WriteBool(g.showHealth != 0);
    WriteCaption(s, g.captionHealth);
    s->WriteS32(g.cursorSprite);
    s->WriteS32(g_RunState.stepCounter);
    s->WriteBool(g_RunState.drawSwitch != 0);
}

void WriteInput(CGameStateStream* s)
{
    if (g_GameStateServices.writeInput) {
        g_GameStateServices.writeInput(s);
        return;
    }
    // The table as the input layer makes it: every entry free, each knowing its index.
    s->WriteS32(GAME_SAVE_VERSION);
    // This default must pass CheckInput: the version, a count of 128, then 44 bytes an entry, made
    // of two 16-bit words and ten 32-bit words.
    s->WriteS32(kVirtualButtons);
    for (int32_t i = 0; i < kVirtualButtons; ++i) {
        s->WriteS16(0);
        s->WriteS16(static_cast<int16_t>(i));
        for (int k = 0; k < 10; ++k)
            s->WriteS32(0);
    }
}

// --- Parsing -------------------------------------------------------------------------

// Why the stream was refused, for the warning.
struct Failure {
    std::string text;
    // Returns false so that a check can record its reason and refuse in one statement. In the form
    // "ok || failure->Set(...)" it runs only when ok is false.
    bool Set(std::string why)
    {
        text = std::move(why);
        return false;
    }
};

bool ReadRunGlobals(CGameStateStream* s, RunGlobals* r, Failure* failure)
{
    int32_t version;
    if (!s->ReadS32(&version))
        return failure->Set("the saved game is empty or cut short");
    if (version != GAME_SAVE_VERSION)
        return failure->Set("saved game version " + std::to_string(version) + " is not " +
                            std::to_string(GAME_SAVE_VERSION));
    int32_t gameId;
    if (!s->ReadS32(&gameId))
        return failure->Set("the saved game is cut short (run globals)");
    if (static_cast<uint32_t>(gameId) != g_GameHeader.gameId)
        return failure->Set("the game was saved by another game (id " + std::to_string(static_cast<uint32_t>(gameId)) +
                            ", this game " + std::to_string(g_GameHeader.gameId) + ")");
    // The reads follow the order of WriteRunGlobals exactly. The chain stops at the first one that
    // fails, and the fields after it keep their defaults.
    const bool ok = s->ReadS32(&r->room) && s->ReadS32(&r->pendingRoom) && s->ReadS32(&r->transitionKind) &&
                    s->ReadS32(&r->score) && s->ReadBool(&r->showScore) && s->ReadBool(&r->captionChanged) &&
                    s->ReadString(&r->captionScore) && s->ReadS32(&r->lives) && s->ReadBool(&r->showLives) &&
                    s->ReadString(&r->captionLives) && s->ReadF64(&r->health) && s->ReadBool(&r->showHealth) &&
                    s->ReadString(&r->captionHealth) && s->ReadS32(&r->cursorSprite) &&
                    s->ReadS32(&r->stepCounter) && s->ReadBool(&r->drawEvents);
    return ok || failure->Set("the saved game is damaged or cut short (run globals)");
}

// The global variables as Variable_SaveGlobals writes them: their count must
// be the game's, every value must read, and the declared-global flags fit.
bool CheckGlobals(CGameStateStream* s, Section* section, Failure* failure)
{
    // Taken before the count is read, because Variable_LoadGlobals later gets the section from its
    // first byte.
    section->start = s->Position();
    int32_t count;
    if (!s->ReadCount(&count, 4))
        return failure->Set("the saved game is damaged or cut short (global variables)");
    // Values are stored by position and without names, so a different count would put them into
    // the wrong variables.
    if (count != Variable_GlobalCount()) {
        RuntimeError("Save game format has changed");
        return failure->Set("the saved game has " + std::to_string(count) + " global variables, this game " +
                            std::to_string(Variable_GlobalCount()));
    }
    for (int32_t i = 0; i < count; ++i) {
        RValue value{};
        const bool read = RValue_Deserialise(&value, s);
        // The value is read only to prove that it can be and to move past it. It is freed whether
        // or not the read worked.
        RValue_Free(&value);
        if (!read)
            return failure->Set("the saved game is damaged or cut short (global variables)");
    }
    int32_t flags;
    // Each flag takes four bytes, so three flags skip 12. The count is widened first, as 2^30
    // flags would make a product of 2^32, too large for 32 bits.
    if (!s->ReadCount(&flags, 4) || !s->Skip(static_cast<int64_t>(flags) * 4))
        return failure->Set("the saved game is damaged or cut short (global variable flags)");
    section->end = s->Position();
    return true;
}

bool CheckCameras(CGameStateStream* s, Section* section, Failure* failure)
{
    section->start = s->Position();
    int32_t count;
    bool ok = s->ReadCount(&count, 4);
    for (int32_t i = 0; ok && i < count; ++i) {
        int32_t present;
        // Each slot starts with a word that tells whether a camera follows. If so, 4 + 384 + 36 +
        // 24 = 448 bytes are skipped; the contents are not examined here.
        ok = s->ReadS32(&present) && (present == 0 || s->Skip(kCameraBytes));
    }
    section->end = s->Position();
    return ok || failure->Set("the saved game is damaged or cut short (cameras)");
}

// Reads what Game_WriteRooms wrote, then checks the current room, pending room and health read
// earlier. It must run after ReadRunGlobals, whose values it uses.
bool ReadRooms(CGameStateStream* s, GameSavedState* state, Failure* failure)
{
    int32_t slots;
    if (!s->ReadCount(&slots, 4) || !s->ReadS32(&state->instanceIdCounter) || !s->ReadS32(&state->tileIdCounter))
        return failure->Set("the saved game is damaged or cut short (rooms)");
    // A slot is a room of the game's table.
    if (slots > Room_GetCount())
        return failure->Set("the saved game is damaged (" + std::to_string(slots) + " rooms, the game has " +
                            std::to_string(Room_GetCount()) + ")");
    // Fewer slots than the game has rooms are accepted; Room_Start makes the table longer when a
    // later room is entered.
    state->rooms.resize(static_cast<size_t>(slots));
    // One set for all slots and both lists. If id 100020 is active in room 0 and deactivated in
    // room 2, the second insert fails and the save is refused. Lookups by id depend on this.
    std::unordered_set<int32_t> ids;
    for (int32_t i = 0; i < slots; ++i) {
        int32_t present;
        if (!s->ReadS32(&present))
            return failure->Set("the saved game is damaged or cut short (rooms)");
        if (present == 0)
            continue;
        // Held by a unique_ptr, so each early return frees this room and the ones already read.
        auto room = std::make_unique<RoomSavedState>();
        const char* reason = "";
        if (!Room_ReadSavedState(s, room.get(), &reason))
            return failure->Set("the saved game is damaged or cut short (room " + std::to_string(i) + ", " + reason +
                                ")");
        // An id names one instance in the whole game.
        for (const auto* list : {&room->active, &room->deactivated})
            for (const InstanceSavedState& instance : *list)
                if (!ids.insert(instance.id).second)
                    return failure->Set("the saved game is damaged (instance id " + std::to_string(instance.id) +
                                        " appears twice)");
        state->rooms[static_cast<size_t>(i)] = std::move(room);
    }
    const int32_t current = state->run.room;
    // ApplyRooms makes this room current without a further check, so the slot must exist and be
    // filled. With 3 slots, a current room of 3 is refused, and so is 1 if slot 1 is empty.
    if (current < 0 || current >= slots || !state->rooms[static_cast<size_t>(current)])
        return failure->Set("the saved game is damaged (its current room " + std::to_string(current) +
                            " was not saved)");
    // A pending room change names a room of the game, or ends or restarts it.
    const int32_t pending = state->run.pendingRoom;
    // Any value that is neither one of the four codes nor the index of an existing room is
    // refused.
    const bool pendingOk = pending == ROOM_CHANGE_NONE || pending == ROOM_CHANGE_END_GAME ||
                           pending == ROOM_CHANGE_RESTART || pending == ROOM_CHANGE_ABORT ||
                           (pending >= 0 && Room_Exists(pending));
    if (!pendingOk)
        return failure->Set("the saved game is damaged (its pending room change " + std::to_string(pending) +
                            " names no room)");
    // A NaN would make every comparison with health false once it was live, so it is stopped here
    // together with the infinities.
    if (!Real_IsFinite(state->run.health))
        return failure->Set("the saved game is damaged (its health is not a finite number)");
    return true;
}

bool CheckInput(CGameStateStream* s, Section* section, Failure* failure)
{
    section->start = s->Position();
    int32_t version, count;
    // The version is compared only after its read worked, and the count is tested against 128
    // before the skip. A shorter table is accepted.
    const bool ok = s->ReadS32(&version) && version == GAME_SAVE_VERSION && s->ReadCount(&count, kVirtualButtonBytes) &&
                    count <= kVirtualButtons && s->Skip(count * kVirtualButtonBytes);
    section->end = s->Position();
    return ok || failure->Set("the saved game is damaged or cut short (input state)");
}

// The checks stop at the first failure, whose text is the one reported. Bytes after the input
// section are not looked at, so a buffer with an unused tail can still load.
bool ParseGame(const IBuffer& bytes, GameSavedState* state, Failure* failure)
{
    CGameStateStream s(bytes.Data(), static_cast<size_t>(bytes.Size()));
    return ReadRunGlobals(&s, &state->run, failure) && CheckGlobals(&s, &state->globals, failure) &&
           CheckCameras(&s, &state->cameras, failure) && ReadRooms(&s, state, failure) &&
           CheckInput(&s, &state->input, failure);
}

// --- Applying ------------------------------------------------------------------------

RefString* ReplaceCaption(RefString* old, char* text)
{
    // Gives up the live caption's reference; the caller must store the returned caption over the
    // old pointer.
    RefString_Drop(old);
    return new RefString(text);
}

// The saved room index is not applied here. ApplyRooms makes that room current once it has been
// rebuilt.
void ApplyRunGlobals(const RunGlobals& r)
{
    BuiltinGlobalState& g = g_BuiltinGlobals;
    // A room change that was waiting when the game was saved is waiting again after the load.
    Run_PendingRoom = r.pendingRoom;
    g.transitionKind = r.transitionKind;
    g.score = r.score;
    g.showScore = r.showScore;
    g.captionChanged = r.captionChanged;
    g.captionScore = ReplaceCaption(g.captionScore, r.captionScore);
    g.lives = r.lives;
    g.showLives = r.showLives;
    g.captionLives = ReplaceCaption(g.captionLives, r.captionLives);
    g.health = r.health;
    g.showHealth = r.showHealth;
    g.captionHealth = ReplaceCaption(g.captionHealth, r.captionHealth);
    g.cursorSprite = r.cursorSprite;
    g_RunState.stepCounter = r.stepCounter;
    g_RunState.drawSwitch = r.drawEvents ? 1 : 0;
}

// Hands a checked section to its reader.
template <typename Reader>
void ApplySection(const IBuffer& bytes, const Section& section, Reader reader)
{
    // The reader gets a stream over its own section alone, whose first byte is the one at
    // section.start.
    CGameStateStream s(bytes.Data() + section.start, static_cast<size_t>(section.end - section.start));
    reader(&s);
}

// Replaces all live rooms with the saved ones. The old rooms go first, so that their instances
// have left the id table before saved instances with the same ids come in.
void ApplyRooms(GameSavedState* state)
{
    // Every live room goes, with its instances (which leave the instance-by-id
    // table, their objects' lists and the collision tracking).
    CRoom* current = Room_Current();
    // Detached before the rooms are deleted, so that no room being torn down is still the current
    // one.
    Room_SetCurrent(nullptr, -1);
    // Records whether the current room was in the table. If it was, the loop has deleted it and it
    // must not be touched again; if not, it is only reset below.
    bool currentKept = false;
    for (int32_t i = 0; i < Room_StateCount(); ++i) {
        CRoom* room = Room_State(i);
        if (!room)
            continue;
        currentKept = currentKept || room == current;
        room->Clear();
        delete room;
    }
    if (current && !currentKept)
        current->Reset();

    // The counters go back to the saved values, so ids handed out after the load continue from
    // where the saved game stood.
    g_InstanceIdCounter = state->instanceIdCounter;
    g_TileIdCounter = state->tileIdCounter;
    const int32_t slots = static_cast<int32_t>(state->rooms.size());
    // Sets all slots to null without deleting, which is right here because the loop above has
    // already deleted the old rooms.
    Room_SetStateCount(slots);
    for (int32_t i = 0; i < slots; ++i) {
        RoomSavedState* saved = state->rooms[static_cast<size_t>(i)].get();
        if (!saved)
            continue;
        CRoom* room = new CRoom();
        // The last argument is true for the current room alone. With three saved rooms and current
        // room 1, the calls get false, true, false.
        Room_ApplySavedState(room, saved, i == state->run.room);
        Room_SetState(i, room);
    }
    // Cannot be null: ReadRooms refused any save whose current room was missing.
    Room_SetCurrent(Room_State(state->run.room), state->run.room);
    if (g_GameStateServices.setWindowSize)
        g_GameStateServices.setWindowSize();
}

// Has no way to fail or go back, so it may run only on a state that ParseGame accepted, and with
// the same bytes.
void ApplyGame(const IBuffer& bytes, GameSavedState* state)
{
    ApplyRunGlobals(state->run);
    ApplySection(bytes, state->globals, [](CGameStateStream* s) { Variable_LoadGlobals(s); });
    if (g_GameStateServices.readCameras)
        ApplySection(bytes, state->cameras, g_GameStateServices.readCameras);
    ApplyRooms(state);
    if (g_GameStateServices.readInput)
        ApplySection(bytes, state->input, g_GameStateServices.readInput);
}

// A name too long to be a save name is refused before the path rules see it.
bool NameFits(const char* name) { return std::strlen(name) <= GAME_SAVE_MAX_NAME; }

// Queues a copy of the bytes in a grow buffer of alignment 1, replacing a
// state queued before.
void Queue(const uint8_t* data, size_t size)
{
    // The size is narrowed to 32 bits, so callers must keep it within what a buffer holds. An
    // empty input still makes a buffer, and the load is then refused when it is parsed.
    auto buffer = std::make_unique<Buffer_Standard>(static_cast<int32_t>(size), eBuffer_Grow, 1);
    if (size > 0)
        std::memcpy(buffer->Data(), data, size);
    // Assigned only after the copy is complete; the buffer queued before is freed by this.
    g_queue.buffer = std::move(buffer);
}

// Only a load from a file blocks later ones. Two states queued from buffers leave the second in
// place, while a buffer load after Game_Load is ignored with a warning.
bool FileLoadPending()
{
    if (g_queue.fileLoadPending)
        dbg_csol->Output("WARNING: Load game being ignored due to load game already queued\n");
    return g_queue.fileLoadPending;
}

} // namespace

// Empty slots are written too, as a mark alone, so that a room's place in the stream gives its
// index. ReadRooms reads the mark as a 32-bit word and takes any nonzero value as present.
void Game_WriteRooms(CGameStateStream* s)
{
    const int32_t slots = Room_StateCount();
    s->WriteS32(slots);
    s->WriteS32(g_InstanceIdCounter);
    s->WriteS32(g_TileIdCounter);
    for (int32_t i = 0; i < slots; ++i) {
        CRoom* room = Room_State(i);
        s->WriteBool(room != nullptr);
        if (room)
            room->WriteState(s);
    }
}

// The order of the sections is the order in which ParseGame reads them.
void Game_SaveState(CGameStateStream* s)
{
    WriteRunGlobals(s);
    Variable_SaveGlobals(s);
    if (g_GameStateServices.writeCameras)
        g_GameStateServices.writeCameras(s);
    else
        s->WriteS32(0);
    Game_WriteRooms(s);
    WriteInput(s);
}

// False means that there is no such buffer. A state that does not fit gives a warning, and the
// result is still true.
bool Game_SaveBuffer(int32_t index)
{
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        dbg_csol->Output("WARNING: No buffer available for %d\n", index);
        return false;
    }
    CGameStateStream stream(*buffer);
    Game_SaveState(&stream);
    if (!stream.WritesFit())
        dbg_csol->Output("WARNING: Game save into buffer %d is incomplete, the buffer cannot hold it\n", index);
    return true;
}

bool Game_Save(const char* name)
{
    // The null test comes first, because NameFits measures the name with strlen. An empty path
    // stands for every kind of refusal.
    const std::string path = name && NameFits(name) ? LoadSave_MakeSavePath(name) : std::string();
    if (path.empty()) {
        dbg_csol->Output("WARNING: Game save failed, %s is not a file of the save area\n", name ? name : "(null)");
        return false;
    }
    // The whole state is built in memory before the file is written, so game code is finished with
    // it when the disk is touched.
    CGameStateStream stream(GAME_SAVE_INITIAL_SIZE);
    Game_SaveState(&stream);
    std::string error;
    const bool written = LoadSave_WriteFile(path, stream.Data(), static_cast<size_t>(stream.Length()), &error);
    if (!written)
        dbg_csol->Output("WARNING: Game save failed, %s could not be written (%s)\n", path.c_str(), error.c_str());
    return written;
}

bool Game_LoadBytes(const uint8_t* data, size_t size)
{
    if (FileLoadPending())
        return false;
    // Tested before Queue, which narrows the size to a 32-bit number.
    if (size > size_t(BUFFER_MAX_SIZE)) {
        dbg_csol->Output("WARNING: Game load failed, %zu bytes are more than a buffer holds\n", size);
        return false;
    }
    Queue(data, size);
    return true;
}

bool Game_LoadBuffer(int32_t index)
{
    if (FileLoadPending())
        return false;
    const IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) {
        dbg_csol->Output("WARNING: No buffer available for %d\n", index);
        return false;
    }
    // Takes the buffer's whole size. As the bytes are copied, the script may change or delete its
    // buffer straight after the call.
    Queue(buffer->Data(), static_cast<size_t>(buffer->Size()));
    return true;
}

// Reads the file now but applies it later. Until then, further loads are ignored.
void Game_Load(const char* name)
{
    if (name == nullptr) {
        dbg_csol->Output("WARNING: Game load failed, null filename passed\n");
        return;
    }
    if (FileLoadPending())
        return;
    // The save-area copy, else the one beside the game.
    const std::string path = NameFits(name) ? LoadSave_ExistingPath(name) : std::string();
    std::vector<uint8_t> bytes;
    // An empty path, a missing file and one over the size limit all end here, with the queue
    // unchanged.
    if (path.empty() || !HostFS_ReadFile(path, kSaveFileMaxBytes, &bytes)) {
        // Named as the save area would hold it, when it can.
        const std::string shown = path.empty() && NameFits(name) ? LoadSave_MakeSavePath(name) : path;
        dbg_csol->Output("WARNING: Game load failed, %s not found\n", shown.empty() ? name : shown.c_str());
        return;
    }
    Queue(bytes.data(), bytes.size());
    // Set only once the file is queued, so a failed load does not block the next one.
    g_queue.fileLoadPending = true;
}

// Applies the queued state, if there is one. False means that nothing was queued or that the save
// was refused; in both cases the live game is unchanged.
bool Game_ProcessQueuedLoad()
{
    if (!g_queue.buffer)
        return false;
    // Taken out of the queue before parsing, so a refused save is not tried again on the next
    // call. The local pointer keeps the bytes alive while ApplyGame reads its sections from them.
    const std::unique_ptr<IBuffer> bytes = std::move(g_queue.buffer);
    g_queue.fileLoadPending = false;

    GameSavedState state;
    Failure failure;
    if (!ParseGame(*bytes, &state, &failure)) {
        dbg_csol->Output("WARNING: Game load failed, %s\n", failure.text.c_str());
        return false;
    }
    ApplyGame(*bytes, &state);
    return true;
}

bool Game_HasQueuedLoad() { return g_queue.buffer != nullptr; }

// Only notes the name and raises ROOM_CHANGE_LOAD_GAME; no file is opened here and no queued
// buffer changes. A null name is kept apart from an empty one.
void Game_RequestLoad(const char* name)
{
    g_queue.fileRequested = name != nullptr;
    g_queue.requestedFile = name ? name : "";
    Run_PendingRoom = ROOM_CHANGE_LOAD_GAME;
}

// The pointer leads into the stored name, so it holds only until the next Game_RequestLoad. Null
// means that no name was given.
const char* Game_QueuedFileName() { return g_queue.fileRequested ? g_queue.requestedFile.c_str() : nullptr; }
