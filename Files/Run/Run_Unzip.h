#pragma once
// Unpacking a zip archive into a folder (the zip_unzip built-in).
//
// zip_unzip (Files/Run/Run_Unzip: into a save-area folder; links, absolute names and names leaving
// the folder refused, archives claiming more than 100 times their size refused whole, entries
// streamed and never past their claim).
#include <cstdint>

// The most bytes an archive may unpack to: kUnzipMostRatio times its own size
// plus 1 MiB. Genuine archives rarely shrink their data a hundredfold; a bomb
// claiming more is refused whole.
constexpr uint64_t kUnzipMostRatio = 100;
uint64_t Unzip_MostUnpackedBytes(uint64_t archiveBytes);

// Writes every entry of the archive below the folder and returns the number of
// entries, or 0 without writing anything when the entries claim more than
// Unzip_MostUnpackedBytes of the archive's size; no entry is unpacked past
// its claim (more data fails its read). Name slot i (slots slotSize bytes apart, at most numSlots of them)
// receives "folder/name" of entry i, or the empty text for an entry that was
// refused. An entry is refused when its name is absolute, has a ".."
// component, its path would leave the folder, or it is a symbolic link; refused entries are reported
// on the debug console, counted and not written. Entries of size 0 are
// counted and not written. A failed read stops the unpacking: the entry is
// reported, its partial file removed, and the number of entries before it is
// returned. 0 when the
// archive cannot be opened.
int Command_Unzip(const char* zipFile, const char* folder, int numSlots, int slotSize, char* names);
