/*
 * Loads a game container in two passes over its chunks. GameData_ReadHeader fills g_GameHeader,
 * registers the built-ins and notes where code, strings and variables lie; GameData_ProcessChunks
 * then empties the asset tables and hands each chunk to its reader. The second pass builds on the
 * first, which alone sets newFormat and objectMode. Readers also depend on chunks before them, as
 * TXTR_Load does on the texture page entries. A GameDataError thrown in either pass is caught
 * there, stored as the error text and turned into a false result.
 */
#include "Files/Run/Run_Passes.h"

#include <cstring>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/LoadBudget.h"
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_RoomDraw.h"
#include "Files/Graphics/Graphics_ViewUpdate.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/VMBuffer.h"
#include "Files/Extension/Extension_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_ImageFile.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/Shader_Main.h"
#include "Files/Language/Language_Main.h"
#include "Files/Object/Object_Main.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Option/Option_Main.h"
#include "Files/Particle/Particle_System.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Main.h"
#include "Files/Run/GameCheck.h"
#include "Files/Run/GameData.h"
#include "Files/Run/GameLink.h"
#include "Files/Run/GameLinkBind.h"
#include "Files/Run/Run_FrameClock.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Group.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Timeline/TimeLine_Main.h"

namespace {

// A null text becomes an empty string, since building a std::string from null is not allowed.
std::string CopyText(const char* text) { return text ? std::string(text) : std::string(); }

// First-pass header: identity, names, window size, flags; then the built-in
// functions are registered.
void Header_ReadFirst(const GameChunk& chunk)
{
    silent_csol->Output("Get Header Information\n");
    GameHeader& h = g_GameHeader;
    h.header = chunk.Data();
    h.debuggerDisabled = *chunk.Field(0, 1, "debugger byte") != 0;
    h.formatVersion = *chunk.Field(1, 1, "format version");
    h.configName = CopyText(chunk.String(chunk.Word(8, "configuration name"), "configuration name"));
    h.gameName = CopyText(chunk.String(chunk.Word(40, "game name"), "game name"));
    h.gameId = chunk.Word(20, "game id");
    int v = h.formatVersion;
    // The header grew with its format version, so each later field is read only from the version
    // that brought it in; older headers leave the member as it was.
    if (v >= 10) {
        uint32_t at = chunk.Word(100, "display name");
        if (at != 0) h.displayName = CopyText(chunk.String(at, "display name"));
    }
    // Two 32-bit words make one value, the low word first: words of 1 and 2 give 0x200000001.
    if (v >= 11) h.value104 = uint64_t(chunk.Word(104)) | uint64_t(chunk.Word(108)) << 32;
    // Before version 12 there is no such field, and every feature counts as present.
    if (v >= 12)
        h.featureBits = uint64_t(chunk.Word(112)) | uint64_t(chunk.Word(116)) << 32;
    else
        h.featureBits = ~uint64_t(0);
    if (v >= 13) h.steamAppId = chunk.Word(120, "Steam application id");
    if (v >= 14) h.word124 = chunk.Word(124);
    uint32_t infoFlags = 0;
    if (v >= 8) {
        // Both sizes start out equal. GEN8_Load later reads only the default size again, so a
        // window size changed between the passes is kept.
        h.defaultWidth = h.windowWidth = chunk.Word(60, "window width");
        h.defaultHeight = h.windowHeight = chunk.Word(64, "window height");
        AppSurface_Init(int32_t(h.windowWidth), int32_t(h.windowHeight));
        infoFlags = chunk.Word(68, "info flags");
        h.objectMode = (infoFlags & 0x8000) != 0;
        // Running in a window is forced by clearing bit 0, whatever the game asks for; GEN8_Load
        // reads the flags afresh and has to clear it again.
        if (g_GameDataSettings.inAWindow) infoFlags &= ~1u;
        h.infoFlags = infoFlags;
    }
    // Below version 8 infoFlags is still 0 here, so only launchedByExitGame can set this.
    h.noExternalDlls = (infoFlags & 0x1000) != 0 || g_GameDataSettings.launchedByExitGame;
    h.newBytecode = v >= 15;
    h.runnerVersion = 800;
    h.majorVersion = chunk.Word(44, "major version");
    silent_csol->Output("InitVLSFunctions\n");
    // Has to be known before the constants and built-ins are registered below, as the constants
    // depend on it.
    h.newFormat = h.majorVersion >= 2;
    // The built-in constants were registered before any header was known (the
    // options file's virtual buttons name them): now they follow the game's
    // format and its external-DLL switch.
    Constant_FreeAll();
    Constant_RegisterBuiltins(h.newFormat, g_Options.steam || h.noExternalDlls);
    if (g_GameDataHooks.registerBuiltins) g_GameDataHooks.registerBuiltins();
}

// Empties every asset table before the chunks are read again.
void ResetTables()
{
    // Only part of g_GameData is cleared below: the code, string and variable entries come from
    // the first pass and must survive.
    silent_csol->Output("initialise everything!\n");
    Sound_Clear();
    Audio_Clear();
    Sprite_DeleteAll();
    Background_DeleteAll();
    Path_FreeAll();
    Script_FreeAll();
    Font_Init();
    TimeLine_Init();
    Object_InitTable();
    Room_TableReset();
    // The GUI settings go back to their defaults with the room table.
    g_GuiSettings = GuiSettings();
    Option_Defaults();
    // newFormat is already valid here because the first pass has read the header.
    if (g_GameHeader.newFormat && g_GameDataHooks.resetCameras) g_GameDataHooks.resetCameras();
    g_GameData.globalInitCount = 0;
    g_GameData.globalInitList = nullptr;
    // Null tells TXTR_Load that there are no page entries to rewrite, so a pointer from an earlier
    // load must not remain.
    g_GameData.texturePages = nullptr;
}

// Second-pass reader of one chunk; false for a tag that no reader knows.
bool DispatchChunk(const GameChunk& chunk)
{
    switch (chunk.tag) {
    case GameChunk_Tag("GEN7"):
    case GameChunk_Tag("GENL"):
        GEN8_Load(chunk);
        // Set after GEN8_Load and in place of the 800 from the first pass; the older tags share
        // the header's layout but count as 700.
        g_GameHeader.runnerVersion = 700;
        return true;
    case GameChunk_Tag("GEN8"): GEN8_Load(chunk); return true;
    case GameChunk_Tag("OPTN"):
        if (!Option_Load(chunk)) return false;
        // "@@DrawColour" is the draw colour from here on.
        if (g_GameOptions.drawColourSet) Draw_SetColour(g_GameOptions.drawColour);
        return true;
    case GameChunk_Tag("LANG"): Language_Load(chunk); return true;
    case GameChunk_Tag("EXTN"): Extension_Load(chunk); return true;
    case GameChunk_Tag("SOND"):
        // The AUDO case makes the same choice, so newAudio must have its final value before either
        // chunk is reached, or descriptions and sound data would go to different readers.
        if (g_GameOptions.newAudio)
            Audio_Load(chunk);
        else
            Sound_Init(chunk);
        return true;
    case GameChunk_Tag("AGRP"):
        // Without the new audio the groups are skipped, which still counts as success.
        if (g_GameOptions.newAudio) AudioGroup_Load(chunk);
        return true;
    case GameChunk_Tag("SPRT"): return Sprite_Load(chunk);
    case GameChunk_Tag("BGND"): Background_Load(chunk); return true;
    case GameChunk_Tag("PATH"): Path_Load(chunk); return true;
    case GameChunk_Tag("SCPT"): Script_Load(chunk); return true;
    case GameChunk_Tag("GLOB"): {
        GameDataList list = chunk.ChunkList("global initialisation list");
        // Only the count and the place of the offsets are kept; no initialisation code runs here.
        g_GameData.globalInitCount = list.count;
        g_GameData.globalInitList = list.offsets;
        return true;
    }
    case GameChunk_Tag("SHDR"): Shader_Load(chunk); return true;
    case GameChunk_Tag("FONT"): Font_Load(chunk); return true;
    case GameChunk_Tag("TMLN"): TimeLine_Load(chunk); return true;
    case GameChunk_Tag("OBJT"): Object_Load(chunk); return true;
    case GameChunk_Tag("ROOM"): Room_Load(chunk); return true;
    case GameChunk_Tag("TPAG"): {
        GameDataList list = chunk.ChunkList("texture page list");
        // Record is called for its check alone. The 22 bytes reach to the end of the 16-bit
        // texture index at offset 20, which TXTR_Load reads and overwrites.
        for (uint32_t i = 0; i < list.count; ++i) chunk.Record(list, i, 22, "texture page entry");
        // Points at the list's count word, with the offsets right behind it; TXTR_Load takes the
        // list apart again in that form.
        g_GameData.texturePages = chunk.Data();
        return true;
    }
    case GameChunk_Tag("CODE"): Code_ConvertOld(chunk); return true;
    case GameChunk_Tag("FUNC"): FUNC_Load(chunk); return true;
    case GameChunk_Tag("TXTR"): TXTR_Load(chunk); return true;
    case GameChunk_Tag("AUDO"):
        if (g_GameOptions.newAudio)
            Audio_WAVs(chunk);
        else
            Wave_Init(chunk);
        return true;
    case GameChunk_Tag("EMBI"):
        EmbeddedImages_Load(chunk);
        ParticleShapes_Resolve();
        return true;
    // Known chunks that need no work in this pass. STRG and VARI were already handled in
    // GameData_ReadHeader.
    case GameChunk_Tag("STRG"):
    case GameChunk_Tag("VARI"):
    case GameChunk_Tag("DAFL"):
    case GameChunk_Tag("HELP"):
    case GameChunk_Tag("RASP"):
    case GameChunk_Tag("PSPS"):
    case GameChunk_Tag("STAT"): return true;
    default:
        dbg_csol->Output("unknown Chunk %s:%d\n", chunk.Name().c_str(), int(chunk.tag));
        // An error text already set is kept, so the first cause is the one reported.
        if (GameData_GetError().empty())
            GameData_SetError("bad game file: " + chunk.Name() + " chunk: no reader knows this chunk");
        return false;
    }
}

} // namespace

bool GameData_ReadHeader(uint8_t* container, uint32_t size)
{
    GameData_SetError("");
    GameData_Begin(container, size);
    // Starts from empty tables, so a container without a CODE or STRG chunk does not show the
    // entries of the one before.
    g_GameData = GameDataTables();
    if (container == nullptr) {
        GameData_SetError("bad game file: no data container");
        return false;
    }
    try {
        GameData_CheckForm(container, size);
        GameCheck_Container(container, size);
        GameChunk_Walk(container, size, [](const GameChunk& chunk) {
            // An empty chunk counts as absent: an empty CODE chunk leaves codeChunkPresent unset.
            if (chunk.length == 0) return;
            switch (chunk.tag) {
            case GameChunk_Tag("GEN8"):
            case GameChunk_Tag("GEN7"):
            case GameChunk_Tag("GENL"): Header_ReadFirst(chunk); break;
            case GameChunk_Tag("CODE"): {
                silent_csol->Output("Code_Load()\n");
                // The entries are checked before anything of the chunk is stored, so a failure
                // here leaves no code list behind.
                Code_CheckEntries(chunk);
                g_GameData.codeChunkPresent = true;
                g_GameData.codeChunk = chunk;
                g_GameData.codeList = chunk.ChunkList("code list");
                g_GameData.codeCount = g_GameData.codeList.count;
                break;
            }
            case GameChunk_Tag("STRG"): {
                silent_csol->Output("ID_STRG\n");
                GameDataList list = chunk.ChunkList("string list");
                g_GameData.stringCount = list.count;
                g_GameData.stringList = list.offsets;
                break;
            }
            case GameChunk_Tag("VARI"):
                silent_csol->Output("VARI_Load()\n");
                VARI_Load(chunk);
                g_GameData.variData = chunk.Data();
                // Whole 4-byte words only: 50 bytes count as 12.
                g_GameData.variWords = chunk.length / 4;
                break;
            default: break;
            }
        });
    } catch (const GameDataError& e) {
        GameData_SetError(e.what());
        rel_csol->Output("%s\n", e.what());
        return false;
    }
    return true;
}

bool GameData_ProcessChunks(uint8_t* container, uint32_t size)
{
    GameData_SetError("");
    bool result = true;
    try {
        // Runs before the container is looked at, so even a null container leaves the tables
        // emptied.
        ResetTables();
        GameLink_BindBeforeWalk();
        if (g_GameDataHooks.createGlobalObject) g_GameDataHooks.createGlobalObject();
        if (container == nullptr) {
            GameData_SetError("bad game file: no data container");
            return false;
        }
        GameData_Begin(container, size);
        GameData_CheckForm(container, size);
        GameCheck_Container(container, size);
        GameChunk_Walk(container, size, [&](const GameChunk& chunk) {
            silent_csol->Output("Process Chunk: %s   %d\n", chunk.Name().c_str(), int(chunk.length));
            // A refused chunk does not stop the walk: the later ones are still read and the result
            // stays false. A thrown error ends the walk at once. Empty chunks are passed over
            // without a reader, even under an unknown tag.
            if (chunk.length != 0 && !DispatchChunk(chunk)) {
                result = false;
                if (GameData_GetError().empty())
                    GameData_SetError("bad game file: " + chunk.Name() + " chunk: the chunk was refused");
            }
        });
        if (g_GameHeader.objectMode && g_GameDataHooks.setupObjectMode) g_GameDataHooks.setupObjectMode();
        GameLink_BindAfterWalk();
        // Waits until the walk is over, when every chunk has been read, and is left out when the
        // game's code is compiled in.
        if (!GameLink_IsCompiled()) Code_CheckInstructions();
    } catch (const GameDataError& e) {
        GameData_SetError(e.what());
        rel_csol->Output("%s\n", e.what());
        return false;
    }
    return result;
}

// Second reading of the header, for what the first pass left out, such as the identifiers,
// digests, room order and frame rate. It relies on newFormat and objectMode from Header_ReadFirst
// and does not set them.
void GEN8_Load(const GameChunk& chunk)
{
    GameHeader& h = g_GameHeader;
    h.header = chunk.Data();
    h.formatVersion = *chunk.Field(1, 1, "format version");
    h.fileName = CopyText(chunk.String(chunk.Word(4, "file name"), "file name"));
    h.gameId = chunk.Word(20, "game id");
    for (int i = 0; i < 4; ++i) h.identifier[i] = chunk.Word(24 + 4 * i, "game identifier");
    h.lastInstanceId = chunk.Word(12, "last instance id");
    h.lastTileId = chunk.Word(16, "last tile id");
    if (h.formatVersion >= 8) {
        h.defaultWidth = chunk.Word(60, "window width");
        h.defaultHeight = chunk.Word(64, "window height");
        h.infoFlags = chunk.Word(68, "info flags");
        if (g_GameDataSettings.inAWindow) h.infoFlags &= ~1u;
    }
    // Four words from offset 44 on; the first is the one Header_ReadFirst took as the major
    // version.
    for (int i = 0; i < 4; ++i) h.version[i] = chunk.Word(44 + 4 * i, "version");
    h.checksum = chunk.Word(72, "checksum");
    h.digest[0] = uint64_t(chunk.Word(76)) | uint64_t(chunk.Word(80)) << 32;
    h.digest[1] = uint64_t(chunk.Word(84)) | uint64_t(chunk.Word(88)) << 32;
    h.buildTime = chunk.Word(92, "build time");
    h.word96 = chunk.Word(96);
    RoomOrder_Load(chunk);
    h.read = true;
    if (h.objectMode && g_GameDataHooks.registerObjectLayer) g_GameDataHooks.registerObjectLayer();
    if (h.formatVersion >= 14 && h.newFormat) {
        uint32_t at = GameHeader_RoomOrderPosition(h.formatVersion);
        uint32_t count = chunk.Word(at, "room order");
        // The rate lies behind the room order: its count word, the list and 40 more bytes. With 3
        // rooms that is 4 + 12 + 40, or 56 bytes after at. The 64-bit sum keeps a huge count from
        // wrapping round to a small offset.
        uint64_t rateAt = uint64_t(at) + 4 + uint64_t(count) * 4 + 40;
        float rate;
        std::memcpy(&rate, chunk.Field(rateAt, 4, "frame rate"), 4);
        h.frameRate = rate;
        // Also resets the clock. A rate of 0 or less makes it measure real time.
        g_FrameClock.SetFPS(rate);
        h.statisticsBlock = true;
        // The fields after the rate are optional: each is read only when the chunk is long enough,
        // else the member keeps its value.
        if (rateAt + 8 <= chunk.length) h.statisticsSwitch = chunk.Word(rateAt + 4);
        if (rateAt + 24 <= chunk.length) std::memcpy(h.statisticsId, chunk.Field(rateAt + 8, 16), 16);
    }
}

void RoomOrder_Load(const GameChunk& chunk)
{
    uint32_t at = GameHeader_RoomOrderPosition(g_GameHeader.formatVersion);
    uint32_t count = chunk.Word(at, "room order count");
    // The whole list is requested at once, so its full length is covered. In 32 bits a count of
    // 0x40000000 times 4 would wrap to 0.
    const uint8_t* list = chunk.Field(uint64_t(at) + 4, uint64_t(count) * 4, "room order");
    Room_SetOrder(list, count);
}

namespace {

// A page the device cannot hold refuses the container; the others take their
// pixels from the load budget. Pages whose header gives no size (JPEG, GIF)
// are bounded by their decoders.
void ChargeTexturePage(const GameChunk& chunk, uint32_t index, const uint8_t* image, size_t size)
{
    uint64_t width = 0, height = 0;
    if (!ImageFile_HeaderSize(image, size, &width, &height)) return;
    const uint64_t side = uint64_t(GR_D3D_GetMaxTextureSize());
    // Each side is held to the device's limit, and the page as a whole to the pixel test, since
    // two allowed sides can still make too large an image.
    if (width > side || height > side || !GR_D3D_ImagePixelsFit(width, height))
        GameData_Fail(chunk.Name(), "texture page %u of %llu x %llu pixels is more than the device can hold", index,
                      (unsigned long long)width, (unsigned long long)height);
    const uint64_t pixels = width * height;
    // Rounded up to whole blocks: at 64 pixels a block, a page of 100 x 100 pixels is charged as
    // 157.
    GameData_Charge(chunk, (pixels + LOAD_BUDGET_PAGE_PIXELS_PER_BYTE - 1) / LOAD_BUDGET_PAGE_PIXELS_PER_BYTE, 1,
                    "blocks of 64 texture page pixels");
}

} // namespace

// Works in two halves: first a texture is made from each image and its id noted, then the index in
// every texture page entry is replaced by that id.
void TXTR_Load(const GameChunk& chunk)
{
    GameDataList list = chunk.ChunkList("texture list");
    uint32_t entrySize = g_GameHeader.newFormat ? 12 : 8;
    // The image offset is the last word of an entry: at 8 in the new format, behind the flags and
    // the extra word, and at 4 in the old one.
    uint32_t imageField = entrySize - 4;
    std::vector<int> ids(list.count, -1);
    for (uint32_t i = 0; i < list.count; ++i) {
        uint32_t at = chunk.Record(list, i, entrySize, "texture entry");
        if (at == 0) GameData_Fail(chunk.Name(), "texture entry %u is missing", i);
        uint32_t flags = chunk.U32(at);
        uint32_t extra = g_GameHeader.newFormat ? chunk.U32(at + 4) : 0;
        uint32_t image = chunk.U32(at + imageField, "texture image");
        // The image runs to the next entry's image or to the chunk's end.
        uint32_t end = chunk.End();
        // No length is stored, so the images must lie in list order. With images at 1000 and 5000
        // and the chunk ending at 9000, each gets 4000 bytes; a next image before this one fails
        // the test below.
        if (i + 1 < list.count) {
            uint32_t next = chunk.Record(list, i + 1, entrySize, "texture entry");
            if (next == 0) GameData_Fail(chunk.Name(), "texture entry %u is missing", i + 1);
            end = chunk.U32(next + imageField, "texture image");
        }
        if (image < chunk.start || image > end || end > chunk.End())
            GameData_Fail(chunk.Name(), "texture image %u at offset %u lies outside its bounds", i, image);
        // Comes before the texture is made, so a page that is too large is refused before any work
        // is spent on its pixels.
        ChargeTexturePage(chunk, i, chunk.base + image, end - image);
        ids[i] = GR_Texture_CreateFromPage(chunk.base + image, end - image, 0, (flags & 1) != 0);
        if (g_GameHeader.newFormat && extra != 0) GR_Texture_SetMipLevels(ids[i], extra);
    }
    if (g_GameData.texturePages == nullptr) return;
    GameChunk pages = chunk;
    GameDataList pageList;
    std::memcpy(&pageList.count, g_GameData.texturePages, 4);
    pageList.offsets = g_GameData.texturePages + 4;
    for (uint32_t i = 0; i < pageList.count; ++i) {
        uint32_t at = pages.Record(pageList, i, 22, "texture page entry");
        // A missing page entry is passed over, while a missing texture entry above ends the load.
        if (at == 0) continue;
        // Read as signed, so a stored 0xFFFF is -1, which names no texture.
        const int16_t index = int16_t(pages.U16(at + 20));
        if (GameRecord_TextureIndex(index, list.count) < 0) {
            // Left as it was, an index past the textures could read as the id of
            // an unrelated texture: the entry names no texture (as -1 does).
            dbg_csol->Output("what!!!!\n");
            const uint16_t none = 0xFFFF;
            std::memcpy(pages.Bytes(at + 20, 2), &none, 2);
            continue;
        }
        // The id is written over the index inside the container: if the third texture got id 7, an
        // entry holding 2 now holds 7. The container must therefore be writable, and a second run
        // over the same bytes would take ids for indices.
        uint16_t id = uint16_t(ids[index]);
        std::memcpy(pages.Bytes(at + 20, 2), &id, 2);
    }
}
