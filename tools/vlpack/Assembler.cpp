/*
 * Turns the text of one code entry into 32-bit instruction words and adds the result to a game
 * description. Assemble reads the source line by line: Tokens splits a line, the mnemonic and its
 * dotted types choose an encoding, and Word packs opcode, types and low bits together. Labels may
 * be used before they are defined, so jumps and label offsets are noted during the pass and filled
 * in after it. Strings and named calls get a zero operand and a record of where they occur. The
 * game is changed only once the whole source has assembled.
 */
#include "Assembler.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <vector>

namespace vlpack {

namespace {

// Mnemonics written with two types, as in "conv.i.v". The "pop" here is reached only when its
// first type is neither v nor i, because Assemble handles variable stores earlier.
const std::map<std::string, uint32_t> kTwoTypeOps = {
    {"conv", 0x07}, {"mul", 0x08}, {"div", 0x09}, {"rem", 0x0A}, {"mod", 0x0B}, {"add", 0x0C}, {"sub", 0x0D},
    {"and", 0x0E},  {"or", 0x0F},  {"xor", 0x10}, {"shl", 0x13}, {"shr", 0x14}, {"set", 0x15}, {"pop", 0x45},
};
// Mnemonics written with one type. For "call" only the presence of the key matters: its branch in
// Assemble writes the opcode itself.
const std::map<std::string, uint32_t> kOneTypeOps = {
    {"neg", 0x11}, {"not", 0x12}, {"popz", 0x9E}, {"dup", 0x86}, {"ret", 0x9C}, {"exit", 0x9D}, {"call", 0xD9},
};
// Assemble shifts these codes into bits 8 to 15 of a "set" word, so "ge" becomes 0x500.
const std::map<std::string, int> kComparisons = {{"lt", 1}, {"le", 2}, {"eq", 3}, {"ne", 4}, {"ge", 5}, {"gt", 6}};

// Gives the four-bit code of a type suffix, and throws on an unknown one so that a mistyped suffix
// cannot become a valid-looking word.
int TypeCode(const std::string& t)
{
    static const std::map<std::string, int> codes = {{"d", 0}, {"f", 1}, {"i", 2}, {"l", 3}, {"b", 4},  {"v", 5},
                                                      {"s", 6}, {"ds", 7}, {"~", 8}, {"u", 9}, {"e", 15}};
    auto it = codes.find(t);
    if (it == codes.end()) throw std::invalid_argument("unknown type ." + t);
    return it->second;
}

// Packs an instruction word. The second type sits above the first: "pop.v.i" on self has types 5
// and 2 and immediate 0xFFFF, giving 0x4525FFFF. Everything is masked to its field, so a negative
// low value keeps its low 16 bits and cannot spill into the types.
uint32_t Word(uint32_t opcode, int type1, int type2, uint32_t low)
{
    return opcode << 24 | uint32_t(type2 & 0xf) << 20 | uint32_t(type1 & 0xf) << 16 | (low & 0xffff);
}

// Declared ahead because Target and VariableReference use it before its definition.
long long Number(const std::string& text);

// A variable target by name or number.
int32_t Target(const std::string& t)
{
    static const std::map<std::string, int32_t> names = {
        {"self", -1},   {"other", -2},  {"all", -3},     {"noone", -4},  {"global", -5},
        {"builtin", -6}, {"local", -7}, {"selflocal", -8}, {"member", -9}, {"key", -10},
        {"scope", -11}, {"chain", -12}, {"arg", -13},    {"none", -14},  {"stacktop", 0},
    };
    auto it = names.find(t);
    // Anything that is not one of the names must parse as a number, so a misspelt name ends in
    // Number's exception.
    return it != names.end() ? it->second : int32_t(Number(t));
}

// The reference operand of a variable push or store: "TARGET ID" and flags
// ("[]" the element index from the stack, "+inst" adds 100000 to the target,
// "!del" clears the stored value's deletable flag); target "stacktop" takes
// the target from the stack. The word's immediate and the operand.
std::pair<uint32_t, uint32_t> VariableReference(const std::vector<std::string>& t, size_t at)
{
    if (t.size() < at + 2) throw std::invalid_argument("a target and a variable id expected");
    // The test is on the word itself, not on the value: "stacktop" and a plain 0 both give
    // immediate 0, but only the plain 0 gets the 0x20000000 bit.
    const bool fromStack = t[at] == "stacktop";
    const int32_t target = Target(t[at]);
    // The id keeps the low 28 bits and leaves the top four for flags. Id 7 on self gives
    // 0xA0000007; on stacktop it gives 0x80000007.
    uint32_t ref = uint32_t(Number(t[at + 1])) & 0x0fffffffu;
    ref |= 0x80000000u;
    if (!fromStack) ref |= 0x20000000u;
    for (size_t i = at + 2; i < t.size(); ++i) {
        // This flag works the other way round: the top bit is set by default and an element access
        // clears it, so id 7 on self with "[]" is 0x20000007.
        if (t[i] == "[]") ref &= ~0x80000000u;
        else if (t[i] == "+inst") ref |= 0x40000000u;
        else if (t[i] == "!del") ref |= 0x10000000u;
        else throw std::invalid_argument("unknown variable flag " + t[i]);
    }
    return {uint32_t(target) & 0xffffu, ref};
}

// Parses a whole token as an integer, throwing on an empty text or trailing characters. Base 0
// lets the prefix choose the base: "0x10" is 16, but "010" is octal and gives 8.
long long Number(const std::string& text)
{
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != 0) throw std::invalid_argument("not a number: " + text);
    return v;
}

// A line's tokens; a quoted text stays one token (quotes kept).
std::vector<std::string> Tokens(const std::string& line)
{
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        if (line[i] == ' ' || line[i] == '\t') {
            ++i;
            continue;
        }
        // A semicolon starts a comment only where a token would begin; inside a token or a quoted
        // text it is an ordinary character.
        if (line[i] == ';') break;
        size_t start = i;
        if (line[i] == '"') {
            // In a quoted text a backslash takes the next character with it, so an escaped quote
            // does not end the token.
            ++i;
            while (i < line.size() && line[i] != '"') i += line[i] == '\\' ? 2 : 1;
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        }
        // An unclosed text can leave the index past the end of the line; substr then simply stops
        // at the line's end, and Unquote is left to reject the token.
        out.push_back(line.substr(start, i - start));
    }
    return out;
}

// Strips the quotes and resolves the escapes of a token made by Tokens. Malformed texts throw,
// unknown escapes included.
std::string Unquote(const std::string& token)
{
    if (token.size() < 2 || token.front() != '"' || token.back() != '"')
        throw std::invalid_argument("a text is quoted: " + token);
    std::string out;
    const size_t end = token.size() - 1; // the closing quote
    for (size_t i = 1; i < end; ++i) {
        if (token[i] != '\\') {
            out += token[i];
            continue;
        }
        // Reaching the closing quote here means that the quote itself was escaped, so the text was
        // never really closed.
        if (++i >= end)
            throw std::invalid_argument("a text ends in a lone backslash: " + token);
        switch (token[i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'x': {
            // Positions at or past the closing quote read as a zero character, which is no hex
            // digit, so a cut-off escape throws.
            const auto hex = [&](size_t at) {
                const char c = at < end ? token[at] : '\0';
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                throw std::invalid_argument("\\x takes two hex digits: " + token);
            };
            // Exactly two digits are taken: \x41 gives 4 * 16 + 1 = 65, and a third digit would be
            // ordinary text. The index then moves to the last digit and the loop steps past it.
            out += char(hex(i + 1) * 16 + hex(i + 2));
            i += 2;
            break;
        }
        default: throw std::invalid_argument(std::string("an unknown escape \\") + token[i] + ": " + token);
        }
    }
    return out;
}

} // namespace

// Assembles the source as a new entry and returns its index in the entry list. A bad line or
// missing label throws std::invalid_argument before the game is touched, so a failed call leaves
// no partial entry behind.
int Assemble(GameDescription& game, const std::string& entryName, const std::string& source)
{
    // The index the entry will have once appended. The string and call records use it in advance,
    // so no other entry may be added in between.
    const int entryIndex = int(game.bytecode.entries.size());
    BytecodeEntry entry;
    entry.name = entryName;
    std::vector<uint32_t>& words = entry.words;
    std::map<std::string, size_t> labels;
    std::vector<std::pair<size_t, std::string>> jumps; // word index, label
    std::vector<std::pair<size_t, std::string>> offsets; // operand word index, label
    std::vector<BytecodeString> strings;
    std::vector<std::pair<std::string, uint32_t>> calls; // function name, offset

    std::istringstream in(source);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        std::vector<std::string> t = Tokens(line);
        if (t.empty()) continue;
        try {
            if (t[0].back() == ':') {
                // A label stands for the next word to be written, so it may share a line with an
                // instruction or come after the last one. If a label is repeated, the later
                // definition wins.
                labels[t[0].substr(0, t[0].size() - 1)] = words.size();
                t.erase(t.begin());
                if (t.empty()) continue;
            }
            uint32_t extra = 0;
            // A last token such as "|0x10" holds extra bits for the instruction's first word. It
            // is removed here because VariableReference would reject it as an unknown flag.
            if (t.back().size() > 1 && t.back()[0] == '|') {
                extra = uint32_t(Number(t.back().substr(1)));
                t.pop_back();
            }
            std::vector<std::string> parts;
            {
                std::string m = t[0];
                size_t dot;
                // Only the mnemonic is split at dots: "pop.v.i" becomes pop, v and i, while an
                // operand such as 1.5 stays whole.
                while ((dot = m.find('.')) != std::string::npos) {
                    parts.push_back(m.substr(0, dot));
                    m = m.substr(dot + 1);
                }
                parts.push_back(m);
            }
            const std::string& op = parts[0];
            auto arg = [&](size_t i) -> const std::string& {
                if (t.size() <= i) throw std::invalid_argument("missing operand");
                return t[i];
            };
            // Byte offset of this instruction within the entry, taken before its words are added.
            // String and call records point here, not at the operand word that follows.
            const uint32_t at = uint32_t(words.size() * 4);
            // The order of these branches matters: the special forms of push, pop and call must be
            // tested before the general branches and tables that would also accept their names.
            if (op == "word") {
                words.push_back(uint32_t(Number(arg(1))));
            } else if (op == "push" && parts.size() == 2 && parts[1] == "v") {
                const auto [immediate, ref] = VariableReference(t, 1);
                words.push_back(Word(0xC0, 5, 0, immediate) | extra);
                words.push_back(ref);
            } else if (op == "pop" && parts.size() == 3 && (parts[1] == "v" || parts[1] == "i")) {
                const auto [immediate, ref] = VariableReference(t, 1);
                words.push_back(Word(0x45, TypeCode(parts[1]), TypeCode(parts[2]), immediate) | extra);
                words.push_back(ref);
            } else if (op == "pushenv" || op == "popenv") {
                if (op == "popenv" && parts.size() == 2 && parts[1] == "drop") {
                    // This form has no label; its low bits are fixed, so it must not be listed
                    // among the jumps, whose displacement would be merged into them.
                    words.push_back(0xBBF00000u | extra);
                } else {
                    jumps.emplace_back(words.size(), arg(1));
                    // Bit 23 lies just above the 23-bit displacement, so the later label fill-in
                    // leaves it alone.
                    const uint32_t object = op == "pushenv" && parts.size() == 2 && parts[1] == "v" ? 0x00800000u : 0;
                    words.push_back((op == "pushenv" ? 0xBAu : 0xBBu) << 24 | object | extra);
                }
            } else if (op == "call" && parts.size() == 2 && parts[1] == "v") {
                // A different opcode from the named call below, with no operand word: its number
                // goes into the low 16 bits.
                words.push_back(Word(0x99, 5, 0, uint32_t(Number(arg(1)))) | extra);
            } else if (op == "push" && parts.size() == 2) {
                const int type = TypeCode(parts[1]);
                const std::string& v = arg(1);
                // Type e carries its value in the instruction word itself; the other types handled
                // here are followed by one or two operand words.
                if (type == 15) {
                    words.push_back(Word(0xC0, type, 0, uint32_t(Number(v))) | extra);
                    continue;
                }
                words.push_back(Word(0xC0, type, 0, 0) | extra);
                switch (type) {
                case 0: {
                    double d = std::strtod(v.c_str(), nullptr);
                    uint64_t bits;
                    std::memcpy(&bits, &d, 8);
                    // The low half goes first: 1.0 becomes the words 0 and 0x3FF00000.
                    words.push_back(uint32_t(bits)), words.push_back(uint32_t(bits >> 32));
                    break;
                }
                case 1: {
                    float f = std::strtof(v.c_str(), nullptr);
                    uint32_t bits;
                    std::memcpy(&bits, &f, 4);
                    words.push_back(bits);
                    break;
                }
                case 3: {
                    uint64_t bits = uint64_t(Number(v));
                    words.push_back(uint32_t(bits)), words.push_back(uint32_t(bits >> 32));
                    break;
                }
                case 4: words.push_back(v == "true" ? 1 : v == "false" ? 0 : uint32_t(Number(v))); break;
                case 2:
                    // "@label" pushes a label's position as a number. The operand's own index is
                    // noted, since the instruction word has already been added.
                    if (v[0] == '@') {
                        offsets.emplace_back(words.size(), v.substr(1));
                        words.push_back(0);
                        break;
                    }
                    words.push_back(uint32_t(Number(v)));
                    break;
                case 6:
                    // The zero operand is only a placeholder; the text and its place are kept in
                    // the string list.
                    strings.push_back({{entryIndex, at}, Unquote(v)});
                    words.push_back(0);
                    break;
                default: words.push_back(uint32_t(Number(v))); break;
                }
            } else if (op == "pushi") {
                words.push_back(Word(0x84, 15, 0, uint32_t(Number(arg(1)))) | extra);
            } else if (op == "pushl" || op == "pushg" || op == "pushb") {
                const uint32_t opcode = op == "pushl" ? 0xC1 : op == "pushg" ? 0xC2 : 0xC3;
                words.push_back(Word(opcode, 5, 0, 0) | extra);
                words.push_back(uint32_t(Number(arg(1))));
            } else if (op == "b" || op == "bt" || op == "bf") {
                const uint32_t opcode = op == "b" ? 0xB6 : op == "bt" ? 0xB7 : 0xB8;
                jumps.emplace_back(words.size(), arg(1));
                words.push_back(opcode << 24 | extra);
            } else if (op == "break") {
                words.push_back(Word(0xFF, 15, 0, uint32_t(Number(arg(1)))) | extra);
            } else if (kTwoTypeOps.count(op)) {
                if (parts.size() != 3) throw std::invalid_argument("two types expected");
                uint32_t low = 0;
                if (op == "set") {
                    auto it = kComparisons.find(arg(1));
                    // A comparison may also be given by number, so "set.v.i 5" and "set.v.i ge"
                    // both give 0x15250500.
                    low = uint32_t(it != kComparisons.end() ? it->second : Number(arg(1))) << 8;
                } else if (op == "pop") {
                    low = uint32_t(Number(arg(1)));
                }
                words.push_back(Word(kTwoTypeOps.at(op), TypeCode(parts[1]), TypeCode(parts[2]), low) | extra);
            } else if (kOneTypeOps.count(op)) {
                if (parts.size() != 2) throw std::invalid_argument("one type expected");
                const int type = TypeCode(parts[1]);
                if (op == "call") {
                    const std::string& target = arg(1);
                    const uint32_t argc = uint32_t(Number(arg(2)));
                    words.push_back(Word(0xD9, type, 0, argc) | extra);
                    // "#N" writes the number straight into the operand and leaves no call record;
                    // a name is recorded for the function list instead.
                    if (target[0] == '#') {
                        words.push_back(uint32_t(Number(target.substr(1))));
                    } else {
                        calls.emplace_back(target, at);
                        words.push_back(0);
                    }
                } else {
                    const uint32_t low = op == "dup" ? uint32_t(Number(arg(1))) : 0;
                    words.push_back(Word(kOneTypeOps.at(op), type, 0, low) | extra);
                }
            } else {
                throw std::invalid_argument("unknown instruction " + t[0]);
            }
        } catch (const std::invalid_argument& e) {
            // Puts the entry's name and the line, counted from 1, in front of the message, so the
            // helpers need not know where they are being used.
            throw std::invalid_argument(entryName + " line " + std::to_string(number) + ": " + e.what());
        }
    }
    for (const auto& [index, label] : jumps) {
        auto it = labels.find(label);
        if (it == labels.end()) throw std::invalid_argument(entryName + ": no label " + label);
        // Jumps count in words from the jump itself, not from the word after it. From word 5 to a
        // label at word 2 the distance is -3, stored in 23 bits as 0x7FFFFD; the opcode and flags
        // above stay as they were.
        const int64_t displacement = int64_t(it->second) - int64_t(index);
        words[index] |= uint32_t(displacement) & 0x7fffff;
    }
    for (const auto& [index, label] : offsets) {
        auto it = labels.find(label);
        if (it == labels.end()) throw std::invalid_argument(entryName + ": no label " + label);
        // Unlike a jump, this is a byte offset from the start of the entry: a label at word 3
        // gives 12.
        words[index] = uint32_t(it->second * 4);
    }
    game.bytecode.entries.push_back(entry);
    for (BytecodeString& s : strings) game.bytecode.strings.push_back(s);
    // Each named call joins its function's list of occurrences, and a name not yet known gets a
    // new function, so calls from several entries gather under one record.
    for (const auto& [name, offset] : calls) {
        BytecodeFunction* function = nullptr;
        for (BytecodeFunction& f : game.bytecode.functions)
            if (f.name == name) function = &f;
        if (function == nullptr) {
            game.bytecode.functions.push_back({name, {}});
            // The pointer is taken after the append, which may move the list, and is used before
            // another append can happen.
            function = &game.bytecode.functions.back();
        }
        function->occurrences.push_back({entryIndex, offset});
    }
    return entryIndex;
}

} // namespace vlpack
