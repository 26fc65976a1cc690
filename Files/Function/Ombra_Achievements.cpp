// The achievement cache (a persistent queue of posts in the save area, worked
// off by a per-step sender) and the achievement, leaderboard-service and cloud
// built-ins, which on this platform check their arguments and hand them to
// empty platform hooks.
#include "Files/Function/Ombra_Functions.h"
#include "Files/Function/Ombra_Internal.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "Files/Base/Console.h"
#include "Files/Base/Thread.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/IO/Async_Request.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/Platform_Services.h"
#include "Files/Support/Support_DsTables.h"

namespace {

// Posts wait in a doubly linked list in g_cache and go to the platform one at a time. New posts
// join at the tail; AchievementCache_Update takes the head and steps through the ACH_ states,
// while AchievementCache_Report records the outcome that a later update acts on. Additions,
// removals and failed sends write the list to the player's save file, from which
// Ombra_InitAchievementCache refills it. The posting built-ins bypass the queue and share just its
// available flag. Cloud saves pass on Cloud_Result, which turns a finished request into a map.
struct AchievementCache {
    AchievementCacheEntry* head = nullptr;
    AchievementCacheEntry* tail = nullptr;
    int32_t count = 0;
    // Gates both the sender and the three posting built-ins. AchievementCache_Clear leaves it
    // alone; it changes through Achievements_SetAvailable.
    bool available = false;
    int32_t state = ACH_IDLE;
    // Points at an entry that is still linked in the list, so it owns nothing. It must be reset
    // whenever that entry is freed, which AchievementCache_Remove and AchievementCache_Clear do.
    AchievementCacheEntry* inFlight = nullptr;
    // Updates left to sit out in ACH_WAITING; it has no meaning in the other states.
    int32_t wait = 0;
};
AchievementCache g_cache;

CMutex& CacheLock()
{
    // Built on the first call, which Ombra_InitAchievementCache makes on purpose at start-up.
    static CMutex lock("comsachievementcache");
    return lock;
}

// A wait of 600 takes 600 updates to count down to 0, one more to return to ACH_IDLE, and the next
// one sends. Updates that return early, with no service or an empty queue, do not count.
constexpr int32_t kWaitSteps = 600;

// Takes the entry out of the list without freeing it or changing count, so AchievementCache_Update
// can move an entry by following this with Append. The entry must be in the list: a null neighbour
// is taken to mean that it is the head or the tail.
void Unlink(AchievementCacheEntry* entry)
{
    AchievementCache& c = g_cache;
    if (entry->previous)
        entry->previous->next = entry->next;
    else
        c.head = entry->next;
    if (entry->next)
        entry->next->previous = entry->previous;
    else
        c.tail = entry->previous;
    // Cleared so that the detached entry keeps no pointers to neighbours that may be freed before
    // it.
    entry->next = entry->previous = nullptr;
}

// Links a detached entry in as the new tail. Like Unlink it leaves count alone; Enqueue raises the
// count itself.
void Append(AchievementCacheEntry* entry)
{
    AchievementCache& c = g_cache;
    entry->previous = c.tail;
    entry->next = nullptr;
    if (c.tail)
        c.tail->next = entry;
    else
        c.head = entry;
    c.tail = entry;
}

// The queue stores one 32-bit value for each kind of post, and kinds 2 and 3 read it as a float.
// Copying the bytes keeps the bit pattern, so 0x3F800000 gives 1.0, where a numeric cast would
// give 1065353216.
float BitsFloat(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

// Puts the player's name straight before the fixed ending, so "Ana" gives
// "Anaachievementcache.dat". With no player name the result is empty, which AchievementCache_Save
// and AchievementCache_Load take as a reason to do nothing.
std::string AchievementCache_FileName()
{
    const char* player = Platform_GetPlayerName();
    if (!player)
        return std::string();
    char name[256];
    std::snprintf(name, sizeof name, "%s%s", player, "achievementcache.dat");
    return name;
}

namespace {

// Queues a copy of the post; false when the queue is full.
bool Enqueue(int32_t kind, const char* name, uint32_t value)
{
    AchievementCache& c = g_cache;
    // The test is "greater than", so the queue holds up to kAchievementCacheLimit + 1 entries.
    // AchievementCache_Parse stops at the same number of records, and the two must be changed
    // together.
    if (c.count > kAchievementCacheLimit)
        return false;
    const size_t length = name ? std::strlen(name) : 0;
    // The entry and its name share one block, with the text right behind the struct, so a single
    // free releases both. The extra byte is for the closing zero; a null name is stored as an
    // empty text.
    void* block = std::malloc(sizeof(AchievementCacheEntry) + length + 1);
    if (!block)
        return false;
    AchievementCacheEntry* entry = new (block) AchievementCacheEntry();
    entry->kind = kind;
    entry->name = reinterpret_cast<char*>(entry + 1);
    if (length)
        std::memcpy(entry->name, name, length);
    entry->name[length] = '\0';
    entry->value = value;
    Append(entry);
    ++c.count;
    return true;
}

} // namespace

// Saves after a successful addition, so a post still waiting when the program ends can be loaded
// again. A post refused by Enqueue is dropped without a report.
void AchievementCache_Add(int32_t kind, const char* name, uint32_t value)
{
    if (Enqueue(kind, name, value))
        AchievementCache_Save();
}

// Unlinks, frees and saves in one go; the pointer is dead afterwards. Null is accepted, which
// AchievementCache_Update relies on when it passes on an inFlight that may be empty.
void AchievementCache_Remove(AchievementCacheEntry* entry)
{
    if (!entry)
        return;
    Unlink(entry);
    --g_cache.count;
    // Compared before the block is freed, so that the sender is not left holding a pointer to
    // released memory.
    if (g_cache.inFlight == entry)
        g_cache.inFlight = nullptr;
    std::free(entry);
    AchievementCache_Save();
}

// Writes the records back to back from head to tail: four bytes of kind, the name with its zero,
// four bytes of value, both numbers low byte first. The name "abc" takes 3 + 9 = 12 bytes, with
// the kind at 0, the name at 4 and the value at 8. AchievementCache_Parse must follow any change
// of this layout.
std::vector<uint8_t> AchievementCache_Serialise()
{
    std::vector<uint8_t> bytes;
    for (AchievementCacheEntry* e = g_cache.head; e; e = e->next) {
        const size_t n = std::strlen(e->name);
        const size_t at = bytes.size();
        bytes.resize(at + n + 9);
        // Taken after the resize, which may move the vector's storage.
        uint8_t* p = bytes.data() + at;
        const uint32_t kind = static_cast<uint32_t>(e->kind);
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<uint8_t>(kind >> (8 * i));
        std::memcpy(p + 4, e->name, n + 1);
        for (int i = 0; i < 4; ++i)
            p[n + 5 + i] = static_cast<uint8_t>(e->value >> (8 * i));
    }
    return bytes;
}

void AchievementCache_Save()
{
    const std::string file = AchievementCache_FileName();
    if (file.empty() || g_cache.count == 0)
        return;
    const std::vector<uint8_t> bytes = AchievementCache_Serialise();
    LoadSave_WriteSaveFile(file.c_str(), bytes.data(), bytes.size());
}

// Reads back what AchievementCache_Serialise wrote. It stops at the first record that is cut
// short, with no closing zero or fewer than four value bytes, and returns the whole records before
// it. The bytes are not changed and the names are copied out.
std::vector<AchievementCacheRecord> AchievementCache_Parse(const uint8_t* bytes, size_t size)
{
    std::vector<AchievementCacheRecord> records;
    size_t at = 0;
    // Each record takes at least 9 bytes, so the walk ends within size / 9 records;
    // the queue's limit stops the load sooner.
    while (at < size && size - at >= 9 && records.size() <= static_cast<size_t>(kAchievementCacheLimit)) {
        const uint8_t* p = bytes + at;
        // The top byte is widened to unsigned first, because a byte of 128 or more shifted by 24
        // would not fit a signed int.
        const int32_t kind = static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24);
        const uint8_t* nameStart = p + 4;
        const void* zero = std::memchr(nameStart, 0, size - at - 4);
        if (!zero)
            break;
        const size_t n = static_cast<const uint8_t*>(zero) - nameStart;
        // The zero was found within the size - at - 4 bytes searched, so n + 1 is at most that and
        // the unsigned subtraction cannot wrap.
        if (size - at - 4 - n - 1 < 4)
            break;
        const uint8_t* v = nameStart + n + 1;
        const uint32_t value = v[0] | v[1] << 8 | v[2] << 16 | static_cast<uint32_t>(v[3]) << 24;
        records.push_back({kind, std::string(reinterpret_cast<const char*>(nameStart), n), value});
        at += n + 9;
    }
    return records;
}

// Fills an empty queue from the file and does nothing when posts are already waiting, which is why
// Ombra_InitAchievementCache clears first. Records go through Enqueue rather than
// AchievementCache_Add, which would save after each one.
void AchievementCache_Load()
{
    const std::string file = AchievementCache_FileName();
    if (g_cache.count != 0 || file.empty())
        return;
    std::vector<uint8_t> bytes;
    if (!LoadSave_ReadSaveFile(file.c_str(), &bytes))
        return;
    // The file is written once after the whole load rather than after every
    // entry: the same bytes, without a rewrite per record of a large file.
    bool added = false;
    for (const AchievementCacheRecord& r : AchievementCache_Parse(bytes.data(), bytes.size()))
        added |= Enqueue(r.kind, r.name.c_str(), r.value);
    if (added)
        AchievementCache_Save();
}

// Frees the list and resets the sender without touching the save file, so a following
// AchievementCache_Load can bring the posts back.
void AchievementCache_Clear()
{
    AchievementCacheEntry* e = g_cache.head;
    while (e) {
        // Read before the free, since the link lives inside the block being released.
        AchievementCacheEntry* next = e->next;
        std::free(e);
        e = next;
    }
    g_cache.head = g_cache.tail = nullptr;
    g_cache.count = 0;
    g_cache.inFlight = nullptr;
    g_cache.state = ACH_IDLE;
    g_cache.wait = 0;
}

// Does at most one state change per call. A normal send goes from ACH_IDLE to ACH_IN_FLIGHT, stays
// there until AchievementCache_Report answers, then ACH_SENT removes the entry and returns to
// ACH_IDLE, so the next post leaves on the update after that.
void AchievementCache_Update()
{
    AchievementCache& c = g_cache;
    if (!c.available || c.count == 0)
        return;
    CacheLock().Lock();
    switch (c.state) {
    case ACH_IDLE:
        if (c.head) {
            c.inFlight = c.head;
            // Set before the hook is called, because AchievementCache_Report ignores an answer
            // that comes in any other state.
            c.state = ACH_IN_FLIGHT;
            AchievementCacheEntry* e = c.head;
            if (e->kind == 1) {
                Platform_AchievementSendQueued(e->kind, e->name, static_cast<int32_t>(e->value));
            } else if (e->kind == 2 || e->kind == 3) {
                Platform_AchievementSendQueuedEvent(e->kind, e->name, BitsFloat(e->value));
            } else {
                // No hook takes another kind, so such an entry is dropped here; left at the head,
                // it would hold up the posts behind it. Remove also clears inFlight.
                AchievementCache_Remove(e);
                c.wait = kWaitSteps;
                c.state = ACH_WAITING;
            }
        }
        break;
    case ACH_IN_FLIGHT:
        break;
    case ACH_SENT:
        AchievementCache_Remove(c.inFlight);
        c.state = ACH_IDLE;
        break;
    case ACH_FAILED:
        c.wait = kWaitSteps;
        c.state = ACH_WAITING;
        if (c.inFlight) {
            // The failed post moves to the tail, so with A, B, C waiting a failure of A leaves B,
            // C, A and B is tried next. The count stays the same, and the save that follows stores
            // the new order.
            Unlink(c.inFlight);
            Append(c.inFlight);
        }
        AchievementCache_Save();
        c.inFlight = nullptr;
        break;
    case ACH_WAITING:
        if (c.wait > 0)
            --c.wait;
        else
            c.state = ACH_IDLE;
        break;
    default:
        break;
    }
    CacheLock().Unlock();
}

void Achievements_SetAvailable(bool on) { g_cache.available = on; }
int32_t AchievementCache_Count() { return g_cache.count; }
AchievementCacheEntry* AchievementCache_Head() { return g_cache.head; }
int32_t AchievementCache_State() { return g_cache.state; }

// Just notes the outcome; the entry is removed or moved by the next AchievementCache_Update. An
// answer that comes when nothing is in flight, such as a second one for the same post, has no
// effect.
void AchievementCache_Report(bool sent)
{
    CacheLock().Lock();
    if (g_cache.state == ACH_IN_FLIGHT)
        g_cache.state = sent ? ACH_SENT : ACH_FAILED;
    CacheLock().Unlock();
}

void Ombra_InitAchievementCache()
{
    CacheLock();
    // The order matters: the load is skipped while the queue holds entries, so the old ones must
    // go first.
    AchievementCache_Clear();
    AchievementCache_Load();
    // Lets the platform layer switch the service off without knowing the cache; the available flag
    // is not part of AchievementCache_Clear.
    Platform_SetServicesStateClearer([] { Achievements_SetAvailable(false); });
    Platform_ClearServicesState();
}

// --- Built-ins ---------------------------------------------------------------------------

namespace {

// The checks of the three posting built-ins; false after the report.
bool PostArgumentsOk(RValue& result, int argc, RValue* args)
{
    RValue_SetReal(&result, 0);
    // Tested first, so that args[0] and args[1] are read just when both were passed.
    if (argc != 2) {
        RuntimeError_Report("Illegal argument count", false);
        return false;
    }
    if (args[0].kind != KIND_STRING || args[1].kind != KIND_NUMBER) {
        RuntimeError_Report("Illegal argument type", false);
        return false;
    }
    return true;
}

// Gives the hooks an empty text in place of a null pointer.
const char* NameOf(RValue* args)
{
    const char* text = RValue_GetStringText(&args[0]);
    return text ? text : "";
}

void F_AchievementAvailable(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, g_cache.available ? 1 : 0);
}

void F_AchievementPost(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The arguments are checked before the flag, so a script with wrong ones gets its report even
    // while the service is off. The result is 0 whether or not the post went out.
    if (PostArgumentsOk(result, argc, args) && g_cache.available)
        Platform_AchievementPost(NameOf(args), OBGF(args, 1));
}

void F_AchievementIncrement(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (PostArgumentsOk(result, argc, args) && g_cache.available)
        Platform_AchievementIncrement(NameOf(args), OBGF(args, 1));
}

void F_AchievementPostScore(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The score is passed as a 32-bit integer, while the other two posting built-ins pass a float.
    if (PostArgumentsOk(result, argc, args) && g_cache.available)
        Platform_AchievementPostScore(NameOf(args), OBGI32(args, 1));
}

void F_AchievementEvent(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    rel_csol->Output("Calling F_Ombra_AchievementEvent\n");
    ArgText name(args, 0);
    RValue_SetReal(&result, 0);
}

void F_AchievementShow(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t kind = OBGI32(args, 0);
    ArgText name(args, 1);
    Platform_AchievementShow(kind, name.c_str());
}

void F_AchievementGetPic(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ArgText player(args, 0);
    Platform_AchievementGetPic(player.c_str());
}

void F_AchievementGetInfo(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText player(args, 0);
    Platform_AchievementGetInfo(player.c_str());
    RValue_SetReal(&result, 0);
}

void F_AchievementLoadLeaderboard(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText name(args, 0);
    const int32_t first = OBGI32(args, 1), last = OBGI32(args, 2), filter = OBGI32(args, 3);
    Platform_AchievementLoadLeaderboard(name.c_str(), first, last, filter);
    RValue_SetReal(&result, 0);
}

void F_AchievementSendChallenge(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText to(args, 0), name(args, 1);
    const int32_t score = OBGI32(args, 2), kind = OBGI32(args, 3);
    ArgText message(args, 4);
    Platform_AchievementSendChallenge(to.c_str(), name.c_str(), score, kind, message.c_str());
    RValue_SetReal(&result, 0);
}

void F_AchievementShowChallengeNotifications(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t a = OBGI32(args, 0), b = OBGI32(args, 1), c = OBGI32(args, 2);
    Platform_AchievementShowChallengeNotifications(a, b, c);
}

void F_AchievementLoginStatus(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, Platform_AchievementLoginStatus());
}

void F_AchievementMapAchievement(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ArgText name(args, 0), service(args, 1);
    Platform_AchievementMapAchievement(name.c_str(), service.c_str());
}

void F_AchievementMapLeaderboard(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    ArgText name(args, 0), service(args, 1);
    // Read just when a third argument was passed; otherwise the kind is 0.
    const int32_t kind = argc == 3 ? OBGI32(args, 2) : 0;
    Platform_AchievementMapLeaderboard(name.c_str(), service.c_str(), kind);
}

// --- Cloud ---------------------------------------------------------------------------

bool CloudArgumentsOk(RValue& result, int argc, RValue* args)
{
    RValue_SetReal(&result, 0);
    if (argc != 2) {
        RuntimeError_Report("Illegal argument count", false);
        return false;
    }
    if (args[0].kind != KIND_STRING && args[1].kind != KIND_STRING) {
        RuntimeError_Report("Illegal argument type", false);
        return false;
    }
    return true;
}

// Sends the contents of a file, not its name. The result stays 0 when the file cannot be found or
// read, and is a request id once the data was handed over.
void F_CloudFileSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!CloudArgumentsOk(result, argc, args))
        return;
    ArgText name(args, 0), description(args, 1);
    const std::string path = LoadSave_ExistingPath(name.c_str());
    if (path.empty()) {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", name.c_str());
        return;
    }
    std::vector<uint8_t> bytes;
    if (!LoadSave_ReadFile(path, &bytes)) {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", path.c_str());
        return;
    }
    // The hook gets a plain char pointer with no length, so the file's bytes need a closing zero.
    bytes.push_back(0);
    Platform_CloudSave(reinterpret_cast<const char*>(bytes.data()), description.c_str(), Cloud_Result);
    RValue_SetReal(&result, Async_NextRequestId());
}

void F_CloudStringSave(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    if (!CloudArgumentsOk(result, argc, args))
        return;
    ArgText text(args, 0), description(args, 1);
    Platform_CloudSave(text.c_str(), description.c_str(), Cloud_Result);
    RValue_SetReal(&result, Async_NextRequestId());
}

void F_CloudSynchronise(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    Platform_CloudSynchronise(Cloud_Result);
    RValue_SetReal(&result, Async_NextRequestId());
}

} // namespace

void Ombra_RegisterAchievementFunctions()
{
    // Several handlers are added under two names; both names must keep the same handler and
    // argument count to stay interchangeable.
    Function_Add("achievement_available", F_AchievementAvailable, 0, 0);
    Function_Add("Ombra_AchievementsAvailable", F_AchievementAvailable, 0, 0);
    Function_Add("achievement_post", F_AchievementPost, 2, 0);
    Function_Add("Ombra_PostAchievement", F_AchievementPost, 2, 0);
    Function_Add("achievement_increment", F_AchievementIncrement, 2, 0);
    Function_Add("achievement_post_score", F_AchievementPostScore, 2, 0);
    Function_Add("Ombra_PostScore", F_AchievementPostScore, 2, 0);
    Function_Add("achievement_event", F_AchievementEvent, 1, 0);
    Function_Add("achievement_login", Ombra_Untouched, 0, 0);
    Function_Add("Ombra_LoginAchievements", Ombra_Untouched, 0, 0);
    Function_Add("achievement_logout", Ombra_Untouched, 0, 0);
    Function_Add("Ombra_LogoutAchievements", Ombra_Untouched, 0, 0);
    Function_Add("achievement_reset", Ombra_Untouched, 0, 0);
    Function_Add("achievement_show_achievements", Ombra_Untouched, 0, 0);
    Function_Add("achievement_show_leaderboards", Ombra_Untouched, 0, 0);
    Function_Add("achievement_load_friends", Ombra_Untouched, 0, 0);
    Function_Add("achievement_get_challenges", Ombra_Untouched, 0, 0);
    Function_Add("achievement_load_progress", Ombra_ResultZero, 0, 0);
    Function_Add("achievement_show", F_AchievementShow, 2, 0);
    Function_Add("achievement_get_pic", F_AchievementGetPic, 1, 0);
    Function_Add("achievement_get_info", F_AchievementGetInfo, 1, 0);
    Function_Add("achievement_load_leaderboard", F_AchievementLoadLeaderboard, 4, 0);
    Function_Add("achievement_send_challenge", F_AchievementSendChallenge, 5, 0);
    Function_Add("achievement_show_challenge_notifications", F_AchievementShowChallengeNotifications, 3, 0);
    Function_Add("achievement_login_status", F_AchievementLoginStatus, 0, 0);
    Function_Add("Ombra_OF_IsOnline", F_AchievementLoginStatus, 0, 0);
    Function_Add("achievement_map_achievement", F_AchievementMapAchievement, 2, 0);
    Function_Add("Ombra_OF_AddAchievement", F_AchievementMapAchievement, 2, 0);
    Function_Add("achievement_map_leaderboard", F_AchievementMapLeaderboard, 3, 0);
    Function_Add("Ombra_OF_AddLeaderboard", F_AchievementMapLeaderboard, 3, 0);
}

// Builds the map a script reads for a finished cloud request and returns the event subtype. A
// negative status puts the text under errorString and a positive one under resultString. At 0 the
// data holds two texts in a row, the description and then the result: "a", zero, "b" gives
// description "a" and resultString "b".
int Cloud_Result(HTTP_REQ_CONTEXT* record, void*, int32_t* mapIndex)
{
    // The data with two zero bytes after it: the texts below end inside it.
    const size_t size = record->buffer != nullptr ? size_t(std::max(record->bytesReceived, 0)) : 0;
    std::string data(reinterpret_cast<const char*>(record->buffer), size);
    // With no data at all, text points at the first added zero and afterFirst at the second, so
    // both are valid empty texts.
    data.append(2, '\0');
    const char* text = data.c_str();
    const int32_t status = record->httpStatus;
    const char* afterFirst = text + std::strlen(text) + 1;
    *mapIndex = DsMap_CreateFromEntries(5, "id", double(record->id), nullptr, "errorString", 0.0,
                                        status < 0 ? text : nullptr, "resultString", 0.0,
                                        status == 0 ? afterFirst : status > 0 ? text : nullptr, "status",
                                        double(status), nullptr, "description", 0.0, status == 0 ? text : nullptr);
    return kCloudEventSubtype;
}

void Ombra_RegisterCloudFunctions()
{
    Function_Add("cloud_file_save", F_CloudFileSave, 2, 1);
    Function_Add("cloud_string_save", F_CloudStringSave, 2, 1);
    Function_Add("cloud_synchronise", F_CloudSynchronise, 0, 1);
}
