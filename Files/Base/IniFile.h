#pragma once
// Ini texts as lists of sections and keys: a forgiving parser that skips what
// it cannot read, lookups, changes, and the whole text written back into the
// save area. Names and values are byte texts compared exactly.
//
// New sections and keys go to the head of their list, so a later entry of a
// name hides an earlier one, and a write-back reverses the order of both.
#include <cstdint>
#include <string>
#include <vector>

class IniFile {
public:
    IniFile() = default;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;

    // Keeps the name and parses the file (the save-area copy, else the one
    // beside the game); false when it exists in neither place (an empty ini
    // file that can be written).
    bool Open(const char* name);
    // Parses the settings file at a path as it stands (LoadSave_ReadSettingsFile:
    // one over the settings size limit is not read); never written back.
    bool OpenPath(const std::string& path);
    // Parses a copy of the text; the ini file has no name.
    void OpenFromString(const char* text);

    bool SectionExists(const char* section) const;
    // The key's value, or null.
    const char* FindKey(const char* section, const char* key) const;
    // The value read as a decimal integer (C library rules), or the default.
    int32_t ReadInt(const char* section, const char* key, int32_t fallback) const;
    // Stores the value (empty for null); false when section or key is null.
    // Section "SYSTEM_COMMAND", key "INI_FILE_FLUSH", value "NOW" writes the file now.
    bool WriteKey(const char* section, const char* key, const char* value);
    bool DeleteKey(const char* section, const char* key);
    bool DeleteSection(const char* section);
    // The whole text; written to the save area first when changed and named.
    std::string Serialise();
    bool Dirty() const { return m_dirty; }

private:
    struct Key {
        std::string name;
        std::string value;
    };
    struct Section {
        std::string name;
        std::vector<Key> keys; // newest last
    };
    void Parse(const std::vector<uint8_t>& text);
    Section* Find(const char* section);
    const Section* Find(const char* section) const;

    std::string m_name; // empty: not written back
    bool m_named = false;
    std::vector<Section> m_sections; // newest last
    bool m_dirty = false;
};
