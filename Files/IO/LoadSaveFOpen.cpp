/*
 * Gives file handles in the manner of C's stdio that work on a memory buffer. Opening reads the
 * whole file in, seeking, reading and writing act on the buffer, and LoadSaveFOpen_Close saves it
 * if the mode allowed writing and frees the handle. Changes to a handle that is not closed are
 * therefore lost. Apart from opening and closing, the functions expect a handle that is not null.
 */
#include "Files/IO/LoadSaveFOpen.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_ValueConvert.h"
#include "Files/IO/LoadSave.h"

LoadSaveFile* LoadSaveFOpen_Open(const char* name, const char* mode)
{
    if (!name || !mode)
        return nullptr;
    // Mode letters are looked for anywhere in the string. "r" alone gives null when no file can be
    // read, while "a" and "r+" then start with an empty buffer; "w" does not read the old
    // contents.
    const bool reading = std::strchr(mode, 'r') || std::strchr(mode, 'a');
    const bool writing = std::strchr(mode, 'w') || std::strchr(mode, 'a') || std::strchr(mode, '+');
    LoadSaveFile* file = nullptr;
    if (reading) {
        std::vector<uint8_t> bytes;
        // The copy beside the game is preferred to the save-area copy here.
        if (LoadSave_ReadBundleFile(name, &bytes) || LoadSave_ReadSaveFile(name, &bytes)) {
            file = new LoadSaveFile;
            file->contents = new Buffer_Standard(static_cast<int32_t>(bytes.size()), eBuffer_Grow, 1);
            if (!bytes.empty())
                std::memcpy(file->contents->Data(), bytes.data(), bytes.size());
            // In text mode the UTF-8 byte order mark is skipped by moving to position 3; it stays
            // in the buffer, so positions still count it.
            if (std::strchr(mode, 't') && bytes.size() > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
                file->contents->Seek(eBuffer_SeekStart, 3);
        }
    }
    if (writing) {
        if (!file) {
            file = new LoadSaveFile;
            file->contents = new Buffer_Standard();
        } else if (std::strchr(mode, 'a')) {
            file->contents->Seek(eBuffer_SeekEnd, 0);
        }
        // The name is kept as given, not as the path the bytes came from.
        file->saveName = name;
        file->hasSaveName = true;
        file->write = true;
    }
    if (file)
        file->textMode = std::strchr(mode, 't') != nullptr;
    return file;
}

void LoadSaveFOpen_Close(LoadSaveFile* file)
{
    if (!file)
        return;
    if (file->write && file->hasSaveName)
        file->contents->Save(file->saveName.c_str(), 0, file->contents->UsedSize());
    delete file->contents;
    delete file;
}

int64_t LoadSaveFOpen_Tell(const LoadSaveFile* file) { return file->contents->Position(); }

int64_t LoadSaveFOpen_Size(const LoadSaveFile* file) { return file->contents->Size(); }

int64_t LoadSaveFOpen_Seek(LoadSaveFile* file, int64_t offset, int origin)
{
    const int32_t clamped = static_cast<int32_t>(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX));
    switch (origin) {
    case 0: return file->contents->Seek(eBuffer_SeekStart, clamped);
    case 1: return file->contents->Seek(eBuffer_SeekRelative, clamped);
    // The sum is made in 64 bits and then held in range: with 100 bytes, offset -10 gives 90 and
    // -200 gives 0.
    case 2: return file->contents->Seek(eBuffer_SeekStart, static_cast<int32_t>(std::clamp<int64_t>(
                                                               int64_t(file->contents->Size()) + offset, 0, INT32_MAX)));
    default: return file->contents->Position();
    }
}

int64_t LoadSaveFOpen_Read(void* dest, int64_t size, int64_t count, LoadSaveFile* file)
{
    return file->contents->ReadData(dest, count, size);
}

int64_t LoadSaveFOpen_Write(const void* source, int64_t size, int64_t count, LoadSaveFile* file)
{
    return file->contents->WriteData(source, count, size);
}

bool LoadSaveFOpen_AtEnd(const LoadSaveFile* file) { return file->contents->Position() >= file->contents->Size(); }

int LoadSaveFOpen_ReadChar(LoadSaveFile* file)
{
    if (LoadSaveFOpen_AtEnd(file)) {
        file->contents->Seek(eBuffer_SeekRelative, 1);
        // A stored 0xFF byte also reads as 255, so a caller has to test LoadSaveFOpen_AtEnd
        // beforehand to tell the two apart.
        return 255;
    }
    uint8_t byte = 0;
    file->contents->ReadData(&byte, 1, 1);
    return byte;
}

bool LoadSaveFOpen_AtLineEnd(const LoadSaveFile* file)
{
    // The end is tested first, because indexing there would read outside the data.
    if (LoadSaveFOpen_AtEnd(file))
        return true;
    const uint8_t c = file->contents->Data()[file->contents->Position()];
    return c == '\r' || c == '\n';
}

int64_t LoadSaveFOpen_ReadReal(LoadSaveFile* file, double* value)
{
    *value = 0.0;
    IBuffer* b = file->contents;
    int64_t at = std::max(b->Position(), 0);
    while (at < b->Size() && std::isspace(b->Data()[at]))
        ++at;
    // The number is read from a terminated copy of at most a number's length.
    const int64_t take = std::min<int64_t>(b->Size() - at, 512);
    if (take <= 0) {
        b->Seek(eBuffer_SeekStart, static_cast<int32_t>(at));
        return 0;
    }
    std::string text(reinterpret_cast<const char*>(b->Data() + at), static_cast<size_t>(take));
    const char* end = nullptr;
    const double number = Crt_StrToD(text.c_str(), &end);
    // For "  12.5abc" read from the start, at is 2 and used is 4, so the position becomes 6; the
    // skipped blanks are not in the returned count.
    const int64_t used = end - text.c_str();
    if (used == 0) {
        b->Seek(eBuffer_SeekStart, static_cast<int32_t>(at));
        return 0;
    }
    *value = number;
    b->Seek(eBuffer_SeekStart, static_cast<int32_t>(at + used));
    return used;
}

int64_t LoadSaveFOpen_WriteText(LoadSaveFile* file, const char* text)
{
    if (!text || !*text)
        return 0;
    std::string out;
    for (const char* p = text; *p; ++p) {
        // "a\nb\r\n" becomes "a\r\nb\r\n": a newline that already has its '\r' stays as it is. The
        // conversion does not depend on textMode.
        if (*p == '\n' && (p == text || p[-1] != '\r'))
            out += '\r';
        out += *p;
    }
    return LoadSaveFOpen_Write(out.data(), 1, static_cast<int64_t>(out.size()), file);
}
