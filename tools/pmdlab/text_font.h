// A small fixed bitmap font (Debian's stb_easy_font) for the labels of the
// pictures pmdlab draws, and the widths texts take in it.
#ifndef TOOLS_PMDLAB_TEXT_FONT_H
#define TOOLS_PMDLAB_TEXT_FONT_H

#include <string>
#include <vector>

namespace pmdlab {

// The height of a line of the font, descenders included, in font pixels.
constexpr int kTextHeight = 11;

// A filled rectangle of a glyph, in font pixels from the text's top left.
struct TextRect {
    int x, y, w, h;
};

// Bytes outside printable ASCII are drawn and measured as '?'.
int TextWidth(const std::string &text);
std::vector<TextRect> TextRects(const std::string &text);

}  // namespace pmdlab

#endif
