/*
 * Builds the inputs of the font tests and reads their results back. Fonts go through the real
 * packer and chunk reader, so a test sees what a game file would give. The save folder is
 * process-wide state: a test that sets it has to restore it afterwards.
 */
#include "FontTestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Run/GameChunk.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "support/TestPaths.h"

const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

vlpack::Font BlockFont(const std::string& name, int16_t advance, bool withMissingGlyph)
{
    vlpack::Font font;
    font.name = name;
    font.faceName = name;
    std::vector<uint16_t> codes;
    for (uint16_t c = 32; c < 127; ++c) codes.push_back(c);
    if (withMissingGlyph) codes.push_back(0x25AF);
    for (uint16_t c : codes) {
        vlpack::FontGlyph g;
        g.code = c;
        g.width = 8;
        g.height = 12;
        g.shift = advance;
        font.glyphs.push_back(g);
    }
    return font;
}

void LoadFonts(const std::vector<vlpack::Font>& fonts, std::vector<uint8_t>* container)
{
    vlpack::GameDescription game;
    game.fonts = fonts;
    vlpack::Room room;
    room.name = "room0";
    game.rooms = {room};
    *container = vlpack::Pack(game).container;
    // Empties the font table first, so indices do not depend on earlier tests.
    Font_Init();
    bool found = false;
    GameChunk_Walk(container->data(), uint32_t(container->size()), [&](const GameChunk& chunk) {
        if (chunk.tag == GameChunk_Tag("FONT")) found = Font_Load(chunk);
    });
    // A fatal assertion leaves only this function; the caller's test carries on unless it checks
    // for the failure.
    ASSERT_TRUE(found);
}

std::vector<std::string> SplitLines(const char* text, int wrapWidth)
{
    TextLineList list;
    Text_CurrentFont();
    Text_SplitLines(text, wrapWidth, &list);
    std::vector<std::string> lines;
    for (int i = 0; i < list.Count(); ++i) {
        std::string line;
        for (const uint16_t* u = list.Line(i); *u; ++u) line += char(*u);
        lines.push_back(line);
    }
    return lines;
}

std::string SaveFolderWith(const std::string& source, const std::string& name)
{
    // The closing slash is needed because file names are appended directly to the folder.
    std::string folder = TestPaths::MakeTempDir("fonts") + "/";
    std::filesystem::copy_file(source, folder + name);
    Platform_SetSavePrePend(folder);
    return folder;
}

void ForgetSaveFolder() { Platform_SetSavePrePend(""); }
