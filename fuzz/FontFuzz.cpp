// libFuzzer target of the font readers: an input is either a font file opened
// with FreeType by font_add (first byte even) or a text laid out and measured
// with a file font and a texture-like block font (first byte odd). Every
// loaded font then measures and rasterises a text of many characters into a
// small glyph cache, so cells are reused, and a running game plays a few
// steps while the font lives. Bad input must leave an empty font
// with a message, never read or write out of bounds.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "Files/Base/Console.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Run/GameData.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/GameFile.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "SaveLoadFuzzGame.h"

namespace {

std::string g_folder;

void Exercise(CFontVL* font)
{
    if (!font) return;
    uint16_t text[200];
    for (int i = 0; i < 199; ++i) text[i] = uint16_t(32 + i * 37 % 700);
    text[199] = 0;
    font->StringWidth(text);
    for (int i = 0; i < 199; ++i) font->GetGlyph(text[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DummyConsole quiet;
    savefuzz::Running();
    dbg_csol = silent_csol = rel_csol = &quiet;
    if (g_folder.empty()) {
        g_folder = std::filesystem::temp_directory_path().string() + "/vl_font_fuzz_" + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(g_folder);
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", g_folder + "dejavu.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
        Platform_SetSavePrePend(g_folder);
        GR_Texture_SetCreateOnDemand(true); // no device: glyph caches keep their pixels
    }
    if (size < 3) return 0;
    g_BuiltinGlobals.fontTexturePageSize = 64 + data[1] % 4 * 32;
    Font_Init();
    if (data[0] % 2 == 0) {
        FILE* file = std::fopen((g_folder + "input.ttf").c_str(), "wb");
        if (!file) return 0;
        std::fwrite(data + 3, 1, size - 3, file);
        std::fclose(file);
        g_FontAddAntialias = data[2] & 1;
        Exercise(Font_Get(Font_Add("input.ttf", 1 + data[2] % 64, false, false, 32, 127)));
    } else {
        std::string text(reinterpret_cast<const char*>(data + 3), size - 3);
        g_GameHeader.newFormat = (data[2] & 1) != 0;
        int font = Font_Add("dejavu.ttf", 8 + data[2] % 24, false, false, 32, 127);
        for (int choice : {font, -1}) {
            Text_SetFont(choice);
            for (int wrap : {-1, 0, int(data[1]), 10 * int(data[1])}) {
                Text_Width(text.c_str(), -1, wrap);
                Text_Height(text.c_str(), -1, wrap);
            }
        }
        Exercise(Font_Get(font));
    }
    savefuzz::PlaySteps(2);
    Font_Init();
    Draw_FreeDefaultFont();
    GR_Texture_DeleteAll();
    return 0;
}
