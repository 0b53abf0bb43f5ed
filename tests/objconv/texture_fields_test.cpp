// Texture fields: which part is the base colour image, and the record the
// loader leaves for the exporter.
#include <gtest/gtest.h>

#include <string>

#include "objconv/texture_fields.h"
#include "tests/support/test_support.h"

namespace {

// Picks the base image out of a texture field whose parts are separated by "*", matches image
// paths against such a name, and keeps the field of each surface in a text of records.
// TextureBasePart reports a start and a length within the field instead of a terminated string.
// AppendTextureRecord builds the text line by line as its return value moves the write position
// on, and FindTextureRecord then searches it by surface name. The field's length is written in
// front of it, so blanks and line feeds inside a field do no harm.
TEST(TextureFields, TheBaseImageIsTheFirstPartThatIsNoSphereMap) {
    const std::pair<std::string, std::string> cases[] = {
        {"tex.png", "tex.png"},
        {"face.png*face.sph", "face.png"},
        {"face.png*face.spa", "face.png"},
        {"face.sph", ""},
        {"FACE.SPA", ""},
        {"a.sph*b.png", "b.png"},
        {"tex.png*", "tex.png"},
        {"*tex.png", "tex.png"},
        {"*", ""},
        {"", ""},
        {".sph", ""},
        {"tex.sphx", "tex.sphx"},
        {"sub/inner.bmp*s.sph", "sub/inner.bmp"},
        {testsupport::Sjis(u8"表.bmp*表.sph"), testsupport::Sjis(u8"表.bmp")},
    };
    for (const auto &c : cases) {
        // The 99s are read back only after a success. For "a.sph*b.png" the base part starts at 6
        // and is 5 long; an empty expectation in the table means that no part qualifies.
        std::size_t start = 99, length = 99;
        const bool found = pmd::TextureBasePart(c.first.data(), c.first.size(), &start, &length);
        EXPECT_EQ(found, !c.second.empty()) << c.first;
        if (found) {
            EXPECT_EQ(c.first.substr(start, length), c.second) << c.first;
        }
    }
}

// The name must begin at the start of the path or right after a slash, a backslash or a drive's
// colon, which is why "mytex.png" does not match "tex.png". Both kinds of slash count as equal,
// but letter case matters. An empty name, a null path or a name longer than the path gives false.
TEST(TextureFields, ImagePathsEndWithTheFieldsName) {
    struct Case {
        const char *path;
        std::string name;
        bool ends;
    };
    const Case cases[] = {
        {"/m/tex.png", "tex.png", true},
        {"C:\\m\\tex.png", "tex.png", true},
        {"tex.png", "tex.png", true},
        {"C:tex.png", "tex.png", true},
        {"/m/mytex.png", "tex.png", false},
        {"/m/light/hair.png", "light/hair.png", true},
        {"C:\\m\\light\\hair.png", "light/hair.png", true},
        {"/m/light/hair.png", "light\\hair.png", true},
        {"/m/dark/hair.png", "light/hair.png", false},
        {"/m/Tex.png", "tex.png", false},
        {"/m/tex.png", "", false},
        {nullptr, "tex.png", false},
        {"x.png", "/m/x.png", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(pmd::PathEndsWithName(c.path, c.name.data(), c.name.size()), c.ends)
            << (c.path ? c.path : "(null)") << " / " << c.name;
}

TEST(TextureFields, RecordLinesAreFoundBySurface) {
    // This field is full at 20 bytes, so it is handed over by length and not by a NUL.
    const std::string twenty = "abcdefghij*klmno.sph";
    ASSERT_EQ(twenty.size(), 20u);
    const std::string oddBytes = "a b\nc";  // a space and a line feed inside the field
    struct Line {
        const char *surface;
        bool attached;
        std::string field;
    };
    const Line lines[] = {
        {"surf000", true, "face.png*face.sph"},
        {"surf001", false, "b.sph"},
        {"surf002", false, twenty},
        {"surf003", true, oddBytes},
        {"surf1000", false, "x.png"},
    };
    // Five lines of the largest size, one more byte for each line's separator, and a last one for
    // the NUL.
    char text[5 * (pmd::kTextureRecordLineSize + 1) + 1];
    // While out still equals text the line is the first and gets no line feed in front; later ones
    // do.
    char *out = text;
    for (const Line &l : lines)
        out += pmd::AppendTextureRecord(out, out == text, l.surface, l.attached, l.field.data(),
                                        l.field.size());
    // The word is "image" for an attached surface and "none" otherwise. The 17 is the length of
    // the field: 8 + 1 + 8 bytes.
    const std::string head = "surf000 image 17 face.png*face.sph\nsurf001 none 5 b.sph\nsurf002 ";
    EXPECT_EQ(std::string(text).substr(0, head.size()), head);
    for (const Line &l : lines) {
        SCOPED_TRACE(l.surface);
        pmd::TextureRecord record{};
        ASSERT_TRUE(pmd::FindTextureRecord(text, l.surface, &record));
        EXPECT_EQ(record.attached, l.attached);
        // The field of surf003 contains a line feed. Taking it by length keeps it whole, and
        // surf1000 behind it is still found.
        EXPECT_EQ(std::string(record.field, record.length), l.field);
    }
    pmd::TextureRecord record{};
    EXPECT_FALSE(pmd::FindTextureRecord(text, "surf004", &record));
    // The whole surface name has to match: "surf" begins every line's name but is none of them.
    EXPECT_FALSE(pmd::FindTextureRecord(text, "surf", &record));
    EXPECT_FALSE(pmd::FindTextureRecord(nullptr, "surf000", &record));
}

// A record is refused as a whole when its word, length or end does not fit the form, even if the
// surface name matches.
TEST(TextureFields, RecordsOfAnotherFormAreReadNoFurther) {
    const char *const texts[] = {
        "",
        "surf000 image 30 face.png",              // longer than the text
        "surf000 image 21 abcdefghijklmnopqrstu",  // longer than a field
        "surf000 maybe 5 a.png",
        "surf000 image x a.png",
        "surf000 image 5 a.pngX",                  // the field does not end the line
        "surf000 image",
        "surf000",
    };
    for (const char *text : texts) {
        pmd::TextureRecord record{};
        EXPECT_FALSE(pmd::FindTextureRecord(text, "surf000", &record)) << text;
    }
    // A bad line ends the search: later lines are not taken.
    pmd::TextureRecord record{};
    // Nine bytes from "a.png" on would reach into the next line and end before its "f", not at a
    // line end, so the first line is bad. With the right length of 5 the same search gets to
    // surf001.
    EXPECT_FALSE(pmd::FindTextureRecord("surf000 image 9 a.png\nsurf001 none 1 b", "surf001", &record));
    ASSERT_TRUE(pmd::FindTextureRecord("surf000 image 5 a.png\nsurf001 none 1 b", "surf001", &record));
    EXPECT_EQ(std::string(record.field, record.length), "b");
}

}  // namespace
