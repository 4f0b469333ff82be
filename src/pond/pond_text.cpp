/*
 * Turns text into the lit cells of a fixed pixel font and fills each as a square on a canvas.
 * Drawing and counting walk the text through the same ForEachLitCell, so LitCells agrees with the
 * squares that DrawText fills in the text colour.
 */
#include "pond/pond_text.h"

#include <cctype>

namespace pond {
namespace {

// The adjacent literals of an entry join into one string of 15 cells, so a cell left out of one
// row would shift all the rows after it.
struct Glyph {
    char character;
    const char* rows;  // 5 rows of 3 cells, '#' lit
};

// Rows are written top to bottom, three cells each.
constexpr Glyph kFont[] = {
    {'A', ".#." "#.#" "###" "#.#" "#.#"}, {'B', "##." "#.#" "##." "#.#" "##."}, {'C', ".##" "#.." "#.." "#.." ".##"},
    {'D', "##." "#.#" "#.#" "#.#" "##."}, {'E', "###" "#.." "##." "#.." "###"}, {'F', "###" "#.." "##." "#.." "#.."},
    {'G', ".##" "#.." "#.#" "#.#" ".##"}, {'H', "#.#" "#.#" "###" "#.#" "#.#"}, {'I', "###" ".#." ".#." ".#." "###"},
    {'J', "..#" "..#" "..#" "#.#" ".#."}, {'K', "#.#" "#.#" "##." "#.#" "#.#"}, {'L', "#.." "#.." "#.." "#.." "###"},
    {'M', "#.#" "###" "###" "#.#" "#.#"}, {'N', "##." "#.#" "#.#" "#.#" "#.#"}, {'O', ".#." "#.#" "#.#" "#.#" ".#."},
    {'P', "##." "#.#" "##." "#.." "#.."}, {'Q', ".#." "#.#" "#.#" "##." ".##"}, {'R', "##." "#.#" "##." "#.#" "#.#"},
    {'S', ".##" "#.." ".#." "..#" "##."}, {'T', "###" ".#." ".#." ".#." ".#."}, {'U', "#.#" "#.#" "#.#" "#.#" "###"},
    {'V', "#.#" "#.#" "#.#" "#.#" ".#."}, {'W', "#.#" "#.#" "###" "###" "#.#"}, {'X', "#.#" "#.#" ".#." "#.#" "#.#"},
    {'Y', "#.#" "#.#" ".#." ".#." ".#."}, {'Z', "###" "..#" ".#." "#.." "###"}, {'0', "###" "#.#" "#.#" "#.#" "###"},
    {'1', ".#." "##." ".#." ".#." "###"}, {'2', "##." "..#" ".#." "#.." "###"}, {'3', "##." "..#" ".#." "..#" "##."},
    {'4', "#.#" "#.#" "###" "..#" "..#"}, {'5', "###" "#.." "##." "..#" "##."}, {'6', ".##" "#.." "###" "#.#" "###"},
    {'7', "###" "..#" ".#." ".#." ".#."}, {'8', "###" "#.#" "###" "#.#" "###"}, {'9', "###" "#.#" "###" "..#" "##."},
    {':', "..." ".#." "..." ".#." "..."}, {',', "..." "..." "..." ".#." "#.."}, {'.', "..." "..." "..." "..." ".#."},
    {'?', "##." "..#" ".#." "..." ".#."}, {'!', ".#." ".#." ".#." "..." ".#."}, {'[', "##." "#.." "#.." "#.." "##."},
    {']', ".##" "..#" "..#" "..#" ".##"}, {'/', "..#" "..#" ".#." "#.." "#.."}, {'-', "..." "..." "###" "..." "..."},
    {'\'', ".#." ".#." "..." "..." "..."}, {' ', "..." "..." "..." "..." "..."},
};
constexpr char kBlock[] = "###" "###" "###" "###" "###";

const char* RowsOf(char c) {
    // A plain char may be negative, which toupper does not accept, hence the step through unsigned
    // char.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Glyph& glyph : kFont) {
        if (glyph.character == upper)
            return glyph.rows;
    }
    // The space has an entry of its own with no lit cell; without it, every gap between words
    // would become a block.
    return kBlock;
}

// Passes columns counted in cells from the start of the whole text, not in pixels: the last column
// of the second letter is 1 * 4 + 2 = 6. The fourth column of each step is never lit and separates
// the letters.
template <typename Each>
void ForEachLitCell(std::string_view text, Each each) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char* rows = RowsOf(text[i]);
        for (int row = 0; row < kGlyphRows; ++row) {
            for (int column = 0; column < kGlyphColumns; ++column) {
                // The middle cell of the second row of 'T' is at 1 * 3 + 1 = 4.
                if (rows[row * kGlyphColumns + column] == '#')
                    each(static_cast<int>(i) * kGlyphAdvance + column, row);
            }
        }
    }
}

}  // namespace

void DrawText(Canvas& canvas, int x, int y, std::string_view text, Color color, Color shadow, int scale) {
    // All shadows go down before any letter cell, so the text colour wins wherever the two
    // overlap.
    ForEachLitCell(text, [&](int column, int row) {
        canvas.Fill({x + column * scale + 1, y + row * scale + 1, x + (column + 1) * scale + 1, y + (row + 1) * scale + 1},
                    shadow);
    });
    // At scale 2 with the corner at (10, 20), the cell in column 6, row 1 fills {22, 22, 24, 24},
    // over a shadow at {23, 23, 25, 25}.
    ForEachLitCell(text, [&](int column, int row) {
        canvas.Fill({x + column * scale, y + row * scale, x + (column + 1) * scale, y + (row + 1) * scale}, color);
    });
}

// Shadows are not counted: "T:" has 7 + 2 = 9 lit cells, which make 36 pixels at scale 2.
int LitCells(std::string_view text) {
    int cells = 0;
    ForEachLitCell(text, [&](int, int) { ++cells; });
    return cells;
}

}  // namespace pond
