// The X text reader: line reading, classification, blocks and statuses.
#include <gtest/gtest.h>

#include <cstdio>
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

namespace {

using namespace pmd;
using xsamples::kHeader;
using xsamples::kQuadMesh;
using xsamples::kTemplates;

class TextFile {
public:
    explicit TextFile(const std::string &bytes) : path_(dir_.File("model.x")) {
        testsupport::WriteFileBytes(path_, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        file_ = std::fopen(path_.c_str(), "r");  // text mode, as the command opens it
    }
    ~TextFile() {
        if (file_) std::fclose(file_);
    }
    std::FILE *get() const { return file_; }

private:
    testsupport::TempDir dir_;
    std::string path_;
    std::FILE *file_ = nullptr;
};

int32_t ReadText(const std::string &text, XModel *model) {
    TextFile file(text);
    if (!file.get()) return 99;
    return XReadFile(file.get(), model);
}

// ---- XReadLine -----------------------------------------------------------

TEST(XReadLine, DropsTheLastCharacterAndSplitsLongLines) {
    // 130 characters: a 127-byte read takes 126, keeps 125 and loses the 126th.
    std::string longLine;
    for (int i = 0; i < 130; ++i) longLine += static_cast<char>('a' + i % 26);
    TextFile file("ab\r\n" + longLine + "\n\nlast");
    ASSERT_TRUE(file.get());
    char buffer[kXBlockReadSize + 1];
    EXPECT_EQ(XReadLine(file.get(), buffer, kXBlockReadSize), 2);
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(XReadLine(file.get(), buffer, kXBlockReadSize), 125);
    EXPECT_EQ(std::string(buffer), longLine.substr(0, 125));
    EXPECT_EQ(XReadLine(file.get(), buffer, kXBlockReadSize), 4);
    EXPECT_EQ(std::string(buffer), longLine.substr(126, 4));
    EXPECT_EQ(XReadLine(file.get(), buffer, kXBlockReadSize), 0);
    EXPECT_EQ(XReadLine(file.get(), buffer, kXBlockReadSize), 3);  // no final line feed
    EXPECT_STREQ(buffer, "las");
    EXPECT_EQ(XReadLine(file.get(), buffer, kXBlockReadSize), -1);
    EXPECT_STREQ(buffer, "");
}

TEST(XReadLine, LineStartingWithNulReadsAsEmpty) {
    const char bytes[] = "\0abc\nnext\n";
    TextFile file(std::string(bytes, sizeof bytes - 1));
    ASSERT_TRUE(file.get());
    char guard[8];
    char buffer[kXBlockReadSize + 1];
    std::memset(guard, 0x5A, sizeof guard);
    EXPECT_EQ(XReadLine(file.get(), buffer, kXBlockReadSize), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(XReadLine(file.get(), buffer, kXBlockReadSize), 4);
    EXPECT_STREQ(buffer, "next");
    for (char c : guard) EXPECT_EQ(c, 0x5A);
}

// Windows text mode: CR LF becomes LF before fgets cuts the pieces.
std::vector<std::string> TextModePieces(const std::string &bytes, int size) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
    std::vector<std::string> pieces;
    std::size_t at = 0;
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
    uint32_t seed = 12345;
    for (int round = 0; round < 400; ++round) {
        std::string bytes;
        seed = seed * 1103515245u + 12345u;
        const int length = static_cast<int>((seed >> 16) % 24);
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            bytes += alphabet[(seed >> 16) % sizeof alphabet];
        }
        const int size = 2 + round % 8;
        TextFile file(bytes);
        ASSERT_TRUE(file.get());
        char buffer[16];
        for (const std::string &piece : TextModePieces(bytes, size)) {
            std::string visible = piece.substr(0, piece.find('\0'));
            if (!visible.empty()) visible.pop_back();
            const int32_t got = XReadLine(file.get(), buffer, size);
            ASSERT_EQ(got, static_cast<int32_t>(visible.size())) << "round " << round;
            ASSERT_EQ(std::string(buffer), visible) << "round " << round;
        }
        EXPECT_EQ(XReadLine(file.get(), buffer, size), -1) << "round " << round;
    }
}

// The reader's own line source reads large blocks: its pieces are those of
// the line reading above, wherever the blocks end.
TEST(TextLineReader, GivesThePiecesOfTheLineReadingWhereverItsBlocksEnd) {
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
        const int size = 2 + round % 9;
        const std::size_t blockSize = 2 + static_cast<std::size_t>(round / 9 % 7);
        TextFile reference(bytes), viaCopy(bytes), inPlace(bytes);
        ASSERT_TRUE(reference.get() && viaCopy.get() && inPlace.get());
        char blockA[16], blockB[16];
        platform::TextLineReader copying(viaCopy.get(), blockA, blockSize);
        platform::TextLineReader leaving(inPlace.get(), blockB, blockSize);
        char want[16], got[16], spare[16];
        for (int line = 0;; ++line) {
            SCOPED_TRACE("round " + std::to_string(round) + ", line " + std::to_string(line));
            const bool more = platform::ReadTextLine(want, size, reference.get()) != nullptr;
            std::size_t text = 0, stored = 0, textInPlace = 0;
            const bool copied = copying.ReadLine(got, size, &text) != nullptr;
            const char *left = leaving.NextLine(spare, size, &stored, &textInPlace);
            ASSERT_EQ(copied, more);
            ASSERT_EQ(left != nullptr, more);
            if (!more) break;
            ASSERT_EQ(text, std::strlen(want));
            EXPECT_EQ(std::string(got), std::string(want));
            ASSERT_EQ(textInPlace, text);
            ASSERT_GE(stored, text);
            EXPECT_EQ(std::string(left, textInPlace), std::string(want));
        }
    }
}

// ---- XClassifyLine -------------------------------------------------------

TEST(XClassifyLine, FirstWordDecidesTheKind) {
    struct Case {
        const char *line;
        XLineKind kind;
    } cases[] = {
        {"Mesh {", XLineKind::Mesh},
        {"Mesh body {", XLineKind::Mesh},
        {"   Mesh {", XLineKind::Mesh},
        {"\tMesh {", XLineKind::None},
        {"Mesh{", XLineKind::None},
        {"Mesh", XLineKind::None},
        {"mesh {", XLineKind::None},
        {"Material {", XLineKind::InlineMaterial},
        {"Material red {", XLineKind::NamedMaterial},
        {"Material  {", XLineKind::NamedMaterial},
        {"MeshNormals {", XLineKind::MeshNormals},
        {"MeshNormals", XLineKind::None},
        {" MeshTextureCoords {", XLineKind::TextureCoords},
        {"MeshMaterialList {", XLineKind::MaterialList},
        {"MeshVertexColors {", XLineKind::VertexColors},
        {"Header {", XLineKind::SkipBlock},
        {"template Vector {", XLineKind::SkipBlock},
        {"Frame Root {", XLineKind::None},
        {"MeshX {", XLineKind::None},
        {"", XLineKind::None},
        {"    ", XLineKind::None},
    };
    for (const Case &c : cases) EXPECT_EQ(XClassifyLine(c.line), c.kind) << '"' << c.line << '"';
}

// ---- header forms --------------------------------------------------------

TEST(XReadFile, OnlyTheTextHeaderOfVersion0302IsAccepted) {
    struct Case {
        std::string first;
        int32_t status;
    } cases[] = {
        {"xof 0302txt 0032\n", kXOk},
        {"xof 0302txt 0064\n", kXOk},
        {"xof 0302txt\n", kXOk},
        {"xof 0302txt", kXNotTextX},  // the whole file, no line feed: the last 't' is lost
        {"xof 0303txt 0032\n", kXNotTextX},
        {"xof 0302bin 0032\n", kXNotTextX},
        {"xof 0302tzip0032\n", kXNotTextX},
        {"XOF 0302txt 0032\n", kXNotTextX},
        {"\n", kXNotTextX},
        {"", kXNotTextX},
    };
    for (const Case &c : cases) {
        XModel model;
        const bool wholeFile = c.first.empty() || c.first.back() != '\n';
        EXPECT_EQ(ReadText(wholeFile ? c.first : c.first + kQuadMesh, &model), c.status) << c.first;
        if (c.status == kXOk) {
            EXPECT_EQ(model.vertexCount, 4) << c.first;
        }
    }
}

// ---- whole files as a table ----------------------------------------------

struct FileCase {
    const char *name;
    std::string text;
    int32_t status;
    std::function<void(const XModel &)> check;
};

void RunCases(const std::vector<FileCase> &cases) {
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.name);
        XModel model;
        EXPECT_EQ(ReadText(c.text, &model), c.status);
        if (c.check) c.check(model);
    }
}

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
        // The indented brace does not end the template: the skip runs on to
        // the next line that begins with '}', past the mesh header.
        {"indented closing brace runs on", std::string(kHeader) + indentedTemplate + kQuadMesh + "}\n",
         kXOk, [](const XModel &m) { EXPECT_EQ(m.vertexCount, 0); }},
        {"indented closing brace to end of file", std::string(kHeader) + indentedTemplate + kQuadMesh,
         kXEndInBlock, nullptr},
        {"no mesh at all", std::string(kHeader) + kTemplates, kXOk,
         [](const XModel &m) {
             EXPECT_EQ(m.vertexCount, 0);
             EXPECT_EQ(m.faceCount, 0);
             EXPECT_TRUE(m.vertices.empty());
             EXPECT_EQ(m.namedCount, 0);
         }},
        {"tab-indented mesh header is passed over", std::string(kHeader) + "\tMesh {\n 4;\n 0;0;0;,\n", kXOk,
         [](const XModel &m) { EXPECT_EQ(m.vertexCount, 0); }},
        {"tabs before numbers", std::string(kHeader) + "Mesh {\n\t3;\n\t1.5;2;3;,\n\t4;5;6;,\n\t7;8;9;;\n\t1;\n\t3;\t0,1,2;;\n",
         kXOk,
         [](const XModel &m) {
             ASSERT_EQ(m.vertexCount, 3);
             EXPECT_FLOAT_EQ(m.vertices[0].x, 1.5f);
             EXPECT_FLOAT_EQ(m.vertices[2].z, 9.0f);
             ASSERT_EQ(m.faceCount, 1);
             EXPECT_EQ(m.faces[0].cornerCount, 3u);
             EXPECT_EQ(m.faces[0].corners[2], 2u);
         }},
        // 126 characters fill one read; the header behind them starts a new piece.
        {"long line arrives in pieces", std::string(kHeader) + std::string(126, 'x') + kQuadMesh, kXOk,
         [](const XModel &m) { EXPECT_EQ(m.vertexCount, 4); }},
        {"one lost character hides the header", std::string(kHeader) + std::string(125, 'x') + kQuadMesh,
         kXOk, [](const XModel &m) { EXPECT_EQ(m.vertexCount, 0); }},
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
             EXPECT_EQ(m.materialCount, 0);
         }},
        {"later texture name replaces the earlier, empty quotes do not",
         std::string(kHeader) +
             Material("Material m {", " TextureFilename {\n \"a.bmp\";\n \"b.bmp\";\n \"\";\n }\n"),
         kXOk, [](const XModel &m) { EXPECT_STREQ(m.named[0]->textureFile, "b.bmp"); }},
        {"unnamed material at top level is ignored", std::string(kHeader) + Material("Material {"), kXOk,
         [](const XModel &m) { EXPECT_EQ(m.namedCount, 0); }},
        {"one leading space names it Material", std::string(kHeader) + Material(" Material red {"), kXOk,
         [](const XModel &m) {
             ASSERT_EQ(m.namedCount, 1);
             EXPECT_STREQ(m.named[0]->name, "Material");
         }},
        {"two leading spaces give an empty name", std::string(kHeader) + Material("  Material red {"), kXOk,
         [](const XModel &m) {
             ASSERT_EQ(m.namedCount, 1);
             EXPECT_STREQ(m.named[0]->name, "");
         }},
        {"name without a second space", std::string(kHeader) + Material("Material red{"), kXMalformed,
         nullptr},
        {"one-line texture block ends the material", std::string(kHeader) +
             Material("Material a {", " TextureFilename {\"a.bmp\";}\n") + Material("Material b {"),
         kXOk,
         [](const XModel &m) {
             ASSERT_EQ(m.namedCount, 2);
             EXPECT_EQ(m.named[0]->textureFile, nullptr);
             EXPECT_STREQ(m.named[1]->name, "b");
         }},
        {"a long first word is never the keyword",
         std::string(kHeader) + Material("Material a {", " " + std::string(40, 'T') + " {\n \"no.bmp\";\n") +
             Material("Material TextureFilenameTextureFilenameTexture {",
                      " TextureFilenameTextureFilenameTexture {\n \"no.bmp\";\n"),
         kXOk,
         [](const XModel &m) {
             ASSERT_EQ(m.namedCount, 2);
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
             EXPECT_EQ(m.namedCapacity, 30);
             EXPECT_STREQ(m.named[22]->name, "m22");
         }},
    });
}

std::string MeshWith(const std::string &subBlocks) { return std::string(kHeader) + kQuadMesh + subBlocks; }

TEST(XReadFile, MeshAndSubBlocks) {
    RunCases({
        {"quads and a blank before the semicolon",
         std::string(kHeader) + "Mesh {\n 4;\n 0;0;0;,\n 1;0;0;,\n 1;1;0;,\n 0;1;0;;\n 3;\n 4;0,1,2,3;,\n 3 ;1,2,3;,\n 5;0,1,2,3,1;;\n",
         kXOk,
         [](const XModel &m) {
             ASSERT_EQ(m.faceCount, 3);
             EXPECT_EQ(m.faces[0].cornerCount, 4u);
             EXPECT_EQ(m.faces[0].corners[3], 3u);
             EXPECT_EQ(m.faces[1].cornerCount, 3u);
             for (uint32_t index : m.faces[1].corners) EXPECT_EQ(index, 0u);
             EXPECT_EQ(m.faces[2].cornerCount, 5u);  // kept; the import passes over it
         }},
        {"named mesh", std::string(kHeader) + "Mesh body {\n 1;\n 1;2;3;;\n 1;\n 1;0;;\n", kXOk,
         [](const XModel &m) { EXPECT_EQ(m.vertexCount, 1); }},
        {"named mesh without a brace", std::string(kHeader) + "Mesh body\n{\n 1;\n", kXMalformed, nullptr},
        {"zero counts are passed over", std::string(kHeader) + "Mesh {\n 0;\n x\n 2;\n 1;1;1;,\n 2;2;2;;\n 0;\n 1;\n 3;0,1,1;;\n",
         kXOk,
         [](const XModel &m) {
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
             EXPECT_EQ(m.flags, kXNormalsRead | kXTexCoordsRead | kXVertexColorsRead);
             EXPECT_FLOAT_EQ(m.vertices[3].nx, 1.0f);
             EXPECT_FLOAT_EQ(m.vertices[3].v, 0.25f);
             EXPECT_FLOAT_EQ(m.vertices[3].a, 0.125f);  // entries name their vertex
             EXPECT_FLOAT_EQ(m.vertices[0].g, 0.2f);
             EXPECT_FLOAT_EQ(m.vertices[2].r, 0.0f);  // vertex 9 does not exist: skipped
         }},
        {"MeshNormals with its brace on the next line is not a block",
         MeshWith(" MeshNormals\n {\n 4;\n 0;0;1;,\n 0;0;1;,\n 0;1;0;,\n 1;0;0;;\n }\n"), kXOk,
         [](const XModel &m) {
             EXPECT_EQ(m.flags, 0u);
             EXPECT_FLOAT_EQ(m.vertices[3].nx, 0.0f);
         }},
        {"normal count mismatch", MeshWith(" MeshNormals {\n 3;\n 0;0;1;,\n 0;0;1;,\n 0;1;0;;\n }\n"),
         kXMalformed, nullptr},
        {"texture coordinate count mismatch", MeshWith(" MeshTextureCoords {\n 5;\n"), kXMalformed, nullptr},
        {"vertex colour count mismatch", MeshWith(" MeshVertexColors {\n x;\n"), kXMalformed, nullptr},
        {"a second mesh reads against the first one's counts",
         MeshWith("}\nMesh second {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n 1;\n 3;0,1,2;;\n"
                  " MeshTextureCoords {\n 4;\n 0.5;0.5;,\n 0.5;0.5;,\n 0.5;0.5;,\n 0.5;0.5;;\n }\n"),
         kXOk,
         [](const XModel &m) {
             EXPECT_EQ(m.vertexCount, 4);
             EXPECT_EQ(m.faceCount, 2);
             EXPECT_FLOAT_EQ(m.vertices[3].u, 0.5f);
         }},
        {"a second mesh's normals usually fail",
         MeshWith("}\nMesh second {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n 1;\n 3;0,1,2;;\n"
                  " MeshNormals {\n 3;\n 0;0;1;,\n 0;0;1;,\n 0;0;1;;\n 1;\n 3;0,1,2;;\n }\n"),
         kXMalformed, nullptr},
    });
}

TEST(XReadFile, MaterialLists) {
    RunCases({
        {"several indices on one line: only the first is read",
         MeshWith(" MeshMaterialList {\n 2;\n 2;\n 1,0,\n 1;;\n {a}\n {b}\n }\n"), kXOk,
         [](const XModel &m) {
             EXPECT_EQ(m.faces[0].materialIndex, 1u);
             EXPECT_EQ(m.faces[1].materialIndex, 1u);
             ASSERT_EQ(m.materialCount, 2);
             EXPECT_STREQ(m.materials[0].name, "a");
             EXPECT_STREQ(m.materials[1].name, "b");
         }},
        {"references with spaces and inline materials",
         MeshWith(" MeshMaterialList {\n 3;\n 2;\n 2,\n 0;;\n {  spaced  }\n" +
                  Material("  Material inner {", "  TextureFilename {\n   \"in.tga\";\n  }\n") + " {}\n }\n"),
         kXOk,
         [](const XModel &m) {
             ASSERT_EQ(m.materialCount, 3);
             EXPECT_STREQ(m.materials[0].name, "spaced");
             EXPECT_EQ(m.materials[1].name, nullptr);  // an inline material has no name of its own
             EXPECT_STREQ(m.materials[1].textureFile, "in.tga");
             EXPECT_FLOAT_EQ(m.materials[1].faceColor[2], 0.25f);
             EXPECT_STREQ(m.materials[2].name, "");
             EXPECT_EQ(m.faces[0].materialIndex, 2u);
         }},
        {"entries beyond the declared count are ignored",
         MeshWith(" MeshMaterialList {\n 1;\n 2;\n 0,\n 0;;\n {a}\n {b}\n" + Material(" Material {") + " }\n"
                  " MeshTextureCoords {\n 4;\n 0;0;,\n 0;0;,\n 0;0;,\n 0;1;;\n }\n"),
         kXOk,
         [](const XModel &m) {
             ASSERT_EQ(m.materials.size(), 1u);
             EXPECT_STREQ(m.materials[0].name, "a");
             EXPECT_EQ(m.flags, kXTexCoordsRead);  // the surplus body did not derail the reader
         }},
        {"material count 0", MeshWith(" MeshMaterialList {\n 0;\n 2;\n"), kXMalformed, nullptr},
        {"face count mismatch", MeshWith(" MeshMaterialList {\n 1;\n 3;\n"), kXMalformed, nullptr},
    });
}

TEST(XReadFile, TruncationInEachBlock) {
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
    EXPECT_EQ(AllocationsSinceReset(), 0);
}

// ---- exporter layouts, LF and CRLF ---------------------------------------

void ExpectSameModel(const XModel &a, const XModel &b) {
    ASSERT_EQ(a.vertexCount, b.vertexCount);
    ASSERT_EQ(a.faceCount, b.faceCount);
    ASSERT_EQ(a.materialCount, b.materialCount);
    ASSERT_EQ(a.namedCount, b.namedCount);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(0, std::memcmp(a.vertices.data(), b.vertices.data(), a.vertices.size() * sizeof(XVertex)));
    EXPECT_EQ(0, std::memcmp(a.faces.data(), b.faces.data(), a.faces.size() * sizeof(XFace)));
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
        ExpectSameModel(lf, crlf);
        ASSERT_EQ(lf.namedCount, 2);
        EXPECT_STREQ(lf.named[0]->name, "skin");
        EXPECT_STREQ(lf.named[0]->textureFile, "tex\\\\skin.bmp");
        EXPECT_STREQ(lf.named[1]->name, "cloth");
        EXPECT_FLOAT_EQ(lf.named[1]->faceColor[3], 0.5f);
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
        EXPECT_EQ(lf.faces[1].corners[2], 4u);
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
    for (int i = 0; i < vertices; ++i)
        text += " " + std::to_string(i) + ".5;" + std::to_string(i % 7) + ".25;-" + std::to_string(i % 3) +
                ".125;" + (i + 1 == vertices ? ";" : ",") + "\n";
    text += " " + std::to_string(vertices - 2) + ";\n";
    for (int i = 0; i + 2 < vertices; ++i)
        text += " 3;" + std::to_string(i) + "," + std::to_string(i + 1) + "," + std::to_string(i + 2) +
                ";" + (i + 3 == vertices ? ";" : ",") + "\n";
    text += " MeshTextureCoords {\n  " + std::to_string(vertices) + ";\n";
    for (int i = 0; i < vertices; ++i) text += "  0." + std::to_string(i % 10) + ";0.75;,\n";
    text += " }\n}\n";
    ASSERT_GT(text.size(), 200000u);
    XModel lf, crlf;
    ASSERT_EQ(ReadText(text, &lf), kXOk);
    ASSERT_EQ(ReadText(xsamples::WithCrlf(text), &crlf), kXOk);
    ExpectSameModel(lf, crlf);
    ASSERT_EQ(lf.vertexCount, vertices);
    ASSERT_EQ(lf.faceCount, vertices - 2);
    EXPECT_EQ(lf.flags, kXTexCoordsRead);
    for (int i = 0; i < vertices; i += 997) {
        EXPECT_EQ(lf.vertices[i].x, static_cast<float>(i) + 0.5f) << i;
        EXPECT_EQ(lf.vertices[i].y, static_cast<float>(i % 7) + 0.25f) << i;
        EXPECT_EQ(lf.vertices[i].z, -(static_cast<float>(i % 3) + 0.125f)) << i;
        EXPECT_EQ(lf.vertices[i].u, static_cast<float>(i % 10) / 10.0f) << i;
    }
    EXPECT_EQ(lf.faces[vertices - 3].corners[2], static_cast<uint32_t>(vertices - 1));
}

}  // namespace
