#pragma once
// Writes zip archives for the unzip tests.
#include <cstdint>
#include <string>
#include <vector>

struct ZipEntry {
    std::string name; // a trailing '/' makes a folder entry
    std::string data;
    bool link = false; // a Unix symbolic link whose target is data
};
// Writes the archive (deflated, or stored: stored entries keep their bytes
// visible in the file); fails the current test when libzip refuses.
void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries, bool stored = false);
// Sets the uncompressed size every local and central header of the archive
// claims (the first entry's, in an archive of one entry).
void ZipClaimSize(const std::string& path, uint32_t size);
