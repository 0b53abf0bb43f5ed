// The X text reader: line reading, classification, blocks and statuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "module/alloc.h"
#include "platform/files.h"
#include "tests/support/test_support.h"
#include "tests/xload/x_samples.h"
#include "xload/x_model.h"
#include "xload/x_reader.h"
#include "xload/x_text.h"

namespace {

using namespace pmd;
using xsamples::kHeader;
using xsamples::kQuadMesh;
using xsamples::kTemplates;

// Puts the given bytes on disk unchanged and hands out a stream on them for as long as the object
// lives. get() is null when the file could not be opened, so each user tests it before reading.
// The destructor body closes the stream before the members go, so the directory is not taken down
// around an open file.
class TextFile {
public:
    // The iterator pair copies the string by its length, so bytes holding NULs or a lone CR reach
    // the file whole.
    explicit TextFile(const std::string &bytes) : path_(dir_.File("model.x")) {
        testsupport::WriteFileBytes(path_, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        file_ = std::fopen(path_.c_str(), "r");  // text mode, as the command opens it
    }
    ~TextFile() {
        if (file_) std::fclose(file_);
    }
    std::FILE *get() const { return file_; }

private:
    // The order of these members matters: path_ is built from dir_ in the initializer list, and
    // members are initialized in the order they are declared, whatever order the list has.
    testsupport::TempDir dir_;
    std::string path_;
    std::FILE *file_ = nullptr;
};

// Writes the text to a temporary file, reads it into the caller's model and returns the reader's
// status, or 99 when the file could not be opened. The stream is closed before the caller looks at
// the model.
int32_t ReadText(const std::string &text, XModel *model) {
    TextFile file(text);
    if (!file.get()) return 99;
    return XReadFile(file.get(), model);
}

// The corner indices a face line gave.
std::vector<uint32_t> Corners(const XModel &m, int32_t face) {
    const XFace &f = m.faces[static_cast<std::size_t>(face)];
    const uint32_t *corners = XFaceCorners(m, f);
    // The length is cornersRead, not the count the line declared. A line "4;0,1,9;" declares four
    // corners but gives three, so the vector has three entries while cornerCount stays 4.
    return std::vector<uint32_t>(corners, corners + f.cornersRead);
}
using Indices = std::vector<uint32_t>;

// ---- XReadLine -----------------------------------------------------------

TEST(XReadLine, DropsTheLastCharacterAndSplitsLongLines) {
    // 130 characters: a 127-byte read takes 126, keeps 125 and loses the 126th.
    std::string longLine;
    // The letters repeat every 26 characters, so a piece that starts one place too early or too
    // late no longer matches the expected substring.
    for (int i = 0; i < 130; ++i) longLine += static_cast<char>('a' + i % 26);
    TextFile file("ab\r\n" + longLine + "\n\nlast");
    ASSERT_TRUE(file.get());
    char buffer[kXBlockReadSize + 1];
    // The character dropped here is the line end itself, which is why a line that fits its read
    // loses none of its text.
    EXPECT_EQ(XReadLine(file.get(), buffer, kXBlockReadSize), 2);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(XReadLine(file.get(), buffer, kXBlockReadSize), 125);
    EXPECT_EQ(std::string(buffer), longLine.substr(0, 125));
    // Of the 130 characters the read before took 126, which leaves "wxyz" (positions 126 to 129).
    // This piece ends in a line feed, so the line feed is dropped and the four letters stay.
    EXPECT_EQ(XReadLine(file.get(), buffer, kXBlockReadSize), 4);
    EXPECT_EQ(std::string(buffer), longLine.substr(126, 4));
    // A blank line holds only its line feed and gives 0. That differs from the -1 at the end of
    // the file, so a loop over lines has to stop on a negative result and not on 0.
    EXPECT_EQ(XReadLine(file.get(), buffer, kXBlockReadSize), 0);
    // The drop is made without looking at the character. With no line feed after "last", the t
    // goes instead.
    EXPECT_EQ(XReadLine(file.get(), buffer, kXBlockReadSize), 3);  // no final line feed
    EXPECT_STREQ(buffer, "las");
    // The end of the file also empties the buffer, so the text of the line before does not linger
    // in it.
    EXPECT_EQ(XReadLine(file.get(), buffer, kXBlockReadSize), -1);
    EXPECT_STREQ(buffer, "");
}

// A piece whose first byte is NUL has length 0, so there is no last character to drop. Storing a
// terminator at length - 1 would then write before the buffer; guard holds a known pattern that
// such a write would disturb if it landed there.
TEST(XReadLine, LineStartingWithNulReadsAsEmpty) {
    const char bytes[] = "\0abc\nnext\n";
    // The length is passed because the one-argument constructor would stop at the leading NUL and
    // give an empty string. The -1 leaves out the terminator that the literal adds.
    TextFile file(std::string(bytes, sizeof bytes - 1));
    ASSERT_TRUE(file.get());
    char guard[8];
    char buffer[kXBlockReadSize + 1];
    std::memset(guard, 0x5A, sizeof guard);
    EXPECT_EQ(XReadLine(file.get(), buffer, kXBlockReadSize), 0);
    EXPECT_EQ(buffer[0], '\0');
    // The "abc" behind the NUL was used up together with its line: the next read starts at "next"
    // and does not resume in the middle of the line before.
    EXPECT_EQ(XReadLine(file.get(), buffer, kXBlockReadSize), 4);
    EXPECT_STREQ(buffer, "next");
    for (char c : guard) EXPECT_EQ(c, 0x5A);
}

// Windows text mode: CR LF becomes LF before fgets cuts the pieces.
std::vector<std::string> TextModePieces(const std::string &bytes, int size) {
    // Only a CR directly before an LF is left out. A lone CR and a CR at the end of the bytes
    // stay, and "\r\r\n" keeps its first CR.
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
    std::vector<std::string> pieces;
    std::size_t at = 0;
    // Each piece runs through the next line feed or to size - 1 characters, whichever comes first.
    // With size 3, "ab\ncd" gives "ab", "\n" and "cd". The size must be at least 2: with 1 no
    // character would be taken and the loop would not advance.
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && end - at < static_cast<std::size_t>(size - 1))
            if (text[end++] == '\n') break;
        pieces.push_back(text.substr(at, end - at));
        at = end;
    }
    return pieces;
}

TEST(XReadLine, PiecesAreThoseOfWindowsTextMode) {
    // CRs, LFs and NULs at every position against small reading sizes.
    const char alphabet[] = {'a', '\r', '\n', '\0', 'b', '\r'};
    // A fixed seed makes each run test the same files, so a round number in a failure message can
    // be reproduced. The upper bits are used because the low bits of such a generator repeat after
    // short periods.
    uint32_t seed = 12345;
    for (int round = 0; round < 400; ++round) {
        std::string bytes;
        seed = seed * 1103515245u + 12345u;
        // Lengths run from 0 to 23. Length 0 gives no pieces at all, so the first read of that
        // round must already report the end.
        const int length = static_cast<int>((seed >> 16) % 24);
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            bytes += alphabet[(seed >> 16) % sizeof alphabet];
        }
        // Sizes run from 2 to 9, which the 16-byte buffer holds with room to spare.
        const int size = 2 + round % 8;
        TextFile file(bytes);
        ASSERT_TRUE(file.get());
        char buffer[16];
        for (const std::string &piece : TextModePieces(bytes, size)) {
            // The visible text ends at the first NUL, and then its last character goes. The piece
            // "ab\n" leaves "ab", while "a\0b\n" is cut to "a" and leaves nothing. Without a NUL,
            // find gives npos and substr keeps the whole piece.
            std::string visible = piece.substr(0, piece.find('\0'));
            // pop_back on an empty string is undefined, and a piece that starts with NUL is empty
            // here.
            if (!visible.empty()) visible.pop_back();
            const int32_t got = XReadLine(file.get(), buffer, size);
            ASSERT_EQ(got, static_cast<int32_t>(visible.size())) << "round " << round;
            ASSERT_EQ(std::string(buffer), visible) << "round " << round;
        }
        // Once the expected pieces are used up the file must be too. This catches a reader that
        // cuts the same bytes into more pieces than expected.
        EXPECT_EQ(XReadLine(file.get(), buffer, size), -1) << "round " << round;
    }
}

// The reader's own line source reads large blocks: its pieces are those of
// the line reading above, wherever the blocks end.
TEST(TextLineReader, GivesThePiecesOfTheLineReadingWhereverItsBlocksEnd) {
    // CR and LF stand in the list twice, so they make up four of seven draws on average and CR LF
    // pairs turn up often, also split across two blocks.
    const char alphabet[] = {'a', '\r', '\n', '\0', 'b', '\r', '\n'};
    uint32_t seed = 777;
    for (int round = 0; round < 600; ++round) {
        std::string bytes;
        seed = seed * 1103515245u + 12345u;
        const int length = static_cast<int>((seed >> 16) % 40);
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            bytes += alphabet[(seed >> 16) % sizeof alphabet];
        }
        // The line size changes each round (2 to 10) and the block size only every ninth (2 to 8).
        // So 63 rounds go through each pairing once, and 600 rounds go through the whole set at
        // least nine times.
        const int size = 2 + round % 9;
        const std::size_t blockSize = 2 + static_cast<std::size_t>(round / 9 % 7);
        // Three streams on three copies, because each reader moves the position of its own stream.
        // On a shared one they would take lines from each other.
        TextFile reference(bytes), viaCopy(bytes), inPlace(bytes);
        ASSERT_TRUE(reference.get() && viaCopy.get() && inPlace.get());
        char blockA[16], blockB[16];
        platform::TextLineReader copying(viaCopy.get(), blockA, blockSize);
        platform::TextLineReader leaving(inPlace.get(), blockB, blockSize);
        char want[16], got[16], spare[16];
        // The loop has no bound of its own. It ends when the reference does, and only after both
        // readers have been checked to end on the same line.
        for (int line = 0;; ++line) {
            SCOPED_TRACE("round " + std::to_string(round) + ", line " + std::to_string(line));
            const bool more = platform::ReadTextLine(want, size, reference.get()) != nullptr;
            std::size_t text = 0, stored = 0, textInPlace = 0;
            const bool copied = copying.ReadLine(got, size, &text) != nullptr;
            // This form returns a pointer and two lengths instead of filling the caller's buffer.
            // The text is therefore compared by pointer and length, without counting on a
            // terminator behind it.
            const char *left = leaving.NextLine(spare, size, &stored, &textInPlace);
            ASSERT_EQ(copied, more);
            ASSERT_EQ(left != nullptr, more);
            if (!more) break;
            // The length counts up to the first NUL, as strlen does on the reference line.
            ASSERT_EQ(text, std::strlen(want));
            EXPECT_EQ(std::string(got), std::string(want));
            ASSERT_EQ(textInPlace, text);
            // The stored length may be larger than the text length but not smaller. A caller that
            // needs the text has to use the text length.
            ASSERT_GE(stored, text);
            EXPECT_EQ(std::string(left, textInPlace), std::string(want));
        }
    }
}

// ---- number conversions --------------------------------------------------

// Every decimal the fast arithmetic takes gives strtof's float, to the bit:
// mantissas up to 2^24 with each number of decimals, signs and blanks.
TEST(XScanFloat, GivesWhatStrtofGives) {
    uint32_t seed = 2024;
    // The fixed values sit where rounding changes. A float holds each whole number up to 16777216
    // (2^24), and 16777217 is the first it cannot hold. 8388607 and 8388609 lie on either side of
    // 2^23.
    std::vector<uint32_t> mantissas = {0, 1, 5, 9, 10, 99, 125, 16777215, 16777216, 16777217, 8388607, 8388609};
    for (int i = 0; i < 20000; ++i) {
        seed = seed * 1103515245u + 12345u;
        mantissas.push_back((seed >> 4) % (1u << 24));
    }
    int differ = 0;
    // Ten decimals is the last count whose power of ten is exact in a float, since 5^10 = 9765625
    // still fits in 24 bits and 5^11 does not. Going on to 11 takes the test over that border.
    for (int decimals = 0; decimals <= 11; ++decimals) {
        for (uint32_t m : mantissas) {
            std::string digits = std::to_string(m);
            if (decimals > 0) {
                // Short mantissas are padded so that a digit stands before the point. For 5 with
                // three decimals, three zeros go in front to give "0005", and the point goes in at
                // 4 - 3 = 1: "0.005".
                if (digits.size() <= static_cast<std::size_t>(decimals))
                    digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
                digits.insert(digits.size() - static_cast<std::size_t>(decimals), ".");
            }
            // The three forms cover no sign, a minus, and blanks with a plus. The semicolon after
            // the last one must stop the scan without being consumed.
            for (const std::string &text : {digits, "-" + digits, " \t+" + digits + ";"}) {
                const char *p = text.c_str();
                float ours = -1.0f;
                const bool read = XScanFloat(p, &ours);
                char *end = nullptr;
                const float theirs = std::strtof(text.c_str(), &end);
                // The bits are compared instead of the values because -0.0 == 0.0 holds for
                // floats: "-0" must keep its sign to match strtof.
                uint32_t a = 0, b = 0;
                std::memcpy(&a, &ours, 4);
                std::memcpy(&b, &theirs, 4);
                // The position counts as well as the value. A scan that gave the right number but
                // stopped elsewhere than strtof would make the following number on the line start
                // in the wrong place.
                if (!read || a != b || p != end) {
                    // Nine failures are printed at most, while differ goes on counting, so a
                    // broken conversion does not flood the log with thousands of lines.
                    if (++differ < 10) ADD_FAILURE() << text << ": " << ours << " against " << theirs;
                }
            }
        }
    }
    EXPECT_EQ(differ, 0);
    // What strtof alone reads, and what no conversion takes.
    struct Case {
        const char *text;
        bool read;
        float value;
    } cases[] = {{"1e3", true, 1000.0f}, {"0x10", true, 16.0f}, {"123456789012345678901", true, 1.2345679e20f},
                 {".5", true, 0.5f},     {"-.25;", true, -0.25f}, {"1.", true, 1.0f},
                 {";", false, -1.0f},    {"", false, -1.0f},    {"-", false, -1.0f}};
    for (const Case &c : cases) {
        const char *p = c.text;
        // The value starts at -1, and the failing cases expect -1 again: a scan that finds no
        // number must leave the caller's variable alone.
        float value = -1.0f;
        EXPECT_EQ(XScanFloat(p, &value), c.read) << c.text;
        EXPECT_FLOAT_EQ(value, c.value) << c.text;
    }
}

TEST(XScanUnsigned, ReadsAsTheFormatDoes) {
    struct Case {
        const char *text;
        bool read;
        uint32_t value;
        // The characters consumed, counting blanks and sign but not the separator: "  17;" uses 4.
        // A failed scan uses none, even when a sign was there, as for "-".
        std::size_t used;
    } cases[] = {
        {"0,", true, 0, 1},
        {"  17;", true, 17, 4},
        {"+7", true, 7, 2},
        {"-1", true, 0xFFFFFFFFu, 2},
        {"4294967295", true, 0xFFFFFFFFu, 10},
        {"4294967296", true, 0xFFFFFFFFu, 10},
        {"99999999999999999999999", true, 0xFFFFFFFFu, 23},
        {"000000000000000000042,", true, 42, 21},
        {"x1", false, 99, 0},
        {"-", false, 99, 0},
        {"", false, 99, 0},
    };
    // Values too large for 32 bits stick at 0xFFFFFFFF and their digits are still all consumed: 23
    // for the longest number here. "-1" wraps to the same value. Leading zeros do not count
    // towards overflow, so 19 zeros before 42 still give 42.
    for (const Case &c : cases) {
        const char *p = c.text;
        uint32_t value = 99;
        EXPECT_EQ(XScanUnsigned(p, &value), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(static_cast<std::size_t>(p - c.text), c.used) << c.text;
    }
}

// Which faces become polygons: at least three distinct corners, each naming
// a vertex, all the line declares, and no more than the host holds.
TEST(XFaceBuildable, CornersDecide) {
    // Builds the corners 0 to n - 1, all distinct, so that only their number can decide the case.
    const auto range = [](uint32_t n) {
        std::vector<uint32_t> corners(n);
        for (uint32_t i = 0; i < n; ++i) corners[i] = i;
        return corners;
    };
    struct Case {
        const char *name;
        std::vector<uint32_t> corners;
        // The count on the face line, set apart from the corners given: with 4 declared and 3
        // present the face is refused although its three corners alone would do.
        uint32_t declared;
        bool buildable;
    } cases[] = {
        {"triangle", {0, 1, 2}, 3, true},
        {"two distinct corners", {0, 1, 1}, 3, false},
        {"a repeated first corner, three distinct", {0, 0, 1, 0, 2}, 5, true},
        {"all the same", {4, 4, 4, 4}, 4, false},
        {"a line", {0, 1}, 2, false},
        {"a corner naming no vertex", {0, 1, kXNoVertex}, 3, false},
        {"a corner beyond the vertices", {0, 1, 2000}, 3, false},
        {"fewer corners than declared", {0, 1, 2}, 4, false},
        {"the most the host holds", range(1023), 1023, true},
        {"one more", range(1024), 1024, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        XModel model;
        // With 1024 vertices the corners of the 1024-corner case all name a vertex, so that case
        // fails on its size alone. Corner 2000 lies beyond the vertices and fails for that reason.
        model.vertexCount = 1024;
        ASSERT_TRUE(model.corners.Allocate(c.corners.size()));
        std::copy(c.corners.begin(), c.corners.end(), model.corners.begin());
        model.cornerCount = static_cast<uint32_t>(c.corners.size());
        // The second and third values are the declared count and the count read, which may differ.
        // The function has to look at both, and at the corners stored in the model.
        XFace face{0, c.declared, static_cast<uint32_t>(c.corners.size()), kXNoMaterial};
        EXPECT_EQ(XFaceBuildable(model, face), c.buildable);
    }
}

// ---- XClassifyLine -------------------------------------------------------

TEST(XClassifyLine, FirstWordDecidesTheKind) {
    // The keyword counts only as a whole word in its exact case: "MeshX {" and "mesh {" are None.
    // It must also be followed by a blank, so "Mesh{" is None, and a bare "Mesh" with no brace on
    // the line is None too. For Material, a word between keyword and brace makes the difference
    // between the named and the inline kind.
    struct Case {
        const char *line;
        XLineKind kind;
    } cases[] = {
        {"Mesh {", XLineKind::Mesh},
        {"Mesh body {", XLineKind::Mesh},
        {"   Mesh {", XLineKind::Mesh},
        {"\tMesh {", XLineKind::Mesh},  // tabs are blanks too
        {"\t Mesh\tbody\t{", XLineKind::Mesh},
        {"Mesh{", XLineKind::None},
        {"Mesh", XLineKind::None},
        {"mesh {", XLineKind::None},
        {"Material {", XLineKind::InlineMaterial},
        {"Material red {", XLineKind::NamedMaterial},
        {"Material  {", XLineKind::InlineMaterial},
        {"Material\t{", XLineKind::InlineMaterial},
        {"\tMaterial\tred {", XLineKind::NamedMaterial},
        {"MeshNormals {", XLineKind::MeshNormals},
        {"MeshNormals", XLineKind::None},
        {" MeshTextureCoords {", XLineKind::TextureCoords},
        {"MeshMaterialList {", XLineKind::MaterialList},
        {"MeshVertexColors {", XLineKind::VertexColors},
        {"Header {", XLineKind::SkipBlock},
        {"template Vector {", XLineKind::SkipBlock},
        {"Frame Root {", XLineKind::Frame},
        {"Frame {", XLineKind::Frame},
        {"FrameTransformMatrix {", XLineKind::FrameMatrix},
        {"  FrameTransformMatrix relative {", XLineKind::FrameMatrix},
        {"frame Root {", XLineKind::None},
        {"MeshX {", XLineKind::None},
        {"", XLineKind::None},
        {"    ", XLineKind::None},
    };
    // The line is printed in quotes because several cases differ only in blanks, which would be
    // hard to see without them.
    for (const Case &c : cases) EXPECT_EQ(XClassifyLine(c.line), c.kind) << '"' << c.line << '"';
}

// ---- header forms --------------------------------------------------------

TEST(XReadFile, TextHeadersOfVersions0302And0303AreAcceptedOthersNamed) {
    struct Case {
        std::string first;
        int32_t status;
        // Looked at only when the status is kXOk. A header without the size field, "xof 0302txt",
        // is accepted and gives floatBits 0.
        int32_t version, floatBits;
    } cases[] = {
        {"xof 0302txt 0032\n", kXOk, 302, 32},
        {"xof 0302txt 0064\n", kXOk, 302, 64},
        {"xof 0303txt 0032\n", kXOk, 303, 32},
        {"xof 0303txt 0064\n", kXOk, 303, 64},
        {"xof 0302txt\n", kXOk, 302, 0},
        {"xof 0302txt", kXOk, 302, 0},  // the whole file, no line feed
        {"xof 0301txt 0032\n", kXNotTextX, 0, 0},
        {"xof 0304txt 0032\n", kXNotTextX, 0, 0},
        {"xof 0302bin 0032\n", kXBinary, 0, 0},
        {"xof 0303bin 0064\n", kXBinary, 0, 0},
        {"xof 0302tzip0032\n", kXCompressed, 0, 0},
        {"xof 0303bzip0032\n", kXCompressed, 0, 0},
        {"XOF 0302txt 0032\n", kXNotTextX, 0, 0},
        {"\n", kXNotTextX, 0, 0},
        {"", kXNotTextX, 0, 0},
    };
    for (const Case &c : cases) {
        XModel model;
        // An entry without a line feed is used as the whole file, since a mesh added to it would
        // run into the header line. Those files have no vertices; the accepted ones with a line
        // feed must also deliver the four vertices of the mesh behind them.
        const bool wholeFile = c.first.empty() || c.first.back() != '\n';
        EXPECT_EQ(ReadText(wholeFile ? c.first : c.first + kQuadMesh, &model), c.status) << c.first;
        if (c.status == kXOk) {
            EXPECT_EQ(model.vertexCount, wholeFile ? 0 : 4) << c.first;
            EXPECT_EQ(model.version, c.version) << c.first;
            EXPECT_EQ(model.floatBits, c.floatBits) << c.first;
        }
    }
}

// ---- whole files as a table ----------------------------------------------

struct FileCase {
    const char *name;
    std::string text;
    int32_t status;
    // May be null when the status says enough. It runs whatever the status was, so a check given
    // for a failing file sees the model as the reader left it.
    std::function<void(const XModel &)> check;
};

// A wrong status does not stop the case, and an ASSERT inside a check leaves only that lambda. One
// failing case therefore does not hide the ones after it; SCOPED_TRACE puts the case's name on its
// failures.
void RunCases(const std::vector<FileCase> &cases) {
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.name);
        XModel model;
        EXPECT_EQ(ReadText(c.text, &model), c.status);
        if (c.check) c.check(model);
    }
}

// Builds a material block: the header, then face colour, power, specular and emissive, then rest
// just before the closing brace. The header must bring its own opening brace; leaving it out is
// how the malformed case is made. The numbers differ from one another, so a value stored in the
// wrong place shows.
std::string Material(const std::string &header, const std::string &rest = "") {
    return header + "\n 1.0;0.5;0.25;0.75;;\n 20.0;\n 0.1;0.2;0.3;;\n 0.4;0.5;0.6;;\n" + rest +
           "}\n";
}

TEST(XReadFile, SkipsTemplatesAndUnknownBlocks) {
    const std::string indentedTemplate = "template Odd {\n <00000000-0000-0000-0000-000000000000>\n }\n";
    RunCases({
        {"templates and header", std::string(kHeader) + kTemplates + "Header {\n 1;\n 0;\n 1;\n}\n" + kQuadMesh,
         kXOk,
         [](const XModel &m) {
             EXPECT_EQ(m.vertexCount, 4);
             EXPECT_EQ(m.faceCount, 2);
         }},
        // Blocks end at their own brace, however it is indented.
        {"an indented closing brace ends the template", std::string(kHeader) + indentedTemplate + kQuadMesh,
         kXOk, [](const XModel &m) { EXPECT_EQ(m.vertexCount, 4); }},
        {"unknown blocks are passed over, braces and all",
         std::string(kHeader) + "AnimTicksPerSecond {\n 24;\n}\nKeyValuePair {\n \"a{\";\n \"}\";\n}\n"
             "AnimationSet walk {\n Animation {\n  {Root}\n  AnimationKey {\n   0;\n   1;\n   0;4;1,0,0,0;;;\n  }\n }\n}\n" +
             kQuadMesh,
         kXOk,
         [](const XModel &m) {
             // The mesh is found only if the brace depth is back at zero when the skipped blocks
             // end. The animation set goes three deep, counting the {Root} reference, which opens
             // and closes on one line.
             EXPECT_EQ(m.vertexCount, 4);
             EXPECT_EQ(m.meshCount, 1);
         }},
        {"no mesh at all", std::string(kHeader) + kTemplates, kXOk,
         [](const XModel &m) {
             // A file without a mesh is not an error: the status is kXOk and the model stays
             // empty, so a caller that needs geometry must look at the counts.
             EXPECT_EQ(m.vertexCount, 0);
             EXPECT_EQ(m.faceCount, 0);
             EXPECT_TRUE(m.vertices.empty());
             EXPECT_EQ(m.namedCount, 0);
         }},
        {"tab-indented blocks",
         std::string(kHeader) + "Frame\tRoot\t{\n\tMesh\t{\n\t\t3;\n\t\t0;0;0;,\n\t\t1;0;0;,\n\t\t0;1;0;;\n\t\t1;\n\t\t3;0,1,2;;\n"
             "\t\tMeshTextureCoords\t{\n\t\t\t3;\n\t\t\t0;0.5;,\n\t\t\t1;0;,\n\t\t\t0;1;;\n\t\t}\n\t}\n}\n",
         kXOk,
         [](const XModel &m) {
             EXPECT_EQ(m.vertexCount, 3);
             EXPECT_EQ(m.faceCount, 1);
             EXPECT_EQ(m.flags, kXTexCoordsRead);
             EXPECT_FLOAT_EQ(m.vertices[0].v, 0.5f);
         }},
        {"tabs before numbers", std::string(kHeader) + "Mesh {\n\t3;\n\t1.5;2;3;,\n\t4;5;6;,\n\t7;8;9;;\n\t1;\n\t3;\t0,1,2;;\n",
         kXOk,
         [](const XModel &m) {
             // The text stops after the face lines, with the mesh block still open, and is
             // accepted all the same.
             ASSERT_EQ(m.vertexCount, 3);
             EXPECT_FLOAT_EQ(m.vertices[0].x, 1.5f);
             EXPECT_FLOAT_EQ(m.vertices[2].z, 9.0f);
             ASSERT_EQ(m.faceCount, 1);
             EXPECT_EQ(m.faces[0].cornerCount, 3u);
             EXPECT_EQ(Corners(m, 0), (Indices{0, 1, 2}));
         }},
        // A word run into the keyword is another word, whatever the line's length.
        {"a word run into the keyword", std::string(kHeader) + std::string(126, 'x') + kQuadMesh, kXOk,
         [](const XModel &m) { EXPECT_EQ(m.vertexCount, 0); }},
        {"a long value before the block", std::string(kHeader) + std::string(4000, '7') + ";\n" + kQuadMesh,
         kXOk, [](const XModel &m) { EXPECT_EQ(m.vertexCount, 4); }},
    });
}

TEST(XReadFile, TopLevelMaterials) {
    RunCases({
        {"named material with texture",
         std::string(kHeader) +
             Material("Material red {", " TextureFilename {\n  \"tex\\\\red skin.bmp\";\n }\n"),
         kXOk,
         [](const XModel &m) {
             ASSERT_EQ(m.namedCount, 1);
             const XMaterial &mat = *m.named[0];
             EXPECT_STREQ(mat.name, "red");
             ASSERT_NE(mat.textureFile, nullptr);
             EXPECT_STREQ(mat.textureFile, "tex\\\\red skin.bmp");  // taken literally
             EXPECT_FLOAT_EQ(mat.faceColor[0], 1.0f);
             EXPECT_FLOAT_EQ(mat.faceColor[3], 0.75f);
             EXPECT_FLOAT_EQ(mat.power, 20.0f);
             EXPECT_FLOAT_EQ(mat.specular[2], 0.3f);
             EXPECT_FLOAT_EQ(mat.emissive[0], 0.4f);
             // Materials defined at the top level go into the named list. The other list holds
             // what a mesh's material list gives, and there is no mesh here, so it stays empty.
             EXPECT_EQ(m.materialCount, 0);
         }},
        {"later texture name replaces the earlier, empty quotes do not",
         std::string(kHeader) +
             Material("Material m {", " TextureFilename {\n \"a.bmp\";\n \"b.bmp\";\n \"\";\n }\n"),
         kXOk, [](const XModel &m) { EXPECT_STREQ(m.named[0]->textureFile, "b.bmp"); }},
        {"unnamed material at top level is ignored", std::string(kHeader) + Material("Material {"), kXOk,
         [](const XModel &m) { EXPECT_EQ(m.namedCount, 0); }},
        // The name is the word after the keyword, however the line is indented.
        {"indented names", std::string(kHeader) + Material(" Material red {") + Material("  Material green{") +
                               Material("\tMaterial\tblue\t{"),
         kXOk,
         [](const XModel &m) {
             // The second header has its brace run into the name, "green{", and the name must end
             // before the brace. The third is separated by tabs.
             ASSERT_EQ(m.namedCount, 3);
             EXPECT_STREQ(m.named[0]->name, "red");
             EXPECT_STREQ(m.named[1]->name, "green");
             EXPECT_STREQ(m.named[2]->name, "blue");
         }},
        {"a named material without its brace", std::string(kHeader) + Material("Material red"), kXMalformed,
         nullptr},
        // Both spellings writers use; the name on the keyword's line or on a line of its own.
        {"texture keyword in any case, its block on one line",
         std::string(kHeader) + Material("Material a {", " TextureFileName {\n  \"a.bmp\";\n }\n") +
             Material("Material b {", " texturefilename {\"b.bmp\";}\n") +
             Material("Material c {", " TextureFilename Diffuse { \"c.bmp\";\n }\n") +
             Material("Material d {", " TextureFilename\n {\n  \"d.bmp\";\n }\n"),
         kXOk,
         [](const XModel &m) {
             ASSERT_EQ(m.namedCount, 4);
             EXPECT_STREQ(m.named[0]->textureFile, "a.bmp");
             EXPECT_STREQ(m.named[1]->textureFile, "b.bmp");
             // The word between keyword and brace, Diffuse, names the block and must not be taken
             // for the file name, which is the quoted text.
             EXPECT_STREQ(m.named[2]->textureFile, "c.bmp");
             EXPECT_STREQ(m.named[3]->textureFile, "d.bmp");
         }},
        {"quotes outside the texture block are no texture",
         std::string(kHeader) + Material("Material a {", " EffectInstance {\n  \"fx.fx\";\n }\n"), kXOk,
         [](const XModel &m) { EXPECT_EQ(m.named[0]->textureFile, nullptr); }},
        {"a long first word is never the keyword",
         std::string(kHeader) + Material("Material a {", " " + std::string(40, 'T') + " {\n \"no.bmp\";\n }\n") +
             Material("Material TextureFilenameTextureFilenameTexture {",
                      " TextureFilenameTextureFilenameTexture {\n \"no.bmp\";\n }\n"),
         kXOk,
         [](const XModel &m) {
             ASSERT_EQ(m.namedCount, 2);
             // The keyword must match the whole word. Neither forty letters T nor a word that
             // merely begins with the keyword opens a texture block, and a material whose name
             // begins that way gets no texture from it.
             EXPECT_EQ(m.named[0]->textureFile, nullptr);
             EXPECT_EQ(m.named[1]->textureFile, nullptr);
         }},
        {"the list grows past ten", [] {
             std::string text = kHeader;
             for (int i = 0; i < 23; ++i) text += Material("Material m" + std::to_string(i) + " {");
             return text;
         }(),
         kXOk,
         [](const XModel &m) {
             ASSERT_EQ(m.namedCount, 23);
             // 23 entries end with room for 30, which fits growth in steps of ten. Doubling from
             // ten would have ended at 40, so a change to how the list grows has to change this
             // number.
             EXPECT_EQ(m.namedCapacity, 30);
             EXPECT_STREQ(m.named[22]->name, "m22");
         }},
    });
}

// The quad mesh leaves its block open, so what is added here lands inside the mesh. Text that is
// to follow the mesh has to start with a closing brace, as the second-mesh case does.
std::string MeshWith(const std::string &subBlocks) { return std::string(kHeader) + kQuadMesh + subBlocks; }


TEST(XReadFile, MeshAndSubBlocks) {
    RunCases({
        {"quads and a blank before the semicolon",
         std::string(kHeader) + "Mesh {\n 4;\n 0;0;0;,\n 1;0;0;,\n 1;1;0;,\n 0;1;0;;\n 5;\n 4;0,1,2,3;,\n 3 ;1,2,3;,\n"
             " 5;0,1,2,3,1;,\n 4;0,1,9;,\n 3;3,2,1,0;;\n",
         kXOk,
         [](const XModel &m) {
             // ASSERT instead of EXPECT, because the lines below index the faces and would read
             // past the array if some were missing.
             ASSERT_EQ(m.faceCount, 5);
             EXPECT_EQ(m.faces[0].cornerCount, 4u);
             EXPECT_EQ(Corners(m, 0), (Indices{0, 1, 2, 3}));
             EXPECT_EQ(m.faces[1].cornerCount, 3u);
             EXPECT_EQ(Corners(m, 1), (Indices{1, 2, 3}));  // blanks do not matter
             EXPECT_EQ(m.faces[2].cornerCount, 5u);
             EXPECT_EQ(Corners(m, 2), (Indices{0, 1, 2, 3, 1}));
             // Short of its count, and a corner naming no vertex.
             EXPECT_EQ(m.faces[3].cornerCount, 4u);
             EXPECT_EQ(Corners(m, 3), (Indices{0, 1, kXNoVertex}));
             EXPECT_EQ(Corners(m, 4), (Indices{3, 2, 1}));  // indices beyond the count are not read
         }},
        {"a face line of any length",
         [] {
             std::string text = std::string(kHeader) + "Mesh {\n 1000;\n";
             for (int i = 0; i < 1000; ++i) text += " " + std::to_string(i) + ";0;0;" + (i == 999 ? ";" : ",") + "\n";
             text += " 1;\n 1000;";
             // The corners run downwards from 999, so a piece lost, repeated or swapped where the
             // line is cut changes the sequence. The line comes to about 3900 characters, many
             // times what one block read takes.
             for (int i = 999; i >= 0; --i) text += std::to_string(i) + (i ? "," : ";;\n");
             return text + " MeshTextureCoords {\n 1000;\n" + [] {
                 std::string uv;
                 for (int i = 0; i < 1000; ++i) uv += " 0.5;0.25;,\n";
                 return uv;
             }() + " }\n}\n";
         }(),
         kXOk,
         [](const XModel &m) {
             ASSERT_EQ(m.faceCount, 1);
             const Indices corners = Corners(m, 0);
             ASSERT_EQ(corners.size(), 1000u);
             for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(corners[i], 999 - i) << i;
             EXPECT_EQ(m.flags, kXTexCoordsRead);  // the lines after it read as before
         }},
        {"named mesh", std::string(kHeader) + "Mesh body {\n 1;\n 1;2;3;;\n 1;\n 1;0;;\n", kXOk,
         [](const XModel &m) { EXPECT_EQ(m.vertexCount, 1); }},
        {"named mesh with its brace on the next line",
         std::string(kHeader) + "Mesh body\n{\n 1;\n 1;2;3;;\n 1;\n 3;0,0,0;;\n}\n", kXOk,
         [](const XModel &m) { EXPECT_EQ(m.vertexCount, 1); }},
        {"named mesh without a brace", std::string(kHeader) + "Mesh body\n 1;\n", kXMalformed, nullptr},
        {"zero counts are passed over", std::string(kHeader) + "Mesh {\n 0;\n x\n 2;\n 1;1;1;,\n 2;2;2;;\n 0;\n 1;\n 3;0,1,1;;\n",
         kXOk,
         [](const XModel &m) {
             // Lines that give no positive number are passed over while a count is looked for:
             // "0;" and "x" before the vertices, "0;" before the faces. The counts used are 2 and
             // 1.
             EXPECT_EQ(m.vertexCount, 2);
             EXPECT_FLOAT_EQ(m.vertices[1].y, 2.0f);
             EXPECT_EQ(m.faceCount, 1);
         }},
        {"normals, coordinates and colours",
         MeshWith(" MeshNormals {\n 4;\n 0;0;1;,\n 0;0;1;,\n 0;1;0;,\n 1;0;0;;\n 1;\n 3;0,1,2;;\n }\n"
                  " MeshTextureCoords {\n 4;\n 0.0;0.0;,\n 1.0;0.0;,\n 1.0;1.0;,\n 0.0;0.25;;\n }\n"
                  " MeshVertexColors {\n 4;\n 3;1.0;0.5;0.25;0.125;,\n 0;0.1;0.2;0.3;0.4;,\n 9;1;1;1;1;,\n 1;1;1;1;1;;\n }\n"),
         kXOk,
         [](const XModel &m) {
             // Each sub-block that was read sets its own bit, and the three together show that
             // none of them used up lines belonging to the next.
             EXPECT_EQ(m.flags, kXNormalsRead | kXTexCoordsRead | kXVertexColorsRead);
             EXPECT_FLOAT_EQ(m.vertices[3].nx, 1.0f);
             EXPECT_FLOAT_EQ(m.vertices[3].v, 0.25f);
             EXPECT_FLOAT_EQ(m.vertices[3].a, 0.125f);  // entries name their vertex
             EXPECT_FLOAT_EQ(m.vertices[0].g, 0.2f);
             EXPECT_FLOAT_EQ(m.vertices[2].r, 0.0f);  // vertex 9 does not exist: skipped
         }},
        {"MeshNormals with its brace on the next line",
         MeshWith(" MeshNormals\n {\n 4;\n 0;0;1;,\n 0;0;1;,\n 0;1;0;,\n 1;0;0;;\n }\n"), kXOk,
         [](const XModel &m) {
             EXPECT_EQ(m.flags, kXNormalsRead);
             EXPECT_FLOAT_EQ(m.vertices[3].nx, 1.0f);
         }},
        // Normals are not imported: a count of their own passes them over.
        {"normals with their own count",
         MeshWith(" MeshNormals {\n 3;\n 0;0;1;,\n 0;0;1;,\n 0;1;0;;\n 2;\n 3;0,1,2;,\n 3;0,2,1;;\n }\n"
                  " MeshTextureCoords {\n 4;\n 0;0;,\n 0;0;,\n 0;0;,\n 0;1;;\n }\n"),
         kXOk,
         [](const XModel &m) {
             EXPECT_EQ(m.flags, kXTexCoordsRead);
             // The block did give 0;0;1 for the first entry. That nz is still 0 shows that a block
             // with three normals for four vertices is passed over as a whole and not stored in
             // part.
             EXPECT_FLOAT_EQ(m.vertices[0].nz, 0.0f);
             EXPECT_FLOAT_EQ(m.vertices[3].v, 1.0f);
         }},
        {"normals that end before their count", MeshWith(" MeshNormals {\n 4;\n 0;0;1;,\n }\n"), kXOk,
         [](const XModel &m) { EXPECT_EQ(m.flags, 0u); }},
        {"texture coordinates that end before their count", MeshWith(" MeshTextureCoords {\n 4;\n 0;0;,\n }\n"),
         kXMalformed, nullptr},
        {"a mesh that ends before its vertices", std::string(kHeader) + "Mesh {\n 3;\n 0;0;0;,\n}\n", kXMalformed,
         nullptr},
        {"texture coordinate count mismatch", MeshWith(" MeshTextureCoords {\n 5;\n"), kXMalformed, nullptr},
        {"vertex colour count mismatch", MeshWith(" MeshVertexColors {\n x;\n"), kXMalformed, nullptr},
        // Every mesh with its own counts; its faces name its own vertices.
        {"a second mesh",
         MeshWith("}\nMesh second {\n 3;\n 5;0;0;,\n 6;0;0;,\n 5;1;0;;\n 2;\n 3;0,1,2;,\n 3;0,1,3;;\n"
                  " MeshNormals {\n 3;\n 0;0;1;,\n 0;0;1;,\n 0;0;1;;\n 1;\n 3;0,1,2;;\n }\n"
                  " MeshTextureCoords {\n 3;\n 0.5;0.5;,\n 0.5;0.5;,\n 0.5;0.25;;\n }\n}\n"),
         kXOk,
         [](const XModel &m) {
             // The totals run over both meshes: 4 + 3 vertices and 2 + 2 faces. Each mesh records
             // where its own share starts.
             EXPECT_EQ(m.vertexCount, 7);
             EXPECT_EQ(m.faceCount, 4);
             ASSERT_EQ(m.meshCount, 2);
             EXPECT_EQ(m.meshes[0].flags, 0u);
             EXPECT_EQ(m.meshes[1].flags, kXNormalsRead | kXTexCoordsRead);
             EXPECT_EQ(m.meshes[1].firstVertex, 4);
             EXPECT_EQ(m.meshes[1].firstFace, 2);
             // The model's flags join those of its meshes. A bit set here says only that some mesh
             // had the block, as the first mesh has none; meshes[i].flags tells which one.
             EXPECT_EQ(m.flags, kXNormalsRead | kXTexCoordsRead);
             EXPECT_FLOAT_EQ(m.vertices[4].x, 5.0f);
             EXPECT_FLOAT_EQ(m.vertices[6].v, 0.25f);
             EXPECT_FLOAT_EQ(m.vertices[3].u, 0.0f);
             // Corners are stored as indices into the model's vertices. The second mesh starts at
             // vertex 4, so its 0,1,2 become 4,5,6.
             EXPECT_EQ(Corners(m, 2), (Indices{4, 5, 6}));
             EXPECT_EQ(Corners(m, 3), (Indices{4, 5, kXNoVertex}));  // not the first mesh's vertex 3
         }},
    });
}

// One vertex at (1, 2, 3) and a triangle of it.
std::string PointMesh(const std::string &name) {
    return "Mesh " + name + " {\n 1;\n 1;2;3;;\n 1;\n 3;0,0,0;;\n}\n";
}

// Takes the sixteen numbers without their closing separators, which are added here with the brace.
// The move stands in the last row, numbers 13 to 15. The head can be replaced to give the matrix a
// name or an indent.
std::string Matrix(const std::string &numbers, const std::string &head = "FrameTransformMatrix {") {
    return head + "\n" + numbers + ";;\n}\n";
}

TEST(XReadFile, FramesPlaceTheirMeshes) {
    const std::string shift = Matrix("1,0,0,0,0,1,0,0,0,0,1,0,10,0,0,1");  // x + 10
    // A quarter turn about z (x to y, y to -x), then y + 5; over four lines.
    const std::string turn =
        Matrix(" 0.0,1.0,0.0,0.0,\n -1.0,0.0,0.0,0.0,\n 0.0,0.0,1.0,0.0,\n 0.0,5.0,0.0,1.0", " FrameTransformMatrix relative {");
    struct Placed {
        float x, y, z;
    };
    // The first case fixes the order of the matrices. Inner turns (1,2,3) to (-2,1,3), adds 5 to y
    // for (-2,6,3), and Outer then adds 10 to x: (8,6,3). The other way round it would be
    // (-2,16,3). The mesh after Inner's end gets only the shift, and the one outside both stays
    // where it was. In the second case the matrix comes after the mesh and still moves it.
    struct Case {
        const char *name;
        std::string text;
        int32_t status;
        // One entry for each mesh, as each mesh in these files has a single vertex; that is why
        // the mesh count is compared with the same size. The failing files list none and so must
        // leave a model without vertices.
        std::vector<Placed> expected;
    } cases[] = {
        {"nested frames, from the mesh's frame to the root",
         std::string(kHeader) + "Frame Outer {\n" + shift + " Frame Inner {\n" + turn + PointMesh("inner") + " }\n" +
             PointMesh("outer") + "}\n" + PointMesh("top"),
         kXOk, {{8, 6, 3}, {11, 2, 3}, {1, 2, 3}}},
        {"a matrix after the mesh of its frame", std::string(kHeader) + "Frame Late {\n" + PointMesh("m") + shift + "}\n",
         kXOk, {{11, 2, 3}}},
        {"a matrix in a frame's child block places nothing",
         std::string(kHeader) + "Frame A {\n ObjectMatrixComment {\n" + shift + " }\n" + PointMesh("m") + "}\n", kXOk,
         {{1, 2, 3}}},
        {"a matrix outside frames", std::string(kHeader) + shift + PointMesh("m"), kXOk, {{1, 2, 3}}},
        {"a frame with its brace on the next line", std::string(kHeader) + "Frame A\n{\n" + shift + PointMesh("m") + "}\n",
         kXOk, {{11, 2, 3}}},
        {"a matrix of fifteen numbers",
         std::string(kHeader) + "Frame A {\n" + Matrix("1,0,0,0,0,1,0,0,0,0,1,0,10,0,0") + PointMesh("m") + "}\n",
         kXMalformed, {}},
        {"a matrix cut short by the end of the file", std::string(kHeader) + "Frame A {\n FrameTransformMatrix {\n 1,0,0,",
         kXEndInBlock, {}},
        // One line longer than any the reader reads in one piece.
        {"a matrix of long numbers",
         std::string(kHeader) + "Frame A {\n" +
             Matrix("1.000000000000,0.000000000000,0.000000000000,0.000000000000,0.000000000000,1.000000000000,"
                    "0.000000000000,0.000000000000,0.000000000000,0.000000000000,1.000000000000,0.000000000000,"
                    "-20.500000000000,0.000000000000,0.000000000000,1.000000000000") +
             PointMesh("m") + "}\n",
         kXOk, {{-19.5f, 2, 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        XModel model;
        ASSERT_EQ(ReadText(c.text, &model), c.status);
        ASSERT_EQ(model.vertexCount, static_cast<int32_t>(c.expected.size()));
        EXPECT_EQ(model.meshCount, static_cast<int32_t>(c.expected.size()));
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_FLOAT_EQ(model.vertices[i].x, c.expected[i].x) << i;
            EXPECT_FLOAT_EQ(model.vertices[i].y, c.expected[i].y) << i;
            EXPECT_FLOAT_EQ(model.vertices[i].z, c.expected[i].z) << i;
        }
    }
}

// Entry lines are read where they lie in the reader's block when enough of
// the file is read ahead, else one by one: the same numbers either way,
// whatever the line's shape.
TEST(XReadFile, EntryLinesReadAlikeWhereverTheyLie) {
    // The last two cases sit at the edge of one read. 118 blanks and seven characters make 125,
    // which fits with its line feed into the 126 a read takes. One blank more makes 126, and the
    // line feed no longer fits.
    struct Case {
        const char *name;
        std::string line;
        int32_t status;
        float x, y, z;
    } cases[] = {
        {"plain", " 1.5;2.5;3.5;,", kXOk, 1.5f, 2.5f, 3.5f},
        {"numbers to the end of the line", " 1;2;3", kXOk, 1, 2, 3},
        {"more digits to the end", " 1;2;34", kXOk, 1, 2, 34},
        {"no blank", "1;2;3;;", kXOk, 1, 2, 3},
        {"forms strtof reads", " 1e2;-2.5;+.5;,", kXOk, 100, -2.5f, 0.5f},
        {"a NUL is a blank", std::string(" 1;2\0;3;,", 10), kXOk, 1, 2, 3},
        {"tabs", "\t 1;\t2;3;,", kXOk, 1, 2, 3},
        {"a brace at the end closes the mesh", " 1;2;3;}", kXMalformed, 1, 2, 3},
        {"a brace before the end", " 1;2;3;};", kXMalformed, 1, 2, 3},
        {"braces that even out", " 1;2;3;{}", kXOk, 1, 2, 3},
        {"a brace in a comment", " 1;2;3; // }", kXOk, 1, 2, 3},
        {"a long line", std::string(118, ' ') + "1;2;3;,", kXOk, 1, 2, 3},
        {"a longer line", std::string(119, ' ') + "1;2;3;,", kXOk, 1, 2, 3},
    };
    // Completes the mesh with a second vertex and one face. Its values are checked too, because a
    // first line read too far or not far enough would spoil them.
    const std::string rest = "\n 4;5;6;;\n 1;\n 3;0,1,0;;\n}\n";
    std::string filler;
    // Blocks that the reader passes over, 224 characters in all. They change nothing in the model
    // and only put more of the file behind the entry line.
    for (int i = 0; i < 8; ++i) filler += "AnimTicksPerSecond {\n 24;\n}\n";
    for (const Case &c : cases) {
        for (bool ahead : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (ahead ? ", read ahead" : ", at the end"));
            XModel model;
            const std::string text = std::string(kHeader) + "Mesh {\n 2;\n" + c.line + rest + (ahead ? filler : "");
            ASSERT_EQ(ReadText(text, &model), c.status);
            // Checked for the malformed cases as well: their closing brace comes after the three
            // numbers, so the first vertex is already stored when the mesh ends one vertex short.
            ASSERT_GE(model.vertices.size(), 1u);
            // Compared exactly, since each value in the table is one a float holds without
            // rounding.
            EXPECT_EQ(model.vertices[0].x, c.x);
            EXPECT_EQ(model.vertices[0].y, c.y);
            EXPECT_EQ(model.vertices[0].z, c.z);
            if (c.status == kXOk) {
                EXPECT_EQ(model.vertices[1].x, 4.0f);
                EXPECT_EQ(model.vertices[1].z, 6.0f);
                ASSERT_EQ(model.faceCount, 1);
                EXPECT_EQ(Corners(model, 0), (Indices{0, 1, 0}));
            }
        }
    }
}

TEST(XReadFile, MaterialLists) {
    RunCases({
        {"several indices on one line",
         MeshWith(" MeshMaterialList {\n 2;\n 2;\n 1,0;;\n {a}\n {b}\n }\n"), kXOk,
         [](const XModel &m) {
             // Both indices stand on one line, "1,0;;", and are dealt out to the faces in order.
             EXPECT_EQ(m.faces[0].materialIndex, 1u);
             EXPECT_EQ(m.faces[1].materialIndex, 0u);
             ASSERT_EQ(m.materialCount, 2);
             EXPECT_STREQ(m.materials[0].name, "a");
             EXPECT_STREQ(m.materials[1].name, "b");
         }},
        {"references with spaces and inline materials",
         MeshWith(" MeshMaterialList {\n 3;\n 2;\n 2,\n 0;;\n {  spaced  }\n" +
                  Material("  Material inner {", "  TextureFilename {\n   \"in.tga\";\n  }\n") + " {}\n }\n"),
         kXOk,
         [](const XModel &m) {
             // The blanks inside "{  spaced  }" do not belong to the name. Three entries of
             // different kinds fill the three declared places in the order of the file.
             ASSERT_EQ(m.materialCount, 3);
             EXPECT_STREQ(m.materials[0].name, "spaced");
             EXPECT_EQ(m.materials[1].name, nullptr);  // an inline material has no name of its own
             EXPECT_STREQ(m.materials[1].textureFile, "in.tga");
             EXPECT_FLOAT_EQ(m.materials[1].faceColor[2], 0.25f);
             // An empty reference has an empty name and not a null one, which sets it apart from
             // an inline material. Code that tells the two apart must test for null.
             EXPECT_STREQ(m.materials[2].name, "");
             EXPECT_EQ(m.faces[0].materialIndex, 2u);
         }},
        {"entries beyond the declared count are ignored",
         MeshWith(" MeshMaterialList {\n 1;\n 2;\n 0,\n 0;;\n {a}\n {b}\n" + Material(" Material {") + " }\n"
                  " MeshTextureCoords {\n 4;\n 0;0;,\n 0;0;,\n 0;0;,\n 0;1;;\n }\n"),
         kXOk,
         [](const XModel &m) {
             // The list has exactly the declared one place. The surplus {b} and the material body
             // must be passed over, because storing them would run past it.
             ASSERT_EQ(m.materials.size(), 1u);
             EXPECT_STREQ(m.materials[0].name, "a");
             EXPECT_EQ(m.flags, kXTexCoordsRead);  // the surplus body did not derail the reader
         }},
        {"material count 0", MeshWith(" MeshMaterialList {\n 0;\n 2;\n"), kXMalformed, nullptr},
        {"face count mismatch", MeshWith(" MeshMaterialList {\n 1;\n 3;\n"), kXMalformed, nullptr},
    });
}

// One index stands for every face; any other count must be the face count.
TEST(XReadFile, MaterialListIndexCounts) {
    const std::string triangles = std::string(kHeader) +
                                  "Mesh {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n 3;\n 3;0,1,2;,\n 3;0,2,1;,\n"
                                  " 3;1,2,0;;\n";
    // Puts a count line and its indices into a list of three materials. The texture coordinates
    // that follow serve as a marker: they are read only if the list ended at its own brace.
    const auto list = [&](const std::string &indices) {
        return triangles + " MeshMaterialList {\n 3;\n" + indices + " {a}\n {b}\n {c}\n }\n" +
               " MeshTextureCoords {\n 3;\n 0;0;,\n 0;0;,\n 0;1;;\n }\n";
    };
    // Makes a check for the expected index of each face. The vector is captured by value because
    // the check runs later, when the argument no longer exists.
    const auto materials = [](Indices expected) {
        return [expected](const XModel &m) {
            Indices got;
            for (const XFace &face : m.faces) got.push_back(face.materialIndex);
            EXPECT_EQ(got, expected);
            ASSERT_EQ(m.materialCount, 3);
            EXPECT_STREQ(m.materials[2].name, "c");
            EXPECT_EQ(m.flags, kXTexCoordsRead);  // the list ended where it should
        };
    };
    // A single index is given to all three faces. An index outside the list, 7 of 3 materials,
    // becomes 0 and is no error, whereas a wrong number of indices is: 0, 2 and 4 are refused for
    // three faces.
    RunCases({
        {"one index", list(" 1;\n 2;;\n"), kXOk, materials({2, 2, 2})},
        {"one index outside the list", list(" 1;\n 7;;\n"), kXOk, materials({0, 0, 0})},
        {"one per face", list(" 3;\n 2,\n 0,\n 1;;\n"), kXOk, materials({2, 0, 1})},
        {"two of three", list(" 2;\n 2,\n 1;;\n"), kXMalformed, nullptr},
        {"none", list(" 0;\n"), kXMalformed, nullptr},
        {"more than the faces", list(" 4;\n 2,\n 0,\n 1,\n 1;;\n"), kXMalformed, nullptr},
    });
    // A second mesh's single index reaches only its own faces.
    XModel model;
    // The leading brace closes the first mesh, which the helper leaves open, so the second one
    // stands beside it.
    ASSERT_EQ(ReadText(list(" 1;\n 1;;\n") +
                           "}\nMesh {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n 2;\n 3;0,1,2;,\n 3;0,2,1;;\n"
                           " MeshMaterialList {\n 1;\n 1;\n 0;;\n {d}\n }\n}\n",
                       &model),
              kXOk);
    Indices got;
    for (const XFace &face : model.faces) got.push_back(face.materialIndex);
    // The second mesh's materials are stored after the three of the first. Its index 0 therefore
    // becomes 3, and the first mesh's faces keep their 1.
    EXPECT_EQ(got, (Indices{1, 1, 1, 3, 3}));
}

TEST(XReadFile, TruncationInEachBlock) {
    // The status tells where the file stopped. Inside a skipped block, a material or a sub-block
    // it is kXEndInBlock, before a count it is the status of that count, and after the faces the
    // mesh is complete enough for kXOk. Ending in the coordinates differs from closing them early,
    // which is malformed.
    RunCases({
        {"in a template", std::string(kHeader) + "template Vector {\n FLOAT x;\n", kXEndInBlock, nullptr},
        {"in the header block", std::string(kHeader) + "Header {\n 1;\n", kXEndInBlock, nullptr},
        {"in a top-level material", std::string(kHeader) + "Material red {\n 1;1;1;1;;\n 5;\n",
         kXEndInBlock, nullptr},
        {"in a texture block", std::string(kHeader) + "Material red {\n 1;1;1;1;;\n 5;\n 0;0;0;;\n 0;0;0;;\n"
                                   " TextureFilename {\n \"a.bmp\";\n",
         kXEndInBlock, nullptr},
        {"before the vertex count", std::string(kHeader) + "Mesh {\n\n 0;\n", kXNoVertexCount, nullptr},
        {"before the face count", std::string(kHeader) + "Mesh {\n 1;\n 0;0;0;;\n", kXNoFaceCount, nullptr},
        {"after the faces", MeshWith(""), kXOk, nullptr},
        {"in MeshNormals", MeshWith(" MeshNormals {\n 4;\n 0;0;1;,\n 0;0;1;,\n 0;1;0;,\n 1;0;0;;\n"),
         kXEndInBlock, nullptr},
        {"in MeshTextureCoords", MeshWith(" MeshTextureCoords {\n 4;\n 0;0;,\n"), kXEndInBlock, nullptr},
        {"in MeshVertexColors", MeshWith(" MeshVertexColors {\n 4;\n"), kXEndInBlock, nullptr},
        {"in MeshMaterialList", MeshWith(" MeshMaterialList {\n 1;\n 2;\n 0,\n 0;;\n {a}\n"), kXEndInBlock,
         nullptr},
        {"in an inline material", MeshWith(" MeshMaterialList {\n 1;\n 2;\n 0,\n 0;;\n Material {\n 1;1;1;1;;\n"),
         kXEndInBlock, nullptr},
    });
}

TEST(XReadFile, CountsThatTheFileCannotHoldAreMalformed) {
    // A count is held against what is left of the file before it is used. After the count line
    // "0\n0\n" leaves four characters, room for two of the shortest entries: 3 is refused, while 2
    // passes and the read goes on to miss the face count. The same goes for faces and materials.
    RunCases({
        {"negative vertex count", std::string(kHeader) + "Mesh {\n -4;\n", kXMalformed, nullptr},
        {"vertex count beyond the file", std::string(kHeader) + "Mesh {\n 2147483647;\n 0;0;0;;\n", kXMalformed,
         nullptr},
        {"vertex count just beyond the file", std::string(kHeader) + "Mesh {\n 3;\n0\n0\n", kXMalformed,
         nullptr},
        {"vertex count the file can just hold", std::string(kHeader) + "Mesh {\n 2;\n0\n0\n", kXNoFaceCount,
         nullptr},
        {"negative face count", std::string(kHeader) + "Mesh {\n 1;\n 0;0;0;;\n -1;\n", kXMalformed, nullptr},
        {"face count beyond the file", std::string(kHeader) + "Mesh {\n 1;\n 0;0;0;;\n 99999;\n 3;0,0,0;;\n",
         kXMalformed, nullptr},
        {"material count beyond the file", MeshWith(" MeshMaterialList {\n 100000;\n 2;\n 0;\n 0;\n {a}\n }\n"),
         kXMalformed, nullptr},
        {"negative material count", MeshWith(" MeshMaterialList {\n -1;\n 2;\n 0;\n 0;\n {a}\n }\n"),
         kXMalformed, nullptr},
    });
    // Refused counts never reach the allocator.
    SetAllocFailure(0, false);
    XModel model;
    EXPECT_EQ(ReadText(std::string(kHeader) + "Mesh {\n 1000000000;\n", &model), kXMalformed);
    // The count covers the whole call, so the steps before the refused count ask this allocator
    // for nothing either.
    EXPECT_EQ(AllocationsSinceReset(), 0);
}

// ---- exporter layouts, LF and CRLF ---------------------------------------

void ExpectSameModel(const XModel &a, const XModel &b) {
    ASSERT_EQ(a.vertexCount, b.vertexCount);
    ASSERT_EQ(a.faceCount, b.faceCount);
    ASSERT_EQ(a.materialCount, b.materialCount);
    ASSERT_EQ(a.namedCount, b.namedCount);
    EXPECT_EQ(a.flags, b.flags);
    // Compared as bytes, which asks for the same bits: 0.0 and -0.0 would count as different here.
    EXPECT_EQ(0, std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(XVertex)));
    EXPECT_EQ(0, std::memcmp(a.faces.data(), b.faces.data(), a.faces.size() * sizeof(XFace)));
    ASSERT_EQ(a.cornerCount, b.cornerCount);
    EXPECT_EQ(0, std::memcmp(a.corners.data(), b.corners.data(), a.corners.size() * sizeof(uint32_t)));
    // Materials cannot be compared as bytes, since they hold pointers to text that each model
    // keeps for itself. Null must match null, and otherwise the text must be the same.
    auto same = [](const XMaterial &x, const XMaterial &y) {
        EXPECT_EQ(x.name == nullptr, y.name == nullptr);
        if (x.name && y.name) {
            EXPECT_STREQ(x.name, y.name);
        }
        EXPECT_EQ(x.textureFile == nullptr, y.textureFile == nullptr);
        if (x.textureFile && y.textureFile) {
            EXPECT_STREQ(x.textureFile, y.textureFile);
        }
        EXPECT_EQ(0, std::memcmp(x.faceColor, y.faceColor, sizeof x.faceColor));
        EXPECT_EQ(x.power, y.power);
    };
    for (int32_t i = 0; i < a.materialCount; ++i) same(a.materials[i], b.materials[i]);
    for (int32_t i = 0; i < a.namedCount; ++i) same(*a.named[i], *b.named[i]);
}

TEST(XReadFile, ExporterLayoutsReadTheSameWithEitherLineEnd) {
    {
        XModel lf, crlf;
        ASSERT_EQ(ReadText(xsamples::TopLevelMaterials(), &lf), kXOk);
        ASSERT_EQ(ReadText(xsamples::WithCrlf(xsamples::TopLevelMaterials()), &crlf), kXOk);
        // With the two models found equal, the values below need checking on one of them only.
        ExpectSameModel(lf, crlf);
        ASSERT_EQ(lf.namedCount, 2);
        EXPECT_STREQ(lf.named[0]->name, "skin");
        EXPECT_STREQ(lf.named[0]->textureFile, "tex\\\\skin.bmp");
        EXPECT_STREQ(lf.named[1]->name, "cloth");
        EXPECT_FLOAT_EQ(lf.named[1]->faceColor[3], 0.5f);
        // This is the mesh's own list. The same name appears in it and among the top-level
        // definitions, which are counted apart.
        EXPECT_EQ(lf.materialCount, 2);
        EXPECT_STREQ(lf.materials[1].name, "cloth");
        EXPECT_EQ(lf.faces[1].materialIndex, 1u);
        EXPECT_FLOAT_EQ(lf.vertices[2].y, 2.0f);
        EXPECT_FLOAT_EQ(lf.vertices[3].v, 0.25f);
        EXPECT_EQ(lf.flags, kXTexCoordsRead);
    }
    {
        XModel lf, crlf;
        ASSERT_EQ(ReadText(xsamples::FramedMesh(), &lf), kXOk);
        ASSERT_EQ(ReadText(xsamples::WithCrlf(xsamples::FramedMesh()), &crlf), kXOk);
        ExpectSameModel(lf, crlf);
        EXPECT_EQ(lf.vertexCount, 5);
        ASSERT_EQ(lf.faceCount, 2);
        EXPECT_EQ(lf.faces[0].cornerCount, 4u);
        EXPECT_EQ(Corners(lf, 1), (Indices{0, 1, 4}));
        EXPECT_EQ(lf.faces[0].materialIndex, 1u);
        EXPECT_EQ(lf.flags, kXNormalsRead | kXTexCoordsRead | kXVertexColorsRead);
        EXPECT_FLOAT_EQ(lf.vertices[4].nz, 0.0f);
        EXPECT_FLOAT_EQ(lf.vertices[4].ny, 1.0f);
        EXPECT_FLOAT_EQ(lf.vertices[3].a, 0.5f);
        ASSERT_EQ(lf.materialCount, 2);
        EXPECT_EQ(lf.namedCount, 0);
        EXPECT_STREQ(lf.materials[1].textureFile, "red.png");
        EXPECT_FLOAT_EQ(lf.materials[0].power, 64.0f);
    }
}

// Files far larger than the reader's block, LF and CRLF: lines run across
// the ends of its blocks.
TEST(XReadFile, LargeFilesReadTheSameWithEitherLineEnd) {
    const int vertices = 6000;
    std::string text = std::string(kHeader) + "Mesh {\n " + std::to_string(vertices) + ";\n";
    // The fractions .5, .25 and .125 are exact in binary, which lets the checks below compare with
    // == at this size. Each coordinate follows from the vertex number, so a line lost or doubled
    // at the end of a block shifts the ones after it.
    for (int i = 0; i < vertices; ++i)
        text += " " + std::to_string(i) + ".5;" + std::to_string(i % 7) + ".25;-" + std::to_string(i % 3) +
                ".125;" + (i + 1 == vertices ? ";" : ",") + "\n";
    text += " " + std::to_string(vertices - 2) + ";\n";
    // Each face joins three vertices in a row, which gives two faces fewer than vertices. The last
    // one starts at 5997, where i + 3 reaches 6000 and the list is closed.
    for (int i = 0; i + 2 < vertices; ++i)
        text += " 3;" + std::to_string(i) + "," + std::to_string(i + 1) + "," + std::to_string(i + 2) +
                ";" + (i + 3 == vertices ? ";" : ",") + "\n";
    text += " MeshTextureCoords {\n  " + std::to_string(vertices) + ";\n";
    for (int i = 0; i < vertices; ++i) text += "  0." + std::to_string(i % 10) + ";0.75;,\n";
    text += " }\n}\n";
    // Keeps the test meaningful: if the text were made shorter it might no longer run over several
    // of the reader's blocks.
    ASSERT_GT(text.size(), 200000u);
    XModel lf, crlf;
    ASSERT_EQ(ReadText(text, &lf), kXOk);
    ASSERT_EQ(ReadText(xsamples::WithCrlf(text), &crlf), kXOk);
    ExpectSameModel(lf, crlf);
    ASSERT_EQ(lf.vertexCount, vertices);
    ASSERT_EQ(lf.faceCount, vertices - 2);
    EXPECT_EQ(lf.flags, kXTexCoordsRead);
    // Steps of 997 pick seven vertices spread over the file, from 0 to 5982. The step shares no
    // factor with 3, 7 or 10, so the sampled remainders vary.
    for (int i = 0; i < vertices; i += 997) {
        EXPECT_EQ(lf.vertices[i].x, static_cast<float>(i) + 0.5f) << i;
        EXPECT_EQ(lf.vertices[i].y, static_cast<float>(i % 7) + 0.25f) << i;
        EXPECT_EQ(lf.vertices[i].z, -(static_cast<float>(i % 3) + 0.125f)) << i;
        // Exact equality holds although tenths are not exact in binary: both the digit and 10 are
        // exact floats, so the division rounds to the float nearest the decimal, which is also
        // what reading it gives.
        EXPECT_EQ(lf.vertices[i].u, static_cast<float>(i % 10) / 10.0f) << i;
    }
    // The last face shows that the reading was still in step at the end of the list.
    EXPECT_EQ(Corners(lf, vertices - 3), (Indices{static_cast<uint32_t>(vertices - 3),
                                                  static_cast<uint32_t>(vertices - 2),
                                                  static_cast<uint32_t>(vertices - 1)}));
}

// ---- any layout -------------------------------------------------------------

enum class Layout { OneLine, TokenPerLine, Packed };

// The text after the header line laid out anew, quoted names untouched.
std::string Relayout(const std::string &text, Layout layout) {
    // The header line is copied as it is, because the reader takes it as a line. The new layout
    // starts behind its line feed.
    const std::size_t body = text.find('\n') + 1;
    std::string out = text.substr(0, body);
    // The characters that would run together into one word or number if the blank between them
    // went. The cast is needed because isalnum is undefined for negative values, which a plain
    // char can have.
    const auto wordy = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'; };
    bool quoted = false;
    for (std::size_t i = body; i < text.size(); ++i) {
        const char c = text[i];
        // The toggle comes first, so an opening quote is already inside. A closing quote has just
        // switched it off, which is why the test below also asks for the quote character itself.
        if (c == '"') quoted = !quoted;
        if (quoted || c == '"') {
            out += c;
            continue;
        }
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        switch (layout) {
            case Layout::OneLine: out += blank ? ' ' : c; break;
            case Layout::TokenPerLine:
                if (blank) {
                    // A run of blanks gives one line end, and none is added where a separator has
                    // just ended the line. "3; 0, 1" becomes "3;", "0," and "1" on three lines
                    // without an empty one.
                    if (!out.empty() && out.back() != '\n') out += '\n';
                } else {
                    out += c;
                    if (c == '{' || c == '}' || c == ';' || c == ',') out += '\n';
                }
                break;
            // In a run of blanks only the last one can stay, since the ones before it are followed
            // by another blank. "Mesh  body {" becomes "Mesh body{", with the brace run into the
            // name.
            case Layout::Packed:
                // A blank stays only between two word characters.
                if (!blank) out += c;
                else if (!out.empty() && wordy(out.back()) && i + 1 < text.size() && wordy(text[i + 1])) out += ' ';
                break;
        }
    }
    return out;
}

// Blocks, matrices and lists read the same on any layout: a whole file on
// one line, every token on a line of its own, or no blank that is not
// needed; frames place their meshes all the same.
TEST(XReadFile, AnyLayoutReadsAsTheSameModel) {
    // The sample with the matrix has to stay at index 5, as the check at the end of the test picks
    // it by that number.
    const std::pair<const char *, std::string> samples[] = {
        {"top-level materials", xsamples::TopLevelMaterials()},
        {"framed mesh", xsamples::FramedMesh()},
        {"many materials", xsamples::ManyMaterials()},
        {"small mesh", xsamples::SmallMesh()},
        {"two framed meshes", xsamples::TwoFramedMeshes("t.png")},
        {"a matrix on its frame's line",
         std::string(kHeader) + "Frame A { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,10,0,0,1;; }\n"
                                "Mesh m {\n 1;\n 1;2;3;;\n 1;\n 3;0,0,0;;\n}\n}\n"},
    };
    for (const auto &sample : samples) {
        XModel expected;
        ASSERT_EQ(ReadText(sample.second, &expected), kXOk) << sample.first;
        // Two empty models would compare as equal, so each sample must have given some vertices
        // before the comparison means anything.
        ASSERT_GT(expected.vertexCount, 0) << sample.first;
        for (Layout layout : {Layout::OneLine, Layout::TokenPerLine, Layout::Packed}) {
            SCOPED_TRACE(std::string(sample.first) + ", layout " + std::to_string(static_cast<int>(layout)));
            const std::string text = Relayout(sample.second, layout);
            // Guards against a layout that changes nothing, which would only compare a file with
            // itself.
            ASSERT_NE(text, sample.second);
            XModel model;
            ASSERT_EQ(ReadText(text, &model), kXOk) << text;
            ExpectSameModel(expected, model);
            // The mesh and frame counts are compared here because the shared comparison does not
            // look at them.
            EXPECT_EQ(model.meshCount, expected.meshCount);
            EXPECT_EQ(model.frameCount, expected.frameCount);
        }
    }
    // The frame's matrix places the mesh there too.
    XModel placed;
    ASSERT_EQ(ReadText(Relayout(samples[5].second, Layout::OneLine), &placed), kXOk);
    ASSERT_EQ(placed.vertexCount, 1);
    // The file has x = 1 and the matrix adds 10. The comparisons above would also pass if the
    // matrix were ignored in both layouts, so the moved position is checked as a number.
    EXPECT_FLOAT_EQ(placed.vertices[0].x, 11.0f);
}

}  // namespace
