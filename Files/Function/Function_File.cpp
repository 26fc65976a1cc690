/*
 * Implements the script built-ins for files, folders, searches, file names, programs, ini files,
 * CSV and zip. Open files sit in two slot tables whose indexes scripts hold as ids; handlers check
 * the index and the slot's state before using it, and slot 0 of the text table serves the calls
 * that take no id. Existing files are looked up in the save area first, then beside the game, and
 * new ones get a save-area path. One ini file and one search are current at a time.
 * InitFileFunctions clears all this shared state, then registers the handlers.
 */
#include "Files/Function/Function_File.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Files/Base/Console.h"
#include "Files/Base/Csv.h"
#include "Files/Base/IniFile.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_ErrorReport.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/Function/Function_ArgText.h"
#include "Files/Function/Function_Http.h"
#include "Files/IO/JSON_Convert.h"
#include "Files/IO/LoadSave.h"
#include "Files/IO/LoadSaveFOpen.h"
#include "Files/Option/Option_CommandLine.h"
#include "Files/Run/Run_Unzip.h"
#include "Files/Support/Support_Data_Structures.h"
#include "Files/Support/Support_DsTables.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Host/FileSystem/HostFileSystem.h"
#include "Host/Process/HostProcess.h"
#include "Host/System/HostSystem.h"
#include "Platform/MemoryManager.h"

namespace {

constexpr int kSlots = 32; // slots 1 to 31 are handed out

// The name is kept so that file_bin_rewrite can find the file again. The mode is the script's
// number: 0 reads, 1 writes and 2 does both. The flag inUse decides whether the slot is taken.
struct BinarySlot {
    std::string name;
    int32_t mode = 0;
    LoadSaveFile* file = nullptr;
    bool inUse = false;
};
// The mode doubles as the free marker; the opening handlers fill all fields together and CloseText
// clears them together.
struct TextSlot {
    std::string name;
    LoadSaveFile* file = nullptr;
    uint8_t mode = 0; // 0 free, 1 reading, 2 writing
};
BinarySlot g_binary[kSlots];
TextSlot g_text[kSlots]; // slot 0: the single-file interface

// Null while no ini file is open. It is owned here and deleted by CloseIni or File_CloseAll.
IniFile* g_ini = nullptr;

// file_find_first gathers all names at once; next is the index of the name that file_find_next
// hands out.
struct Search {
    std::vector<std::string> names;
    size_t next = 0;
    bool active = false;
} g_search;

// --- argument and result helpers ---------------------------------------------

void SetReal(RValue& result, double d)
{
    // Releasing the old value lets a handler set its result twice, first a default such as -1 and
    // later the real answer.
    RValue_Release(&result);
    RValue_SetReal(&result, d);
}

void SetText(RValue& result, const std::string& text)
{
    RValue_Release(&result);
    // Puts the released value into a defined state before the string is stored in it.
    RValue_SetUndefined(&result);
    RValue_SetString(&result, text.c_str());
}

void Report(const char* message) { RuntimeError_Report(message, false); }

// The lowest free slot from 1, or 0 after the report.
template <typename Slot, typename Free>
int FreeSlot(Slot* slots, Free isFree)
{
    // Starts at 1 because 0 is the answer for a full table, and because text slot 0 belongs to the
    // single-file calls.
    for (int i = 1; i < kSlots; ++i)
        if (isFree(slots[i]))
            return i;
    Report("Cannot open another file (maximum exceeded).");
    return 0;
}

// The path of an existing file: the save-area copy, else the one beside the game.
std::string ExistingPath(const char* name) { return LoadSave_ExistingPath(name); }

// --- binary files --------------------------------------------------------------

BinarySlot* BinaryChecked(RValue* args, const char* message)
{
    const int32_t slot = OBGI32(args, 0);
    // The range is tested before the table is indexed. Callers get null after the report and must
    // stop there.
    if (slot < 1 || slot >= kSlots || !g_binary[slot].inUse) {
        Report(message);
        return nullptr;
    }
    return &g_binary[slot];
}

void CloseBinary(BinarySlot& slot)
{
    // Clears all but the mode, which the next open overwrites together with the other fields.
    LoadSaveFOpen_Close(slot.file);
    slot.file = nullptr;
    slot.name.clear();
    slot.inUse = false;
}

void F_FileBinOpen(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Set first, so every early return below means failure to the script.
    SetReal(result, -1.0);
    const int slot = FreeSlot(g_binary, [](const BinarySlot& s) { return !s.inUse; });
    if (slot == 0)
        return;
    CloseBinary(g_binary[slot]);
    ArgText name(args, 0);
    const int32_t mode = OBGI32(args, 1);
    // An existing file is used where it is found, whatever the mode; only a name found nowhere
    // gets a new save-area path.
    std::string path = ExistingPath(name.get());
    if (path.empty())
        path = LoadSave_MakeSavePath(name.get());
    LoadSaveFile* file = path.empty() ? nullptr : LoadSaveFOpen_Open(path.c_str(), mode == 0 ? "rb" : mode == 1 ? "wb" : "rw");
    // A failed open goes to the console only, and the slot has not been taken yet, so there is
    // nothing to undo.
    if (!file) {
        dbg_csol->Output("Error opening binary file %s\n", name.get() ? name.get() : "");
        return;
    }
    // The slot counts as taken only from here, after the open has succeeded.
    g_binary[slot] = {name.get() ? name.get() : "", mode, file, true};
    SetReal(result, slot);
}

void F_FileBinRewrite(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    BinarySlot* slot = BinaryChecked(args, "Trying to rewrite unopened file.");
    if (!slot)
        return;
    // The old handle is closed before the same file is opened again for truncation.
    LoadSaveFOpen_Close(slot->file);
    std::string path = ExistingPath(slot->name.c_str());
    if (path.empty())
        path = LoadSave_MakeSavePath(slot->name.c_str());
    slot->file = LoadSaveFOpen_Open(path.empty() ? slot->name.c_str() : path.c_str(), "wb+");
    // From now on file_bin_write_byte accepts the slot, and file_bin_read_byte reports an error
    // even if the file was first opened for reading.
    slot->mode = 1;
}

void F_FileBinClose(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (BinarySlot* slot = BinaryChecked(args, "Trying to close unopened file."))
        CloseBinary(*slot);
}

void F_FileBinPosition(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (BinarySlot* slot = BinaryChecked(args, "File is not opened."))
        SetReal(result, static_cast<double>(LoadSaveFOpen_Tell(slot->file)));
}

void F_FileBinSize(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (BinarySlot* slot = BinaryChecked(args, "File is not opened."))
        SetReal(result, static_cast<double>(LoadSaveFOpen_Size(slot->file)));
}

void F_FileBinSeek(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Origin 0 counts the offset from the start of the file, as SEEK_SET does.
    if (BinarySlot* slot = BinaryChecked(args, "File is not opened."))
        LoadSaveFOpen_Seek(slot->file, OBGI32(args, 1), 0);
}

void F_FileBinReadByte(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    BinarySlot* slot = BinaryChecked(args, "File is not opened.");
    if (!slot)
        return;
    // Stands as the answer when the read below fails.
    SetReal(result, 0.0);
    uint8_t byte = 0;
    // The mode is tested first, so a slot opened for writing is not read at all. Reading past the
    // last byte gives a count other than 1 and ends in the same report.
    if ((slot->mode != 0 && slot->mode != 2) || LoadSaveFOpen_Read(&byte, 1, 1, slot->file) != 1) {
        Report("Error reading byte.");
        return;
    }
    SetReal(result, byte);
}

void F_FileBinWriteByte(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    BinarySlot* slot = BinaryChecked(args, "File is not opened.");
    // Writing to a slot opened for reading is ignored without a report, unlike the reverse case in
    // file_bin_read_byte.
    if (!slot || (slot->mode != 1 && slot->mode != 2))
        return;
    // Only the low eight bits are written: 300 becomes 44 and -1 becomes 255.
    const uint8_t byte = static_cast<uint8_t>(OBGI32(args, 1));
    LoadSaveFOpen_Write(&byte, 1, 1, slot->file);
}

// --- text files ----------------------------------------------------------------

void CloseText(TextSlot& slot)
{
    LoadSaveFOpen_Close(slot.file);
    slot.file = nullptr;
    slot.name.clear();
    // Mode 0 is what FreeTextSlot looks for, so this line gives the slot back.
    slot.mode = 0;
}

int FreeTextSlot()
{
    return FreeSlot(g_text, [](const TextSlot& s) { return s.mode == 0; });
}

void F_FileTextOpenFromString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, -1.0);
    const int slot = FreeTextSlot();
    if (slot == 0)
        return;
    // Only a real string is taken here; a number is not turned into text as it is for other
    // arguments.
    if (RValue_Kind(&args[0]) != KIND_STRING) {
        dbg_csol->Output("ERROR!!! :: wrong type for filename\n");
        return;
    }
    const char* text = RValue_GetStringText(&args[0]);
    // No file on disk is involved: the object is built by hand around a memory buffer, and the
    // reading calls then work on it as on an opened file.
    LoadSaveFile* file = new LoadSaveFile;
    const size_t length = text ? std::strlen(text) : 0;
    // A text longer than BUFFER_MAX_SIZE is cut to it, which also keeps the cast to 32 bits in
    // range.
    file->contents = new Buffer_Standard(static_cast<int32_t>(std::min<size_t>(length, BUFFER_MAX_SIZE)), eBuffer_Grow, 1);
    // The copy takes its length from the buffer and not from the text, so a cut text does not run
    // past the end.
    if (length)
        std::memcpy(file->contents->Data(), text, static_cast<size_t>(file->contents->Size()));
    file->textMode = true;
    // There is no path to remember, so a fixed name fills the field; mode 1 allows reading only.
    g_text[slot] = {"FileFromString", file, 1};
    SetReal(result, slot);
}

void F_FileTextOpenRead(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    SetReal(result, -1.0);
    const int slot = FreeTextSlot();
    if (slot == 0)
        return;
    ArgText name(args, 0);
    // An empty path means that neither place has the file; the open is skipped and the id stays
    // -1.
    const std::string path = ExistingPath(name.get());
    LoadSaveFile* file = path.empty() ? nullptr : LoadSaveFOpen_Open(path.c_str(), "rt");
    if (!file) {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", path.empty() ? (name.get() ? name.get() : "") : path.c_str());
        return;
    }
    g_text[slot] = {name.get() ? name.get() : "", file, 1};
    SetReal(result, slot);
}

// Opens a text slot for writing; append keeps the current text (a copy beside
// the game is taken into the save area first, the original untouched).
void OpenTextWrite(RValue& result, RValue* args, bool append)
{
    SetReal(result, -1.0);
    const int slot = FreeTextSlot();
    if (slot == 0)
        return;
    ArgText name(args, 0);
    // Writing goes to the save area even when a file of that name lies beside the game.
    const std::string path = LoadSave_MakeSavePath(name.get());
    LoadSaveFile* file = nullptr;
    if (!path.empty()) {
        // Only an append with no save copy yet needs this. Once the copy exists, later appends
        // continue it and do not fetch the game's text again.
        if (append && !LoadSave_FileExists(path)) {
            std::vector<uint8_t> bytes;
            // A name found in neither place is no error: the open below then starts a new file.
            if (LoadSave_ReadBundleFile(name.get(), &bytes))
                LoadSave_WriteFile(path, bytes.data(), bytes.size(), nullptr);
        }
        // "a+" keeps what is there and adds at the end, while "w" starts with an empty file.
        file = LoadSaveFOpen_Open(path.c_str(), append ? "a+" : "w");
    }
    if (!file) {
        dbg_csol->Output("ERROR!!! :: Failed to open file: %s\n", path.empty() ? (name.get() ? name.get() : "") : path.c_str());
        return;
    }
    g_text[slot] = {name.get() ? name.get() : "", file, 2};
    SetReal(result, slot);
}

void F_FileTextOpenWrite(RValue& result, CInstance*, CInstance*, int, RValue* args) { OpenTextWrite(result, args, false); }
void F_FileTextOpenAppend(RValue& result, CInstance*, CInstance*, int, RValue* args) { OpenTextWrite(result, args, true); }

void F_FileTextClose(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t slot = OBGI32(args, 0);
    // Slot 0 is refused, since file_close ends the single file. A slot in range that is not open
    // is ignored without a report.
    if (slot < 1 || slot >= kSlots) {
        Report("Trying to close text file that has not been opened.");
        return;
    }
    if (g_text[slot].mode == 1 || g_text[slot].mode == 2)
        CloseText(g_text[slot]);
}

TextSlot* TextSlotIn(RValue* args, uint8_t mode)
{
    const int32_t slot = OBGI32(args, 0);
    // Slot 0 passes, so the single file can also be read or written through the text calls with id
    // 0. The range test must come before the table access.
    if (slot < 0 || slot >= kSlots || g_text[slot].mode != mode || !g_text[slot].file) {
        Report(mode == 1 ? "File is not opened for reading." : "File not opened for writing.");
        return nullptr;
    }
    return &g_text[slot];
}

// The rest of the line without its end (left for readln).
std::string ReadLineRest(LoadSaveFile* file)
{
    std::string text;
    for (;;) {
        // Reads before it tests for the end, so a call at the very end of the file still goes
        // through the loop once.
        const int c = LoadSaveFOpen_ReadChar(file);
        if (c == '\r' || c == '\n') {
            // Steps back over the line end, so that file_text_eoln sees it and file_text_readln
            // can consume it. Repeated string reads without a readln therefore return empty text.
            LoadSaveFOpen_Seek(file, -1, 1);
            break;
        }
        // A character read as 255 is left out of the text.
        if (c != 255)
            text += static_cast<char>(c);
        if (LoadSaveFOpen_AtEnd(file))
            break;
    }
    return text;
}

// The rest of the line with its end.
std::string ReadLineWithEnd(LoadSaveFile* file)
{
    std::string text;
    // Tests for the end first, so a call at the end of the file gives an empty text.
    while (!LoadSaveFOpen_AtEnd(file)) {
        const int c = LoadSaveFOpen_ReadChar(file);
        text += static_cast<char>(c);
        // Only a line feed ends the line; a carriage return before it is kept, so "ab\r\n" comes
        // back as all four characters.
        if (c == '\n')
            break;
    }
    return text;
}

void F_FileTextReadString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (TextSlot* slot = TextSlotIn(args, 1))
        SetText(result, ReadLineRest(slot->file));
}

void F_FileTextReadReal(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (TextSlot* slot = TextSlotIn(args, 1)) {
        // Gives the script 0 if the read stores nothing.
        double value = 0;
        LoadSaveFOpen_ReadReal(slot->file, &value);
        SetReal(result, value);
    }
}

void F_FileTextReadln(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (TextSlot* slot = TextSlotIn(args, 1))
        SetText(result, ReadLineWithEnd(slot->file));
}

void F_FileTextEof(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // At the wrong mode TextSlotIn reports and the result is left unset.
    if (TextSlot* slot = TextSlotIn(args, 1))
        SetReal(result, LoadSaveFOpen_AtEnd(slot->file) ? 1 : 0);
}

void F_FileTextEoln(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (TextSlot* slot = TextSlotIn(args, 1))
        SetReal(result, LoadSaveFOpen_AtLineEnd(slot->file) ? 1 : 0);
}

void F_FileTextWriteString(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (TextSlot* slot = TextSlotIn(args, 2)) {
        ArgText text(args, 1);
        LoadSaveFOpen_WriteText(slot->file, text.get());
    }
}

void F_FileTextWriteReal(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (TextSlot* slot = TextSlotIn(args, 2)) {
        char text[64];
        // Writes up to six significant digits and a blank that separates the number from the next
        // one: 0.5 becomes "0.5 " and 1234567 becomes "1.23457e+06 ".
        std::snprintf(text, sizeof text, "%g ", OBGR(args, 1));
        LoadSaveFOpen_WriteText(slot->file, text);
    }
}

void F_FileTextWriteln(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (TextSlot* slot = TextSlotIn(args, 2))
        LoadSaveFOpen_WriteText(slot->file, "\n");
}

// --- the single file (slot 0), through the same rules as every other file ------

void OpenSingle(RValue* args, uint8_t mode, bool append, const char* missing)
{
    // Shared by the three single-file opens. A null name is reported only where the caller passed
    // a message, and the file that is open stays open.
    ArgText name(args, 0);
    if (!name.get()) {
        if (missing)
            Report(missing);
        return;
    }
    // The earlier file is closed before the new one is tried, so a failed open leaves slot 0 free.
    if (g_text[0].mode != 0)
        CloseText(g_text[0]);
    LoadSaveFile* file = nullptr;
    if (mode == 1) {
        const std::string path = ExistingPath(name.get());
        file = path.empty() ? nullptr : LoadSaveFOpen_Open(path.c_str(), "rt");
    } else {
        const std::string path = LoadSave_MakeSavePath(name.get());
        file = path.empty() ? nullptr : LoadSaveFOpen_Open(path.c_str(), append ? "a+" : "w+");
    }
    // A failed open is not reported here; the script meets it at its next read or write, when
    // Single finds the slot free.
    if (file)
        g_text[0] = {name.get(), file, mode};
}

void F_FileOpenRead(RValue&, CInstance*, CInstance*, int, RValue* args) { OpenSingle(args, 1, false, nullptr); }
void F_FileOpenWrite(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    OpenSingle(args, 2, false, "Error opening file for writing.");
}
void F_FileOpenAppend(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    OpenSingle(args, 2, true, "Error opening file for appending.");
}

void F_FileClose(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Closing with nothing open is allowed and does nothing.
    if (g_text[0].mode != 0)
        CloseText(g_text[0]);
}

LoadSaveFile* Single(uint8_t mode, const char* message)
{
    // The counterpart of TextSlotIn for slot 0, with the caller's own message. The handlers do
    // nothing more when it returns null.
    if (g_text[0].mode != mode || !g_text[0].file) {
        Report(message);
        return nullptr;
    }
    return g_text[0].file;
}

// At most 1024 characters of the line; with the line end consumed (CR LF as one).
std::string ReadSingleLine(LoadSaveFile* file, bool keepEnd)
{
    std::string text;
    // A longer line arrives in pieces: 2500 characters come as 1024, 1024 and 452. A line of
    // exactly 1024 leaves its end for the next call, which then finds an empty line.
    while (text.size() < 1024 && !LoadSaveFOpen_AtEnd(file)) {
        const int c = LoadSaveFOpen_ReadChar(file);
        if (c == '\n' || c == '\r') {
            if (keepEnd)
                text += static_cast<char>(c);
            // Looks at the next byte without moving, so a carriage return on its own does not
            // swallow the character after it. The end test comes first and keeps the index inside
            // the data.
            if (c == '\r' && !LoadSaveFOpen_AtEnd(file) && file->contents->Data()[file->contents->Position()] == '\n') {
                LoadSaveFOpen_ReadChar(file);
                if (keepEnd)
                    text += '\n';
            }
            // The line end is consumed whether or not it is kept, so file_read_string moves on to
            // the next line by itself, unlike file_text_read_string.
            break;
        }
        text += static_cast<char>(c);
    }
    return text;
}

void F_FileEof(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (LoadSaveFile* file = Single(1, "File is not opened for reading."))
        SetReal(result, LoadSaveFOpen_AtEnd(file) ? 1 : 0);
}

void F_FileReadString(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (LoadSaveFile* file = Single(1, "File not opened for reading."))
        SetText(result, ReadSingleLine(file, false));
}

void F_FileReadln(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (LoadSaveFile* file = Single(1, "File not opened for reading."))
        SetText(result, ReadSingleLine(file, true));
}

void F_FileReadReal(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (LoadSaveFile* file = Single(1, "File not opened for reading.")) {
        double value = 0;
        LoadSaveFOpen_ReadReal(file, &value);
        SetReal(result, value);
    }
}

void F_FileWriteString(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (LoadSaveFile* file = Single(2, "File not opened for writing.")) {
        ArgText text(args, 0);
        LoadSaveFOpen_WriteText(file, text.get());
    }
}

void F_FileWriteReal(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (LoadSaveFile* file = Single(2, "File not opened for writing.")) {
        // The largest double has 309 digits before the point; with sign, point and four decimals
        // that is 315 characters, so the text fits.
        char text[400];
        // Four decimals, padded with blanks on the left to at least ten characters: 3.14159
        // becomes "    3.1416".
        std::snprintf(text, sizeof text, "%10.4f", OBGR(args, 0));
        LoadSaveFOpen_WriteText(file, text);
    }
}

void F_FileWriteln(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (LoadSaveFile* file = Single(2, "File not opened for writing."))
        LoadSaveFOpen_WriteText(file, "\n");
}

// --- files and directories -------------------------------------------------------

void F_FileExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText name(args, 0);
    // True when either place has the file, so it can be true for a file that file_delete will not
    // touch.
    SetReal(result, LoadSave_BundleFileExists(name.get()) || LoadSave_SaveFileExists(name.get()) ? 1 : 0);
}

void F_FileDelete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText name(args, 0);
    // Only a save-area copy can be deleted. For a file that lies only beside the game the answer
    // is 0 and it stays.
    if (LoadSave_SaveFileExists(name.get()))
        SetReal(result, LoadSave_DeleteFile(name.get()) ? 1 : 0);
    else
        SetReal(result, 0);
}

void F_FileRename(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText from(args, 0);
    ArgText to(args, 1);
    SetReal(result, 0);
    // As with deleting, only a file in the save area can be renamed; one beside the game gives 0.
    if (!LoadSave_SaveFileExists(from.get()))
        return;
    const std::string source = LoadSave_MakeSavePath(from.get());
    const std::string dest = LoadSave_MakeSavePath(to.get());
    // The result is 1 for success here, whereas file_copy answers 0 for success. On POSIX systems
    // rename replaces an existing destination file.
    if (!source.empty() && !dest.empty() && std::rename(source.c_str(), dest.c_str()) == 0)
        SetReal(result, 1);
}

void F_FileCopy(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Failure is -1 and success 0, so scripts must not treat the result as a truth value.
    SetReal(result, -1);
    ArgText from(args, 0);
    ArgText to(args, 1);
    std::vector<uint8_t> bytes;
    // The source may lie in either place and is read whole into memory before the destination is
    // opened; the destination is in the save area.
    if (!LoadSave_ReadExistingFile(from.get(), &bytes)) {
        dbg_csol->Output("Unable to open source file %s\n", from.get() ? from.get() : "");
        return;
    }
    const std::string dest = LoadSave_MakeSavePath(to.get());
    if (dest.empty() || !LoadSave_WriteFile(dest, bytes.data(), bytes.size(), nullptr)) {
        dbg_csol->Output("Unable to open destination file %s\n", to.get() ? to.get() : "");
        return;
    }
    SetReal(result, 0);
}

// Attribute bits as scripts know them: 1 read-only, 2 hidden, 16 directory, 32 archive (plain files).
int Attributes(const std::string& path, const std::string& name)
{
    // The bits add up: a read-only plain file whose name starts with a dot gives 32 + 1 + 2 = 35.
    // A path that is neither folder nor file gives 0.
    int bits = 0;
    if (HostFS_DirectoryExists(path))
        bits |= 16;
    else if (HostFS_FileExists(path))
        bits |= 32;
    else
        return 0;
    if (HostFS_IsReadOnly(path))
        bits |= 1;
    // Hidden follows the Unix habit of a leading dot and does not look at the file system.
    if (!name.empty() && name[0] == '.')
        bits |= 2;
    return bits;
}

void F_FileAttributes(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText name(args, 0);
    const std::string path = ExistingPath(name.get());
    // Passes the last step of the path as the name for the hidden test. Without a slash, npos + 1
    // wraps to 0 and the whole path is used.
    SetReal(result, path.empty() ? 0 : Attributes(path, path.substr(path.find_last_of('/') + 1)));
}

void F_DirectoryExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText name(args, 0);
    const std::string save = LoadSave_MakeSavePath(name.get());
    const std::string bundle = LoadSave_MakeBundlePath(name.get());
    // Each path is checked for being empty before the file system is asked about it.
    SetReal(result, (!save.empty() && HostFS_DirectoryExists(save)) || (!bundle.empty() && HostFS_DirectoryExists(bundle)) ? 1 : 0);
}

void F_DirectoryCreate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText name(args, 0);
    const std::string path = LoadSave_MakeSavePath(name.get());
    SetReal(result, !path.empty() && LoadSave_CreateDirectories(path, nullptr) ? 1 : 0);
}

void F_DirectoryDestroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ArgText name(args, 0);
    const std::string path = LoadSave_MakeSavePath(name.get());
    // Deletes the folder with all it holds, so an empty path must not get through. Only a
    // save-area path is used, and the script gets no result.
    if (!path.empty())
        HostFS_DeleteTree(path);
}

// --- search ----------------------------------------------------------------------

// Adds the names in the pattern's folder that match its last step (letter case
// ignored; "*.*" matches every name) and pass the attribute filter.
void FindIn(const std::string& pattern, int filter)
{
    if (pattern.empty())
        return;
    const size_t slash = pattern.find_last_of('/');
    // A pattern directly under the root would leave an empty folder name, so the root is named
    // explicitly.
    const std::string folder = slash == 0 ? "/" : pattern.substr(0, slash);
    std::string mask = pattern.substr(slash + 1);
    // Taken literally the mask would miss names without a dot.
    if (mask == "*.*")
        mask = "*";
    for (const Host::DirEntry& entry : HostFS_ListDirectory(folder)) {
        if (!HostFS_NameMatches(mask, entry.name))
            continue;
        const int bits = Attributes(folder + "/" + entry.name, entry.name);
        // Folders are listed only when the filter has 16. Plain files are all listed when the
        // filter has no other bit, and otherwise must share one with it: 0 lists every plain file,
        // 2 only the hidden ones, and 18 folders and hidden files.
        const bool listed = (bits & 16) ? (filter & 16) != 0 : ((filter & ~16) == 0 || (bits & filter & 55) != 0);
        if (!listed)
            continue;
        bool known = false;
        // A name found both in the save area and beside the game is listed once, at its first
        // place.
        for (const std::string& name : g_search.names)
            known = known || name == entry.name;
        if (!known)
            g_search.names.push_back(entry.name);
    }
}

void F_FileFindFirst(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Drops the earlier search at once, so a pattern without matches leaves no old names for
    // file_find_next.
    g_search = Search();
    ArgText pattern(args, 0);
    const int filter = OBGI32(args, 1);
    // The save area goes first, so its names come before those found only beside the game.
    FindIn(LoadSave_MakeSavePath(pattern.get()), filter);
    FindIn(LoadSave_MakeBundlePath(pattern.get()), filter);
    if (g_search.names.empty()) {
        SetText(result, "");
        return;
    }
    g_search.active = true;
    // The first name is handed out below, so the next call continues at index 1.
    g_search.next = 1;
    SetText(result, g_search.names[0]);
}

void F_FileFindNext(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // After the last name, and with no search open, each call gives an empty string, which ends a
    // script's loop.
    if (g_search.active && g_search.next < g_search.names.size())
        SetText(result, g_search.names[g_search.next++]);
    else
        SetText(result, "");
}

void F_FileFindClose(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (g_search.active)
        g_search = Search();
}

// --- file names ------------------------------------------------------------------

size_t LastSeparator(const std::string& text) { return text.find_last_of("/\\"); }

void F_FilenameName(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText name(args, 0);
    const std::string text = name.get() ? name.get() : "";
    const size_t cut = LastSeparator(text);
    // "maps/one.txt" gives "one.txt", a name without a separator comes back unchanged, and "maps/"
    // gives an empty text.
    SetText(result, cut == std::string::npos ? text : text.substr(cut + 1));
}

// The directory part of a name, with its final separator when withSeparator;
// a name without one is looked for (save copy, else beside the game).
void FilenamePath(RValue& result, RValue* args, bool withSeparator, const char* nullReport)
{
    ArgText name(args, 0);
    // Null is reported with the caller's message, as two built-ins share this code.
    if (!name.get()) {
        Report(nullReport);
        SetText(result, "");
        return;
    }
    std::string text = name.get();
    if (LastSeparator(text) == std::string::npos) {
        // A bare name is replaced by the path where the file was found, so the script learns its
        // folder; if there is no such file the answer is empty.
        text = ExistingPath(name.get());
        if (text.empty()) {
            SetText(result, "");
            return;
        }
    }
    const size_t cut = LastSeparator(text);
    // "maps/one.txt" gives "maps", or "maps/" with the separator. For "/one.txt" the cut is 0,
    // which gives an empty text, or "/" with the separator.
    std::string dir = cut == 0 ? std::string() : text.substr(0, cut);
    if (withSeparator)
        dir += text[cut];
    SetText(result, dir);
}

void F_FilenamePath(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FilenamePath(result, args, true, "null string passed to filename_path");
}

void F_FilenameDir(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    FilenamePath(result, args, false, "null string passed to filename_dir");
}

void F_FilenameDrive(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // A drive letter only where a script wrote one ("C:"); paths here have none.
    ArgText name(args, 0);
    const char* text = name.get();
    // The second character is looked at only after the first proved to be a letter, so an empty
    // text is not read past its end.
    const bool drive = text && ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')) && text[1] == ':';
    SetText(result, drive ? std::string(text, 2) : std::string());
}

void F_FilenameExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText name(args, 0);
    const std::string text = name.get() ? name.get() : "";
    const size_t dot = text.find_last_of('.');
    // The dot is part of the answer, and only the last one counts: "a.tar.gz" gives ".gz". Without
    // a dot the answer is empty.
    SetText(result, dot == std::string::npos ? std::string() : text.substr(dot));
}

void F_FilenameChangeExt(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText name(args, 0);
    ArgText ext(args, 1);
    const std::string text = name.get() ? name.get() : "";
    const std::string extension = ext.get() ? ext.get() : "";
    const size_t dot = text.find_last_of('.');
    // A name without an extension gets the new one added, with a dot if it lacks one: "save" and
    // "txt" give "save.txt". Otherwise the old extension is replaced from its dot on: "save.dat"
    // and ".txt" give "save.txt".
    if (dot == std::string::npos)
        SetText(result, extension.empty() || extension[0] == '.' ? text + extension : text + "." + extension);
    else
        SetText(result, text.substr(0, dot) + extension);
}

// --- programs, environment, parameters ------------------------------------------

// The argument text split as a command line: blanks separate, double quotes
// group (and are dropped); nothing else is interpreted.
std::vector<std::string> SplitArguments(const char* text)
{
    std::vector<std::string> arguments;
    if (!text)
        return arguments;
    std::string current;
    // The flag any records that quotes were seen, so that "" counts as an empty argument. The text
    // -f "my file" "" gives three arguments: -f, my file and an empty one.
    bool inQuotes = false, any = false;
    for (const char* p = text; *p; ++p) {
        if (*p == '"') {
            inQuotes = !inQuotes;
            any = true;
        } else if ((*p == ' ' || *p == '\t') && !inQuotes) {
            // Several blanks in a row add nothing, since current is empty and any is false between
            // them.
            if (any || !current.empty())
                arguments.push_back(current);
            current.clear();
            any = false;
        } else {
            current += *p;
        }
    }
    // The last argument has no blank after it and is added here; quotes left open take in
    // everything to the end of the text.
    if (any || !current.empty())
        arguments.push_back(current);
    return arguments;
}

void F_ExecuteProgram(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText program(args, 0);
    ArgText arguments(args, 1);
    const bool wait = OBGB(args, 2);
    // Shared with the code that watches the program, so the flag stays valid for both sides even
    // when this handler returns without waiting.
    std::shared_ptr<std::atomic<bool>> ended;
    // A null program name skips the start and ends in the same message and result as a failed one.
    if (!program.get() || !HostProcess_SpawnWatched(program.get(), SplitArguments(arguments.get()), &ended)) {
        dbg_csol->Output("Cannot execute %s\n", program.get() ? program.get() : "");
        SetReal(result, -1);
        return;
    }
    // The window stays responsive while the game waits; its step does not advance.
    while (wait && !ended->load()) {
        Platform_ProcessMessages();
        // The pause keeps the waiting from using up a processor core; the end of the program is
        // noticed about 50 ms late at most.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Means that the program was started, and ended if waiting was asked for; its exit code is not
    // passed on.
    SetReal(result, 0);
}

void F_ExecuteShell(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText file(args, 0);
    SetReal(result, 0);
    if (!file.get())
        return;
    // Hands the file to the desktop's default opener. A result of 0 says that xdg-open was
    // started, not that it could open the file.
    if (!HostProcess_Spawn("xdg-open", {file.get()})) {
        dbg_csol->Output("Cannot execute %s\n", file.get());
        SetReal(result, -1);
    }
}

void F_ParameterCount(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    SetReal(result, static_cast<double>(g_Parameters.size()));
}

void F_ParameterString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t n = OBGI32(args, 0);
    // The sign is tested before the cast, as a negative number would turn into a huge index. Out
    // of range gives an empty string, not an error.
    SetText(result, n >= 0 && static_cast<size_t>(n) < g_Parameters.size() ? g_Parameters[static_cast<size_t>(n)] : "");
}

void F_EnvironmentGetVariable(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText name(args, 0);
    // A null name and a variable that is not set both give an empty string, which a script cannot
    // tell from a variable set to nothing.
    const std::optional<std::string> value = name.get() ? HostSystem_GetEnv(name.get()) : std::nullopt;
    SetText(result, value ? *value : "");
}

// --- ini files -------------------------------------------------------------------

void CloseIni(std::string* text)
{
    // With nothing open the caller's text is left untouched.
    if (!g_ini)
        return;
    // Runs even when the caller wants no text, and must come before the delete. File_CloseAll
    // skips this call, so that its files are not written.
    std::string serialised = g_ini->Serialise();
    if (text)
        *text = std::move(serialised);
    delete g_ini;
    g_ini = nullptr;
}

void F_IniOpenFromString(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ArgText text(args, 0);
    // Opening ends the ini file that was open, through the same steps as ini_close apart from
    // handing back the text.
    CloseIni(nullptr);
    g_ini = new IniFile;
    g_ini->OpenFromString(text.get());
}

void F_IniOpen(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    ArgText name(args, 0);
    // A null name leaves the current ini file open, since it is tested before CloseIni.
    if (!name.get())
        return;
    CloseIni(nullptr);
    g_ini = new IniFile;
    g_ini->Open(name.get());
}

void F_IniClose(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    std::string text;
    CloseIni(&text);
    // The script gets the file's text back, which is how one opened from a string can be stored
    // elsewhere. With nothing open the text is empty.
    SetText(result, text);
}

IniFile* IniFor(const char* message)
{
    // Only reports; the callers get null and must test it themselves. The reading built-ins then
    // go on to their default value.
    if (!g_ini)
        Report(message);
    return g_ini;
}

const char kIniRead[] = "Trying to read from undefined INI file";
const char kIniChange[] = "Trying to change undefined INI file";

void F_IniReadString(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = IniFor(kIniRead);
    ArgText section(args, 0);
    ArgText key(args, 1);
    // Null when no file is open or the key was not found; both cases lead to the default below.
    const char* value = ini ? ini->FindKey(section.get(), key.get()) : nullptr;
    if (value) {
        SetText(result, value);
        return;
    }
    // The default is turned into text, so a number passed as the default comes back as a string.
    char* text = RValue_TextForm(&args[2]);
    // Hands the text over to the result, so it must not be freed here.
    RValue_SetStringOwned(&result, text);
}

void F_IniReadReal(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = IniFor(kIniRead);
    ArgText section(args, 0);
    ArgText key(args, 1);
    const char* value = ini ? ini->FindKey(section.get(), key.get()) : nullptr;
    // The default counts only when the key was not found; a key whose text is no number goes
    // through Crt_Atof and does not fall back to it.
    SetReal(result, value ? Crt_Atof(value) : OBGR(args, 2));
}

void F_IniWriteString(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IniFile* ini = IniFor(kIniRead)) {
        ArgText section(args, 0);
        ArgText key(args, 1);
        ArgText value(args, 2);
        ini->WriteKey(section.get(), key.get(), value.get());
    }
}

void F_IniWriteReal(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IniFile* ini = IniFor(kIniRead)) {
        ArgText section(args, 0);
        ArgText key(args, 1);
        char value[400];
        // Always six decimals, so 0.1 is stored as "0.100000" and very small values become
        // "0.000000". The largest double needs 317 characters and fits.
        std::snprintf(value, sizeof value, "%f", OBGR(args, 2));
        ini->WriteKey(section.get(), key.get(), value);
    }
}

void F_IniKeyExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = IniFor(kIniRead);
    ArgText section(args, 0);
    ArgText key(args, 1);
    // With no file open the answer is 0, after the report from IniFor.
    SetReal(result, ini && ini->FindKey(section.get(), key.get()) ? 1 : 0);
}

void F_IniSectionExists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    IniFile* ini = IniFor(kIniRead);
    ArgText section(args, 0);
    SetReal(result, ini && ini->SectionExists(section.get()) ? 1 : 0);
}

void F_IniKeyDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IniFile* ini = IniFor(kIniChange)) {
        ArgText section(args, 0);
        ArgText key(args, 1);
        ini->DeleteKey(section.get(), key.get());
    }
}

void F_IniSectionDelete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (IniFile* ini = IniFor(kIniChange)) {
        ArgText section(args, 0);
        ini->DeleteSection(section.get());
    }
}

// --- CSV ------------------------------------------------------------------------

// A CSV file (the save-area copy, else the one beside the game) as a new grid
// of strings, one cell per field: as many columns as the first line has
// fields, one row per line. A grid that would hold more than
// kCsvCellsPerByte cells per byte of the file (a long first line over many
// empty lines) is refused, so the memory stays bounded by the file's size.
constexpr uint64_t kCsvCellsPerByte = 16;

// Called back by Csv_ParseRows for the cells; context is the grid that Csv_Load created.
void CsvStoreCell(void* context, int column, int row, const char* text)
{
    CDS_Grid* grid = static_cast<CDS_Grid*>(context);
    // The first line sets the width, so extra fields of a longer line are dropped here and do not
    // reach the grid.
    if (column >= grid->Width() || row >= grid->Height())
        return;
    RValue cell;
    RValue_SetUndefined(&cell);
    RValue_SetString(&cell, text);
    grid->SetCell(column, row, &cell);
    RValue_Release(&cell);
}

int32_t Csv_Load(const char* name)
{
    std::vector<uint8_t> bytes;
    if (!LoadSave_ReadExistingFile(name, &bytes))
        return -1;
    // The file has no zero of its own, and the splitter needs one to find the end of the text.
    bytes.push_back(0);
    char* text = reinterpret_cast<char*>(bytes.data());
    int rows = 0;
    char** lines = Csv_SplitRows(text, &rows);
    // The column count comes from the first line alone; a file that could not be split counts as 0
    // columns, and the result stays -1.
    const int columns = lines != nullptr ? Csv_CountFields(lines[0]) : 0;
    int32_t id = -1;
    // Multiplied in 64 bits, so large counts do not wrap. For a file of 1000 bytes, 1001 with the
    // zero, the limit is 16 * 1001 + 4096 = 20112 cells, so 500 x 500 is refused. The fixed 4096
    // lets very small files through.
    if (columns > 0 && uint64_t(columns) * uint64_t(rows) > kCsvCellsPerByte * bytes.size() + 4096) {
        dbg_csol->Output("load_csv - %s would make a grid of %d x %d cells, more than its size allows\n", name,
                         columns, rows);
    } else if (columns > 0) {
        id = DsGrid_Create(columns, rows);
        CDS_Grid* grid = id >= 0 ? g_DsGrids.Get(id) : nullptr;
        // If the parse fails, the grid made for it is destroyed again, so a failed load leaves no
        // grid without an owner.
        if (grid == nullptr || !Csv_ParseRows(lines, rows, CsvStoreCell, grid)) {
            if (id >= 0)
                g_DsGrids.Destroy(id);
            id = -1;
        }
    }
    // The line table comes from MemoryManager and is given back on every path once the rows have
    // been split.
    MemoryManager::Free(lines);
    return id;
}

void F_LoadCsv(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // A number is refused with a report and not turned into a name, unlike the arguments read
    // through ArgText.
    if (RValue_Kind(&args[0]) != KIND_STRING) {
        Report("load_csv - parameter should be a filename");
        SetReal(result, -1);
        return;
    }
    const char* name = RValue_GetStringText(&args[0]);
    SetReal(result, Csv_Load(name != nullptr ? name : ""));
}

// --- zip ------------------------------------------------------------------------

// Unpacks the archive (its save-area copy, else the one beside the game)
// into a folder of the save area; the number of entries, 0 when it cannot
// be opened.
void F_ZipUnzip(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ArgText zipName(args, 0);
    ArgText folderName(args, 1);
    std::string zip = LoadSave_ExistingPath(zipName.c_str());
    // A missing archive still gets a path, so Command_Unzip meets the failure and its answer
    // becomes the result.
    if (zip.empty())
        zip = LoadSave_MakeSavePath(zipName.c_str());
    const std::string folder = LoadSave_MakeSavePath(folderName.c_str());
    // Without a folder in the save area nothing is unpacked, and the answer is 0.
    if (folder.empty()) {
        SetReal(result, 0);
        return;
    }
    SetReal(result, Command_Unzip(zip.c_str(), folder.c_str(), 0, 0, nullptr));
}

} // namespace

void File_CloseAll()
{
    for (BinarySlot& slot : g_binary)
        if (slot.inUse)
            CloseBinary(slot);
    // Includes slot 0, so the single file is closed here as well.
    for (TextSlot& slot : g_text)
        if (slot.mode != 0)
            CloseText(slot);
    // A run that ends with an ini file open does not write it.
    delete g_ini;
    g_ini = nullptr;
    g_search = Search();
}

void InitFileFunctions()
{
    // Starts from empty tables, so files left open by an earlier run do not keep their slots.
    File_CloseAll();
    // Keeps each name together with its handler and its argument count.
    struct Entry {
        const char* name;
        BuiltinHandler handler;
        int arguments;
    };
    // The handlers above index args without looking at argc, so a count must cover the highest
    // index its handler reads. A few counts are larger than that: file_attributes and
    // execute_shell take a second argument that is not used.
    static const Entry kEntries[] = {
        {"file_bin_open", F_FileBinOpen, 2},
        {"file_bin_rewrite", F_FileBinRewrite, 1},
        {"file_bin_close", F_FileBinClose, 1},
        {"file_bin_position", F_FileBinPosition, 1},
        {"file_bin_size", F_FileBinSize, 1},
        {"file_bin_seek", F_FileBinSeek, 2},
        {"file_bin_read_byte", F_FileBinReadByte, 1},
        {"file_bin_write_byte", F_FileBinWriteByte, 2},
        {"file_text_open_from_string", F_FileTextOpenFromString, 1},
        {"file_text_open_read", F_FileTextOpenRead, 1},
        {"file_text_open_write", F_FileTextOpenWrite, 1},
        {"file_text_open_append", F_FileTextOpenAppend, 1},
        {"file_text_close", F_FileTextClose, 1},
        {"file_text_read_string", F_FileTextReadString, 1},
        {"file_text_read_real", F_FileTextReadReal, 1},
        {"file_text_readln", F_FileTextReadln, 1},
        {"file_text_eof", F_FileTextEof, 1},
        {"file_text_eoln", F_FileTextEoln, 1},
        {"file_text_write_string", F_FileTextWriteString, 2},
        {"file_text_write_real", F_FileTextWriteReal, 2},
        {"file_text_writeln", F_FileTextWriteln, 1},
        {"file_open_read", F_FileOpenRead, 1},
        {"file_open_write", F_FileOpenWrite, 1},
        {"file_open_append", F_FileOpenAppend, 1},
        {"file_close", F_FileClose, 0},
        {"file_read_string", F_FileReadString, 0},
        {"file_read_real", F_FileReadReal, 0},
        {"file_readln", F_FileReadln, 0},
        {"file_eof", F_FileEof, 0},
        {"file_write_string", F_FileWriteString, 1},
        {"file_write_real", F_FileWriteReal, 1},
        {"file_writeln", F_FileWriteln, 0},
        {"file_exists", F_FileExists, 1},
        {"file_delete", F_FileDelete, 1},
        {"file_rename", F_FileRename, 2},
        {"file_copy", F_FileCopy, 2},
        {"directory_exists", F_DirectoryExists, 1},
        {"directory_create", F_DirectoryCreate, 1},
        {"directory_destroy", F_DirectoryDestroy, 1},
        {"file_find_first", F_FileFindFirst, 2},
        {"file_find_next", F_FileFindNext, 0},
        {"file_find_close", F_FileFindClose, 0},
        {"file_attributes", F_FileAttributes, 2},
        {"filename_name", F_FilenameName, 1},
        {"filename_path", F_FilenamePath, 1},
        {"filename_dir", F_FilenameDir, 1},
        {"filename_drive", F_FilenameDrive, 1},
        {"filename_ext", F_FilenameExt, 1},
        {"filename_change_ext", F_FilenameChangeExt, 2},
        {"execute_program", F_ExecuteProgram, 3},
        {"execute_shell", F_ExecuteShell, 2},
        {"parameter_count", F_ParameterCount, 0},
        {"parameter_string", F_ParameterString, 1},
        {"environment_get_variable", F_EnvironmentGetVariable, 1},
        {"ini_open_from_string", F_IniOpenFromString, 1},
        {"ini_open", F_IniOpen, 1},
        {"ini_close", F_IniClose, 0},
        {"ini_read_string", F_IniReadString, 3},
        {"ini_read_real", F_IniReadReal, 3},
        {"ini_write_string", F_IniWriteString, 3},
        {"ini_write_real", F_IniWriteReal, 3},
        {"ini_key_exists", F_IniKeyExists, 2},
        {"ini_section_exists", F_IniSectionExists, 1},
        {"ini_key_delete", F_IniKeyDelete, 2},
        {"ini_section_delete", F_IniSectionDelete, 1},
        {"http_post_string", F_HttpPostString, 2},
        {"http_get", F_HttpGet, 1},
        {"http_get_file", F_HttpGetFile, 2},
        {"http_request", F_HttpRequest, 4},
        {"json_encode", F_JsonEncode, 1},
        {"json_decode", F_JsonDecode, 1},
        {"zip_unzip", F_ZipUnzip, 2},
        {"load_csv", F_LoadCsv, 1},
    };
    for (const Entry& entry : kEntries)
        Function_Add(entry.name, entry.handler, entry.arguments, 0);
}
