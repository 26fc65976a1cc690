// HLSL (shader models 2 and 3) to GLSL 3.30, with the constant table.
//
// The parser emits GLSL as it goes: every expression comes back as its GLSL
// text and its HLSL type, and the conversions HLSL makes on its own
// (truncating vectors, widening scalars, ints to floats) are written out
// where the context asks for them. HLSL matrices are kept transposed in GLSL
// (an HLSL float RxC is a GLSL matRxC holding the transpose), so that both
// languages fill them in the same order and index them the same way:
// mul(v, M) becomes M * v and mul(M, v) becomes v * M.
//
// Registers of uniforms are written as markers while parsing and replaced
// once every uniform is placed, so an explicit binding declared late still
// keeps its register.
#include "Files/Graphics_API/Shader_HLSL.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <stdexcept>

#include "Host/Graphics/HostShaderInterface.h"

namespace {

// ---- Errors -------------------------------------------------------------------------

struct TranslateError : std::runtime_error {
    // The position goes into the message itself, so what() reads like "(12,5): error: expected ';'
    // before 'x'". Tokenizer, preprocessor and parser all report through this one type, and
    // Shader_TranslateHLSL catches it and nothing else.
    TranslateError(int line, int column, const std::string& message)
        : std::runtime_error("(" + std::to_string(line) + "," + std::to_string(column) + "): error: " + message)
    {
    }
};

// Bounds that keep hostile texts within time and memory.
constexpr size_t kMaxExpansionDepth = 64;
// One limit serves the parser's recursion (Nest), the stack of open #if groups and the depth of an
// #if expression. In the parser one level of source takes several steps: a parenthesis costs
// three, for Assignment, Binary and Unary, so about 65 nested parentheses reach the limit, not
// 200.
constexpr int kMaxNesting = 200;
// The 65th argument throws. Without the bound one long line could make a vector for every comma
// before the count is compared with the macro's parameters.
constexpr size_t kMaxMacroArguments = 64;

// ---- Tokens ---------------------------------------------------------------------------

struct Token {
    // A Token made without values is an End token. Run and Evaluate rely on this when they append
    // a bare Token as the end mark of their lists.
    enum Kind : uint8_t { End, Ident, Int, Float, Punct } kind = End;
    std::string text;
    // Both count from 1 in tokens read from the source. Tokens that come out of a macro carry the
    // place of the macro's use instead, see Relocated.
    int line = 0, column = 0;
};

// The cast matters: the ctype functions are undefined for negative values other than EOF, and a
// plain char holding a byte above 127 may be negative.
bool IsIdentStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsIdentChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The source with comments blanked (line breaks kept) and continued lines joined.
std::string StripComments(const char* s, size_t n)
{
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // The line break that ends the comment is written out again, so the text keeps its line
        // count and errors after the comment still point at the right line.
        if (s[i] == '/' && i + 1 < n && s[i + 1] == '/') {
            while (i < n && s[i] != '\n')
                ++i;
            if (i < n)
                out += '\n';
        } else if (s[i] == '/' && i + 1 < n && s[i + 1] == '*') {
            i += 2;
            while (i < n && !(s[i] == '*' && i + 1 < n && s[i + 1] == '/')) {
                // Line breaks inside the comment survive and other characters turn into spaces, so
                // both the line and the column of what follows on the same line stay close to the
                // source.
                out += s[i] == '\n' ? '\n' : ' ';
                ++i;
            }
            // The loop stops on the '*'. This step and the for loop's own step pass over the
            // closing pair. A comment that is never closed simply ends with the text, because the
            // inner loop also stops at n.
            ++i;
            out += ' ';
        } else if (s[i] == '\\' && i + 1 < n && s[i + 1] == '\n') {
            ++i; // a continued line: the break goes, the line count is kept by a blank line later
        } else if (s[i] == 0) {
            // A zero byte may not reach the tokenizer: its suffix test uses strchr, which finds
            // the terminating zero of its list for a zero character and would take the byte as a
            // number's suffix.
            out += ' ';
        } else {
            out += s[i];
        }
    }
    return out;
}

// The tokens of one line; a directive's line may hold strings (one token each).
std::vector<Token> TokenizeLine(const std::string& text, size_t begin, size_t end, int line)
{
    // The first character that is not a space decides whether the line is a directive. That
    // matters for strings alone, which pass on directive lines and are an error elsewhere.
    size_t first = begin;
    while (first < end && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    const bool directive = first < end && text[first] == '#';
    // The first match wins, so longer operators must stand before their prefixes. With "<<" ahead
    // of "<<=", the text "a <<= 1" would split into "<<" and "=".
    static const char* const kPunct[] = {"<<=", ">>=", "++", "--", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "==", "!=",
                                         "<=",  ">=",  "&&", "||", "<<", ">>", "##"};
    std::vector<Token> tokens;
    size_t i = begin;
    while (i < end) {
        const char c = text[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
            continue;
        }
        Token t;
        t.line = line;
        t.column = int(i - begin) + 1;
        if (IsIdentStart(c)) {
            size_t j = i;
            while (j < end && IsIdentChar(text[j]))
                ++j;
            t.kind = Token::Ident;
            t.text = text.substr(i, j - i);
            i = j;
        } else if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < end && std::isdigit(static_cast<unsigned char>(text[i + 1])))) {
            size_t j = i;
            bool isFloat = false;
            // Hexadecimal digits are taken here, before the suffix loop, so the F of 0x1F counts
            // as a digit and the token stays an Int of value 31.
            if (c == '0' && j + 1 < end && (text[j + 1] == 'x' || text[j + 1] == 'X')) {
                j += 2;
                while (j < end && std::isxdigit(static_cast<unsigned char>(text[j])))
                    ++j;
            } else {
                while (j < end && std::isdigit(static_cast<unsigned char>(text[j])))
                    ++j;
                if (j < end && text[j] == '.') {
                    isFloat = true;
                    ++j;
                    while (j < end && std::isdigit(static_cast<unsigned char>(text[j])))
                        ++j;
                }
                if (j < end && (text[j] == 'e' || text[j] == 'E')) {
                    // The exponent is tried with a second index and accepted only when a digit
                    // follows. For "1e" or "1e+" j stays on the 'e', and the test after the
                    // suffixes reports a malformed number.
                    size_t k = j + 1;
                    if (k < end && (text[k] == '+' || text[k] == '-'))
                        ++k;
                    if (k < end && std::isdigit(static_cast<unsigned char>(text[k]))) {
                        isFloat = true;
                        j = k;
                        while (j < end && std::isdigit(static_cast<unsigned char>(text[j])))
                            ++j;
                    }
                }
            }
            // The text is cut before the suffix, so that strtod and strtoull see digits alone.
            // "1.5f" becomes a Float with text "1.5", and "2h" a Float with text "2", which is why
            // the kind and not the text tells the two sorts of number apart.
            t.text = text.substr(i, j - i);
            // Suffixes: f, h, F, H make a float; u, l, U, L are dropped.
            while (j < end && std::strchr("fFhHuUlL", text[j])) {
                if (std::strchr("fFhH", text[j]))
                    isFloat = true;
                ++j;
            }
            // A name glued to a number, as in "12abc", is refused here instead of becoming two
            // tokens that fail later with a less clear message.
            if (j < end && IsIdentChar(text[j]))
                throw TranslateError(line, t.column, "malformed number");
            t.kind = isFloat ? Token::Float : Token::Int;
            i = j;
        } else if (c == '"') {
            if (!directive)
                throw TranslateError(line, t.column, "strings are not supported");
            // The search runs over the whole text, so a quote found on a later line has to be
            // ignored: a string left open ends with its own line.
            const size_t close = text.find('"', i + 1);
            const size_t j = close == std::string::npos || close >= end ? end : close + 1;
            t.kind = Token::Punct;
            t.text = text.substr(i, j - i);
            i = j;
        } else {
            // A character that fits nothing else becomes a one-character token of its own. No list
            // of valid characters is kept here; the parser refuses the token where it meets it.
            t.kind = Token::Punct;
            t.text = std::string(1, c);
            for (const char* p : kPunct) {
                const size_t len = std::strlen(p);
                if (text.compare(i, len, p) == 0 && i + len <= end) {
                    t.text = p;
                    break;
                }
            }
            i += t.text.size();
        }
        tokens.push_back(std::move(t));
    }
    return tokens;
}

// The flag is needed beside the list of parameters: "#define F() 1" and "#define F 1" both have
// none, but the first is replaced only where a '(' follows the name.
struct Macro {
    bool function = false;
    std::vector<std::string> params;
    std::vector<Token> body;
};

// The binding strength of a binary operator, shared by #if expressions and
// the program's expressions; 0 for a token that is none.
int Precedence(const std::string& op)
{
    // Larger numbers bind tighter. Closing brackets, commas, '?' and the assignments are absent
    // and so yield 0, which is what ends the operator loops of both expression parsers.
    static const std::map<std::string, int> p = {{"||", 1}, {"&&", 2}, {"|", 3}, {"^", 4}, {"&", 5}, {"==", 6}, {"!=", 6},
                                                  {"<", 7}, {">", 7},  {"<=", 7}, {">=", 7}, {"<<", 8}, {">>", 8}, {"+", 9},
                                                  {"-", 9}, {"*", 10}, {"/", 10}, {"%", 10}};
    auto it = p.find(op);
    return it == p.end() ? 0 : it->second;
}

// Works through the text line by line: directives change the macro table or the stack of
// conditions, other lines are expanded and appended to one flat token list. Line ends leave no
// trace in that list except in the positions of the tokens.
class Preprocessor {
public:
    // The budget grows with the source and has a fixed floor, so short programs with large macros
    // still pass: 1000 bytes of source allow 164000 units of expansion work.
    explicit Preprocessor(size_t sourceLength) : budget_(sourceLength * 64 + 100000) {}

    std::vector<Token> Run(const std::string& text)
    {
        std::vector<Token> out;
        size_t begin = 0;
        int line = 0;
        // The comparison includes the end so that a last line without a line break is read too.
        // After it, begin is one past the size and the loop stops. An empty text passes once, with
        // no tokens.
        while (begin <= text.size()) {
            size_t end = text.find('\n', begin);
            if (end == std::string::npos)
                end = text.size();
            ++line;
            // Lines in branches not taken are tokenized as well, since their directives must be
            // seen. A malformed number or a string in such a line is therefore still an error.
            std::vector<Token> tokens = TokenizeLine(text, begin, end, line);
            if (!tokens.empty() && tokens[0].kind == Token::Punct && tokens[0].text == "#") {
                Directive(tokens);
            } else if (Active()) {
                // Expansion sees one line at a time, so the arguments of a macro call must close
                // on the line where the call begins. A function-like macro's name at the end of a
                // line is left as a plain name.
                std::vector<Token> expanded = Expand(tokens, {}, 0);
                out.insert(out.end(), expanded.begin(), expanded.end());
            }
            begin = end + 1;
        }
        if (!conditions_.empty())
            throw TranslateError(line, 1, "#if without #endif");
        // The list always ends in an End token. Translator::Peek and Next depend on it: they stop
        // at the last token and never step past it.
        Token end;
        end.line = line;
        end.column = 1;
        out.push_back(end);
        return out;
    }

private:
    // One entry per open #if. An inner group inside a branch not taken gets parent = false, and
    // because Active() looks at the top entry alone, that flag is what carries the outer state
    // inward.
    struct Condition {
        bool active;   // this branch is taken
        bool taken;    // some branch of the group was
        bool parent;   // the enclosing group is active
        bool sawElse;
    };

    bool Active() const { return conditions_.empty() || (conditions_.back().active && conditions_.back().parent); }

    void Charge(size_t tokens, const Token& at)
    {
        // Compared before subtracting: budget_ is unsigned, and going below zero would wrap to a
        // huge allowance.
        if (tokens > budget_)
            throw TranslateError(at.line, at.column, "macro expansion too large");
        budget_ -= tokens;
    }

    void Directive(const std::vector<Token>& t)
    {
        // A '#' alone on its line does nothing.
        if (t.size() < 2)
            return;
        const std::string& name = t[1].text;
        if (name == "if" || name == "ifdef" || name == "ifndef") {
            bool value = false;
            // In a branch that is not taken the expression is not evaluated at all, so an error
            // inside it goes unnoticed and value stays false.
            if (Active()) {
                if (name == "if")
                    value = Evaluate(std::vector<Token>(t.begin() + 2, t.end()), t[1]) != 0;
                else
                    value = t.size() > 2 && (macros_.count(t[2].text) != 0) == (name == "ifdef");
            }
            // Active() runs before the new entry is pushed, so it still describes the enclosing
            // group. After the push the same call would describe the entry itself.
            conditions_.push_back(Condition{value, value, Active(), false});
            if (conditions_.size() > size_t(kMaxNesting))
                throw TranslateError(t[0].line, t[0].column, "conditionals nested too deeply");
            return;
        }
        if (name == "elif" || name == "else" || name == "endif") {
            if (conditions_.empty())
                throw TranslateError(t[0].line, t[0].column, "#" + name + " without #if");
            Condition& c = conditions_.back();
            if (name == "endif") {
                conditions_.pop_back();
                return;
            }
            if (c.sawElse)
                throw TranslateError(t[0].line, t[0].column, "#" + name + " after #else");
            const bool parentActive = c.parent;
            bool value = false;
            // A later branch is looked at only while none was taken and the enclosing group is
            // active. For "#if 1 / #elif X / #else", taken is already true, so X is not evaluated
            // and both later branches stay off.
            if (!c.taken && parentActive)
                value = name == "else" || Evaluate(std::vector<Token>(t.begin() + 2, t.end()), t[1]) != 0;
            c.active = value;
            c.taken = c.taken || value;
            c.sawElse = name == "else";
            return;
        }
        if (!Active())
            return;
        if (name == "define") {
            if (t.size() < 3 || t[2].kind != Token::Ident)
                throw TranslateError(t[1].line, t[1].column, "#define without a name");
            Macro m;
            size_t i = 3;
            // A function-like macro has its '(' right after the name.
            if (i < t.size() && t[i].text == "(" && t[i].column == t[2].column + int(t[2].text.size())) {
                m.function = true;
                ++i;
                while (i < t.size() && t[i].text != ")") {
                    if (t[i].kind == Token::Ident)
                        m.params.push_back(t[i].text);
                    else if (t[i].text != ",")
                        throw TranslateError(t[i].line, t[i].column, "bad macro parameter");
                    ++i;
                }
                if (i >= t.size())
                    throw TranslateError(t[2].line, t[2].column, "macro parameters without ')'");
                ++i;
            }
            for (; i < t.size(); ++i) {
                if (t[i].text == "#" || t[i].text == "##")
                    throw TranslateError(t[i].line, t[i].column, "'#' and '##' in macros are not supported");
                m.body.push_back(t[i]);
            }
            // A second #define of the same name replaces the first without an error. The name is
            // stored whole with its body unexpanded, so macros used in the body are looked up at
            // the time of use.
            macros_[t[2].text] = std::move(m);
        } else if (name == "undef") {
            if (t.size() > 2)
                macros_.erase(t[2].text);
        } else if (name == "include") {
            throw TranslateError(t[1].line, t[1].column, "#include is not supported");
        } else if (name == "error") {
            throw TranslateError(t[1].line, t[1].column, "#error");
        } else if (name != "pragma" && name != "line") {
            throw TranslateError(t[1].line, t[1].column, "unknown directive #" + name);
        }
    }

    // Replaces macros in a token list and returns the result. Each replacement is scanned again by
    // a recursive call in which the macro's own name is disabled, which is how definitions that
    // refer to themselves or each other come to an end. The set is passed by value, so a name is
    // disabled inside its own expansion and usable again after it.
    std::vector<Token> Expand(const std::vector<Token>& in, std::set<std::string> disabled, size_t depth)
    {
        if (depth > kMaxExpansionDepth)
            throw TranslateError(in.empty() ? 0 : in[0].line, 1, "macro expansion too deep");
        std::vector<Token> out;
        for (size_t i = 0; i < in.size(); ++i) {
            const Token& t = in[i];
            // With "#define A B" and "#define B A", the name A becomes B, then A again, and there
            // it stops because both names are disabled. The result is A.
            auto m = t.kind == Token::Ident && !disabled.count(t.text) ? macros_.find(t.text) : macros_.end();
            if (m == macros_.end()) {
                out.push_back(t);
                continue;
            }
            const Macro& macro = m->second;
            // Every copy is charged, the disabled names and the tokens an
            // expansion hands up, so a nested expansion's work stays within
            // the budget too.
            Charge(disabled.size() + 1, t);
            std::set<std::string> inner = disabled;
            inner.insert(t.text);
            if (!macro.function) {
                Charge(macro.body.size(), t);
                std::vector<Token> body = Expand(Relocated(macro.body, t), inner, depth + 1);
                Charge(body.size(), t);
                out.insert(out.end(), body.begin(), body.end());
                continue;
            }
            // A function-like macro named without a following '(' is not a call and stays as
            // written.
            if (i + 1 >= in.size() || in[i + 1].text != "(") {
                out.push_back(t);
                continue;
            }
            // The arguments: balanced, split at top-level commas.
            std::vector<std::vector<Token>> args(1);
            // Counts the parentheses open inside the arguments. At a ')' the test level-- == 0
            // does two things: it closes an inner parenthesis, which then stays part of the
            // argument, or, at level 0, it finds the end of the call. F(a, (b, c)) gives two
            // arguments, "a" and "(b, c)".
            int level = 0;
            size_t j = i + 2;
            for (; j < in.size(); ++j) {
                if (in[j].text == "(")
                    ++level;
                else if (in[j].text == ")" && level-- == 0)
                    break;
                if (in[j].text == "," && level == 0) {
                    if (args.size() >= kMaxMacroArguments)
                        throw TranslateError(in[j].line, in[j].column, "too many macro arguments");
                    args.emplace_back();
                } else {
                    args.back().push_back(in[j]);
                }
            }
            if (j >= in.size())
                throw TranslateError(t.line, t.column, "macro call without ')'");
            // The split always yields at least one argument, so F() gives one that is empty. For a
            // macro without parameters that means no arguments at all.
            if (args.size() == 1 && args[0].empty() && macro.params.empty())
                args.clear();
            if (args.size() != macro.params.size())
                throw TranslateError(t.line, t.column, "macro " + t.text + " takes " + std::to_string(macro.params.size()) + " arguments");
            // Arguments are expanded before they are put in place, with the caller's set of
            // disabled names. The macro itself is not yet in that set, so F(F(1)) expands both
            // calls.
            for (std::vector<Token>& a : args)
                a = Expand(a, disabled, depth + 1);
            std::vector<Token> body;
            for (const Token& b : Relocated(macro.body, t)) {
                // A parameter is replaced by its argument as bare tokens, with no parentheses
                // added: with "#define SQ(x) x*x", SQ(1+2) becomes 1+2*1+2. The body's copy has
                // been given the position of the call, while the argument's tokens were placed
                // where they stood.
                auto p = std::find(macro.params.begin(), macro.params.end(), b.text);
                if (b.kind == Token::Ident && p != macro.params.end()) {
                    const std::vector<Token>& a = args[size_t(p - macro.params.begin())];
                    Charge(a.size(), t);
                    body.insert(body.end(), a.begin(), a.end());
                } else {
                    Charge(1, t);
                    body.push_back(b);
                }
            }
            // The body with its arguments in place is scanned again, now with this macro disabled,
            // so macros named in the body are found too.
            std::vector<Token> expanded = Expand(body, inner, depth + 1);
            Charge(expanded.size(), t);
            out.insert(out.end(), expanded.begin(), expanded.end());
            // Continues behind the ')' of the call: j stands on it and the loop's step passes over
            // it.
            i = j;
        }
        return out;
    }

    // A macro's tokens placed where it is used (errors point at the use).
    static std::vector<Token> Relocated(const std::vector<Token>& body, const Token& at)
    {
        std::vector<Token> out = body;
        for (Token& t : out) {
            t.line = at.line;
            t.column = at.column;
        }
        return out;
    }

    // #if: defined() first, then macros, then an integer expression.
    int64_t Evaluate(const std::vector<Token>& in, const Token& at)
    {
        std::vector<Token> t;
        for (size_t i = 0; i < in.size(); ++i) {
            if (in[i].text == "defined") {
                size_t j = i + 1;
                const bool paren = j < in.size() && in[j].text == "(";
                if (paren)
                    ++j;
                if (j >= in.size())
                    throw TranslateError(at.line, at.column, "defined without a name");
                // The name after "defined" must be handled before expansion. With "#define FOO 1",
                // expanding first would turn defined(FOO) into defined(1). The copy keeps its
                // position and becomes an Int token of 1 or 0.
                Token v = in[j];
                v.kind = Token::Int;
                v.text = macros_.count(in[j].text) ? "1" : "0";
                t.push_back(v);
                i = j + (paren ? 1 : 0);
            } else {
                t.push_back(in[i]);
            }
        }
        t = Expand(t, {}, 0);
        Token end;
        end.line = at.line;
        t.push_back(end);
        size_t pos = 0;
        const int64_t v = Binary(t, pos, 0, 0);
        // Whatever the parser left over means that the expression was malformed, as in "#if 1 2".
        if (t[pos].kind != Token::End)
            throw TranslateError(at.line, at.column, "bad #if expression");
        return v;
    }

    int64_t Unary(const std::vector<Token>& t, size_t& pos, int depth)
    {
        // Counts recursion through parentheses, signs and right operands alike. Every path
        // downward passes through here with a larger depth, so one check is enough.
        if (depth > kMaxNesting)
            throw TranslateError(t[pos].line, t[pos].column, "#if expression nested too deeply");
        const Token& tok = t[pos];
        if (tok.text == "(") {
            ++pos;
            const int64_t v = Binary(t, pos, 0, depth + 1);
            if (t[pos].text != ")")
                throw TranslateError(tok.line, tok.column, "missing ')' in #if");
            ++pos;
            return v;
        }
        if (tok.text == "!" || tok.text == "-" || tok.text == "~" || tok.text == "+") {
            ++pos;
            const int64_t v = Unary(t, pos, depth + 1);
            // The minus is taken in unsigned arithmetic, because negating the smallest int64_t as
            // a signed number would be undefined.
            return tok.text == "!" ? !v : tok.text == "-" ? int64_t(0 - uint64_t(v)) : tok.text == "~" ? ~v : v;
        }
        ++pos;
        // Base 0 lets strtoull tell decimal, 0x and leading-zero octal numbers apart. A name that
        // is still here after expansion is no macro and counts as 0, including "true".
        if (tok.kind == Token::Int)
            return int64_t(std::strtoull(tok.text.c_str(), nullptr, 0));
        if (tok.kind == Token::Ident)
            return 0;
        throw TranslateError(tok.line, tok.column, "bad #if expression");
    }

    // Climbs by precedence. The right operand takes only operators that bind tighter than this
    // one, which makes equal operators group to the left: in 1 - 2 - 3 the right side of the first
    // minus stops at 2, giving (1 - 2) - 3 = -4.
    int64_t Binary(const std::vector<Token>& t, size_t& pos, int minPrecedence, int depth)
    {
        int64_t left = Unary(t, pos, depth);
        while (t[pos].kind == Token::Punct && Precedence(t[pos].text) > minPrecedence) {
            const std::string op = t[pos].text;
            ++pos;
            const int64_t right = Binary(t, pos, Precedence(op), depth + 1);
            // Sums, products and shifts go through unsigned values, where overflow wraps instead
            // of being undefined, and shift counts are cut to 0..63. Both sides of && and || are
            // always computed, so "defined(N) && 8 / N" divides by 0 when N is missing. Division
            // and remainder by zero, and the smallest value by -1, therefore yield 0 instead of
            // trapping.
            const uint64_t l = uint64_t(left), r = uint64_t(right);
            if (op == "||") left = left || right;
            else if (op == "&&") left = left && right;
            else if (op == "|") left = int64_t(l | r);
            else if (op == "^") left = int64_t(l ^ r);
            else if (op == "&") left = int64_t(l & r);
            else if (op == "==") left = left == right;
            else if (op == "!=") left = left != right;
            else if (op == "<") left = left < right;
            else if (op == ">") left = left > right;
            else if (op == "<=") left = left <= right;
            else if (op == ">=") left = left >= right;
            else if (op == "<<") left = int64_t(l << (r & 63));
            else if (op == ">>") left = int64_t(l >> (r & 63));
            else if (op == "+") left = int64_t(l + r);
            else if (op == "-") left = int64_t(l - r);
            else if (op == "*") left = int64_t(l * r);
            else if (right == 0 || (left == INT64_MIN && right == -1)) left = 0;
            else if (op == "/") left /= right;
            else left %= right;
        }
        return left;
    }

    std::map<std::string, Macro> macros_;
    std::vector<Condition> conditions_;
    size_t budget_;
};

// ---- Types ---------------------------------------------------------------------------------

struct Type {
    // The order carries meaning. Bool to Float must stay next to each other for Numeric(),
    // Common() takes the larger of two bases as the meeting type, and the name tables in GlslType,
    // HlslName and FromVec4 are indexed by these values.
    enum Base : uint8_t { Void, Bool, Int, UInt, Float, Sampler, Struct } base = Void;
    uint8_t rows = 1, cols = 1; // a vector has one row; a matrix has matrix set
    // Needed beside rows and cols: a float4x1 has one column and a float1x4 one row, yet neither
    // may be treated as a scalar or vector. Code that tests cols == 1 for a scalar therefore tests
    // this flag too.
    bool matrix = false;
    int structIndex = -1;
    int arraySize = 0; // 0: not an array

    bool Numeric() const { return base >= Bool && base <= Float; }
    bool Scalar() const { return Numeric() && !matrix && cols == 1 && arraySize == 0; }
    bool Vector() const { return Numeric() && !matrix && cols > 1 && arraySize == 0; }
    int Components() const { return int(rows) * int(cols); }
    Type Element() const
    {
        Type t = *this;
        t.arraySize = 0;
        return t;
    }
    bool operator==(const Type& o) const
    {
        // The array size is part of a type, so float[3] and float[4] differ. Convert relies on
        // this: equal types pass through unchanged, and any other pair that involves an array is
        // refused.
        return base == o.base && rows == o.rows && cols == o.cols && matrix == o.matrix && structIndex == o.structIndex &&
               arraySize == o.arraySize;
    }
    bool operator!=(const Type& o) const { return !(*this == o); }
};

Type Scalar(Type::Base b)
{
    Type t;
    t.base = b;
    return t;
}

Type VectorOf(Type::Base b, int n)
{
    Type t = Scalar(b);
    t.cols = uint8_t(n);
    return t;
}

// The only way a matrix type is made, and it fixes the base to Float. Code that meets a matrix can
// count on that.
Type MatrixOf(int rows, int cols)
{
    Type t = Scalar(Type::Float);
    t.rows = uint8_t(rows);
    t.cols = uint8_t(cols);
    t.matrix = true;
    return t;
}

// The three lists run in parallel: entry i of each belongs to member i. A member without a
// semantic has an empty string there, which matters once the struct is a parameter or the result
// of main.
struct StructDef {
    std::string name;
    std::vector<std::string> members;
    std::vector<Type> types;
    std::vector<std::string> semantics;
};

// A value of an expression: its GLSL text and HLSL type.
struct Value {
    // Text made of several parts brings its own parentheses or is a call, as in "(a + b)", so it
    // can be pasted into a larger expression without thinking about precedence. Every new
    // operation has to keep this up. For a whole array uniform it stays empty.
    std::string code;
    Type type;
    bool lvalue = false;
    // Set together with number, so that Convert can write 2 as "2.0" instead of "float(2)". An
    // operation that changes the value must either update number, as the minus does, or clear the
    // flag.
    bool literal = false; // a number written in the source
    double number = 0;
    // The index into uniforms_. Such a value has no text yet, since the registers to read depend
    // on the index that follows. Indexed() turns it into a read; members, calls and conversions
    // refuse it.
    int uniformArray = -1; // an array uniform not yet indexed
    std::string functionName; // a bare name that names a function
};

// The set, the binding and the registers per element are settled at the declaration; index has no
// meaning until PlaceRegisters has run, which is why reads made before that use a marker. The
// position is kept for errors found as late as the placing.
struct Uniform {
    std::string name;
    Type type;
    uint8_t set = SHADER_SET_FLOAT;
    bool rowMajor = false;
    int bound = -1; // register(...) given
    // Registers taken by one array element: 1 for scalars and vectors, for a matrix its rows or
    // columns depending on the packing. Array indices are multiplied by it.
    uint32_t perElement = 1;
    uint32_t index = 0;
    int line = 0, column = 0;
};

struct Param {
    std::string name;
    Type type;
    int qualifier = 0; // 0 in, 1 out, 2 inout
    std::string semantic;
};

// An overload of its own for every distinct list of parameter types. An entry may come from a
// prototype, in which case defined stays false until the body is met.
struct Function {
    std::string name, glsl;
    Type ret;
    std::vector<Param> params;
    std::string semantic;
    bool defined = false;
};

// What a name in scope stands for. With uniform >= 0 it is an index into uniforms_ and glsl is
// empty; otherwise glsl is the text to write. writable becomes the lvalue flag of the expression.
struct Variable {
    std::string glsl;
    Type type;
    bool writable = true;
    int uniform = -1;
};

// Both sets are written out in the first one's letters, so position i in either set means the same
// component.
const char* const kSwizzleSets[2] = {"xyzw", "rgba"};

} // namespace

namespace {

// A GLSL float needs a point or an exponent, or it would be an int. Whole values print as "2.0".
// Others get nine significant digits, enough to bring back any 32-bit float. These can still come
// out bare, as 123456789.4 gives "123456789", and then ".0" is added.
std::string FormatFloat(double v)
{
    if (std::isnan(v))
        return "(0.0 / 0.0)";
    if (std::isinf(v))
        return v > 0 ? "(1.0 / 0.0)" : "(-1.0 / 0.0)";
    char text[64];
    if (v == std::floor(v) && std::fabs(v) < 1e15)
        std::snprintf(text, sizeof text, "%.1f", v);
    else
        std::snprintf(text, sizeof text, "%.9g", v);
    std::string s = text;
    if (s.find_first_of(".e") == std::string::npos)
        s += ".0";
    return s;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// A GLSL helper for float followed by its forms for vec2 to vec4: the text
// `vector` with every '#' replaced by the component count.
std::string WithVectorForms(const std::string& scalar, const std::string& vector)
{
    // The scalar form comes first because the vector forms call it for each component, and GLSL
    // needs a function declared before its use.
    std::string out = scalar;
    for (char n = '2'; n <= '4'; ++n) {
        std::string form = vector;
        std::replace(form.begin(), form.end(), '#', n);
        out += form;
    }
    return out;
}

// A semantic as NAME and index ("TEXCOORD3": TEXCOORD, 3; "COLOR": COLOR, 0;
// SV_Target and SV_Position as COLOR and POSITION).
std::pair<std::string, int> SplitSemantic(const std::string& semantic)
{
    std::string s = Upper(semantic);
    // Counts back over the digits at the end, so "TEXCOORD" and "texcoord0" both give TEXCOORD and
    // 0. Callers join the two again into a key such as "TEXCOORD0", which thereby has one spelling
    // for every way to write the semantic.
    size_t digits = s.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1])))
        --digits;
    std::string name = s.substr(0, digits);
    const int index = digits < s.size() ? std::atoi(s.c_str() + digits) : 0;
    if (name == "SV_TARGET")
        name = "COLOR";
    else if (name == "SV_POSITION")
        name = "POSITION";
    else if (name == "SV_DEPTH")
        name = "DEPTH";
    return {name, index};
}

// Parses the token list once from front to back and gathers GLSL in several strings: declarations
// of main's inputs and outputs, helper functions by name, the program's own code, and the new
// main(). Nothing is final until Assemble joins them, so a helper or a uniform array can be asked
// for at any point while parsing.
class Translator {
public:
    Translator(std::vector<Token> tokens, ShaderStage stage, const std::vector<std::string>* vertexOutputs)
        : t_(std::move(tokens)), stage_(stage), vertexOutputs_(vertexOutputs)
    {
        // The global scope. It is never closed, so scopes_.back() is valid everywhere.
        scopes_.emplace_back();
    }

    ShaderTranslation Run()
    {
        while (Peek().kind != Token::End)
            TopLevel();
        // The order counts. Entry needs all functions parsed and adds declarations and helpers of
        // its own; PlaceRegisters needs all uniforms; Assemble and ConstantOf read the register
        // numbers it sets.
        Entry();
        PlaceRegisters();
        ShaderTranslation result;
        result.ok = true;
        result.glsl = Assemble();
        // Each declared uniform is listed, including those the program never reads.
        for (const Uniform& u : uniforms_)
            result.constants.push_back(ConstantOf(u));
        result.outputs = outputs_;
        return result;
    }

private:
    // ---- Tokens ----
    const Token& Peek(size_t ahead = 0) const { return t_[std::min(pos_ + ahead, t_.size() - 1)]; }
    const Token& Next()
    {
        // Stops at the End token, so calling it at the end is harmless and returns End again. The
        // reference stays good while parsing goes on, because t_ is never changed after
        // construction; many callers rely on that.
        const Token& t = Peek();
        if (pos_ < t_.size() - 1)
            ++pos_;
        return t;
    }
    // The End token has an empty text, so its kind is checked as well.
    bool At(const char* text) const { return Peek().kind != Token::End && Peek().text == text; }
    bool Accept(const char* text)
    {
        if (!At(text))
            return false;
        Next();
        return true;
    }
    void Expect(const char* text)
    {
        if (!Accept(text))
            Fail(Peek(), std::string("expected '") + text + "'" + (Peek().kind == Token::End ? " at the end" : " before '" + Peek().text + "'"));
    }
    std::string ExpectIdent()
    {
        if (Peek().kind != Token::Ident)
            Fail(Peek(), "expected a name");
        return Next().text;
    }
    [[noreturn]] static void Fail(const Token& at, const std::string& message) { throw TranslateError(at.line, at.column, message); }

    struct Nest {
        // Counts the recursion for as long as the object lives and takes the count back on every
        // way out of the function, including returns in the middle. It guards the C++ stack: a
        // deeply nested program ends in an error message.
        explicit Nest(Translator* t) : t_(t)
        {
            if (++t_->depth_ > kMaxNesting)
                Fail(t_->Peek(), "nested too deeply");
        }
        ~Nest() { --t_->depth_; }
        Translator* t_;
    };

    // ---- Types ----
    // Parses a type name at the position; false (nothing taken) when there is none.
    bool TypeName(Type* out)
    {
        // Apart from the position nothing is changed here, so callers can try for a type and then
        // set pos_ back to what it was. Unsupported types do not return false but fail at once,
        // which gives a clearer message than "not declared" would.
        const Token& tok = Peek();
        if (tok.kind != Token::Ident)
            return false;
        const std::string& n = tok.text;
        if (n == "void") {
            Next();
            *out = Type();
            return true;
        }
        if (n == "vector" || n == "matrix") {
            Next();
            if (!Accept("<")) {
                *out = n == "vector" ? VectorOf(Type::Float, 4) : MatrixOf(4, 4);
                return true;
            }
            // The element type is read by a recursive call and must be a scalar: vector<float, 3>
            // is accepted, vector<float2, 3> is not.
            Type base;
            if (!TypeName(&base) || !base.Scalar())
                Fail(tok, "bad " + n + " template");
            int dims[2] = {1, 1};
            for (int i = 0; i < (n == "vector" ? 1 : 2); ++i) {
                Expect(",");
                dims[i] = SmallInt(1, 4);
            }
            Expect(">");
            if (n == "vector")
                *out = VectorOf(base.base, dims[0]);
            else if (base.base != Type::Float)
                Fail(tok, "matrices of " + n + " other than float are not supported");
            else
                *out = MatrixOf(dims[0], dims[1]);
            return true;
        }
        if (n == "sampler" || n == "sampler2D" || n == "SamplerState") {
            Next();
            *out = Scalar(Type::Sampler);
            return true;
        }
        if (n == "sampler1D" || n == "sampler3D" || n == "samplerCUBE" || n == "Texture2D" || n == "Texture3D" || n == "TextureCube" ||
            n == "string")
            Fail(tok, "type " + n + " is not supported");
        static const std::pair<const char*, Type::Base> kBases[] = {
            {"bool", Type::Bool},   {"int", Type::Int},    {"uint", Type::UInt},      {"dword", Type::UInt},
            {"half", Type::Float},  {"float", Type::Float}, {"double", Type::Float},  {"min16float", Type::Float},
            {"min10float", Type::Float}, {"min16int", Type::Int}, {"min12int", Type::Int}, {"min16uint", Type::UInt},
        };
        // A name matches when nothing, a digit 1 to 4, or RxC follows the prefix. Anything else
        // goes on to the next entry and at last to the structs, so a struct called floatPair is
        // still found. half, double and the min types lose their own precision: they all become
        // the plain 32-bit base.
        for (const auto& [prefix, base] : kBases) {
            const size_t len = std::strlen(prefix);
            if (n.compare(0, len, prefix) != 0)
                continue;
            const std::string rest = n.substr(len);
            if (rest.empty()) {
                Next();
                *out = Scalar(base);
                return true;
            }
            if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '4') {
                Next();
                *out = rest[0] == '1' ? Scalar(base) : VectorOf(base, rest[0] - '0');
                return true;
            }
            if (rest.size() == 3 && rest[0] >= '1' && rest[0] <= '4' && rest[1] == 'x' && rest[2] >= '1' && rest[2] <= '4') {
                if (base != Type::Float)
                    Fail(tok, "matrices of " + std::string(prefix) + " are not supported");
                Next();
                *out = MatrixOf(rest[0] - '0', rest[2] - '0');
                return true;
            }
        }
        for (size_t i = 0; i < structs_.size(); ++i)
            if (structs_[i].name == n) {
                Next();
                *out = Type();
                out->base = Type::Struct;
                out->structIndex = int(i);
                return true;
            }
        return false;
    }

    // Takes a plain number token, not an expression. Array sizes made with macros work, since
    // those are replaced earlier, but "2 * 4" does not.
    int SmallInt(int low, int high)
    {
        const Token& tok = Next();
        if (tok.kind != Token::Int)
            Fail(tok, "expected a whole number");
        const long long v = std::strtoll(tok.text.c_str(), nullptr, 0);
        if (v < low || v > high)
            Fail(tok, "number out of range");
        return int(v);
    }

    // Names the type without its array size, which GLSL declarations here put after the variable's
    // name; callers add it. Program names get the prefix h_ throughout, which keeps them apart
    // from GLSL's own words and from the translator's vl_ names.
    std::string GlslType(const Type& t) const
    {
        if (t.base == Type::Struct)
            return "h_" + structs_[size_t(t.structIndex)].name;
        if (t.base == Type::Sampler)
            return "sampler2D";
        if (t.base == Type::Void)
            return "void";
        // GLSL's matCxR names columns first. An HLSL float4x3 becomes mat4x3: four columns of
        // vec3, and each column is one HLSL row. M[r] and M[r][c] therefore mean the same in both
        // languages.
        if (t.matrix)
            return "mat" + std::to_string(t.rows) + "x" + std::to_string(t.cols);
        static const char* const kScalars[] = {"", "bool", "int", "uint", "float"};
        static const char* const kVectors[] = {"", "bvec", "ivec", "uvec", "vec"};
        if (t.cols == 1)
            return kScalars[t.base];
        return kVectors[t.base] + std::to_string(t.cols);
    }

    std::string HlslName(const Type& t) const
    {
        if (t.base == Type::Struct)
            return structs_[size_t(t.structIndex)].name;
        if (t.base == Type::Sampler)
            return "sampler";
        if (t.base == Type::Void)
            return "void";
        static const char* const kNames[] = {"", "bool", "int", "uint", "float"};
        std::string s = kNames[t.base];
        if (t.matrix)
            s += std::to_string(t.rows) + "x" + std::to_string(t.cols);
        else if (t.cols > 1)
            s += std::to_string(t.cols);
        if (t.arraySize > 0)
            s += "[" + std::to_string(t.arraySize) + "]";
        return s;
    }

    // The value as another type: the conversions HLSL makes by itself, and with
    // a cast also the ones it makes when asked.
    std::string Convert(const Value& v, const Type& to, const Token& at, bool cast = false)
    {
        // Every implicit conversion in the program passes through here, and the result is text
        // that GLSL accepts as type "to" with no conversion of its own. The tests run from shape
        // to base: matrices first, then widening or cutting to the right number of components,
        // then the change of base. Whatever fits no rule is an error at "at".
        const Type& from = v.type;
        if (from == to)
            return v.code;
        auto refuse = [&]() -> std::string { Fail(at, "cannot convert " + HlslName(from) + " to " + HlslName(to)); };
        if (from.arraySize || to.arraySize || !from.Numeric() || !to.Numeric())
            return refuse();
        if (to.matrix) {
            if (from.matrix && from.rows >= to.rows && from.cols >= to.cols)
                return GlslType(to) + "(" + v.code + ")";
            return refuse();
        }
        const int n = to.cols;
        std::string code = v.code;
        Type t = from;
        // A matrix gives its first element to a scalar, as M[0][0]. With a cast it can also become
        // a vector, which takes the first row: (float3)M is M[0]. The cast flag has no other
        // effect.
        if (from.matrix) {
            if (n != 1 && !cast)
                return refuse();
            code = v.code + "[0]";
            t = VectorOf(from.base, from.cols);
            if (n == 1) {
                code += "[0]";
                t = Scalar(from.base);
            }
        }
        if (t.cols == 1 && n > 1) {
            // A scalar widens to every component.
            if (v.literal && to.base == Type::Float)
                return GlslType(to) + "(" + FormatFloat(v.number) + ")";
            return GlslType(to) + "(" + code + ")";
        }
        // Surplus components are dropped from the end: a float4 v used as float2 becomes "(v).xy".
        // Missing ones are never filled in, so float2 to float3 is refused.
        if (t.cols > n) {
            code = "(" + code + ")." + std::string("xyzw").substr(0, size_t(n));
            t.cols = uint8_t(n);
        } else if (t.cols < n) {
            return refuse();
        }
        if (t.base == to.base)
            return code;
        // A whole number written in the source turns into a float literal, so the 1 in "x + 1"
        // comes out as "1.0" and not as "float(1)".
        if (v.literal && n == 1 && to.base == Type::Float)
            return FormatFloat(v.number);
        return GlslType(to) + "(" + code + ")";
    }

    bool Converts(const Type& from, const Type& to) const
    {
        // Must agree with Convert without a cast. UserCall picks an overload by this answer and
        // then lets Convert write the arguments, so a pair allowed here but refused there would
        // choose a function that cannot be called.
        if (from == to)
            return true;
        if (from.arraySize || to.arraySize || !from.Numeric() || !to.Numeric())
            return false;
        if (to.matrix)
            return from.matrix && from.rows >= to.rows && from.cols >= to.cols;
        if (from.matrix)
            return to.cols == 1;
        return from.cols == 1 || from.cols >= to.cols;
    }

    // A zero value of a type (structs member by member).
    std::string Zero(const Type& t) const
    {
        // Arrays and structs are written as GLSL constructors with every element spelled out. A
        // float[2] gives "float[2](0.0, 0.0)", and a struct lists its members in the order of
        // declaration.
        if (t.arraySize) {
            std::string list;
            for (int i = 0; i < t.arraySize; ++i)
                list += std::string(i ? ", " : "") + Zero(t.Element());
            return GlslType(t.Element()) + "[" + std::to_string(t.arraySize) + "](" + list + ")";
        }
        if (t.base == Type::Struct) {
            const StructDef& s = structs_[size_t(t.structIndex)];
            std::string list;
            for (size_t i = 0; i < s.types.size(); ++i)
                list += std::string(i ? ", " : "") + Zero(s.types[i]);
            return GlslType(t) + "(" + list + ")";
        }
        const std::string zero = t.base == Type::Bool ? "false" : t.base == Type::Float ? "0.0" : t.base == Type::UInt ? "0u" : "0";
        return t.cols == 1 && !t.matrix ? zero : GlslType(t) + "(" + zero + ")";
    }

    // ---- Scopes ----
    Variable* Find(const std::string& name)
    {
        // Searches from the innermost scope outward, so a local hides a parameter or global of the
        // same name. The pointer is good until that scope is closed.
        for (auto it = scopes_.rbegin(); it != scopes_.rend(); ++it) {
            auto v = it->find(name);
            if (v != it->end())
                return &v->second;
        }
        return nullptr;
    }

    void Declare(const Token& at, const std::string& name, const Variable& v)
    {
        // Only the current scope is checked: hiding an outer name is allowed, declaring it twice
        // side by side is not.
        if (scopes_.back().count(name))
            Fail(at, "'" + name + "' declared twice");
        scopes_.back()[name] = v;
    }

    // ---- Top level ----
    void SkipBraces()
    {
        Expect("{");
        int level = 1;
        while (level > 0) {
            if (Peek().kind == Token::End)
                Fail(Peek(), "'{' without '}'");
            const std::string& t = Next().text;
            level += t == "{" ? 1 : t == "}" ? -1 : 0;
        }
    }

    void SkipAttributes()
    {
        // Attributes such as [unroll] or [branch] are hints and leave nothing in the GLSL.
        // Brackets are counted, so an attribute's arguments may hold brackets too.
        while (At("[")) {
            int level = 0;
            do {
                if (Peek().kind == Token::End)
                    Fail(Peek(), "'[' without ']'");
                const std::string& t = Next().text;
                level += t == "[" ? 1 : t == "]" ? -1 : 0;
            } while (level > 0);
        }
    }

    void TopLevel()
    {
        SkipAttributes();
        if (Accept(";"))
            return;
        const Token start = Peek();
        if (start.text == "struct") {
            StructDeclaration();
            return;
        }
        // Effect blocks describe how programs are used, not what they compute, so the name and the
        // whole braced block are passed over unread.
        if (start.text == "technique" || start.text == "technique10" || start.text == "technique11" || start.text == "pass") {
            Next();
            while (!At("{") && Peek().kind != Token::End)
                Next();
            SkipBraces();
            return;
        }
        if (start.text == "cbuffer" || start.text == "tbuffer" || start.text == "namespace" || start.text == "typedef")
            Fail(start, "'" + start.text + "' is not supported");
        bool isStatic = false, isConst = false, rowMajor = false;
        // Qualifiers may come in any order. Three of them change the translation; the others are
        // accepted and dropped, and on a function all of them are.
        for (;;) {
            const std::string& q = Peek().text;
            if (q == "static") isStatic = true;
            else if (q == "const") isConst = true;
            else if (q == "row_major") rowMajor = true;
            else if (q == "uniform" || q == "extern" || q == "shared" || q == "volatile" || q == "inline" || q == "column_major" ||
                     q == "precise" || q == "nointerpolation")
                ;
            else
                break;
            Next();
        }
        if (Peek().text == "texture" || Peek().text == "texture2D" || Peek().text == "Texture") {
            // Texture objects only name what a sampler_state block binds: nothing to keep.
            Next();
            // The name is remembered for one purpose: Primary can then say that texture objects
            // cannot be read, rather than that the name is not declared.
            objects_.insert(ExpectIdent());
            while (!At(";") && Peek().kind != Token::End)
                Next();
            Expect(";");
            return;
        }
        Type type;
        if (!TypeName(&type))
            Fail(Peek(), "unknown type '" + Peek().text + "'");
        const Token nameTok = Peek();
        const std::string name = ExpectIdent();
        if (At("(")) {
            FunctionDeclaration(type, name, nameTok);
            return;
        }
        GlobalVariables(type, name, nameTok, isStatic, isConst, rowMajor);
    }

    void StructDeclaration()
    {
        Next();
        const Token nameTok = Peek();
        StructDef def;
        def.name = ExpectIdent();
        for (const StructDef& s : structs_)
            if (s.name == def.name)
                Fail(nameTok, "struct " + def.name + " declared twice");
        Expect("{");
        // The GLSL text is built while the members are parsed. Member names also get the prefix
        // h_, which Member() and Entry() add again when they refer to them.
        std::string glsl = "struct h_" + def.name + " {\n";
        while (!Accept("}")) {
            while (Peek().text == "linear" || Peek().text == "centroid" || Peek().text == "nointerpolation" || Peek().text == "noperspective" ||
                   Peek().text == "row_major" || Peek().text == "column_major")
                Next();
            Type type;
            if (!TypeName(&type) || type.base == Type::Void || type.base == Type::Sampler)
                Fail(Peek(), "bad struct member");
            do {
                const Token memberTok = Peek();
                std::string member = ExpectIdent();
                Type t = type;
                if (Accept("[")) {
                    t.arraySize = SmallInt(1, 4096);
                    Expect("]");
                }
                std::string semantic;
                if (Accept(":"))
                    semantic = ExpectIdent();
                if (std::find(def.members.begin(), def.members.end(), member) != def.members.end())
                    Fail(memberTok, "member " + member + " declared twice");
                glsl += "    " + GlslType(t.Element()) + " h_" + member + (t.arraySize ? "[" + std::to_string(t.arraySize) + "]" : "") + ";\n";
                def.members.push_back(member);
                def.types.push_back(t);
                def.semantics.push_back(semantic);
            } while (Accept(","));
            Expect(";");
            if (def.members.size() > 256)
                Fail(nameTok, "too many struct members");
        }
        if (def.members.empty())
            Fail(nameTok, "empty struct");
        Expect(";");
        // The struct becomes known only now, after its last member, so it cannot contain itself.
        // Its position in structs_ is what Type::structIndex refers to, and entries are never
        // removed or moved.
        structs_.push_back(def);
        body_ += glsl + "};\n";
    }

    // register(c4), register(vs, c4), register(s0) ...: the set letter and index; -1 when not given.
    int RegisterBinding(uint8_t* set)
    {
        Expect("(");
        // In the two-part form the first name is skipped without a look at which program it means.
        if (Peek(1).text == ",") {
            Next();
            Next();
        }
        const Token& r = Next();
        if (r.kind != Token::Ident || r.text.size() < 2)
            Fail(r, "bad register");
        const char letter = char(std::tolower(static_cast<unsigned char>(r.text[0])));
        const char* digits = r.text.c_str() + 1;
        // Everything behind the letter must be a digit, so strtol below reads the whole rest. A
        // number too long for it saturates and then fails the range test.
        for (const char* d = digits; *d; ++d)
            if (!std::isdigit(static_cast<unsigned char>(*d)))
                Fail(r, "bad register " + r.text);
        switch (letter) {
        case 'c': *set = SHADER_SET_FLOAT; break;
        case 'i': *set = SHADER_SET_INT; break;
        case 'b': *set = SHADER_SET_BOOL; break;
        case 's': *set = SHADER_SET_SAMPLER; break;
        default: Fail(r, "bad register " + r.text);
        }
        Expect(")");
        const long v = std::strtol(digits, nullptr, 10);
        if (v > 65535)
            Fail(r, "register " + r.text + " beyond every register file");
        return int(v);
    }

    // Handles all names of one declaration, "float a, b[2], c;", where the type is shared and the
    // array size and binding belong to each name. A name becomes a sampler, a GLSL global (static,
    // or const with a value) or a uniform. A const without a value counts as a uniform.
    void GlobalVariables(Type type, std::string name, Token nameTok, bool isStatic, bool isConst, bool rowMajor)
    {
        for (;;) {
            Type t = type;
            if (Accept("[")) {
                t.arraySize = SmallInt(1, 65536);
                Expect("]");
            }
            int bound = -1;
            uint8_t boundSet = SHADER_SET_FLOAT;
            while (Accept(":")) {
                if (Peek().text == "register")
                    Next(), bound = RegisterBinding(&boundSet);
                else if (Peek().text == "packoffset")
                    Fail(Peek(), "packoffset is not supported");
                else
                    ExpectIdent();
            }
            if (t.base == Type::Sampler) {
                if (Accept("=")) {
                    if (Peek().text != "sampler_state")
                        Fail(Peek(), "a sampler takes a sampler_state block");
                    Next();
                    SkipBraces();
                }
                AddUniform(nameTok, name, t, false, bound, boundSet);
            } else if (isStatic || (isConst && At("="))) {
                if (t.base == Type::Void)
                    Fail(nameTok, "void variable");
                const std::string glsl = "h_" + name;
                Declare(nameTok, name, Variable{glsl, t, !isConst, -1});
                // The global is declared without its value. The value goes to staticInits_, which
                // Entry puts at the start of main() in order of declaration, so a static may use
                // the ones before it and also uniforms.
                body_ += GlslType(t.Element()) + " " + glsl + (t.arraySize ? "[" + std::to_string(t.arraySize) + "]" : "") + ";\n";
                if (Accept("="))
                    staticInits_ += "    " + glsl + " = " + Initializer(t, nameTok) + ";\n";
            } else {
                if (At("=")) {
                    // A uniform's default value: Direct3D keeps it for the application to set.
                    Next();
                    // The expression is parsed to find where it ends, so it must be valid, but its
                    // text is thrown away. A braced list is skipped without being looked at.
                    Value ignored = At("{") ? Value() : Assignment();
                    (void)ignored;
                    if (At("{"))
                        SkipBraces();
                }
                AddUniform(nameTok, name, t, rowMajor, bound, boundSet);
            }
            if (!Accept(","))
                break;
            nameTok = Peek();
            name = ExpectIdent();
        }
        Expect(";");
    }

    void AddUniform(const Token& at, const std::string& name, const Type& t, bool rowMajor, int bound, uint8_t boundSet)
    {
        Uniform u;
        u.name = name;
        u.type = t;
        u.rowMajor = rowMajor;
        u.line = at.line;
        u.column = at.column;
        if (t.base == Type::Struct || t.base == Type::Void)
            Fail(at, "uniform " + name + " of type " + HlslName(t) + " is not supported");
        if (t.base == Type::Sampler) {
            if (t.arraySize)
                Fail(at, "arrays of samplers are not supported");
            // The set follows from the type and not from the register letter. bool and int scalars
            // and vectors have files of their own, except that a bool vector goes to the float
            // registers, where UniformElement reads it as "not equal to zero".
            u.set = SHADER_SET_SAMPLER;
        } else if (t.base == Type::Bool && t.cols == 1 && !t.matrix) {
            u.set = SHADER_SET_BOOL;
        } else if ((t.base == Type::Int || t.base == Type::UInt) && !t.matrix) {
            u.set = SHADER_SET_INT;
        } else {
            u.set = SHADER_SET_FLOAT;
        }
        // A float4x3 takes 3 registers packed by columns, which is the default, and 4 with
        // row_major. An array of five such matrices takes 15 or 20.
        u.perElement = t.matrix ? (rowMajor ? t.rows : t.cols) : 1;
        if (bound >= 0) {
            if (boundSet != u.set)
                Fail(at, "uniform " + name + " bound to a register of another kind");
            u.bound = bound;
        }
        // The index is the position the uniform is about to get, so the push has to follow
        // directly. The variable is not writable and has no text, as UniformValue writes the read.
        Variable v{"", t, false, int(uniforms_.size())};
        Declare(at, name, v);
        uniforms_.push_back(u);
    }

    uint32_t RegisterLimit(uint8_t set) const
    {
        switch (set) {
        case SHADER_SET_FLOAT:
            return stage_ == ShaderStage::Vertex ? Host::Gfx::VertexShaderFloatRegisters : Host::Gfx::PixelShaderFloatRegisters;
        case SHADER_SET_INT: return Host::Gfx::ShaderIntRegisters;
        case SHADER_SET_BOOL: return Host::Gfx::ShaderBoolRegisters;
        default: return stage_ == ShaderStage::Vertex ? Host::Gfx::VertexShaderSamplers : Host::Gfx::ShaderSamplers;
        }
    }

    // Explicit bindings first, then the lowest free registers in declaration order.
    void PlaceRegisters()
    {
        // One list per register set, with one entry per register that names the uniform holding
        // it, or -1. The set constants index the outer list, so they have to lie in 0 to 3.
        std::vector<std::vector<int>> owner(4);
        for (uint8_t set = 0; set < 4; ++set)
            owner[set].assign(RegisterLimit(set), -1);
        // Tries to put uniform k at register "at". All of its registers are checked before the
        // first is marked, so a failed try leaves the file as it was and the next position can be
        // tried. The sum is taken in 64 bits so that it cannot wrap.
        auto place = [&](size_t k, uint32_t at) {
            Uniform& u = uniforms_[k];
            const uint32_t count = u.perElement * uint32_t(std::max(u.type.arraySize, 1));
            std::vector<int>& file = owner[u.set];
            if (uint64_t(at) + count > file.size())
                return false;
            for (uint32_t r = at; r < at + count; ++r)
                if (file[r] >= 0)
                    return false;
            for (uint32_t r = at; r < at + count; ++r)
                file[r] = int(k);
            u.index = at;
            return true;
        };
        // Bound uniforms go first because they have no choice. With "float4 a; float4x4 m :
        // register(c0);" m takes c0 to c3 and a moves to c4, although a was declared earlier.
        for (size_t k = 0; k < uniforms_.size(); ++k) {
            const Uniform& u = uniforms_[k];
            if (u.bound < 0)
                continue;
            if (!place(k, uint32_t(u.bound))) {
                const uint32_t count = u.perElement * uint32_t(std::max(u.type.arraySize, 1));
                const std::vector<int>& file = owner[u.set];
                std::string why = "beyond the registers";
                // Looks for the first register already taken, to name its owner in the message. If
                // none is found, the range ran past the end of the file.
                for (uint32_t r = uint32_t(u.bound); r < uint32_t(u.bound) + count && r < file.size(); ++r)
                    if (file[r] >= 0) {
                        why = "overlapping " + uniforms_[size_t(file[r])].name;
                        break;
                    }
                throw TranslateError(u.line, u.column, "the registers of " + u.name + " lie " + why);
            }
        }
        // First fit: each uniform starts its search at register 0 again, so a small one can fill a
        // gap left between bound ones.
        for (size_t k = 0; k < uniforms_.size(); ++k) {
            if (uniforms_[k].bound >= 0)
                continue;
            bool placed = false;
            for (uint32_t at = 0; !placed && at < RegisterLimit(uniforms_[k].set); ++at)
                placed = place(k, at);
            if (!placed)
                throw TranslateError(uniforms_[k].line, uniforms_[k].column, "no room in the registers for " + uniforms_[k].name);
        }
    }

    ShaderConstant ConstantOf(const Uniform& u) const
    {
        // Describes a placed uniform for the constant table, so it must run after PlaceRegisters.
        // uint is reported as int. The size counts the declared components and not whole
        // registers: a float4x3[2] has 4 * 3 * 4 * 2 = 96 bytes, though by columns it fills 6
        // registers of 16 bytes.
        ShaderConstant c;
        c.name = u.name;
        c.set = u.set;
        c.registerIndex = u.index;
        c.elements = uint32_t(std::max(u.type.arraySize, 1));
        c.registerCount = u.perElement * c.elements;
        c.rows = u.type.matrix ? u.type.rows : 1;
        c.columns = u.type.base == Type::Sampler ? 1 : u.type.cols;
        c.parameterClass = u.type.base == Type::Sampler ? SHADER_CLASS_OBJECT
                           : u.type.matrix            ? (u.rowMajor ? SHADER_CLASS_MATRIX_ROWS : SHADER_CLASS_MATRIX_COLUMNS)
                           : u.type.cols > 1          ? SHADER_CLASS_VECTOR
                                                      : SHADER_CLASS_SCALAR;
        c.parameterType = u.type.base == Type::Sampler ? SHADER_TYPE_SAMPLER2D
                          : u.type.base == Type::Bool  ? SHADER_TYPE_BOOL
                          : u.type.base == Type::Float ? SHADER_TYPE_FLOAT
                                                       : SHADER_TYPE_INT;
        c.bytes = u.type.base == Type::Sampler ? 4 : c.rows * c.columns * 4 * c.elements;
        return c;
    }

    // The register of uniform k as a marker, replaced when the registers are placed.
    static std::string Marker(size_t k) { return "\x01" + std::to_string(k) + "\x02"; }

    std::string File(uint8_t set) const
    {
        // The same names are written again in Assemble, where the arrays are declared; the two
        // places must agree.
        const bool vs = stage_ == ShaderStage::Vertex;
        switch (set) {
        case SHADER_SET_FLOAT: return vs ? "vl_VC" : "vl_PC";
        case SHADER_SET_INT: return vs ? "vl_VI" : "vl_PI";
        case SHADER_SET_BOOL: return vs ? "vl_VB" : "vl_PB";
        default: return "vl_S";
        }
    }

    // One element of uniform k whose first register is reg (GLSL int text).
    std::string UniformElement(size_t k, const std::string& reg)
    {
        // Writes a read of one element. The register comes in as GLSL text, because it may be a
        // marker or a sum with an index known only at run time.
        const Uniform& u = uniforms_[k];
        const Type& t = u.type;
        const std::string file = File(u.set);
        // Noted so that Assemble declares the array. A file that the program never reads is left
        // out of the GLSL.
        usedFiles_.insert(u.set);
        if (u.set == SHADER_SET_SAMPLER)
            return file + Marker(k);
        if (u.set == SHADER_SET_BOOL)
            return file + "[" + reg + "]";
        // A matrix is read through a helper function, so the register expression is written and
        // evaluated once although several registers are read. By columns, a float4x3 in the vertex
        // float file gives mat4x3 vl_mat_VC_4x3c(int r), which returns transpose(mat3x4(three
        // registers as .xyzw)). With row_major the registers are already the GLSL columns and need
        // no transpose.
        if (t.matrix) {
            const int R = t.rows, C = t.cols;
            const std::string name = "vl_mat_" + file.substr(3) + "_" + std::to_string(R) + "x" + std::to_string(C) + (u.rowMajor ? "r" : "c");
            // The name holds file, size and packing, so uniforms that agree in all three share one
            // helper.
            if (!helpers_.count(name)) {
                const int regs = u.rowMajor ? R : C, comps = u.rowMajor ? C : R;
                std::string body = "mat" + std::to_string(R) + "x" + std::to_string(C) + " " + name + "(int r) { return ";
                std::string list;
                for (int i = 0; i < regs; ++i)
                    list += std::string(i ? ", " : "") + file + "[r + " + std::to_string(i) + "]." + std::string("xyzw").substr(0, size_t(comps));
                if (u.rowMajor)
                    body += "mat" + std::to_string(R) + "x" + std::to_string(C) + "(" + list + ");";
                else
                    body += "transpose(mat" + std::to_string(C) + "x" + std::to_string(R) + "(" + list + "));";
                helpers_[name] = body + " }\n";
            }
            return name + "(" + reg + ")";
        }
        // Narrow types use the first components of their register: a float2 reads .xy. The rest of
        // the register stays unused, as no two uniforms share one.
        const std::string swizzle = "." + std::string("xyzw").substr(0, size_t(t.cols));
        const std::string element = file + "[" + reg + "]" + swizzle;
        if (t.base == Type::Bool)
            return "notEqual(" + element + ", vec" + std::to_string(t.cols) + "(0.0))";
        if (t.base == Type::UInt)
            return GlslType(t.Element()) + "(" + element + ")";
        return element;
    }

    Value UniformValue(size_t k)
    {
        const Uniform& u = uniforms_[k];
        Value v;
        v.type = u.type;
        if (u.type.arraySize) {
            // The text is left empty until an index is known, see Indexed.
            v.uniformArray = int(k);
            return v;
        }
        v.code = UniformElement(k, Marker(k));
        return v;
    }

    // ---- Functions ----
    void FunctionDeclaration(const Type& ret, const std::string& name, const Token& nameTok)
    {
        // Parses a prototype or a definition. Both are found again by name and parameter types, so
        // a definition completes the entry its prototype made, and functions that differ in their
        // types are overloads, which GLSL resolves the same way.
        Function f;
        f.name = name;
        f.glsl = "h_" + name;
        f.ret = ret;
        Expect("(");
        if (At("void") && Peek(1).text == ")")
            Next();
        while (!Accept(")")) {
            if (!f.params.empty())
                Expect(",");
            Param p;
            for (;;) {
                const std::string& q = Peek().text;
                if (q == "in") p.qualifier = p.qualifier == 1 ? 2 : p.qualifier;
                else if (q == "out") p.qualifier = p.qualifier == 0 ? 1 : 2;
                else if (q == "inout") p.qualifier = 2;
                else if (q == "uniform") {
                    // Entry fills main's parameters from the program's inputs by their semantics,
                    // and a uniform one would have no such source.
                    if (name == "main")
                        Fail(Peek(), "uniform parameters of main are not supported");
                } else if (q == "const" || q == "linear" || q == "centroid" || q == "nointerpolation" || q == "noperspective")
                    ;
                else
                    break;
                Next();
            }
            if (!TypeName(&p.type) || p.type.base == Type::Void)
                Fail(Peek(), "bad parameter type");
            p.name = ExpectIdent();
            if (Accept("[")) {
                p.type.arraySize = SmallInt(1, 65536);
                Expect("]");
            }
            if (Accept(":"))
                p.semantic = ExpectIdent();
            if (At("="))
                Fail(Peek(), "default parameter values are not supported");
            if (p.type.base == Type::Sampler && p.qualifier != 0)
                Fail(nameTok, "a sampler parameter cannot be out");
            f.params.push_back(p);
        }
        if (Accept(":"))
            f.semantic = ExpectIdent();
        std::string signature = GlslType(ret) + " " + f.glsl + "(";
        for (size_t i = 0; i < f.params.size(); ++i) {
            const Param& p = f.params[i];
            signature += std::string(i ? ", " : "") + (p.qualifier == 1 ? "out " : p.qualifier == 2 ? "inout " : "") +
                         GlslType(p.type.Element()) + " h_" + p.name + (p.type.arraySize ? "[" + std::to_string(p.type.arraySize) + "]" : "");
        }
        signature += ")";
        Function* existing = nullptr;
        for (Function& g : functions_)
            if (g.name == name && SameParams(g, f))
                existing = &g;
        if (existing && existing->ret != f.ret)
            Fail(nameTok, "function " + name + " declared again with another result type");
        if (Accept(";")) {
            // A repeated prototype adds nothing, neither an entry nor text.
            if (!existing) {
                functions_.push_back(f);
                body_ += signature + ";\n";
            }
            return;
        }
        if (existing && existing->defined)
            Fail(nameTok, "function " + name + " defined twice");
        if (!existing) {
            // The pointer is taken after the push, because growing the vector may move its
            // elements.
            functions_.push_back(f);
            existing = &functions_.back();
        }
        existing->defined = true;
        const size_t index = size_t(existing - functions_.data());
        // Parameters get a scope of their own, and Block opens another inside it, so a local in
        // the body may reuse a parameter's name.
        scopes_.emplace_back();
        for (const Param& p : f.params)
            Declare(nameTok, p.name, Variable{"h_" + p.name, p.type, true, -1});
        // While the body is parsed, this index gives Statement the result type for return and lets
        // UserCall notice a function that calls itself. Outside of bodies it is -1.
        current_ = int(index);
        const std::string block = Block();
        current_ = -1;
        scopes_.pop_back();
        body_ += signature + "\n" + block + "\n";
    }

    static bool SameParams(const Function& a, const Function& b)
    {
        if (a.params.size() != b.params.size())
            return false;
        for (size_t i = 0; i < a.params.size(); ++i)
            if (a.params[i].type != b.params[i].type)
                return false;
        return true;
    }

    // ---- Statements ----
    std::string Block()
    {
        Nest nest(this);
        Expect("{");
        scopes_.emplace_back();
        std::string out = "{\n";
        while (!Accept("}")) {
            if (Peek().kind == Token::End)
                Fail(Peek(), "'{' without '}'");
            out += Statement();
        }
        scopes_.pop_back();
        return out + "}";
    }

    std::string Statement()
    {
        // Returns one statement as GLSL text. Where the grammar is open, as between a declaration
        // and an expression, the position is noted, a type name is tried and the position set
        // back.
        Nest nest(this);
        SkipAttributes();
        const Token tok = Peek();
        if (tok.text == "{")
            return Block() + "\n";
        if (Accept(";"))
            return ";\n";
        if (tok.text == "if") {
            Next();
            Expect("(");
            const std::string cond = Condition(tok);
            Expect(")");
            // The branch is wrapped in braces by Scoped. In "if (a) if (b) x; else y;" the else
            // thereby stays with the inner if in the GLSL too.
            std::string out = "if (" + cond + ") " + Scoped();
            if (Accept("else"))
                out += "else " + Scoped();
            return out;
        }
        if (tok.text == "for") {
            Next();
            Expect("(");
            // The loop variable lives in a scope around header and body that closes with the loop,
            // so the next loop can declare the same name again.
            scopes_.emplace_back();
            std::string init = ";";
            if (!Accept(";")) {
                Type t;
                const size_t mark = pos_;
                // A type name followed by a name begins a declaration. A type name followed by '('
                // is a constructor, and so an expression. In both cases parsing starts again at
                // the mark.
                if (TypeName(&t) && Peek().kind == Token::Ident) {
                    pos_ = mark;
                    init = LocalDeclaration();
                } else {
                    pos_ = mark;
                    init = Comma().code + ";";
                    Expect(";");
                }
            }
            std::string cond;
            if (!At(";"))
                cond = Condition(tok);
            Expect(";");
            std::string step;
            if (!At(")"))
                step = Comma().code;
            Expect(")");
            const std::string body = Scoped();
            scopes_.pop_back();
            return "for (" + Trim(init) + " " + cond + "; " + step + ") " + body;
        }
        if (tok.text == "while") {
            Next();
            Expect("(");
            const std::string cond = Condition(tok);
            Expect(")");
            return "while (" + cond + ") " + Scoped();
        }
        if (tok.text == "do") {
            Next();
            const std::string body = Scoped();
            Expect("while");
            Expect("(");
            const std::string cond = Condition(tok);
            Expect(")");
            Expect(";");
            return "do " + body + "while (" + cond + ");\n";
        }
        if (tok.text == "break" || tok.text == "continue") {
            Next();
            Expect(";");
            return tok.text + ";\n";
        }
        if (tok.text == "discard") {
            Next();
            Expect(";");
            if (stage_ != ShaderStage::Pixel)
                Fail(tok, "discard in a vertex program");
            return "discard;\n";
        }
        if (tok.text == "return") {
            Next();
            // Statements are parsed inside function bodies alone, so current_ is a valid index
            // here.
            const Type& ret = functions_[size_t(current_)].ret;
            if (Accept(";")) {
                if (ret.base != Type::Void)
                    Fail(tok, "return without a value");
                return "return;\n";
            }
            const Value v = Comma();
            Expect(";");
            if (ret.base == Type::Void)
                Fail(tok, "return of a value from a void function");
            // HLSL lets a return value change type silently, for example a float4 returned as
            // float3. Convert writes that out.
            return "return " + Convert(v, ret, tok) + ";\n";
        }
        if (tok.text == "switch" || tok.text == "goto" || tok.text == "typedef")
            Fail(tok, "'" + tok.text + "' is not supported");
        {
            Type t;
            const size_t mark = pos_;
            bool qualified = false;
            while (Peek().text == "const" || Peek().text == "static" || Peek().text == "uniform" || Peek().text == "row_major" ||
                   Peek().text == "column_major") {
                Next();
                qualified = true;
            }
            // A leading qualifier settles the matter even when no type follows; LocalDeclaration
            // then reports the unknown type.
            if ((TypeName(&t) && Peek().kind == Token::Ident) || qualified) {
                pos_ = mark;
                return LocalDeclaration();
            }
            pos_ = mark;
        }
        const Value v = Comma();
        Expect(";");
        return v.code + ";\n";
    }

    std::string Scoped()
    {
        // Even a single statement gets its own scope and braces, so that a declaration as the sole
        // body of an if or a loop ends there.
        scopes_.emplace_back();
        std::string s = Statement();
        scopes_.pop_back();
        return "{\n" + s + "}\n";
    }

    static std::string Trim(std::string s)
    {
        while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
            s.pop_back();
        return s;
    }

    // A condition: a scalar, as bool.
    std::string Condition(const Token& at)
    {
        // HLSL accepts any scalar as a condition, GLSL only a bool, so "if (x)" with a float x
        // becomes "if (bool(x))".
        const Value v = Comma();
        if (!v.type.Numeric() || v.type.arraySize)
            Fail(at, "a condition must be a number or a bool");
        if (v.type.cols > 1 || v.type.matrix)
            Fail(at, "a condition must be a scalar, not " + HlslName(v.type));
        return Convert(v, Scalar(Type::Bool), at);
    }

    std::string LocalDeclaration()
    {
        bool isConst = false;
        while (Peek().text == "const" || Peek().text == "static" || Peek().text == "uniform" || Peek().text == "row_major" ||
               Peek().text == "column_major") {
            isConst = isConst || Peek().text == "const";
            Next();
        }
        Type type;
        if (!TypeName(&type))
            Fail(Peek(), "unknown type '" + Peek().text + "'");
        if (type.base == Type::Void || type.base == Type::Sampler)
            Fail(Peek(), "a local variable cannot be " + HlslName(type));
        std::string out;
        do {
            const Token nameTok = Peek();
            const std::string name = ExpectIdent();
            Type t = type;
            if (Accept("[")) {
                t.arraySize = SmallInt(1, 65536);
                Expect("]");
            }
            while (Accept(":"))
                ExpectIdent();
            // The running number makes every local unique in the whole program, so a name hidden
            // or reused in HLSL never clashes in GLSL.
            const std::string glsl = "h_" + name + "_" + std::to_string(++locals_);
            std::string decl = GlslType(t.Element()) + " " + glsl + (t.arraySize ? "[" + std::to_string(t.arraySize) + "]" : "");
            if (Accept("="))
                decl += " = " + Initializer(t, nameTok);
            // Declared after its initializer was parsed, so the name on the right still means the
            // outer variable: with an outer x, "float x = x + 1;" gives "float h_x_2 = (h_x_1 +
            // 1.0);".
            Declare(nameTok, name, Variable{glsl, t, !isConst, -1});
            out += decl + ";\n";
        } while (Accept(","));
        Expect(";");
        return out;
    }

    // "= value" or "= { ... }" for a variable of type t.
    std::string Initializer(const Type& t, const Token& at)
    {
        if (!At("{")) {
            const Value v = Assignment();
            return Convert(v, t, at);
        }
        Next();
        // The list is flat, and a comma before the closing brace is allowed. An array needs
        // exactly one value per element; for a vector or matrix the values are handed to
        // Construct, so "float4 v = {a2, 0, 1}" with a float2 a2 works like a constructor call.
        std::vector<Value> items;
        while (!Accept("}")) {
            if (!items.empty()) {
                Expect(",");
                if (Accept("}"))
                    break;
            }
            if (At("{"))
                Fail(Peek(), "nested initializer lists are not supported");
            items.push_back(Assignment());
        }
        if (t.arraySize) {
            const Type e = t.Element();
            if (int(items.size()) != t.arraySize)
                Fail(at, "the initializer holds " + std::to_string(items.size()) + " values for " + std::to_string(t.arraySize));
            std::string list;
            for (size_t i = 0; i < items.size(); ++i)
                list += std::string(i ? ", " : "") + Convert(items[i], e, at);
            return GlslType(e) + "[" + std::to_string(t.arraySize) + "](" + list + ")";
        }
        if (!t.Numeric())
            Fail(at, "initializer lists of " + HlslName(t) + " are not supported");
        return Construct(t, items, at).code;
    }

    // ---- Expressions ----
    Value Comma()
    {
        Value v = Assignment();
        while (Accept(",")) {
            const Value next = Assignment();
            // The value and type are those of the last expression, and the result is neither
            // assignable nor a literal, even if its last part was.
            v.code = "(" + v.code + ", " + next.code + ")";
            v.type = next.type;
            v.lvalue = false;
            v.literal = false;
        }
        return v;
    }

    void RequireLvalue(const Value& v, const Token& at)
    {
        if (!v.lvalue)
            Fail(at, "cannot assign to this expression");
    }

    // Assignment groups to the right, hence the recursion for the right side: a = b = c stores c
    // in b first. The result has the type of the left side and is itself no lvalue.
    Value Assignment()
    {
        Nest nest(this);
        Value left = Conditional();
        const Token op = Peek();
        static const char* const kOps[] = {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "<<=", ">>="};
        if (op.kind != Token::Punct || std::find_if(std::begin(kOps), std::end(kOps), [&](const char* o) { return op.text == o; }) == std::end(kOps))
            return left;
        Next();
        RequireLvalue(left, op);
        const Value right = Assignment();
        Value out;
        out.type = left.type;
        if (op.text == "=") {
            // Whole arrays are assigned as they are when the types match exactly; there is no
            // conversion between arrays.
            if (left.type.arraySize && left.type == right.type)
                out.code = "(" + left.code + " = " + right.code + ")";
            else
                out.code = "(" + left.code + " = " + Convert(right, left.type, op) + ")";
            return out;
        }
        // "n *= 0.5" on an int n cannot be written with GLSL's own *=, which does not turn the
        // float product back into an int. It is spelled out as "(n = int((float(n) * 0.5)))": the
        // operation in the common type, then a conversion back to the type of the left side.
        const std::string arith = op.text.substr(0, op.text.size() - 1);
        const Value combined = Binary(arith, left, right, op);
        out.code = "(" + left.code + " = " + Convert(combined, left.type, op, true) + ")";
        return out;
    }

    Value Conditional()
    {
        Value cond = Binary(1);
        if (!At("?"))
            return cond;
        const Token q = Next();
        const Value a = Assignment();
        Expect(":");
        const Value b = Assignment();
        const Type t = Common(a.type, b.type, q);
        Value out;
        out.type = t;
        // A scalar condition selects whole values, so the ternary operator serves. A vector
        // condition selects per component, which GLSL's ?: cannot do.
        if (cond.type.Scalar()) {
            out.code = "(" + Convert(cond, Scalar(Type::Bool), q) + " ? " + Convert(a, t, q) + " : " + Convert(b, t, q) + ")";
        } else if (cond.type.Vector() && t.Vector() && cond.type.cols == t.cols) {
            // mix with a bool vector takes its second argument where the component is true, so the
            // value for true goes second and the one for false first.
            out.code = "mix(" + Convert(b, t, q) + ", " + Convert(a, t, q) + ", " + Convert(cond, VectorOf(Type::Bool, t.cols), q) + ")";
        } else {
            Fail(q, "bad condition of '?'");
        }
        return out;
    }

    Value Binary(int minPrecedence)
    {
        Nest nest(this);
        Value left = Unary();
        // The same left grouping as in the preprocessor, reached the other way: the right operand
        // begins one level higher, so in a - b - c the second minus is left to this loop. The test
        // against 0 stops at tokens that are no binary operators.
        while (Peek().kind == Token::Punct && Precedence(Peek().text) >= minPrecedence && Precedence(Peek().text) > 0) {
            const Token op = Next();
            const Value right = Binary(Precedence(op.text) + 1);
            left = Binary(op.text, left, right, op);
        }
        return left;
    }

    // The type two operands meet in: the higher base; a scalar takes the
    // other's shape; two vectors the shorter; two matrices the smaller.
    Type Common(const Type& a, const Type& b, const Token& at)
    {
        if (a == b && !a.arraySize)
            return a;
        if (!a.Numeric() || !b.Numeric() || a.arraySize || b.arraySize)
            Fail(at, "no common type of " + HlslName(a) + " and " + HlslName(b));
        Type t;
        // Examples: int with float4 gives float4, since the scalar takes the other's shape; int3
        // with float2 gives float2, the shorter of the two. A matrix meets a scalar or another
        // matrix, but not a vector.
        t.base = std::max(a.base, b.base);
        const bool sa = a.cols == 1 && !a.matrix, sb = b.cols == 1 && !b.matrix;
        if (sa && sb)
            return t;
        if (sa || sb) {
            const Type& shape = sa ? b : a;
            t.rows = shape.rows;
            t.cols = shape.cols;
            t.matrix = shape.matrix;
        } else if (a.matrix != b.matrix) {
            Fail(at, "no common type of " + HlslName(a) + " and " + HlslName(b));
        } else {
            t.matrix = a.matrix;
            t.rows = std::min(a.rows, b.rows);
            t.cols = std::min(a.cols, b.cols);
        }
        if (t.matrix)
            t.base = Type::Float;
        return t;
    }

    // An operand of an operation in type t: a scalar stays a scalar (GLSL
    // mixes scalars with vectors and matrices) but takes t's base.
    std::string Operand(const Value& v, const Type& t, const Token& at)
    {
        // Keeps "v * 2" as "(v * 2.0)" instead of "(v * vec3(2.0))". The base still has to change,
        // because the operand is otherwise an int beside a float vector.
        if (v.type.cols == 1 && !v.type.matrix && (t.cols > 1 || t.matrix))
            return Convert(v, Scalar(t.base), at);
        return Convert(v, t, at);
    }

    Value Binary(const std::string& op, const Value& a, const Value& b, const Token& at)
    {
        Value out;
        if (op == "&&" || op == "||") {
            if (!a.type.Scalar() || !b.type.Scalar())
                Fail(at, "'" + op + "' of vectors is not supported");
            out.type = Scalar(Type::Bool);
            out.code = "(" + Convert(a, out.type, at) + " " + op + " " + Convert(b, out.type, at) + ")";
            return out;
        }
        Type t = Common(a.type, b.type, at);
        const bool compare = op == "<" || op == ">" || op == "<=" || op == ">=" || op == "==" || op == "!=";
        const bool bitwise = op == "&" || op == "|" || op == "^" || op == "<<" || op == ">>";
        if (bitwise) {
            if (t.base == Type::Float || t.matrix)
                Fail(at, "'" + op + "' needs whole numbers");
            // HLSL computes with bools as whole numbers, so true + true is 2. GLSL has no
            // arithmetic on bool, so both sides become ints first.
            if (t.base == Type::Bool)
                t.base = Type::Int;
        } else if (!compare && t.base == Type::Bool) {
            t.base = Type::Int;
        }
        if (compare) {
            if (t.matrix)
                Fail(at, "comparing matrices is not supported");
            // GLSL's < and == on vectors do not compare by component: the first is not defined and
            // the second yields a single bool. The named functions do, and they need two vectors
            // of one type, so a scalar operand is widened here and not left as it is.
            if (t.cols > 1) {
                static const std::map<std::string, std::string> kVector = {{"<", "lessThan"}, {">", "greaterThan"}, {"<=", "lessThanEqual"},
                                                                           {">=", "greaterThanEqual"}, {"==", "equal"}, {"!=", "notEqual"}};
                if (t.base == Type::Bool && op != "==" && op != "!=")
                    t.base = Type::Int;
                out.code = kVector.at(op) + "(" + Convert(a, t, at) + ", " + Convert(b, t, at) + ")";
                out.type = VectorOf(Type::Bool, t.cols);
            } else {
                out.code = "(" + Convert(a, t, at) + " " + op + " " + Convert(b, t, at) + ")";
                out.type = Scalar(Type::Bool);
            }
            return out;
        }
        out.type = t;
        // GLSL's % is for whole numbers, and its mod rounds down. HLSL cuts toward zero, so the
        // result has the sign of x: for -7 and 3 the helper gives -7 - 3 * trunc(-2.33) = -1,
        // where mod would give 2.
        if (op == "%" && t.base == Type::Float) {
            helpers_["vl_fmod"] = "float vl_fmod(float x, float y) { return x - y * trunc(x / y); }\n"
                                  "vec2 vl_fmod(vec2 x, vec2 y) { return x - y * trunc(x / y); }\n"
                                  "vec3 vl_fmod(vec3 x, vec3 y) { return x - y * trunc(x / y); }\n"
                                  "vec4 vl_fmod(vec4 x, vec4 y) { return x - y * trunc(x / y); }\n";
            if (t.matrix)
                Fail(at, "'%' of matrices is not supported");
            out.code = "vl_fmod(" + Convert(a, t, at) + ", " + Convert(b, t, at) + ")";
            return out;
        }
        // In HLSL * multiplies matrices element by element, and mul is the matrix product. GLSL's
        // * between matrices would be the product.
        if (op == "*" && a.type.matrix && b.type.matrix) {
            out.code = "matrixCompMult(" + Convert(a, t, at) + ", " + Convert(b, t, at) + ")";
            return out;
        }
        out.code = "(" + Operand(a, t, at) + " " + op + " " + Operand(b, t, at) + ")";
        // Keeps the result of two float literals a literal, so that "1.0 / 4" can still be written
        // as the number 0.25 when it is widened. Whole numbers are left out on purpose: 1 / 2 must
        // remain an integer division giving 0. Other operators and division by zero yield NAN,
        // which means no folding.
        if (a.literal && b.literal && t.cols == 1 && !t.matrix && t.base == Type::Float) {
            const double x = a.number, y = b.number;
            const double r = op == "+" ? x + y : op == "-" ? x - y : op == "*" ? x * y : op == "/" && y != 0 ? x / y : NAN;
            if (!std::isnan(r)) {
                out.literal = true;
                out.number = r;
            }
        }
        return out;
    }

    Value Unary()
    {
        Nest nest(this);
        const Token tok = Peek();
        if (tok.kind == Token::Punct) {
            if (tok.text == "-" || tok.text == "+") {
                Next();
                Value v = Unary();
                if (!v.type.Numeric() || v.type.arraySize)
                    Fail(tok, "'" + tok.text + "' of " + HlslName(v.type));
                // GLSL has no sign for bools. Converted first, -true is -1.
                if (v.type.base == Type::Bool) {
                    Type asInt = v.type;
                    asInt.base = Type::Int;
                    v.code = Convert(v, asInt, tok);
                    v.type = asInt;
                }
                v.code = "(" + tok.text + v.code + ")";
                v.lvalue = false;
                // The text and the number change together, because Convert may use either of them.
                if (v.literal && tok.text == "-")
                    v.number = -v.number;
                return v;
            }
            if (tok.text == "!") {
                Next();
                const Value v = Unary();
                Value out;
                if (v.type.Scalar()) {
                    out.type = Scalar(Type::Bool);
                    out.code = "(!" + Convert(v, out.type, tok) + ")";
                } else if (v.type.Vector()) {
                    out.type = VectorOf(Type::Bool, v.type.cols);
                    out.code = "not(" + Convert(v, out.type, tok) + ")";
                } else {
                    Fail(tok, "'!' of " + HlslName(v.type));
                }
                return out;
            }
            if (tok.text == "~") {
                Next();
                Value v = Unary();
                if (v.type.base != Type::Int && v.type.base != Type::UInt)
                    Fail(tok, "'~' needs whole numbers");
                v.code = "(~" + v.code + ")";
                v.lvalue = v.literal = false;
                return v;
            }
            if (tok.text == "++" || tok.text == "--") {
                Next();
                Value v = Unary();
                RequireLvalue(v, tok);
                v.code = "(" + tok.text + v.code + ")";
                v.lvalue = false;
                return v;
            }
            if (tok.text == "(") {
                // A cast: "(type)" before an operand.
                const size_t mark = pos_;
                // "(" may open a cast or just a parenthesis. It is a cast if a type name and ")"
                // follow at once; "(float3(1, 2, 3))" has a "(" after the type and goes back to
                // the mark. The operand is read by Unary, so "(int)a * b" casts a alone.
                Next();
                Type t;
                if (TypeName(&t) && !t.arraySize && At(")")) {
                    Next();
                    const Value v = Unary();
                    if (t.base == Type::Struct) {
                        // (S)0: every member zero.
                        if (!v.literal || v.number != 0)
                            Fail(tok, "a struct can only be cast from 0");
                        Value out;
                        out.type = t;
                        out.code = Zero(t);
                        return out;
                    }
                    Value out;
                    out.type = t;
                    out.code = Convert(v, t, tok, true);
                    return out;
                }
                pos_ = mark;
            }
        }
        return Postfix(Primary());
    }

    Value Postfix(Value v)
    {
        for (;;) {
            const Token tok = Peek();
            if (tok.text == "[") {
                Next();
                const Value index = Comma();
                Expect("]");
                if (!index.type.Scalar())
                    Fail(tok, "an index must be a scalar");
                // GLSL indexes with ints. Floats and uints are converted, and the float is cut
                // toward zero.
                const std::string i = index.type.base == Type::Int ? index.code : "int(" + index.code + ")";
                v = Indexed(v, i, tok);
            } else if (tok.text == ".") {
                Next();
                const std::string name = ExpectIdent();
                v = Member(v, name, tok);
            } else if (tok.text == "++" || tok.text == "--") {
                Next();
                RequireLvalue(v, tok);
                v.code = "(" + v.code + tok.text + ")";
                v.lvalue = false;
            } else {
                return v;
            }
        }
    }

    Value Indexed(const Value& v, const std::string& index, const Token& at)
    {
        Value out;
        if (v.uniformArray >= 0) {
            const size_t k = size_t(v.uniformArray);
            const Uniform& u = uniforms_[k];
            out.type = u.type.Element();
            // An element starts at the uniform's first register plus the index times the registers
            // per element. With float4x3 bones[10] placed at 5, bones[i] reads the matrix at 5 + i
            // * 3. The result is a uniform read and so not assignable.
            out.code = UniformElement(k, "(" + Marker(k) + " + (" + index + ") * " + std::to_string(u.perElement) + ")");
            return out;
        }
        out.lvalue = v.lvalue;
        if (v.type.arraySize) {
            out.type = v.type.Element();
        } else if (v.type.matrix) {
            // Because the GLSL matrix is the transpose, one index gives the HLSL row, which has
            // cols components.
            out.type = VectorOf(Type::Float, v.type.cols);
        } else if (v.type.Vector()) {
            out.type = Scalar(v.type.base);
        } else {
            Fail(at, "cannot index " + HlslName(v.type));
        }
        out.code = v.code + "[" + index + "]";
        return out;
    }

    Value Member(const Value& v, const std::string& name, const Token& at)
    {
        if (v.uniformArray >= 0)
            Fail(at, "index the array before its members");
        Value out;
        if (v.type.base == Type::Struct && !v.type.arraySize) {
            const StructDef& s = structs_[size_t(v.type.structIndex)];
            for (size_t i = 0; i < s.members.size(); ++i)
                if (s.members[i] == name) {
                    out.type = s.types[i];
                    out.code = v.code + ".h_" + name;
                    out.lvalue = v.lvalue;
                    return out;
                }
            Fail(at, "struct " + s.name + " has no member " + name);
        }
        if (v.type.matrix && !v.type.arraySize && name.size() >= 3 && name[0] == '_') {
            // _m01 (from 0) or _12 (from 1), one or more.
            std::vector<std::pair<int, int>> picks;
            size_t i = 0;
            while (i < name.size()) {
                if (name[i] != '_')
                    Fail(at, "bad matrix member " + name);
                const bool zero = i + 1 < name.size() && name[i + 1] == 'm';
                const size_t d = i + (zero ? 2 : 1);
                if (d + 1 >= name.size() || !std::isdigit(static_cast<unsigned char>(name[d])) || !std::isdigit(static_cast<unsigned char>(name[d + 1])))
                    Fail(at, "bad matrix member " + name);
                // The two forms count differently: _m01 and _12 are the same element, row 0 and
                // column 1. The lower bound catches _01 in the form that counts from 1.
                const int r = name[d] - '0' - (zero ? 0 : 1), c = name[d + 1] - '0' - (zero ? 0 : 1);
                if (r < 0 || c < 0 || r >= v.type.rows || c >= v.type.cols)
                    Fail(at, "matrix member " + name + " outside the matrix");
                picks.emplace_back(r, c);
                i = d + 2;
            }
            if (picks.size() > 4)
                Fail(at, "bad matrix member " + name);
            if (picks.size() == 1) {
                out.type = Scalar(Type::Float);
                out.code = v.code + "[" + std::to_string(picks[0].first) + "][" + std::to_string(picks[0].second) + "]";
                out.lvalue = v.lvalue;
                return out;
            }
            // Several elements are gathered by a constructor, _11_22_33 giving vec3(M[0][0],
            // M[1][1], M[2][2]). Such a value has no single place in memory, so it is not an
            // lvalue; a single element is.
            out.type = VectorOf(Type::Float, int(picks.size()));
            out.code = GlslType(out.type) + "(";
            for (size_t k = 0; k < picks.size(); ++k)
                out.code += std::string(k ? ", " : "") + v.code + "[" + std::to_string(picks[k].first) + "][" + std::to_string(picks[k].second) + "]";
            out.code += ")";
            return out;
        }
        if (!v.type.Numeric() || v.type.matrix || v.type.arraySize || name.size() > 4)
            Fail(at, "bad member '" + name + "' of " + HlslName(v.type));
        // The first letter picks the set and all others must come from it, so "xg" is refused.
        // Letters beyond the vector's size are refused too: .z of a float2 is an error.
        const char* set = std::strchr(kSwizzleSets[0], name[0]) ? kSwizzleSets[0] : kSwizzleSets[1];
        std::string swizzle;
        bool repeats = false;
        for (char c : name) {
            const char* p = std::strchr(set, c);
            if (!p || p - set >= v.type.cols)
                Fail(at, "bad swizzle '" + name + "' of " + HlslName(v.type));
            // v.xx can be read but not assigned, since the same component would receive two
            // values.
            if (swizzle.find(kSwizzleSets[0][p - set]) != std::string::npos)
                repeats = true;
            swizzle += kSwizzleSets[0][p - set];
        }
        out.type = name.size() == 1 ? Scalar(v.type.base) : VectorOf(v.type.base, int(name.size()));
        // GLSL 3.30 has no swizzles on scalars. f.x is f itself, and f.xxx becomes vec3(f).
        if (v.type.cols == 1) {
            out.code = name.size() == 1 ? v.code : GlslType(out.type) + "(" + v.code + ")";
            out.lvalue = v.lvalue && name.size() == 1;
            return out;
        }
        out.code = v.code + "." + swizzle;
        out.lvalue = v.lvalue && !repeats;
        return out;
    }

    Value Primary()
    {
        const Token tok = Next();
        Value v;
        if (tok.kind == Token::Int) {
            errno = 0;
            const unsigned long long n = std::strtoull(tok.text.c_str(), nullptr, 0);
            if (n > 0xFFFFFFFFull)
                Fail(tok, "number too large");
            // Any number up to 0xFFFFFFFF is read and then seen as a signed 32-bit int, so
            // 0xFFFFFFFF becomes -1 with its bits unchanged. The text is written in decimal
            // whatever the source used.
            v.type = Scalar(Type::Int);
            v.code = std::to_string(int64_t(int32_t(uint32_t(n))));
            v.literal = true;
            v.number = double(int32_t(uint32_t(n)));
            return v;
        }
        if (tok.kind == Token::Float) {
            v.type = Scalar(Type::Float);
            v.number = std::strtod(tok.text.c_str(), nullptr);
            v.code = FormatFloat(v.number);
            v.literal = true;
            return v;
        }
        if (tok.text == "(") {
            v = Comma();
            Expect(")");
            v.code = "(" + v.code + ")";
            return v;
        }
        if (tok.kind != Token::Ident)
            Fail(tok, "unexpected '" + tok.text + "'");
        if (tok.text == "true" || tok.text == "false") {
            v.type = Scalar(Type::Bool);
            v.code = tok.text;
            return v;
        }
        // A constructor: a type name and '('.
        {
            // TypeName looks at the current position, so the token just taken is given back first.
            // If it was no type, the position returns to where it was after that token.
            const size_t mark = pos_ - 1;
            pos_ = mark;
            Type t;
            if (TypeName(&t)) {
                if (!At("(") || !t.Numeric())
                    Fail(tok, "unexpected type " + tok.text);
                Next();
                std::vector<Value> args;
                while (!Accept(")")) {
                    if (!args.empty())
                        Expect(",");
                    args.push_back(Assignment());
                }
                return Construct(t, args, tok);
            }
            pos_ = mark + 1;
        }
        if (At("(")) {
            Next();
            std::vector<Value> args;
            while (!Accept(")")) {
                if (!args.empty())
                    Expect(",");
                args.push_back(Assignment());
            }
            return Call(tok, args);
        }
        Variable* var = Find(tok.text);
        if (!var) {
            if (objects_.count(tok.text))
                Fail(tok, "texture objects cannot be read");
            Fail(tok, "'" + tok.text + "' is not declared");
        }
        // Uniforms have no GLSL variable of their own; every mention becomes a read of the
        // register file.
        if (var->uniform >= 0)
            return UniformValue(size_t(var->uniform));
        v.type = var->type;
        v.code = var->glsl;
        v.lvalue = var->writable;
        return v;
    }

    Value Construct(const Type& t, const std::vector<Value>& args, const Token& at)
    {
        if (args.empty())
            Fail(at, "constructor without values");
        int components = 0;
        for (const Value& a : args) {
            if (!a.type.Numeric() || a.type.arraySize)
                Fail(at, "cannot build " + HlslName(t) + " from " + HlslName(a.type));
            components += a.type.Components();
        }
        Value out;
        out.type = t;
        // One value alone is a conversion and may widen or cut: float3(x) repeats x, float2(v4)
        // takes .xy. Several values must match the number of components exactly.
        if (args.size() == 1 && (args[0].type.Components() == 1 || (args[0].type.matrix && t.matrix) ||
                                 (args[0].type.Vector() && args[0].type.cols >= t.Components() && !t.matrix))) {
            if (t.matrix && args[0].type.Components() == 1)
                Fail(at, "a matrix from one value is not supported");
            out.code = Convert(args[0], t, at, true);
            return out;
        }
        if (components != t.Components())
            Fail(at, HlslName(t) + " needs " + std::to_string(t.Components()) + " values, not " + std::to_string(components));
        std::string list;
        for (size_t i = 0; i < args.size(); ++i) {
            std::string code = args[i].code;
            if (args[i].type.matrix)
                Fail(at, "a matrix inside a constructor is not supported");
            // Other arguments go in as they are, because a GLSL constructor converts the base
            // itself. Matrices fill in the same order in both languages: float2x2(1, 2, 3, 4)
            // gives mat2x2(1.0, 2.0, 3.0, 4.0), and [0][1] is 2 in either.
            if (args[i].literal && t.base == Type::Float && args[i].type.cols == 1)
                code = FormatFloat(args[i].number);
            list += std::string(i ? ", " : "") + code;
        }
        out.code = GlslType(t) + "(" + list + ")";
        return out;
    }

    // ---- Calls ----
    Value Call(const Token& tok, std::vector<Value>& args)
    {
        for (const Value& a : args)
            if (a.uniformArray >= 0)
                Fail(tok, "whole uniform arrays cannot be passed");
        // The program's own functions come first: once one of that name is declared, the intrinsic
        // of the same name is out of reach, even if no overload fits. The list holds what was
        // declared before this point, so a call ahead of the first declaration is not found.
        bool named = false;
        for (const Function& f : functions_)
            named = named || f.name == tok.text;
        if (named)
            return UserCall(tok, args);
        return Intrinsic(tok, args);
    }

    Value UserCall(const Token& tok, std::vector<Value>& args)
    {
        const Function* best = nullptr;
        // Picks the overload with the fewest arguments to convert, and on a tie the one declared
        // first. For f(float) and f(float3) called with a float3, both fit, at cost 1 and 0, and
        // the exact one wins.
        int bestCost = 1 << 30;
        for (const Function& f : functions_) {
            if (f.name != tok.text || f.params.size() != args.size())
                continue;
            int cost = 0;
            bool fits = true;
            for (size_t i = 0; i < args.size() && fits; ++i) {
                const Type& p = f.params[i].type;
                if (args[i].type == p)
                    continue;
                // An out or inout parameter needs the exact type: its argument must be a variable
                // that GLSL can write back to, and a converted value is none.
                fits = f.params[i].qualifier == 0 && Converts(args[i].type, p);
                ++cost;
            }
            if (fits && cost < bestCost) {
                best = &f;
                bestCost = cost;
            }
        }
        if (!best)
            Fail(tok, "no " + tok.text + " takes these arguments");
        if (current_ >= 0 && best == &functions_[size_t(current_)])
            Fail(tok, "recursion is not supported");
        Value out;
        out.type = best->ret;
        out.code = best->glsl + "(";
        for (size_t i = 0; i < args.size(); ++i) {
            if (best->params[i].qualifier != 0)
                RequireLvalue(args[i], tok);
            out.code += std::string(i ? ", " : "") + Convert(args[i], best->params[i].type, tok);
        }
        out.code += ")";
        return out;
    }

    // The type of an element-wise intrinsic: the arguments' common type, as floats.
    Type FloatCommon(const std::vector<Value>& args, const Token& at, bool keepInts = false)
    {
        // Reads the first argument unasked, so callers must check the number of arguments before.
        // With keepInts whole numbers stay whole, which min, max, clamp, abs and sign want; a bool
        // becomes a float in either case.
        Type t = args[0].type;
        for (size_t i = 1; i < args.size(); ++i)
            t = Common(t, args[i].type, at);
        if (!t.Numeric() || t.arraySize)
            Fail(at, at.text + " of " + HlslName(t));
        if (!keepInts || t.base == Type::Bool)
            t.base = Type::Float;
        return t;
    }

    void Arity(const Token& at, const std::vector<Value>& args, size_t n)
    {
        if (args.size() != n)
            Fail(at, at.text + " takes " + std::to_string(n) + " arguments");
    }

    // name(args...) in type t, every argument converted to t.
    Value Elementwise(const std::string& name, const std::vector<Value>& args, const Type& t, const Token& at, const Type* result = nullptr)
    {
        // Builds a call with all arguments brought to one type. result is for functions whose
        // value has another type than their arguments, such as length or isnan.
        Value out;
        out.type = result ? *result : t;
        out.code = name + "(";
        for (size_t i = 0; i < args.size(); ++i)
            out.code += std::string(i ? ", " : "") + Convert(args[i], t, at);
        out.code += ")";
        return out;
    }

    Value SamplerRead(const Token& at, std::vector<Value>& args)
    {
        if (args.empty() || args[0].type.base != Type::Sampler)
            Fail(at, at.text + " needs a sampler");
        const std::string& n = at.text;
        const std::string s = args[0].code;
        Value out;
        out.type = VectorOf(Type::Float, 4);
        // Brings coordinates to the size GLSL expects, so a float4 given to tex2D is cut to .xy.
        // Too few components are an error.
        auto vec = [&](size_t i, int size) { return Convert(args[i], VectorOf(Type::Float, size), at); };
        // A vertex program reads textures only at a level it names.
        if (stage_ == ShaderStage::Vertex && n != "tex2Dlod")
            Fail(at, n + " in a vertex program (it reads textures with tex2Dlod)");
        if (n == "tex2D" && args.size() == 2) {
            out.code = "texture(" + s + ", " + vec(1, 2) + ")";
        } else if ((n == "tex2D" && args.size() == 4) || (n == "tex2Dgrad" && args.size() == 4)) {
            out.code = "textureGrad(" + s + ", " + vec(1, 2) + ", " + vec(2, 2) + ", " + vec(3, 2) + ")";
        } else if (n == "tex2Dlod" && args.size() == 2) {
            const std::string t = vec(1, 4);
            // The fourth component carries the mip level, as it carries the bias in tex2Dbias; the
            // third one is not used. GLSL takes it as a separate argument.
            out.code = "textureLod(" + s + ", (" + t + ").xy, (" + t + ").w)";
        } else if (n == "tex2Dbias" && args.size() == 2) {
            const std::string t = vec(1, 4);
            out.code = "texture(" + s + ", (" + t + ").xy, (" + t + ").w)";
        } else if (n == "tex2Dproj" && args.size() == 2) {
            // textureProj with a vec4 divides by the last component itself, so nothing is divided
            // here.
            out.code = "textureProj(" + s + ", " + vec(1, 4) + ")";
        } else {
            Fail(at, "bad arguments of " + n);
        }
        return out;
    }

    Value Mul(const Token& at, const std::vector<Value>& args)
    {
        // The operands appear in reverse order because the GLSL matrices are transposes, and the
        // transpose of a product is the product of the transposes in reverse. With a float4 v and
        // a float4x3 M, mul(v, M) becomes M * v: mat4x3 times vec4 gives the vec3 that HLSL
        // expects.
        Arity(at, args, 2);
        const Type& a = args[0].type;
        const Type& b = args[1].type;
        if (!a.Numeric() || !b.Numeric() || a.arraySize || b.arraySize)
            Fail(at, "mul of " + HlslName(a) + " and " + HlslName(b));
        const bool sa = a.cols == 1 && !a.matrix, sb = b.cols == 1 && !b.matrix;
        Value out;
        if (sa || sb) {
            out = Binary("*", args[0], args[1], at);
            return out;
        }
        if (!a.matrix && !b.matrix) {
            const int n = std::min(a.cols, b.cols);
            const Type t = VectorOf(Type::Float, n);
            out.type = Scalar(Type::Float);
            out.code = "dot(" + Convert(args[0], t, at) + ", " + Convert(args[1], t, at) + ")";
            return out;
        }
        if (!a.matrix) {
            // Row vector times matrix (R rows): the matrix's GLSL form times the vector.
            const Type v = VectorOf(Type::Float, b.rows);
            // A vector that is too long is cut to fit the matrix, one that is too short is an
            // error. A float3 position must therefore be widened by the program before it meets a
            // float4x4.
            if (a.cols < b.rows)
                Fail(at, "mul of " + HlslName(a) + " and " + HlslName(b));
            out.type = b.cols == 1 ? Scalar(Type::Float) : VectorOf(Type::Float, b.cols);
            out.code = "(" + args[1].code + " * " + Convert(args[0], v, at) + ")";
            return out;
        }
        if (!b.matrix) {
            const Type v = VectorOf(Type::Float, a.cols);
            if (b.cols < a.cols)
                Fail(at, "mul of " + HlslName(a) + " and " + HlslName(b));
            out.type = a.rows == 1 ? Scalar(Type::Float) : VectorOf(Type::Float, a.rows);
            out.code = "(" + Convert(args[1], v, at) + " * " + args[0].code + ")";
            return out;
        }
        if (a.cols != b.rows)
            Fail(at, "mul of " + HlslName(a) + " and " + HlslName(b));
        out.type = MatrixOf(a.rows, b.cols);
        // For A of RxN and B of NxC, the GLSL product B * A has R columns and C rows, which is
        // again the transposed form of an HLSL RxC.
        out.code = "(" + args[1].code + " * " + args[0].code + ")";
        return out;
    }

    Value Intrinsic(const Token& at, std::vector<Value>& args)
    {
        const std::string& n = at.text;
        if (args.empty())
            Fail(at, "unknown function " + n);
        // Every name that begins with tex goes to the sampler reads, so unknown ones fail there.
        if (n.compare(0, 3, "tex") == 0)
            return SamplerRead(at, args);
        for (const Value& a : args)
            if (a.type.base == Type::Sampler || a.type.base == Type::Struct || a.type.arraySize)
                Fail(at, "bad arguments of " + n);
        if (n == "mul")
            return Mul(at, args);
        static const std::map<std::string, std::string> kUnary = {
            {"sin", "sin"}, {"cos", "cos"}, {"tan", "tan"}, {"asin", "asin"}, {"acos", "acos"}, {"atan", "atan"},
            {"sinh", "sinh"}, {"cosh", "cosh"}, {"tanh", "tanh"}, {"exp", "exp"}, {"exp2", "exp2"}, {"log", "log"},
            {"log2", "log2"}, {"sqrt", "sqrt"}, {"floor", "floor"}, {"ceil", "ceil"}, {"trunc", "trunc"}, {"round", "round"},
            {"frac", "fract"}, {"rsqrt", "inversesqrt"}, {"ddx", "dFdx"}, {"ddy", "dFdy"}, {"fwidth", "fwidth"},
            {"degrees", "degrees"}, {"radians", "radians"}, {"ddx_fine", "dFdx"}, {"ddy_fine", "dFdy"},
            {"ddx_coarse", "dFdx"}, {"ddy_coarse", "dFdy"}};
        auto unary = kUnary.find(n);
        if (unary != kUnary.end()) {
            Arity(at, args, 1);
            // Derivatives compare neighbouring pixels, which do not exist for vertices.
            if (stage_ == ShaderStage::Vertex && (n.compare(0, 2, "dd") == 0 || n == "fwidth"))
                Fail(at, n + " in a vertex program");
            const Type t = FloatCommon(args, at);
            if (t.matrix)
                Fail(at, n + " of a matrix is not supported");
            return Elementwise(unary->second, args, t, at);
        }
        if (n == "abs" || n == "sign") {
            Arity(at, args, 1);
            const Type t = FloatCommon(args, at, true);
            Type result = t;
            // HLSL's sign returns whole numbers, while GLSL's returns the type of its argument, so
            // for floats the call is wrapped in int() or ivecN().
            if (n == "sign")
                result.base = Type::Int;
            Value out = Elementwise(n, args, t, at);
            if (n == "sign" && t.base == Type::Float)
                out.code = GlslType(result) + "(" + out.code + ")";
            out.type = result;
            return out;
        }
        // One-argument intrinsics GLSL writes as an expression around the argument.
        static const std::map<std::string, std::pair<const char*, const char*>> kWrapped = {
            {"saturate", {"clamp(", ", 0.0, 1.0)"}}, {"log10", {"(log2(", ") * 0.30102999566)"}}, {"rcp", {"(1.0 / ", ")"}}};
        auto wrapped = kWrapped.find(n);
        if (wrapped != kWrapped.end()) {
            Arity(at, args, 1);
            const Type t = FloatCommon(args, at);
            Value out;
            out.type = t;
            out.code = wrapped->second.first + Convert(args[0], t, at) + wrapped->second.second;
            return out;
        }
        if (n == "pow" || n == "atan2" || n == "step" || n == "fmod") {
            Arity(at, args, 2);
            const Type t = FloatCommon(args, at);
            if (n == "fmod") {
                Value out;
                Value a = args[0], b = args[1];
                // Both values are first brought to the common float type, so that Binary takes its
                // path for float remainders even for whole-number arguments.
                a.type = b.type = t;
                a.code = Convert(args[0], t, at);
                b.code = Convert(args[1], t, at);
                return Binary("%", a, b, at);
            }
            return Elementwise(n == "atan2" ? "atan" : n, args, t, at);
        }
        if (n == "min" || n == "max") {
            Arity(at, args, 2);
            return Elementwise(n, args, FloatCommon(args, at, true), at);
        }
        if (n == "clamp") {
            Arity(at, args, 3);
            return Elementwise(n, args, FloatCommon(args, at, true), at);
        }
        if (n == "lerp" || n == "smoothstep" || n == "mad") {
            Arity(at, args, 3);
            const Type t = FloatCommon(args, at);
            if (n == "mad") {
                Value out;
                out.type = t;
                out.code = "(" + Convert(args[0], t, at) + " * " + Convert(args[1], t, at) + " + " + Convert(args[2], t, at) + ")";
                return out;
            }
            return Elementwise(n == "lerp" ? "mix" : n, args, t, at);
        }
        if (n == "dot" || n == "distance") {
            Arity(at, args, 2);
            const Type t = FloatCommon(args, at);
            const Type result = Scalar(Type::Float);
            if (t.matrix)
                Fail(at, n + " of matrices");
            if (t.cols == 1 && n == "dot") {
                Value out;
                out.type = result;
                out.code = "(" + Convert(args[0], t, at) + " * " + Convert(args[1], t, at) + ")";
                return out;
            }
            return Elementwise(n, args, t, at, &result);
        }
        if (n == "length") {
            Arity(at, args, 1);
            const Type t = FloatCommon(args, at);
            const Type result = Scalar(Type::Float);
            return Elementwise(t.cols == 1 ? "abs" : "length", args, t, at, &result);
        }
        if (n == "normalize" || n == "cross" || n == "reflect" || n == "faceforward") {
            const size_t arity = n == "normalize" ? 1 : n == "faceforward" ? 3 : 2;
            Arity(at, args, arity);
            // cross is defined for three components, so a float4 is cut to .xyz. The others work
            // in the common type of their arguments.
            const Type t = n == "cross" ? VectorOf(Type::Float, 3) : FloatCommon(args, at);
            if (t.matrix || t.cols == 1)
                Fail(at, n + " needs vectors");
            return Elementwise(n, args, t, at);
        }
        if (n == "refract") {
            Arity(at, args, 3);
            // The ratio of refraction is left out of the common type. Taken in, it would be
            // widened to a vector, and GLSL's refract wants a single float there.
            std::vector<Value> vectors(args.begin(), args.begin() + 2);
            const Type t = FloatCommon(vectors, at);
            if (t.matrix || t.cols == 1)
                Fail(at, n + " needs vectors");
            Value out;
            out.type = t;
            out.code = "refract(" + Convert(args[0], t, at) + ", " + Convert(args[1], t, at) + ", " + Convert(args[2], Scalar(Type::Float), at) + ")";
            return out;
        }
        if (n == "all" || n == "any") {
            Arity(at, args, 1);
            const Type& t = args[0].type;
            if (t.matrix)
                Fail(at, n + " of a matrix is not supported");
            Value out;
            out.type = Scalar(Type::Bool);
            out.code = t.cols == 1 ? Convert(args[0], out.type, at) : n + "(" + Convert(args[0], VectorOf(Type::Bool, t.cols), at) + ")";
            return out;
        }
        if (n == "isnan" || n == "isinf" || n == "isfinite") {
            Arity(at, args, 1);
            const Type t = FloatCommon(args, at);
            if (t.matrix)
                Fail(at, n + " of a matrix is not supported");
            const Type result = t.cols == 1 ? Scalar(Type::Bool) : VectorOf(Type::Bool, t.cols);
            if (n != "isfinite")
                return Elementwise(n, args, t, at, &result);
            const std::string x = Convert(args[0], t, at);
            Value out;
            out.type = result;
            // GLSL has no isfinite and no && between bool vectors. The vector form counts instead:
            // each test becomes 0 or 1, the sum is nonzero where either holds, and not() turns
            // that around.
            out.code = t.cols == 1 ? "(!isnan(" + x + ") && !isinf(" + x + "))" : "not(bvec" + std::to_string(t.cols) + "(ivec" +
                                                                                      std::to_string(t.cols) + "(isnan(" + x + ")) + ivec" +
                                                                                      std::to_string(t.cols) + "(isinf(" + x + "))))";
            return out;
        }
        if (n == "transpose" || n == "determinant") {
            Arity(at, args, 1);
            const Type& t = args[0].type;
            if (!t.matrix || (n == "determinant" && t.rows != t.cols))
                Fail(at, n + " needs a " + std::string(n == "determinant" ? "square " : "") + "matrix");
            Value out;
            // Both work directly on the stored form: the transpose of a transpose has the right
            // layout, and a determinant does not change when a matrix is transposed.
            out.type = n == "transpose" ? MatrixOf(t.cols, t.rows) : Scalar(Type::Float);
            out.code = n + "(" + args[0].code + ")";
            return out;
        }
        if (n == "clip") {
            Arity(at, args, 1);
            if (stage_ != ShaderStage::Pixel)
                Fail(at, "clip in a vertex program");
            const Type t = FloatCommon(args, at);
            if (t.matrix)
                Fail(at, "clip of a matrix is not supported");
            // Any negative component discards the pixel; exactly 0 does not. A value of type Void
            // comes back, so the call can stand as a statement but not take part in arithmetic.
            helpers_["vl_clip"] = "void vl_clip(float x) { if (x < 0.0) discard; }\n"
                                  "void vl_clip(vec2 x) { if (any(lessThan(x, vec2(0.0)))) discard; }\n"
                                  "void vl_clip(vec3 x) { if (any(lessThan(x, vec3(0.0)))) discard; }\n"
                                  "void vl_clip(vec4 x) { if (any(lessThan(x, vec4(0.0)))) discard; }\n";
            const Type result;
            return Elementwise("vl_clip", args, t, at, &result);
        }
        if (n == "lit") {
            // (1, the diffuse factor, the specular factor, 1).
            Arity(at, args, 3);
            // The case h == 0 is spelled out because GLSL leaves pow(0, m) undefined for m <= 0.
            // For l = 0.5, h = 0.5 and m = 2 the result is (1, 0.5, 0.25, 1); if l or h is
            // negative, the specular factor is 0.
            helpers_["vl_lit"] = "vec4 vl_lit(float l, float h, float m)\n{\n"
                                 "    float s = l < 0.0 || h < 0.0 ? 0.0 : h > 0.0 ? pow(h, m) : m > 0.0 ? 0.0 : m == 0.0 ? 1.0 : 1.0 / h;\n"
                                 "    return vec4(1.0, max(l, 0.0), s, 1.0);\n}\n";
            const Type result = VectorOf(Type::Float, 4);
            return Elementwise("vl_lit", args, Scalar(Type::Float), at, &result);
        }
        if (n == "dst") {
            Arity(at, args, 2);
            helpers_["vl_dst"] = "vec4 vl_dst(vec4 a, vec4 b) { return vec4(1.0, a.y * b.y, a.z, b.w); }\n";
            return Elementwise("vl_dst", args, VectorOf(Type::Float, 4), at);
        }
        if (n == "ldexp") {
            // x times 2 to the power e, exact for whole exponents (2^e as two
            // factors built from their bits, so that 2^e need not be a float).
            Arity(at, args, 2);
            const Type t = FloatCommon(args, at);
            if (t.matrix)
                Fail(at, n + " of a matrix is not supported");
            // For e = 200, 2^200 is beyond a float, but 2^100 * 2^100 works out factor by factor
            // on a small x. Up to 252 in size both halves stay within -126..126, so the biased
            // exponents lie in 1..253 and each factor is a normal float. Fractional or larger
            // exponents go through exp2.
            helpers_["vl_ldexp"] = WithVectorForms(
                "float vl_ldexp(float x, float e)\n{\n"
                "    if (e != floor(e) || abs(e) > 252.0) return x * exp2(e);\n"
                "    float h = floor(e * 0.5);\n"
                "    return x * uintBitsToFloat(uint(h + 127.0) << 23u) * uintBitsToFloat(uint(e - h + 127.0) << 23u);\n}\n",
                "vec# vl_ldexp(vec# x, vec# e)\n{\n    vec# r;\n    for (int i = 0; i < #; ++i) r[i] = vl_ldexp(x[i], e[i]);\n    return r;\n}\n");
            return Elementwise("vl_ldexp", args, t, at);
        }
        if (n == "noise")
            Fail(at, "noise is for texture fill programs (tx_1_0), not for vertex or pixel programs");
        if (n == "sincos" || n == "modf" || n == "frexp") {
            Arity(at, args, n == "sincos" ? 3 : 2);
            const Type t = args[0].type.base == Type::Float ? args[0].type : FloatCommon({args[0]}, at);
            for (size_t i = 1; i < args.size(); ++i) {
                // The results are written through GLSL out parameters, which need variables of
                // exactly the type of the first argument; nothing could convert them on the way
                // back.
                RequireLvalue(args[i], at);
                if (args[i].type != t)
                    Fail(at, n + " writes into variables of the argument's type");
            }
            if (t.matrix)
                Fail(at, n + " of a matrix is not supported");
            // frexp: the mantissa in [0.5, 1) with the sign of x and the
            // exponent from the bits; 0 and 0 for zero (and flushed subnormals).
            if (n == "frexp")
                helpers_["vl_frexp"] = WithVectorForms(
                    "float vl_frexp(float x, out float e)\n{\n"
                    "    uint bits = floatBitsToUint(x);\n"
                    "    uint biased = (bits >> 23u) & 255u;\n"
                    "    if (biased == 0u || biased == 255u) { e = 0.0; return biased == 0u ? 0.0 : x; }\n"
                    "    e = float(int(biased) - 126);\n"
                    "    return uintBitsToFloat((bits & 0x807FFFFFu) | 0x3F000000u);\n}\n",
                    "vec# vl_frexp(vec# x, out vec# e)\n{\n    vec# r;\n"
                    "    for (int i = 0; i < #; ++i) { float c; r[i] = vl_frexp(x[i], c); e[i] = c; }\n    return r;\n}\n");
            if (n == "modf" || n == "frexp") {
                Value out;
                out.type = t;
                out.code = (n == "modf" ? "modf(" : "vl_frexp(") + Convert(args[0], t, at) + ", " + args[1].code + ")";
                return out;
            }
            helpers_["vl_sincos"] = "void vl_sincos(float x, out float s, out float c) { s = sin(x); c = cos(x); }\n"
                                    "void vl_sincos(vec2 x, out vec2 s, out vec2 c) { s = sin(x); c = cos(x); }\n"
                                    "void vl_sincos(vec3 x, out vec3 s, out vec3 c) { s = sin(x); c = cos(x); }\n"
                                    "void vl_sincos(vec4 x, out vec4 s, out vec4 c) { s = sin(x); c = cos(x); }\n";
            Value out;
            out.code = "vl_sincos(" + Convert(args[0], t, at) + ", " + args[1].code + ", " + args[2].code + ")";
            return out;
        }
        Fail(at, "unknown function " + n);
    }

    // ---- The entry point ----
    void Entry();
    std::string Assemble() const;

    // Must not change after construction, since references to its tokens are held all over the
    // parser.
    std::vector<Token> t_;
    size_t pos_ = 0;
    ShaderStage stage_;
    // Not owned: the list must outlive the translator. It names what the vertex program writes, as
    // keys like "TEXCOORD0". When it is null, a pixel program's colours and texture coordinates
    // read as zero.
    const std::vector<std::string>* vertexOutputs_;
    int depth_ = 0;
    int current_ = -1;
    int locals_ = 0;
    std::vector<std::map<std::string, Variable>> scopes_;
    std::vector<StructDef> structs_;
    std::vector<Function> functions_;
    std::vector<Uniform> uniforms_;
    std::set<std::string> objects_;
    // The register sets read so far, which decides what arrays Assemble declares.
    std::set<uint8_t> usedFiles_;
    // By name, so asking for a helper twice still writes it once. They come out in the order of
    // their names, so a helper must not call one that sorts after it.
    std::map<std::string, std::string> helpers_;
    // body_ keeps the program's structs, globals and functions in source order. That is enough for
    // GLSL's rule of declaring before use, as HLSL has the same rule.
    std::string body_, staticInits_, main_, declarations_;
    std::vector<std::string> outputs_;
};

} // namespace

namespace {

// The GLSL of a value of type t padded or cut to a vec4 (fill: the fourth
// component when t has fewer).
std::string AsVec4(const std::string& code, const Type& t, const char* fill)
{
    // Whole numbers and bools are turned into floats first. A float2 with fill "1.0" becomes
    // vec4(v, 0.0, 1.0): the second and third components are padded with zero, and fill goes to
    // the fourth alone.
    const std::string f = t.base == Type::Float ? code : (t.cols == 1 ? "float(" + code + ")" : "vec" + std::to_string(t.cols) + "(" + code + ")");
    switch (t.cols) {
    case 1: return "vec4(" + f + ", 0.0, 0.0, " + fill + ")";
    case 2: return "vec4(" + f + ", 0.0, " + fill + ")";
    case 3: return "vec4(" + f + ", " + fill + ")";
    default: return f;
    }
}

// A vec4 read as type t (first components).
std::string FromVec4(const std::string& code, const Type& t)
{
    // The counterpart of AsVec4: a float2 takes .xy, an int4 becomes ivec4(...). The code is
    // placed before a '.', so it must be a name or a call.
    const std::string part = t.cols == 4 ? code : code + "." + std::string("xyzw").substr(0, t.cols);
    if (t.base == Type::Float)
        return part;
    static const char* const kScalar[] = {"", "bool", "int", "uint", "float"};
    static const char* const kVector[] = {"", "bvec", "ivec", "uvec", "vec"};
    return (t.cols == 1 ? std::string(kScalar[t.base]) : kVector[t.base] + std::to_string(t.cols)) + "(" + part + ")";
}

} // namespace

void Translator::Entry()
{
    // With several overloads of main defined, the last one is taken. The pointer stays good
    // because no function is added from here on.
    const Function* main = nullptr;
    for (const Function& f : functions_)
        if (f.name == "main" && f.defined)
            main = &f;
    if (!main)
        Fail(Peek(), "no function main");
    // Parsing is finished, so this is the End token, and errors about main's inputs and outputs
    // point at the end of the text.
    const Token at = Peek();
    const bool vs = stage_ == ShaderStage::Vertex;
    std::set<std::string> inputs, written;
    // before holds the reads of inputs and the call, after the writes of outputs and the fixed
    // steps behind the program. They are collected apart because a parameter's input and output
    // are met together, while in main() the call has to come between them.
    std::string before, after;

    // Where an input of a semantic comes from, as the type's GLSL.
    auto input = [&](const std::string& semantic, const Type& t) -> std::string {
        if (!t.Numeric() || t.matrix || t.arraySize)
            Fail(at, "input " + semantic + " of type " + HlslName(t) + " is not supported");
        const auto [name, index] = SplitSemantic(semantic);
        const std::string key = name + std::to_string(index);
        if (vs) {
            static const std::pair<const char*, uint8_t> kUsages[] = {
                {"POSITION", Host::Gfx::DECLUSAGE_POSITION}, {"POSITIONT", Host::Gfx::DECLUSAGE_POSITIONT},
                {"NORMAL", Host::Gfx::DECLUSAGE_NORMAL},     {"COLOR", Host::Gfx::DECLUSAGE_COLOR},
                {"TEXCOORD", Host::Gfx::DECLUSAGE_TEXCOORD}, {"BLENDWEIGHT", Host::Gfx::DECLUSAGE_BLENDWEIGHT},
                {"BLENDINDICES", Host::Gfx::DECLUSAGE_BLENDINDICES}, {"TANGENT", Host::Gfx::DECLUSAGE_TANGENT},
                {"BINORMAL", Host::Gfx::DECLUSAGE_BINORMAL}};
            int location = -1;
            for (const auto& [n, usage] : kUsages)
                if (name == n)
                    location = Host::Gfx::ShaderAttributeLocation(usage, uint32_t(index));
            if (location < 0)
                Fail(at, "input semantic " + semantic + " is not supported");
            const std::string var = "vl_a_" + key;
            // Two parameters may share a semantic; the set lets the attribute be declared once.
            // Every attribute is declared as a vec4, and FromVec4 cuts it to the type the program
            // wants.
            if (inputs.insert(var).second)
                declarations_ += "layout(location = " + std::to_string(location) + ") in vec4 " + var + ";\n";
            return FromVec4(var, t);
        }
        // gl_FragCoord counts pixel centres, 10.5 for the pixel at 10, and Direct3D 9 gives whole
        // numbers here.
        if (name == "VPOS")
            return FromVec4("vec4(gl_FragCoord.xy - 0.5, 0.0, 0.0)", t);
        if (name == "VFACE")
            return FromVec4("vec4(gl_FrontFacing ? -1.0 : 1.0)", t);
        if (name == "POSITION")
            return FromVec4("gl_FragCoord", t);
        if ((name == "COLOR" && index <= 1) || (name == "TEXCOORD" && index <= 7)) {
            // An input that the vertex program did not write must not be declared, as nothing
            // would supply it. It reads as zero instead. The keys compared are those the vertex
            // translation returned in outputs.
            const bool wrote = vertexOutputs_ && std::find(vertexOutputs_->begin(), vertexOutputs_->end(), key) != vertexOutputs_->end();
            if (!wrote)
                return FromVec4("vec4(0.0)", t);
            const std::string var = "vl_v_" + key;
            if (inputs.insert(var).second)
                declarations_ += "in vec4 " + var + ";\n";
            return FromVec4(var, t);
        }
        Fail(at, "input semantic " + semantic + " is not supported");
    };

    // Writes an output of a semantic from a value's GLSL.
    auto output = [&](const std::string& semantic, const Type& t, const std::string& code) {
        if (!t.Numeric() || t.matrix || t.arraySize)
            Fail(at, "output " + semantic + " of type " + HlslName(t) + " is not supported");
        const auto [name, index] = SplitSemantic(semantic);
        const std::string key = name + std::to_string(index);
        // The key is the normalized name, so COLOR and SV_Target0 count as the same output and
        // cannot both be written.
        if (!written.insert(key).second)
            Fail(at, "output " + semantic + " written twice");
        if (vs) {
            if (name == "POSITION" && index == 0) {
                after += "    gl_Position = " + AsVec4(code, t, "1.0") + ";\n";
            } else if (name == "PSIZE") {
                // The scalar may arrive as any numeric type; padding to a vec4 and taking the
                // first component back handles all of them.
                after += "    gl_PointSize = " + FromVec4(AsVec4(code, t, "0.0"), Scalar(Type::Float)) + ";\n";
            } else if (name == "FOG" && index == 0) {
                // The fog factor, which the pixel program uses without a table fog mode.
                declarations_ += "out vec4 vl_v_FOG0;\n";
                after += "    vl_v_FOG0 = " + AsVec4(code, t, "0.0") + ";\n";
                outputs_.push_back(key);
            } else if ((name == "COLOR" && index <= 1) || (name == "TEXCOORD" && index <= 7)) {
                declarations_ += "out vec4 vl_v_" + key + ";\n";
                // A colour without alpha is opaque, so its fourth component is filled with 1.0,
                // while texture coordinates get 0.0.
                after += "    vl_v_" + key + " = " + AsVec4(code, t, name == "COLOR" ? "1.0" : "0.0") + ";\n";
                outputs_.push_back(key);
            } else {
                Fail(at, "output semantic " + semantic + " is not supported");
            }
            return;
        }
        if (name == "COLOR" && index <= 3) {
            declarations_ += "layout(location = " + std::to_string(index) + ") out vec4 vl_Target" + std::to_string(index) + ";\n";
            after += "    vl_Target" + std::to_string(index) + " = " + AsVec4(code, t, "1.0") + ";\n";
        } else if (name == "DEPTH" && index == 0) {
            after += "    gl_FragDepth = " + FromVec4(AsVec4(code, t, "0.0"), Scalar(Type::Float)) + ";\n";
        } else {
            Fail(at, "output semantic " + semantic + " is not supported");
        }
    };

    // A parameter or result of a struct type: each member by its semantic.
    auto members = [&](const Type& t, const std::string& var, bool in) {
        // Handles a struct by turning each member into an input or output of its own. Members that
        // are structs, arrays or matrices end in an error there, so one level is all that is
        // supported.
        const StructDef& s = structs_[size_t(t.structIndex)];
        for (size_t i = 0; i < s.members.size(); ++i) {
            if (s.semantics[i].empty())
                Fail(at, "member " + s.members[i] + " of " + s.name + " has no semantic");
            if (in)
                before += "    " + var + ".h_" + s.members[i] + " = " + input(s.semantics[i], s.types[i]) + ";\n";
            else
                output(s.semantics[i], s.types[i], var + ".h_" + s.members[i]);
        }
    };

    std::string call = main->glsl + "(";
    for (size_t i = 0; i < main->params.size(); ++i) {
        const Param& p = main->params[i];
        const std::string var = "vl_arg" + std::to_string(i);
        // Each parameter gets a local variable in main(): inputs are copied into it before the
        // call, and out values are read from it afterwards. An inout parameter takes both paths.
        before += "    " + GlslType(p.type) + " " + var + ";\n";
        const bool isStruct = p.type.base == Type::Struct;
        if (!isStruct && p.semantic.empty())
            Fail(at, "parameter " + p.name + " of main has no semantic");
        if (p.qualifier != 1) {
            if (isStruct)
                members(p.type, var, true);
            else
                before += "    " + var + " = " + input(p.semantic, p.type) + ";\n";
        }
        if (p.qualifier != 0) {
            if (isStruct)
                members(p.type, var, false);
            else
                output(p.semantic, p.type, var);
        }
        call += std::string(i ? ", " : "") + var;
    }
    call += ")";
    if (main->ret.base == Type::Void) {
        before += "    " + call + ";\n";
    } else {
        before += "    " + GlslType(main->ret) + " vl_result = " + call + ";\n";
        if (main->ret.base == Type::Struct)
            members(main->ret, "vl_result", false);
        else if (main->semantic.empty())
            Fail(at, "the result of main has no semantic");
        else
            output(main->semantic, main->ret, "vl_result");
    }
    if (vs) {
        if (!written.count("POSITION0"))
            Fail(at, "the vertex program writes no POSITION");
        declarations_ += "uniform vec2 vl_PixelOffset;\n";
        // The offset is meant in screen units after the division by w, so it is multiplied by w
        // here: with w = 2 an offset of 0.01 adds 0.02, which the division turns back into 0.01.
        after += "    gl_Position.xy += vl_PixelOffset * gl_Position.w;\n";
    } else if (written.count("COLOR0")) {
        declarations_ += "uniform vec2 vl_AlphaTest;\n";
        // The alpha is rounded to a whole number from 0 to 255 before it is compared, so 0.5
        // counts as 128, and the reference in vl_AlphaTest.y must be on that same scale. The
        // function numbers run from 1, which never passes, to 8, which always does and skips the
        // test.
        after += "    if (vl_AlphaTest.x != 8.0) {\n"
                 "        float a = floor(clamp(vl_Target0.a, 0.0, 1.0) * 255.0 + 0.5);\n"
                 "        int f = int(vl_AlphaTest.x);\n"
                 "        float r = vl_AlphaTest.y;\n"
                 "        bool pass = f == 2 ? a < r : f == 3 ? a == r : f == 4 ? a <= r : f == 5 ? a > r : f == 6 ? a != r : f == 7 ? a >= r : f != 1;\n"
                 "        if (!pass) discard;\n"
                 "    }\n";
        // Direct3D's fog stage after the program (HostShaderInterface.h).
        const bool vertexFog = vertexOutputs_ && std::find(vertexOutputs_->begin(), vertexOutputs_->end(), "FOG0") != vertexOutputs_->end();
        declarations_ += "uniform int vl_FogMode;\nuniform vec4 vl_FogParams;\nuniform vec4 vl_FogColour;\n";
        if (vertexFog)
            declarations_ += "in vec4 vl_v_FOG0;\n";
        helpers_["vl_FogFactor"] = Host::Gfx::ShaderFogFactorGLSL;
        // Comes after the alpha test and leaves alpha alone. A factor of 1 keeps the pixel's
        // colour and 0 gives pure fog. Mode 4 takes the factor from the vertex program, or 1.0 if
        // that wrote none; other modes compute it from the depth or, when vl_FogParams.w is set,
        // from the distance 1 / gl_FragCoord.w.
        after += "    if (vl_FogMode != 0) {\n"
                 "        float d = vl_FogParams.w != 0.0 ? 1.0 / gl_FragCoord.w : gl_FragCoord.z;\n"
                 "        float f = vl_FogMode == 4 ? " + std::string(vertexFog ? "vl_v_FOG0.x" : "1.0") + " : vl_FogFactor(vl_FogMode, d, vl_FogParams.xyz);\n"
                 "        vl_Target0.rgb = mix(vl_FogColour.rgb, vl_Target0.rgb, clamp(f, 0.0, 1.0));\n"
                 "    }\n";
    }
    // Statics are set first, since functions called by main may read them.
    main_ = "void main()\n{\n" + staticInits_ + before + after + "}\n";
}

std::string Translator::Assemble() const
{
    // The version line must come first. Behind it the order follows use: register arrays and
    // samplers, then inputs and outputs, then the helpers that read the arrays, then the program,
    // and main() last.
    std::string out = "#version 330 core\n";
    const bool vs = stage_ == ShaderStage::Vertex;
    if (usedFiles_.count(SHADER_SET_FLOAT))
        out += std::string("uniform vec4 ") + (vs ? "vl_VC" : "vl_PC") + "[" +
               std::to_string(vs ? Host::Gfx::VertexShaderFloatRegisters : Host::Gfx::PixelShaderFloatRegisters) + "];\n";
    if (usedFiles_.count(SHADER_SET_INT))
        out += std::string("uniform ivec4 ") + (vs ? "vl_VI" : "vl_PI") + "[" + std::to_string(Host::Gfx::ShaderIntRegisters) + "];\n";
    if (usedFiles_.count(SHADER_SET_BOOL))
        out += std::string("uniform bool ") + (vs ? "vl_VB" : "vl_PB") + "[" + std::to_string(Host::Gfx::ShaderBoolRegisters) + "];\n";
    // The register number is part of the sampler's name. No two samplers share a register, so the
    // names are distinct, and UniformElement writes the same name with a marker.
    for (const Uniform& u : uniforms_)
        if (u.set == SHADER_SET_SAMPLER)
            out += "uniform sampler2D vl_S" + std::to_string(u.index) + ";\n";
    out += declarations_;
    for (const auto& [name, code] : helpers_)
        out += code;
    out += body_ + main_;
    // The registers placed.
    std::string placed;
    placed.reserve(out.size());
    // Copies the text and swaps each marker for a number: bytes 1, "3", 2 become the first
    // register of uniform 3, so "vl_VC[...]" turns into "vl_VC[12]" if that lies at 12. strtoul
    // stops at the closing byte by itself, and i moves onto it so that the loop continues behind.
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '\x01') {
            placed += out[i];
            continue;
        }
        const size_t end = out.find('\x02', i);
        const size_t k = size_t(std::strtoul(out.c_str() + i + 1, nullptr, 10));
        placed += std::to_string(uniforms_[k].index);
        i = end;
    }
    return placed;
}


ShaderTranslation Shader_TranslateHLSL(const char* source, size_t length, ShaderStage stage, const std::vector<std::string>* vertexOutputs)
{
    ShaderTranslation result;
    try {
        // The text is a copy, and the tokens own their strings, so the source need not outlive
        // this call.
        const std::string text = StripComments(source, length);
        Preprocessor pre(length);
        Translator translator(pre.Run(text), stage, vertexOutputs);
        result = translator.Run();
    } catch (const TranslateError& e) {
        // Starts again from an empty result, so a failure never hands out half a translation, and
        // then adds the message. Exceptions of other types, such as running out of memory, go on
        // to the caller.
        result = ShaderTranslation();
        result.error = e.what();
    }
    return result;
}
