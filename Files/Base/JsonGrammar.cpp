/*
 * Walks a text once with one read position and reports where it stopped being JSON. Run alternates
 * between Value, which consumes a scalar or opens containers down to their first scalar, and an
 * inner loop that takes the commas and closing brackets after it. Open containers sit in a vector
 * rather than on the call stack, so deep nesting costs heap bytes and no stack frames. A reader
 * that fails leaves the position at the byte or word it refused, and that position is the error
 * offset.
 */
#include "Files/Base/JsonGrammar.h"

#include <cstring>
#include <vector>

namespace {

class Checker {
public:
    // Bytes are held as unsigned, so those from 0x80 up do not turn negative and fail the control
    // character test in String.
    Checker(const char* text, size_t length) : p_(reinterpret_cast<const unsigned char*>(text)), n_(length) {}

    long Run()
    {
        // Containers still open: '[' or '{'.
        std::vector<char> open;
        SkipSpace();
        for (;;) {
            if (!Value(&open))
                return Fail();
            // After a value: close containers or go on with the next member.
            for (;;) {
                SkipSpace();
                if (open.empty()) {
                    // Bytes after the outermost value are an error at their own offset: "1 2"
                    // gives 2.
                    return at_ == n_ ? -1 : long(at_);
                }
                if (at_ < n_ && p_[at_] == ',') {
                    ++at_;
                    SkipSpace();
                    // A comma in an object must lead to another name, so {"a":1,} fails at offset
                    // 7. In an array the next Value call refuses the bracket after a trailing
                    // comma.
                    if (open.back() == '{' && !Key())
                        return Fail();
                    break;
                }
                // The closer must match the innermost container: "[1}" fails at offset 2. A closed
                // container is itself a finished value, so the loop goes on with its parent.
                if (at_ < n_ && p_[at_] == (open.back() == '[' ? ']' : '}')) {
                    ++at_;
                    open.pop_back();
                    continue;
                }
                return Fail();
            }
            SkipSpace();
        }
    }

private:
    long Fail() const { return long(at_); }

    void SkipSpace()
    {
        while (at_ < n_ && (p_[at_] == ' ' || p_[at_] == '\t' || p_[at_] == '\n' || p_[at_] == '\r'))
            ++at_;
    }

    // A member name, white space and the colon.
    bool Key()
    {
        if (!String())
            return false;
        SkipSpace();
        if (at_ >= n_ || p_[at_] != ':')
            return false;
        ++at_;
        SkipSpace();
        return true;
    }

    // One value; an opened container is pushed and its first member (or its
    // immediate end) is read before returning.
    bool Value(std::vector<char>* open)
    {
        for (;;) {
            if (at_ >= n_)
                return false;
            const unsigned char c = p_[at_];
            if (c == '[' || c == '{') {
                ++at_;
                SkipSpace();
                // An empty container is a complete value and is never pushed, so Run need not
                // expect a first member.
                if (at_ < n_ && p_[at_] == (c == '[' ? ']' : '}')) {
                    ++at_;
                    return true;
                }
                open->push_back(char(c));
                if (c == '{' && !Key())
                    return false;
                continue;
            }
            if (c == '"')
                return String();
            if (c == '-' || (c >= '0' && c <= '9'))
                return Number();
            return Word("true") || Word("false") || Word("null");
        }
    }

    bool Word(const char* word)
    {
        const size_t len = std::strlen(word);
        // The length test comes first and keeps memcmp inside the text.
        if (at_ + len > n_ || std::memcmp(p_ + at_, word, len) != 0)
            return false;
        at_ += len;
        return true;
    }

    bool Digits()
    {
        const size_t start = at_;
        while (at_ < n_ && p_[at_] >= '0' && p_[at_] <= '9')
            ++at_;
        return at_ > start;
    }

    bool Number()
    {
        if (p_[at_] == '-')
            ++at_;
        // Nothing more is read after a leading zero: "01" leaves the 1 unread, and Run refuses it
        // at offset 1.
        if (at_ < n_ && p_[at_] == '0')
            ++at_;
        else if (!Digits())
            return false;
        if (at_ < n_ && p_[at_] == '.') {
            ++at_;
            if (!Digits())
                return false;
        }
        if (at_ < n_ && (p_[at_] == 'e' || p_[at_] == 'E')) {
            ++at_;
            if (at_ < n_ && (p_[at_] == '+' || p_[at_] == '-'))
                ++at_;
            if (!Digits())
                return false;
        }
        return true;
    }

    bool Hex4()
    {
        for (int i = 0; i < 4; ++i, ++at_) {
            // Past the end the byte counts as 0, which is no hex digit, so a cut-off escape fails
            // here.
            const unsigned char c = at_ < n_ ? p_[at_] : 0;
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
                return false;
        }
        return true;
    }

    bool String()
    {
        if (at_ >= n_ || p_[at_] != '"')
            return false;
        ++at_;
        while (at_ < n_) {
            const unsigned char c = p_[at_];
            if (c == '"') {
                ++at_;
                return true;
            }
            if (c < 0x20)
                return false;
            if (c == '\\') {
                ++at_;
                if (at_ >= n_)
                    return false;
                const unsigned char e = p_[at_];
                if (e == 'u') {
                    ++at_;
                    if (!Hex4())
                        return false;
                } else if (std::strchr("\"\\/bfnrt", e) != nullptr && e != 0) {
                    ++at_;
                } else {
                    return false;
                }
                continue;
            }
            ++at_;
        }
        return false;
    }

    const unsigned char* p_;
    size_t n_;
    // Never passes n_; each read through it is preceded by a bounds check or follows one made by
    // the caller.
    size_t at_ = 0;
};

} // namespace

long JSON_GrammarError(const char* text, size_t length) { return Checker(text, length).Run(); }
