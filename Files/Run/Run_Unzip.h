#pragma once
// Unpacking a zip archive into a folder (the zip_unzip built-in).

// Writes every entry of the archive below the folder and returns the number of
// entries. Name slot i (slots slotSize bytes apart, at most numSlots of them)
// receives "folder/name" of entry i, or the empty text for an entry that was
// refused. An entry is refused when its name is absolute, has a ".."
// component or its path would leave the folder; refused entries are reported
// on the debug console, counted and not written. Entries of size 0 are
// counted and not written. A failed read stops the unpacking: the entry is
// reported and the number of entries before it is returned. 0 when the
// archive cannot be opened.
int Command_Unzip(const char* zipFile, const char* folder, int numSlots, int slotSize, char* names);
