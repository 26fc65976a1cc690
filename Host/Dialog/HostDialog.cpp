/*
 * Decides who answers a dialog and computes its geometry in pixels. A provider, while set, answers
 * forms directly; otherwise they go to the backend chosen by g_backend. Layout turns dialog units
 * into pixels with the font's metrics, wraps the texts, then resizes the fitted text and shifts
 * the controls tied to it. Measuring and drawing share the glyph lookup and the UTF-8 reader
 * defined here, so widths agree with what is drawn. The font is process-wide, and a layout keeps
 * the metrics it was computed with.
 */
#include "Host/Dialog/HostDialog.h"
#include "Host/Dialog/DialogBackend.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace {
std::mutex g_lock;
Host::DialogBackend g_backend = Host::DialogBackend::Null;
Host::DialogProvider g_provider;
std::unique_ptr<Host::DialogFont> g_font;

// Without a font, texts are measured in cells of the built-in font's size.
constexpr int kDefaultAdvance = 9;
constexpr int kDefaultLineHeight = 21;
constexpr int kProviderRounds = 8;

Host::IDialogBackend* Backend()
{
    return g_backend == Host::DialogBackend::SDL ? Host::DialogBackend_SDL() : Host::DialogBackend_Null();
}

// Returns a copy, so the lock is free again before the provider runs and the provider may itself
// call HostDialog_SetProvider.
Host::DialogProvider Provider()
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_provider;
}

int LineHeight()
{
    const Host::DialogGlyph* w = Host::Dialog_Glyph('W');
    return w && w->height > 0 ? w->height : kDefaultLineHeight;
}

int Advance()
{
    const Host::DialogGlyph* x = Host::Dialog_Glyph('x');
    return x && x->advance > 0 ? x->advance : kDefaultAdvance;
}

// The pieces of a text between CR, LF and CR LF.
std::vector<std::string> Pieces(const std::string& text)
{
    // Starting with one empty piece, an empty text gives one piece, and "a", CR LF, LF, "b" gives
    // "a", "" and "b".
    std::vector<std::string> pieces(1);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            pieces.emplace_back();
        } else {
            pieces.back() += text[i];
        }
    }
    return pieces;
}

// One piece wrapped at spaces into lines no wider than width; a word wider
// than a line is cut between characters. Spaces where a line breaks are dropped.
void WrapPiece(const std::string& piece, int width, std::vector<std::string>* lines)
{
    const size_t n = piece.size();
    size_t lineStart = 0, lastSpace = std::string::npos, i = 0;
    int lineWidth = 0;
    // Emits the line up to end without its trailing spaces and restarts at the first non-space
    // from resume. It moves the outer loop's i itself, so the loop continues without advancing.
    const auto breakAt = [&](size_t end, size_t resume) {
        while (end > lineStart && piece[end - 1] == ' ')
            --end;
        lines->push_back(piece.substr(lineStart, end - lineStart));
        i = resume;
        while (i < n && piece[i] == ' ')
            ++i;
        lineStart = i;
        lineWidth = 0;
        lastSpace = std::string::npos;
    };
    while (i < n) {
        size_t next = i;
        const uint32_t code = Host::Dialog_NextCodePoint(piece, &next);
        const Host::DialogGlyph* g = Host::Dialog_Glyph(code);
        const int w = g ? g->advance : kDefaultAdvance;
        // The test i > lineStart lets a line keep its first character even when that alone is too
        // wide, so each line makes progress. With advances of 9 and a width of 45, "hello world"
        // overflows at the space and becomes "hello" and "world".
        if (lineWidth + w > width && i > lineStart) {
            if (code == ' ')
                breakAt(i, i);
            else if (lastSpace != std::string::npos)
                breakAt(lastSpace, lastSpace);
            else
                breakAt(i, i);
            continue;
        }
        if (code == ' ')
            lastSpace = i;
        lineWidth += w;
        i = next;
    }
    // An empty piece still yields one empty line, which preserves blank lines; a remainder that
    // was only dropped spaces yields none.
    if (lineStart < n || n == 0)
        lines->push_back(piece.substr(lineStart));
}

bool IsText(Host::DialogControlKind kind)
{
    return kind == Host::DialogControlKind::Text || kind == Host::DialogControlKind::CentredText;
}
} // namespace

namespace Host {
// With duplicate ids the first control in form order wins.
DialogControl* DialogForm::Find(int id)
{
    for (DialogControl& c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

const DialogControl* DialogForm::Find(int id) const { return const_cast<DialogForm*>(this)->Find(id); }

const DialogFont* Dialog_Font() { return g_font.get(); }

const DialogGlyph* Dialog_Glyph(uint32_t codePoint)
{
    const DialogFont* font = g_font.get();
    if (!font || font->glyphs.empty())
        return nullptr;
    const uint32_t first = static_cast<uint32_t>(font->firstChar);
    uint32_t index = codePoint - first;
    // A code point outside the font becomes '?', or the first glyph when the font lacks that too.
    // With firstChar 32, '?' (63) is glyph 31. The comparison with first catches the wrapped
    // subtraction.
    if (codePoint < first || index >= font->glyphs.size())
        index = '?' >= first && '?' - first < font->glyphs.size() ? '?' - first : 0;
    return &font->glyphs[index];
}

uint32_t Dialog_NextCodePoint(const std::string& text, size_t* at)
{
    const size_t start = *at;
    const uint8_t lead = static_cast<uint8_t>(text[start]);
    // The lead byte tells how many continuation bytes follow: C2..DF one, E0..EF two, F0..F4
    // three. Any other byte stands alone.
    size_t extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xC2 && lead < 0xE0 ? 1 : 0;
    uint32_t code = lead & (extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0xFF);
    *at = start + 1;
    // A sequence cut off by the end of the text reads as its lead byte, with *at only one byte
    // further, so loops over a text still advance and end.
    if (start + extra >= text.size())
        return lead;
    for (size_t i = 1; i <= extra; ++i) {
        const uint8_t next = static_cast<uint8_t>(text[start + i]);
        if ((next & 0xC0) != 0x80)
            return lead;
        // For the bytes C3 A9 this is 0x03 << 6 | 0x29, which is 0xE9.
        code = code << 6 | (next & 0x3F);
    }
    *at = start + extra + 1;
    return code;
}
} // namespace Host

void HostDialog_SetBackend(Host::DialogBackend backend)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_backend = backend;
}

Host::DialogBackend HostDialog_Backend() { return g_backend; }

void HostDialog_SetProvider(Host::DialogProvider provider)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_provider = std::move(provider);
}

void HostDialog_SetFont(Host::DialogFont font) { g_font = std::make_unique<Host::DialogFont>(std::move(font)); }

bool HostDialog_HasFont() { return g_font != nullptr; }

int HostDialog_TextWidth(const std::string& text)
{
    int width = 0;
    for (size_t at = 0; at < text.size();) {
        const Host::DialogGlyph* g = Host::Dialog_Glyph(Host::Dialog_NextCodePoint(text, &at));
        width += g ? g->advance : kDefaultAdvance;
    }
    return width;
}

std::vector<std::string> HostDialog_WrapText(const std::string& text, int width)
{
    std::vector<std::string> lines;
    for (const std::string& piece : Pieces(text))
        WrapPiece(piece, std::max(width, 1), &lines);
    return lines;
}

namespace {
// The lines cut to count, the last ending in "..." within the width.
void CutLines(std::vector<std::string>* lines, size_t count, int width)
{
    // count must be at least 1, since back() needs a line to end in the dots.
    lines->resize(count);
    std::string& last = lines->back();
    while (!last.empty() && HostDialog_TextWidth(last + "...") > width) {
        // Removes one whole character by stepping back over its continuation bytes, so no partial
        // UTF-8 sequence is left before the dots.
        size_t start = last.size() - 1;
        while (start > 0 && (static_cast<uint8_t>(last[start]) & 0xC0) == 0x80)
            --start;
        last.resize(start);
    }
    last += "...";
}
} // namespace

Host::DialogLayout HostDialog_Layout(const Host::DialogForm& form, int maxHeight)
{
    Host::DialogLayout layout;
    layout.lineHeight = LineHeight();
    const int advance = Advance();
    // Multiplying before dividing keeps the fraction until the end: with an advance of 9, 50 units
    // are 450 / 4 = 112 pixels.
    const auto across = [&](int units) { return units * advance / 4; };
    const auto down = [&](int units) { return units * layout.lineHeight / 8; };
    layout.width = across(form.width);
    layout.height = down(form.height);
    for (const Host::DialogControl& c : form.controls) {
        layout.rects.push_back({across(c.x), down(c.y), across(c.width), down(c.height)});
        layout.lines.push_back(IsText(c.kind) ? HostDialog_WrapText(c.text, across(c.width))
                                              : std::vector<std::string>());
    }
    // The fitted text: each piece counts its wrapped lines and one more.
    for (size_t i = 0; i < form.controls.size(); ++i) {
        const Host::DialogControl& c = form.controls[i];
        if (c.id != form.fitTextId || !IsText(c.kind))
            continue;
        size_t lines = 0;
        for (const std::string& piece : Pieces(c.text))
            lines += HostDialog_WrapText(piece, layout.rects[i].width).size() + 1;
        // Too tall for the screen: only the lines that fit beside the rest of the dialog.
        if (maxHeight > 0) {
            const int rest = layout.height - layout.rects[i].height;
            // With maxHeight 600, 100 pixels for the rest and lines of 21, 500 / 21 leaves 23
            // lines. One line is kept even when the rest alone is too tall.
            const size_t fit = size_t(std::max(1, (maxHeight - rest) / std::max(layout.lineHeight, 1)));
            if (lines > fit) {
                lines = fit;
                // lines includes the extra line per piece, so it can exceed fit while the wrapped
                // text itself does not; then only the height shrinks.
                if (layout.lines[i].size() > fit)
                    CutLines(&layout.lines[i], fit, layout.rects[i].width);
            }
        }
        const int height = static_cast<int>(std::min<size_t>(lines, 1000)) * layout.lineHeight;
        // Negative when the text needs less than the form reserved, which moves the listed
        // controls up and shrinks the dialog.
        const int change = height - layout.rects[i].height;
        layout.rects[i].height = height;
        layout.height += change;
        for (size_t j = 0; j < form.controls.size(); ++j)
            if (std::find(form.fitMoves.begin(), form.fitMoves.end(), form.controls[j].id) != form.fitMoves.end())
                layout.rects[j].y += change;
        break;
    }
    return layout;
}

int HostDialog_RunModal(Host::DialogForm& form, const Host::DialogHandler& handler)
{
    // The provider edits the caller's form directly. Without a handler its first answer is final;
    // a handler that refuses every round ends in cancelId.
    if (Host::DialogProvider provider = Provider()) {
        for (int round = 0; round < kProviderRounds; ++round) {
            const int button = provider(form);
            if (!handler || handler(button, form))
                return button;
        }
        return form.cancelId;
    }
    return Backend()->RunModal(form, handler);
}

int HostDialog_Open(const Host::DialogForm& form, Host::DialogClosed closed)
{
    if (Host::DialogProvider provider = Provider()) {
        static int answered = 0;
        Host::DialogForm answer = form;
        const int button = provider(answer);
        // The callback runs before this function returns, so it cannot yet know the handle.
        closed(button, answer);
        // Counts -1, -2 and so on, while the SDL backend numbers its dialogs from 1.
        return --answered; // a handle no open dialog has
    }
    return Backend()->Open(form, std::move(closed));
}

void HostDialog_Close(int handle) { Backend()->Close(handle); }

bool HostDialog_IsOpen(int handle) { return Backend()->IsOpen(handle); }

void HostDialog_Pump() { Backend()->Pump(); }

int HostDialog_MaxHeight() { return Backend()->MaxHeight(); }
