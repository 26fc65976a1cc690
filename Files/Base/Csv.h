#pragma once
// CSV reading and the small text routines of the support layer.
#include <cstdint>

// CR characters plus LF characters that do not directly follow a CR (CR LF
// counts once); a last line without a break is not counted. Null or empty: 0.
int Text_CountLineBreaks(const char* text);
// Cuts the text in place at every CR and LF and returns count line starts
// (memory manager, the caller frees the array); null for a null or empty text
// or a count of 0 or less.
char** Text_CutLines(char* text, int count);
// The rows of a CSV text, cut in place: every line ended by a break, plus a
// last line without one. *rows receives their number; null when there is none.
char** Csv_SplitRows(char* text, int* rows);
// 1 plus the commas outside quoted text.
int Csv_CountFields(const char* line);

// Receives one cell's text (valid only during the call).
using CsvCellSink = void (*)(void* context, int column, int row, const char* text);
// Splits each line into fields (quotes open at the start of a field, close
// before a comma or the end, and a doubled quote stands for one) and hands
// every field to the sink. False for a null line list; 0 rows succeed.
bool Csv_ParseRows(char** lines, int rows, CsvCellSink sink, void* context);

// Old-format games: rewrites the text in place, "#" becoming a carriage return
// and "\#" a "#"; new-format games leave it. Returns the length in code points.
int Text_ConvertHashNewlines(char* text, bool newFormatGame);
// A new memory-manager text of the low byte of every UTF-16 unit.
char* Text_NarrowCopy(const uint16_t* wide);
