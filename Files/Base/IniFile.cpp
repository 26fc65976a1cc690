/*
 * Parses INI text into an in-memory list of sections and keys, answers lookups and edits on it,
 * and writes it back as text. The Open functions fetch the bytes and pass them to Parse, which
 * moves a Parser cursor along and appends what it reads. Lookups and edits search from the back,
 * so the last of several equal names counts. Edits mark the object dirty, and Serialise writes the
 * save file if there is such a mark and Open was given a name.
 */
#include "Files/Base/IniFile.h"

#include "Files/Code/Code_ValueConvert.h"
#include "Files/IO/LoadSave.h"

#include <cstring>

namespace {

// The comment signs belong here so that SkipBlanks enters its loop on them; ReadKey also trims
// them from the end of a key name, so "a#=1" names "a".
bool IsBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '#' || c == ';'; }

// A cursor over the text being parsed; never reads past its end.
struct Parser {
    // Borrowed from the vector given to Parse, which must outlive the cursor.
    const uint8_t* text;
    size_t size;
    size_t pos = 0;
    // Counts the line feeds SkipBlanks passes, not true line numbers; ReadKey just checks whether
    // it changed.
    int64_t line = 0;

    bool AtEnd() const { return pos >= size; }
    uint8_t Peek() const { return text[pos]; }

    // Blanks, with comments from "#" or ";" to the line end.
    void SkipBlanks()
    {
        while (!AtEnd() && IsBlank(Peek())) {
            if (Peek() == '#' || Peek() == ';') {
                while (!AtEnd() && Peek() != '\r' && Peek() != '\n')
                    ++pos;
                if (AtEnd())
                    return;
            }
            // A comment stops in front of its line break, which is then counted and passed in this
            // same round.
            if (Peek() == '\n')
                ++line;
            ++pos;
        }
    }

    // "[name]": anything before the next "[" is passed over. False without one.
    bool ReadSection(std::string* name)
    {
        SkipBlanks();
        while (!AtEnd() && Peek() != '[')
            ++pos;
        if (AtEnd())
            return false;
        const uint8_t* open = text + pos + 1;
        const void* close = std::memchr(open, ']', size - pos - 1);
        if (!close) {
            // An unclosed "[" uses up the text, which ends the parsing.
            pos = size;
            return false;
        }
        name->assign(reinterpret_cast<const char*>(open), static_cast<const uint8_t*>(close) - open);
        pos = static_cast<size_t>(static_cast<const uint8_t*>(close) - text) + 1;
        return true;
    }

    // Read fills both strings. Dropped means the key had no value but the cursor moved on, so the
    // caller continues. None means no key starts here: a section, the end, or no "=" left.
    enum class KeyResult { Read, Dropped, None };

    KeyResult ReadKey(std::string* name, std::string* value)
    {
        SkipBlanks();
        if (AtEnd() || Peek() == '[')
            return KeyResult::None;
        const void* equals = std::memchr(text + pos, '=', size - pos);
        if (!equals) {
            pos = size;
            return KeyResult::None;
        }
        const size_t at = static_cast<size_t>(static_cast<const uint8_t*>(equals) - text);
        size_t end = at;
        while (end > pos && IsBlank(text[end - 1]))
            --end;
        name->assign(reinterpret_cast<const char*>(text + pos), end - pos);
        pos = at + 1;
        // SkipBlanks can run over the line end, and a changed count shows that it did. In "a="
        // followed by a line "b=2", a is dropped and the cursor already stands at b. An "a=" that
        // ends the text without a break is Read with an empty value.
        const int64_t lineBefore = line;
        SkipBlanks();
        if (line != lineBefore)
            return KeyResult::Dropped; // "key =" at a line end keeps nothing
        if (!AtEnd() && (Peek() == '"' || Peek() == '\'')) {
            const uint8_t quote = Peek();
            const size_t start = ++pos;
            // Inside quotes "#" and ";" are ordinary characters. The value ends at the same quote
            // sign or the line end, and the rest of the line is passed over.
            while (!AtEnd() && Peek() != quote && Peek() != '\r' && Peek() != '\n')
                ++pos;
            value->assign(reinterpret_cast<const char*>(text + start), pos - start);
            while (!AtEnd() && Peek() != '\r' && Peek() != '\n')
                ++pos;
            return KeyResult::Read;
        }
        const size_t start = pos;
        // Unquoted, a comment sign ends the value and blanks before it are trimmed: "a = 5 ; note"
        // gives "5".
        while (!AtEnd() && Peek() != '#' && Peek() != ';' && Peek() != '\r' && Peek() != '\n')
            ++pos;
        size_t stop = pos;
        while (stop > start && (text[stop - 1] == ' ' || text[stop - 1] == '\t'))
            --stop;
        value->assign(reinterpret_cast<const char*>(text + start), stop - start);
        return KeyResult::Read;
    }
};

} // namespace

bool IniFile::Open(const char* name)
{
    m_name = name ? name : "";
    // Kept apart from m_name because a null name and an empty one both leave that string empty.
    m_named = name != nullptr;
    std::vector<uint8_t> text;
    // A save file of this name takes precedence over the one in the bundle.
    const bool found = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &text)
                                                     : LoadSave_ReadBundleFile(name, &text);
    Parse(text);
    return found;
}

bool IniFile::OpenPath(const std::string& path)
{
    std::vector<uint8_t> text;
    const bool found = LoadSave_ReadSettingsFile(path, &text);
    Parse(text);
    return found;
}

void IniFile::OpenFromString(const char* text)
{
    const size_t length = text ? std::strlen(text) : 0;
    Parse(std::vector<uint8_t>(text, text + length));
}

void IniFile::Parse(const std::vector<uint8_t>& bytes)
{
    Parser p{bytes.data(), bytes.size()};
    if (bytes.size() > 2 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF)
        p.pos = 3;
    std::string name;
    // Keys ahead of the first "[" are passed over, and a text without a section adds nothing.
    if (!p.ReadSection(&name))
        return;
    m_sections.push_back({name, {}});
    std::string keyName, value;
    while (!p.AtEnd()) {
        const Parser::KeyResult result = p.ReadKey(&keyName, &value);
        if (result == Parser::KeyResult::Read) {
            m_sections.back().keys.push_back({keyName, value});
        } else if (result == Parser::KeyResult::None) {
            // The end is tested before Peek, which must not be called there. A Dropped result
            // matches neither branch and simply goes on to the next key.
            if (p.AtEnd() || p.Peek() != '[' || !p.ReadSection(&name))
                break;
            m_sections.push_back({name, {}});
        }
    }
}

IniFile::Section* IniFile::Find(const char* section)
{
    // Both overloads share one search; the cast gives back the write access this non-const object
    // already has.
    return const_cast<Section*>(static_cast<const IniFile*>(this)->Find(section));
}

const IniFile::Section* IniFile::Find(const char* section) const
{
    if (!section)
        return nullptr;
    // With two sections of one name the later hides the earlier completely, even for keys that
    // just the earlier one holds.
    for (auto s = m_sections.rbegin(); s != m_sections.rend(); ++s)
        if (s->name == section)
            return &*s;
    return nullptr;
}

bool IniFile::SectionExists(const char* section) const { return Find(section) != nullptr; }

const char* IniFile::FindKey(const char* section, const char* key) const
{
    const Section* s = Find(section);
    if (!s || !key)
        return nullptr;
    for (auto k = s->keys.rbegin(); k != s->keys.rend(); ++k)
        if (k->name == key)
            return k->value.c_str();
    return nullptr;
}

int32_t IniFile::ReadInt(const char* section, const char* key, int32_t fallback) const
{
    const char* value = FindKey(section, key);
    // The fallback stands for a missing key alone; a value that is present goes to the conversion
    // whatever its text.
    return value ? Crt_StrToL32(value) : fallback;
}

bool IniFile::WriteKey(const char* section, const char* key, const char* value)
{
    if (!section || !key)
        return false;
    m_dirty = true;
    // This section name is a command channel and is not stored. The dirty mark is set above, so a
    // flush writes the file of a named object even without another edit.
    if (std::strcmp(section, "SYSTEM_COMMAND") == 0) {
        if (std::strcmp(key, "INI_FILE_FLUSH") == 0 && value && std::strcmp(value, "NOW") == 0)
            Serialise();
        return true;
    }
    Section* s = Find(section);
    if (!s) {
        m_sections.push_back({section, {}});
        s = &m_sections.back();
    }
    for (auto k = s->keys.rbegin(); k != s->keys.rend(); ++k)
        if (k->name == key) {
            k->value = value ? value : "";
            return true;
        }
    s->keys.push_back({key, value ? value : ""});
    return true;
}

bool IniFile::DeleteKey(const char* section, const char* key)
{
    Section* s = Find(section);
    if (!s || !key)
        return false;
    for (auto k = s->keys.rbegin(); k != s->keys.rend(); ++k)
        if (k->name == key) {
            // A reverse iterator's base lies one past its element, so the step gives the forward
            // iterator of the same key: for the last of three keys, index 2 and not 3. An earlier
            // key of that name becomes visible again.
            s->keys.erase(std::next(k).base());
            m_dirty = true;
            return true;
        }
    return false;
}

bool IniFile::DeleteSection(const char* section)
{
    if (!section)
        return false;
    for (auto s = m_sections.rbegin(); s != m_sections.rend(); ++s)
        if (s->name == section) {
            m_sections.erase(std::next(s).base());
            m_dirty = true;
            return true;
        }
    return false;
}

std::string IniFile::Serialise()
{
    std::string text;
    // Written back to front, so sections a, b come out as b, a, and their keys likewise. The
    // quotes keep "#", ";" and outer blanks in a value when ReadKey reads it again.
    for (auto s = m_sections.rbegin(); s != m_sections.rend(); ++s) {
        text += "[" + s->name + "]\r\n";
        for (auto k = s->keys.rbegin(); k != s->keys.rend(); ++k)
            text += k->name + "=\"" + k->value + "\"\r\n";
    }
    // The text is returned in either case; clearing the mark keeps a second call without edits
    // from writing again.
    if (m_dirty && m_named) {
        LoadSave_WriteSaveFile(m_name.c_str(), text.data(), text.size());
        m_dirty = false;
    }
    return text;
}
