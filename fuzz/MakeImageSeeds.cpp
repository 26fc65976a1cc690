// Writes the built-in images below 64 KiB (the DDS shapes and font page) into
// a folder: seeds of the image fuzz target.
//   builtin_image_seeds <folder>
#include <fstream>
#include <string>

#include "Files/Graphics/Graphics_BuiltinTexture.h"

int main(int argc, char** argv)
{
    if (argc != 2 || !GR_BuiltinTexture_Register(g_BuiltinTextureTable, g_BuiltinTextureTableSize))
        return 2;
    for (int n = 0; n < GR_BuiltinTexture_Count(); ++n) {
        size_t size = 0;
        const uint8_t* image = GR_BuiltinTexture_Image(n, &size);
        if (size > 65536)
            continue;
        std::ofstream out(std::string(argv[1]) + "/builtin" + std::to_string(n), std::ios::binary);
        out.write(reinterpret_cast<const char*>(image), std::streamsize(size));
    }
    return 0;
}
