#pragma once
// The "File.." group of built-ins: binary and text file slots, the single-file
// interface, file tests, copies and searches, directories, file names,
// programs and parameters, and the ini files.
//
// InitFileFunctions (Function_File): file slots, the single file, file tests, copies and searches,
// directories, file names, programs (an argument list, never a shell), parameters, ini files
// (Files/Base/IniFile), File_CloseAll at shutdown.
//
// load_csv (a grid of strings, at most 16 cells per byte of the file).

// Registers the group in its fixed order; the file slots are emptied first.
void InitFileFunctions();
// Closes every open file slot (written files go back to disk) and the ini
// file without writing it; the runner's shutdown calls it.
void File_CloseAll();
