/*
 * Makes zip files with libzip and can then falsify the sizes in their headers. MakeZip adds the
 * entries in the given order and writes the file on closing; ZipClaimSize then patches that
 * finished file as plain bytes, leaving the packed data as it was.
 */
#include "support/ZipArchive.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <zip.h>

void MakeZip(const std::string& path, const std::vector<ZipEntry>& entries, bool stored)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr) << error;
    for (const ZipEntry& entry : entries) {
        zip_int64_t index;
        if (!entry.name.empty() && entry.name.back() == '/') {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            // The source only points at entry.data (the last argument, 0, keeps libzip from
            // freeing it). The bytes are read in zip_close, so entries must stay alive and
            // unchanged until then.
            zip_source_t* source = zip_source_buffer(archive, entry.data.data(), entry.data.size(), 0);
            ASSERT_NE(source, nullptr);
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        ASSERT_GE(index, 0) << entry.name << ": " << zip_strerror(archive);
        if (stored)
            zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
        // The Unix mode sits in the upper 16 bits of the attributes; 0120777 is a symbolic link
        // with all permissions.
        if (entry.link)
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             zip_uint32_t(0120777) << 16);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

void ZipClaimSize(const std::string& path, uint32_t size)
{
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // Where the four-byte uncompressed size lies, counted from the signature, in a local header
    // and in a central one.
    const struct {
        const char* signature;
        size_t sizeAt;
    } headers[] = {{"PK\x03\x04", 22}, {"PK\x01\x02", 24}};
    for (const auto& header : headers) {
        for (size_t at = bytes.find(header.signature); at != std::string::npos;
             at = bytes.find(header.signature, at + 4)) {
            ASSERT_LE(at + header.sizeAt + 4, bytes.size());
            for (int i = 0; i < 4; ++i)
                bytes[at + header.sizeAt + i] = char((size >> (8 * i)) & 0xFF);
        }
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
