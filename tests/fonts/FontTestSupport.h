#pragma once
// Shared by the font tests: a font table read from a packed FONT chunk, the
// lines of a split text as UTF-8, and a save folder holding a Debian font file.
#include <cstdint>
#include <string>
#include <vector>

#include "GameDescription.h"

// A texture font without a page: codes 32..126 of the given advance (and
// U+25AF when asked), each glyph 8 x 12.
vlpack::Font BlockFont(const std::string& name, int16_t advance, bool withMissingGlyph);

// Packs the fonts into a container kept by the caller and reads its FONT
// chunk into a fresh font table.
void LoadFonts(const std::vector<vlpack::Font>& fonts, std::vector<uint8_t>* container);

// The lines as UTF-8 (code points below 0x80 only).
std::vector<std::string> SplitLines(const char* text, int wrapWidth);

// DejaVu Sans from the Debian package fonts-dejavu-core.
extern const char* const kDejaVuSans;
// A new save folder (the runner's save prefix for the test) holding a copy
// of the file under the name given; returns the folder.
std::string SaveFolderWith(const std::string& source, const std::string& name);
// Restores the save prefix.
void ForgetSaveFolder();
