#include "tools/pmdlab/text_font.h"

#include <cmath>

#include <stb/stb_easy_font.h>

namespace pmdlab {
namespace {

// The font indexes its tables by the byte less 32: only 32-126 may reach it.
std::string Printable(const std::string &text) {
    std::string out = text;
    for (char &c : out)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    return out;
}

}  // namespace

int TextWidth(const std::string &text) {
    std::string printable = Printable(text);
    return stb_easy_font_width(&printable[0]);
}

std::vector<TextRect> TextRects(const std::string &text) {
    std::string printable = Printable(text);
    std::vector<TextRect> rects;
    if (printable.empty()) return rects;
    // Four vertices of 16 bytes a quad; a glyph takes at most a few dozen.
    struct Vertex {
        float x, y, z;
        unsigned char colour[4];
    };
    std::vector<Vertex> buffer(printable.size() * 4 * 40);
    const int quads = stb_easy_font_print(0, 0, &printable[0], nullptr, buffer.data(),
                                          static_cast<int>(buffer.size() * sizeof(Vertex)));
    for (int q = 0; q < quads; ++q) {
        const Vertex &a = buffer[static_cast<std::size_t>(q) * 4], &c = buffer[static_cast<std::size_t>(q) * 4 + 2];
        const int x0 = static_cast<int>(std::lround(a.x)), y0 = static_cast<int>(std::lround(a.y));
        rects.push_back({x0, y0, static_cast<int>(std::lround(c.x)) - x0, static_cast<int>(std::lround(c.y)) - y0});
    }
    return rects;
}

}  // namespace pmdlab
