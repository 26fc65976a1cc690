/*
 * Computes the size of all headers and offset lists first, so the data block can be built
 * separately with final file offsets already in it. The lists gathered meanwhile are then written
 * out ahead of that block, and nothing needs patching.
 */
#include "DebugInfoWriter.h"

#include <utility>

namespace vlpack {

namespace {
void PutWord(std::vector<uint8_t>& to, uint32_t w)
{
    for (int i = 0; i < 4; ++i)
        to.push_back(uint8_t(w >> (8 * i)));
}
} // namespace

std::vector<uint8_t> DebugInfoFile(const std::vector<DebugCode>& codes, const std::vector<std::string>& instances)
{
    const uint32_t n = uint32_t(codes.size()), m = uint32_t(instances.size());
    // FORM takes 8 bytes, each list chunk 12 (tag, length, count) plus 4 per entry, and the DATA
    // header 8. One code and no instances give 8 + 32 + 12 + 8 = 60.
    const uint32_t dataStart = 8 + 2 * (12 + 4 * n) + (12 + 4 * m) + 8;
    std::vector<uint8_t> data;
    std::vector<uint32_t> lineAt, textWordAt, nameWordAt;
    // A word naming the text that follows it.
    auto text = [&](const std::string& t) {
        // The 4 skips this word itself: with dataStart 60 and no data yet, it holds 64.
        PutWord(data, dataStart + uint32_t(data.size()) + 4);
        data.insert(data.end(), t.begin(), t.end());
        data.push_back(0);
        while (data.size() % 4 != 0)
            data.push_back(0);
    };
    for (const DebugCode& c : codes) {
        lineAt.push_back(dataStart + uint32_t(data.size()));
        PutWord(data, uint32_t(c.lines.size()));
        for (uint32_t w : c.lines)
            PutWord(data, w);
        // The list entry leads to the word holding the text's offset, not to the text.
        textWordAt.push_back(dataStart + uint32_t(data.size()));
        text(c.source);
    }
    for (const std::string& name : instances) {
        nameWordAt.push_back(dataStart + uint32_t(data.size()));
        text(name);
    }
    std::vector<uint8_t> file;
    auto chunk = [&](const char* tag, uint32_t length) {
        for (int i = 0; i < 4; ++i)
            file.push_back(uint8_t(tag[i]));
        PutWord(file, length);
    };
    chunk("FORM", dataStart + uint32_t(data.size()) - 8);
    const std::pair<const char*, const std::vector<uint32_t>*> lists[] = {
        {"DBGI", &lineAt}, {"SCPT", &textWordAt}, {"INST", &nameWordAt}};
    for (const auto& [tag, list] : lists) {
        chunk(tag, 4 + 4 * uint32_t(list->size()));
        PutWord(file, uint32_t(list->size()));
        for (uint32_t at : *list)
            PutWord(file, at);
    }
    chunk("DATA", uint32_t(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    return file;
}

} // namespace vlpack
