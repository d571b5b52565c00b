/*
 * Lays out and paints small text from a built-in table of glyphs, and draws box outlines and
 * straight lines. Everything about text rests on one measure, the advance of a character, which
 * wrapLabel uses to break lines, labelWidth to size the box and drawLabel to move along a line, so
 * the three agree. A caller wraps the text first, then measures or draws the lines it got back.
 * Nothing is kept between calls, and each pixel is checked against the canvas before it is
 * written, so shapes may hang over an edge.
 */
#include "host/drawing/label.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace host {
namespace {

// Rows 0 and 1 hold ascenders, 2 to 6 the body of a small letter, 7 and 8 the
// descenders of g, j, p, q and y. Rows a glyph leaves out are blank.
constexpr int kGlyphRows = 9;
// One blank row keeps a descender in row 8 clear of the ascenders on the next line.
constexpr int kLinePitch = kGlyphRows + 1;
// The whole advance of a space or an unknown character; no blank column is added to it.
constexpr int kSpaceWidth = 3;
constexpr int kMargin = 2;  // left and right of the text, so it stands apart from the picture's own lettering

// Rows are aligned at their left end and may differ in length; only '#' is inked, so a space or a
// short row leaves the background showing.
struct Glyph {
    char c;
    std::array<std::string_view, kGlyphRows> rows;
};

// Proportional: a glyph is as wide as its marks, and one blank column follows it.
constexpr Glyph kGlyphs[] = {
    {'a', {"", "", " ### ", "    #", " ####", "#   #", " ####"}},
    {'b', {"#    ", "#    ", "#### ", "#   #", "#   #", "#   #", "#### "}},
    {'c', {"", "", " ####", "#    ", "#    ", "#    ", " ####"}},
    {'d', {"    #", "    #", " ####", "#   #", "#   #", "#   #", " ####"}},
    {'e', {"", "", " ### ", "#   #", "#####", "#    ", " ####"}},
    {'f', {"  ## ", " #   ", "#### ", " #   ", " #   ", " #   ", " #   "}},
    {'g', {"", "", " ####", "#   #", "#   #", "#   #", " ####", "    #", " ### "}},
    {'h', {"#    ", "#    ", "#### ", "#   #", "#   #", "#   #", "#   #"}},
    {'i', {" #", "", "## ", " # ", " # ", " # ", "###"}},
    {'j', {"  #", "", " ##", "  #", "  #", "  #", "  #", "  #", "## "}},
    {'k', {"#   ", "#   ", "#  #", "# # ", "##  ", "# # ", "#  #"}},
    {'l', {"## ", " # ", " # ", " # ", " # ", " # ", "###"}},
    {'m', {"", "", "## # ", "# # #", "# # #", "# # #", "#   #"}},
    {'n', {"", "", "#### ", "#   #", "#   #", "#   #", "#   #"}},
    {'o', {"", "", " ### ", "#   #", "#   #", "#   #", " ### "}},
    {'p', {"", "", "#### ", "#   #", "#   #", "#   #", "#### ", "#    ", "#    "}},
    {'q', {"", "", " ####", "#   #", "#   #", "#   #", " ####", "    #", "    #"}},
    {'r', {"", "", "# ## ", "##  #", "#    ", "#    ", "#    "}},
    {'s', {"", "", " ####", "#    ", " ### ", "    #", "#### "}},
    {'t', {" #  ", " #  ", "####", " #  ", " #  ", " #  ", "  ##"}},
    {'u', {"", "", "#   #", "#   #", "#   #", "#   #", " ####"}},
    {'v', {"", "", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'w', {"", "", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'x', {"", "", "#   #", " # # ", "  #  ", " # # ", "#   #"}},
    {'y', {"", "", "#   #", "#   #", "#   #", "#   #", " ####", "    #", " ### "}},
    {'z', {"", "", "#####", "   # ", "  #  ", " #   ", "#####"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {" # ", "## ", " # ", " # ", " # ", " # ", "###"}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'.', {"", "", "", "", "", "##", "##"}},
    {'-', {"", "", "", "###"}},
    {'#', {" # # ", " # # ", "#####", " # # ", "#####", " # # ", " # # "}},
};

const Glyph* glyphOf(char c) {
    // Folded before the search because the table has no capitals.
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    for (const Glyph& glyph : kGlyphs)
        if (glyph.c == c) return &glyph;
    return nullptr;  // drawn as a space
}

int glyphWidth(const Glyph& glyph) {
    std::size_t width = 0;
    // A row without marks gives npos, and npos + 1 wraps round to 0, so blank rows don't count.
    // Trailing spaces in a row don't widen the glyph either.
    for (const std::string_view row : glyph.rows) width = std::max(width, row.find_last_of('#') + 1);
    return int(width);
}

// Advance of one character: its marks and the blank column after them.
int advance(char c) {
    const Glyph* glyph = glyphOf(c);
    return glyph != nullptr ? glyphWidth(*glyph) + 1 : kSpaceWidth;
}

// Counts the blank column after the last glyph too, so widths simply add up: "a" is 6, "ab" is 12.
int textWidth(std::string_view text) {
    int width = 0;
    for (const char c : text) width += advance(c);
    return width;
}

// Pieces a line may break after: "light." "landing." "deploy." "toggle".
std::vector<std::string_view> pieces(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t dot = text.find_first_of(". ", start);
        // The dot or space stays at the end of its piece, so the pieces joined together give the
        // text back. Empty text gives no pieces.
        const std::size_t end = dot == std::string_view::npos ? text.size() : dot + 1;
        out.push_back(text.substr(start, end - start));
        start = end;
    }
    return out;
}

}  // namespace

std::vector<std::string> wrapLabel(std::string_view text, int width, bool breakWords) {
    // The + 1 gives back the last glyph's blank column, which labelWidth counts as margin. At
    // width 41 there is room for 38: "light." takes 28 and "landing" 38, so they go on two lines,
    // and the label comes out exactly 41 wide.
    const int room = std::max(width - 2 * kMargin + 1, advance('m'));  // the margins; at least a letter a line
    // Starts with one empty line, so empty text still yields a line and a label of some height.
    std::vector<std::string> lines(1);
    for (std::string_view piece : pieces(text)) {
        // A piece moves down whole before any splitting is considered; an empty line is never left
        // behind, even when the piece is too wide for it.
        if (!lines.back().empty() && textWidth(lines.back()) + textWidth(piece) > room) lines.emplace_back();
        for (const char c : piece) {
            const bool full = !lines.back().empty() && textWidth(lines.back()) + advance(c) > room;
            if (breakWords && full) lines.emplace_back();
            lines.back() += c;
        }
    }
    // A space that ended a piece was needed between words, but at the end of a line it would only
    // widen the box.
    for (std::string& line : lines)
        if (line.ends_with(' ')) line.pop_back();
    return lines;
}

int labelWidth(const std::vector<std::string>& lines) {
    int width = 0;
    for (const std::string& line : lines) width = std::max(width, textWidth(line));
    return kMargin + width + kMargin - 1;  // the last glyph's blank column is part of the right margin
}

// One blank row above the first line and one below each: two lines take 21 rows.
int labelHeight(const std::vector<std::string>& lines) { return int(lines.size()) * kLinePitch + 1; }

void drawLabel(Image& canvas, int x, int y, const std::vector<std::string>& lines, Pixel ink, Pixel background) {
    const int width = labelWidth(lines), height = labelHeight(lines);
    // The background goes down first, since the ink is written over it.
    for (int py = y; py < y + height; ++py)
        for (int px = x; px < x + width; ++px)
            if (canvas.contains(px, py)) canvas.at(px, py) = background;
    for (std::size_t line = 0; line < lines.size(); ++line) {
        int left = x + kMargin;
        const int top = y + 1 + int(line) * kLinePitch;
        for (const char c : lines[line]) {
            if (const Glyph* glyph = glyphOf(c))
                for (int row = 0; row < kGlyphRows; ++row) {
                    const std::string_view marks = glyph->rows[std::size_t(row)];
                    for (std::size_t column = 0; column < marks.size(); ++column)
                        if (marks[column] == '#' && canvas.contains(left + int(column), top + row))
                            canvas.at(left + int(column), top + row) = ink;
                }
            // Moves on for characters without a glyph too, which leaves a gap of background.
            left += advance(c);
        }
    }
}

// The far edges lie at x + width - 1 and y + height - 1, so the outline stays within the box
// rather than around it.
void drawOutline(Image& canvas, int x, int y, int width, int height, Pixel colour) {
    for (int px = x; px < x + width; ++px)
        for (const int py : {y, y + height - 1})
            if (canvas.contains(px, py)) canvas.at(px, py) = colour;
    for (int py = y; py < y + height; ++py)
        for (const int px : {x, x + width - 1})
            if (canvas.contains(px, py)) canvas.at(px, py) = colour;
}

void drawLine(Image& canvas, int x0, int y0, int x1, int y1, Pixel colour) {
    // Bresenham: one pixel a step along the longer axis.
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // dy is held negative, so error weighs the two axes against each other. From (0, 0) to (3, 1)
    // it starts at 2 and the pixels are (0, 0), (1, 0), (2, 1), (3, 1).
    for (int error = dx + dy;;) {
        if (canvas.contains(x0, y0)) canvas.at(x0, y0) = colour;
        // Tested after drawing, so both ends are painted and a line of no length is one pixel.
        if (x0 == x1 && y0 == y1) break;
        // Taken once, before either step changes error: both tests must judge the same value, and
        // when both pass the step is diagonal.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
}

}  // namespace host
