// The language table read from a LANG chunk: records of every language with
// one text per entry (pointers into the container, offset 0 for none), an
// empty table with the current language -1 when a count is 0, and counts
// that claim more than the chunk holds refused.
#include "Files/Language/Language_Main.h"
#include "Files/Run/GameChunk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A container image: an 8-byte header, the chunk's words, then the texts
// (each a length word, its bytes and a zero byte), with offsets from the
// start of the image.
class LangImage {
public:
    // Words of the chunk; text(i) stands for the offset of the i-th text.
    void Word(uint32_t value) { m_words.push_back({value, -1}); }
    void Text(const std::string& text)
    {
        m_words.push_back({0, int(m_texts.size())});
        m_texts.push_back(text);
    }
    void None() { Word(0); }

    // The chunk over the built image (which the caller keeps alive).
    GameChunk Build(std::vector<uint8_t>* image, uint32_t chunkLength = UINT32_MAX)
    {
        const uint32_t start = 8;
        const uint32_t length = uint32_t(m_words.size() * 4);
        image->assign(start + length, 0);
        std::memcpy(image->data(), "FORM", 4);
        std::vector<uint32_t> offsets;
        for (const std::string& text : m_texts) {
            const uint32_t size = uint32_t(text.size());
            image->insert(image->end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
            offsets.push_back(uint32_t(image->size()));
            image->insert(image->end(), text.begin(), text.end());
            image->push_back(0);
        }
        for (size_t i = 0; i < m_words.size(); ++i) {
            const uint32_t v = m_words[i].text >= 0 ? offsets[size_t(m_words[i].text)] : m_words[i].value;
            std::memcpy(image->data() + start + i * 4, &v, 4);
        }
        return GameChunk{image->data(), uint32_t(image->size()), GameChunk_Tag("LANG"), start,
                         chunkLength == UINT32_MAX ? length : chunkLength};
    }

private:
    struct Entry {
        uint32_t value;
        int text;
    };
    std::vector<Entry> m_words;
    std::vector<std::string> m_texts;
};

TEST(LanguageTableTest, TwoLanguagesOfThreeEntriesWithANullText)
{
    LangImage lang;
    lang.Word(7); // not read
    lang.Word(2);
    lang.Word(3);
    for (const char* name : {"title", "start", "quit"})
        lang.Text(name);
    lang.Text("English");
    lang.Text("GB");
    for (const char* text : {"Open Field", "Start", "Quit"})
        lang.Text(text);
    lang.Text("Suomi");
    lang.None(); // no region
    lang.Text("Avoin pelto");
    lang.None(); // an entry without text
    lang.Text("Lopeta");
    std::vector<uint8_t> image;
    Language_Load(lang.Build(&image));

    EXPECT_EQ(Language_Current(), 0);
    ASSERT_EQ(Language_EntryCount(), 3u);
    EXPECT_STREQ(Language_EntryName(1), "start");
    EXPECT_EQ(Language_EntryName(3), nullptr);
    const std::vector<LanguageRecord>& records = Language_Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_STREQ(records[0].name, "English");
    EXPECT_STREQ(records[0].region, "GB");
    ASSERT_EQ(records[0].strings.size(), 3u);
    EXPECT_STREQ(records[0].strings[2], "Quit");
    EXPECT_STREQ(records[1].name, "Suomi");
    EXPECT_EQ(records[1].region, nullptr);
    ASSERT_EQ(records[1].strings.size(), 3u);
    EXPECT_STREQ(records[1].strings[0], "Avoin pelto");
    EXPECT_EQ(records[1].strings[1], nullptr);
    EXPECT_STREQ(records[1].strings[2], "Lopeta");
    // The texts are the container's own bytes, not copies.
    EXPECT_GE(reinterpret_cast<const uint8_t*>(records[0].name), image.data());
    EXPECT_LT(reinterpret_cast<const uint8_t*>(records[0].name), image.data() + image.size());
}

TEST(LanguageTableTest, NoLanguageOrNoEntryLeavesAnEmptyTable)
{
    struct Case {
        const char* what;
        uint32_t languages, entries;
    };
    const Case cases[] = {{"the game's 12-byte chunk", 0, 0}, {"entries without a language", 0, 2}, {"languages without entries", 2, 0}};
    for (const Case& c : cases) {
        // A full table first, which the empty chunk replaces.
        LangImage full;
        full.Word(0);
        full.Word(1);
        full.Word(1);
        full.Text("title");
        full.Text("English");
        full.Text("GB");
        full.Text("Open Field");
        std::vector<uint8_t> fullImage;
        Language_Load(full.Build(&fullImage));
        ASSERT_EQ(Language_Current(), 0);

        LangImage lang;
        lang.Word(0);
        lang.Word(c.languages);
        lang.Word(c.entries);
        for (uint32_t e = 0; e < c.entries; ++e)
            lang.Text("entry");
        for (uint32_t l = 0; l < c.languages; ++l) {
            lang.Text("name");
            lang.Text("region");
        }
        std::vector<uint8_t> image;
        Language_Load(lang.Build(&image));
        EXPECT_EQ(Language_Current(), -1) << c.what;
        EXPECT_EQ(Language_EntryCount(), 0u) << c.what;
        EXPECT_TRUE(Language_Records().empty()) << c.what;
    }
}

TEST(LanguageTableTest, CountsBeyondTheChunkAreRefused)
{
    struct Case {
        const char* what;
        uint32_t languages, entries;
        uint32_t chunkLength; // UINT32_MAX: all the words
    };
    const Case cases[] = {
        {"more languages than records", 3, 1, UINT32_MAX},
        {"more entries than names", 1, 0x40000000, UINT32_MAX},
        {"a chunk shorter than its counts", 0, 0, 8},
    };
    for (const Case& c : cases) {
        LangImage lang;
        lang.Word(0);
        lang.Word(c.languages);
        lang.Word(c.entries);
        lang.Text("title");
        lang.Text("English");
        lang.Text("GB");
        lang.Text("Open Field");
        std::vector<uint8_t> image;
        EXPECT_THROW(Language_Load(lang.Build(&image, c.chunkLength)), GameDataError) << c.what;
        EXPECT_EQ(Language_Current(), -1) << c.what;
    }
}

} // namespace
