#pragma once
// A small assembler for bytecode: turns a readable instruction list into a
// CODE entry of a game description (with its FUNC occurrences and string
// operands), so that tests, fixtures and fuzz seeds can write bytecode games.
//
// One instruction a line; ';' starts a comment; "name:" defines a label.
//   push.d 2.5 | push.f 1.5 | push.i 7 | push.l 9000000000 | push.b true
//   push.s "text"                 a STRG entry (pooled by the writer); escapes \n \r \t
//                                 \\ \" and \xHH (two hex digits, one byte), any other refused
//   push.e -3                     the immediate form
//   push.i @label                 the label's byte offset in the code (handler offsets of try blocks)
//   pushi -3                      push.i with a 16-bit immediate
//   pushl 100000 | pushg 100000 | pushb 12    local, global, built-in variable ids
//   pop.e.i 1                     pop with a type pair and an immediate
//   popz.v | dup.v 1 | dup.d 0x8002
//   conv.i.v | add.i.d | sub.v.v | ... | neg.v | not.b   (first type, then second)
//   set.i.i lt                    lt le eq ne ge gt, or a number
//   b label | bt label | bf label
//   push.v self 100003 | push.v stacktop 100003 [] | pop.v.v local 100000 | pop.i.d global 100001
//                                 variable push and stores: a target (self other all noone
//                                 global builtin local selflocal member key scope chain arg
//                                 none, stacktop, or a number) and a variable id; flags "[]"
//                                 (element index from the stack), "+inst", "!del"
//   pushenv end | pushenv.v end | popenv start | popenv.drop    with blocks
//   call.v 2                      a call of the method value on the stack
//   call.i show_debug_message 1   a function by name (bound through FUNC) and the argument count
//   call.i #12 1                  a function index as it is
//   ret.v | exit.i | break 3 | word 0x12345678
// A trailing "|0x8000" ORs bits into the instruction word (modes, the
// unsigned shift). The first type is bits 16 to 19 (the top operand, or the
// conversion's source), the second bits 20 to 23.
#include <stdexcept>
#include <string>

#include "GameDescription.h"

namespace vlpack {

// Appends the assembled code as a new bytecode entry of the game; its index.
// Throws std::invalid_argument (with the line) for text it cannot read.
int Assemble(GameDescription& game, const std::string& entryName, const std::string& source);

} // namespace vlpack
