#pragma once
// The JSON grammar (RFC 8259) checked over a text before json-c parses it:
// json-c also takes forms that are no JSON (single quotes, NaN, leading
// zeros, control characters in strings, "2."), which the readers of outside
// JSON refuse. Bytes from 0x80 up stand in strings as they are, UTF-8 or not:
// json-c takes them so, and json_encode writes a text's bytes as they are, so
// that what it wrote reads back.
#include <cstddef>

// The byte offset of the first byte that breaks the grammar (the length when
// the text ends early), or -1 when the whole text is one JSON value with
// white space around it. Linear in the length, no recursion.
long JSON_GrammarError(const char* text, size_t length);
