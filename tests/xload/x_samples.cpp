/*
 * Builds X-file texts in memory so that tests can cut or patch them before writing them out. The
 * functions share only the constants and keep no state between calls. ManyMaterials reuses
 * FramedMesh, so an edit to that mesh changes both. Counts inside the texts are typed by hand: an
 * added vertex, face or material needs its own count and those of the related blocks changed too.
 */
#include "tests/xload/x_samples.h"

#include <string>

namespace xsamples {

// An array, not a pointer, because ManyMaterials takes its sizeof: 17 characters with the newline,
// plus the NUL.
const char kHeader[] = "xof 0302txt 0032\n";

const char kTemplates[] =
    "template Vector {\n"
    " <3d82ab5e-62da-11cf-ab39-0020af71e433>\n"
    " FLOAT x;\n"
    " FLOAT y;\n"
    " FLOAT z;\n"
    "}\n"
    "\n"
    "template MeshFace {\n"
    " <3d82ab5f-62da-11cf-ab39-0020af71e433>\n"
    " DWORD nFaceVertexIndices;\n"
    " array DWORD faceVertexIndices[nFaceVertexIndices];\n"
    "}\n";

// The Mesh block is left open after its faces, so whoever uses this text adds any child blocks and
// then the closing brace.
const char kQuadMesh[] =
    "Mesh {\n"
    " 4;\n"
    " 0.0;0.0;0.0;,\n"
    " 1.0;0.0;0.0;,\n"
    " 1.0;1.0;0.0;,\n"
    " 0.0;1.0;0.0;;\n"
    " 2;\n"
    " 3;0,1,2;,\n"
    " 3;0,2,3;;\n";

// Face 0 takes index 0, skin, and face 1 takes index 1, cloth; one reference has spaces inside its
// braces and the other has none. The texture name holds two backslashes in the finished text. The
// 0.25 in the last coordinate row tells a flipped v, 0.75, from an untouched one.
std::string TopLevelMaterials() {
    return std::string(kHeader) +
           "\n"
           "Header {\n"
           " 1;\n"
           " 0;\n"
           " 1;\n"
           "}\n"
           "Material skin {\n"
           " 1.000000;0.800000;0.600000;1.000000;;\n"
           " 32.000000;\n"
           " 0.500000;0.500000;0.500000;;\n"
           " 0.000000;0.000000;0.000000;;\n"
           " TextureFilename {\n"
           "  \"tex\\\\skin.bmp\";\n"
           " }\n"
           "}\n"
           "Material cloth {\n"
           " 0.200000;0.300000;0.400000;0.500000;;\n"
           " 5.000000;\n"
           " 0.000000;0.000000;0.000000;;\n"
           " 0.100000;0.100000;0.100000;;\n"
           "}\n"
           "Mesh body {\n"
           " 4;\n"
           " -1.000000;0.000000;0.500000;,\n"
           " 1.000000;0.000000;0.500000;,\n"
           " 1.000000;2.000000;0.500000;,\n"
           " -1.000000;2.000000;0.500000;;\n"
           " 2;\n"
           " 3;0,1,2;,\n"
           " 3;0,2,3;;\n"
           " MeshMaterialList {\n"
           "  2;\n"
           "  2;\n"
           "  0,\n"
           "  1;;\n"
           "  {skin}\n"
           "  { cloth }\n"
           " }\n"
           " MeshTextureCoords {\n"
           "  4;\n"
           "  0.000000;1.000000;,\n"
           "  1.000000;1.000000;,\n"
           "  1.000000;0.000000;,\n"
           "  0.000000;0.250000;;\n"
           " }\n"
           "}\n";
}

// The material indices are 1 then 0, so the four-corner face gets Red and the triangle gets the
// unnamed material; a reader that took materials in list order would swap them. Each vertex colour
// row starts with the index of its vertex, followed by four components.
std::string FramedMesh() {
    return std::string(kHeader) + kTemplates +
           "\n"
           "Frame Root {\n"
           " FrameTransformMatrix {\n"
           "  1.000000,0.000000,0.000000,0.000000,\n"
           "  0.000000,1.000000,0.000000,0.000000,\n"
           "  0.000000,0.000000,1.000000,0.000000,\n"
           "  0.000000,0.000000,0.000000,1.000000;;\n"
           " }\n"
           " Frame Body {\n"
           "  Mesh {\n"
           "   5;\n"
           "   0.0;0.0;0.0;,\n"
           "   1.0;0.0;0.0;,\n"
           "   1.0;1.0;0.0;,\n"
           "   0.0;1.0;0.0;,\n"
           "   0.5;0.5;1.0;;\n"
           "   2;\n"
           "   4;0,1,2,3;,\n"
           "   3;0,1,4;;\n"
           "   MeshNormals {\n"
           "    5;\n"
           "    0.0;0.0;1.0;,\n"
           "    0.0;0.0;1.0;,\n"
           "    0.0;0.0;1.0;,\n"
           "    0.0;0.0;1.0;,\n"
           "    0.0;1.0;0.0;;\n"
           "    2;\n"
           "    4;0,1,2,3;,\n"
           "    3;0,1,4;;\n"
           "   }\n"
           "   MeshTextureCoords {\n"
           "    5;\n"
           "    0.0;0.0;,\n"
           "    1.0;0.0;,\n"
           "    1.0;1.0;,\n"
           "    0.0;1.0;,\n"
           "    0.5;0.5;;\n"
           "   }\n"
           "   MeshVertexColors {\n"
           "    5;\n"
           "    0;1.0;0.0;0.0;1.0;,\n"
           "    1;0.0;1.0;0.0;1.0;,\n"
           "    2;0.0;0.0;1.0;1.0;,\n"
           "    3;1.0;1.0;1.0;0.5;,\n"
           "    4;0.5;0.5;0.5;1.0;;\n"
           "   }\n"
           "   MeshMaterialList {\n"
           "    2;\n"
           "    2;\n"
           "    1,\n"
           "    0;;\n"
           "    Material {\n"
           "     0.800000;0.800000;0.800000;1.000000;;\n"
           "     64.000000;\n"
           "     1.000000;1.000000;1.000000;;\n"
           "     0.000000;0.000000;0.000000;;\n"
           "    }\n"
           "    Material Red {\n"
           "     1.000000;0.000000;0.000000;0.750000;;\n"
           "     16.000000;\n"
           "     0.000000;0.000000;0.000000;;\n"
           "     0.000000;0.000000;0.000000;;\n"
           "     TextureFilename {\n"
           "      \"red.png\";\n"
           "     }\n"
           "    }\n"
           "   }\n"
           "  }\n"
           " }\n"
           "}\n";
}

std::string ManyMaterials() {
    std::string text = kHeader;
    for (int i = 0; i < 12; ++i)
        text += "Material m" + std::to_string(i) +
                " {\n 1.0;0.5;0.25;0.75;;\n 20.0;\n 0.1;0.2;0.3;;\n 0.4;0.5;0.6;;\n"
                " TextureFilename {\n \"t.bmp\";\n }\n}\n";
    // A file has one header line, so the 17 characters of kHeader are cut from the second text;
    // sizeof counts the NUL, hence the minus one. This holds only while FramedMesh starts with
    // kHeader. The templates end up after m0 to m11.
    return text + FramedMesh().substr(sizeof kHeader - 1);
}

// XSweep checks this text at every length and with four patched values per byte, so each character
// added costs about five more runs. The face uses index 0, Red, which leaves the inline material
// listed but used by no face.
std::string SmallMesh() {
    return std::string(kHeader) +
           "Material Red {\n"
           " 1.0;0.0;0.0;1.0;;\n"
           " 8.0;\n"
           " 0.0;0.0;0.0;;\n"
           " 0.0;0.0;0.0;;\n"
           " TextureFilename {\n"
           "  \"red.png\";\n"
           " }\n"
           "}\n"
           "Mesh {\n"
           " 3;\n"
           " 0;0;0;,\n"
           " 1;0;0;,\n"
           " 0;1;0;;\n"
           " 1;\n"
           " 3;0,1,2;;\n"
           " MeshTextureCoords {\n"
           "  3;\n"
           "  0;0;,\n"
           "  1;0;,\n"
           "  0;1;;\n"
           " }\n"
           " MeshVertexColors {\n"
           "  3;\n"
           "  0;1;0;0;1;,\n"
           "  1;0;1;0;1;,\n"
           "  2;0;0;1;1;;\n"
           " }\n"
           " MeshMaterialList {\n"
           "  2;\n"
           "  1;\n"
           "  0;;\n"
           "  {Red}\n"
           "  Material {\n"
           "   0.5;0.5;0.5;1.0;;\n"
           "   4.0;\n"
           "   0.0;0.0;0.0;;\n"
           "   0.0;0.0;0.0;;\n"
           "  }\n"
           " }\n"
           "}\n";
}

// The texture name is inserted as given, with nothing escaped, so a quote in it would end the
// string early. Body's matrix moves by 10 along z and Arm's scales by 2 inside it: with row
// vectors, corner 1,0,0 of the second mesh becomes 2,0,0 and then 2,0,10.
std::string TwoFramedMeshes(const std::string &texture) {
    return std::string("xof 0303txt 0064\n") +
           "Material Red {\n 1;0;0;1;;\n 8;\n 0;0;0;;\n 0;0;0;;\n TextureFileName {\n  \"" + texture + "\";\n }\n}\n"
           "Frame Body {\n"
           " FrameTransformMatrix {\n  1,0,0,0,0,1,0,0,0,0,1,0,0,0,10,1;;\n }\n"
           " Mesh first {\n  3;\n  0;0;0;,\n  1;0;0;,\n  0;1;0;;\n  1;\n  3;0,1,2;;\n"
           "  MeshTextureCoords {\n   3;\n   0;0.25;,\n   1;0;,\n   0;1;;\n  }\n"
           "  MeshMaterialList {\n   1;\n   1;\n   0;;\n   {Red}\n  }\n }\n"
           " Frame Arm {\n"
           "  FrameTransformMatrix {\n   2,0,0,0,0,2,0,0,0,0,2,0,0,0,0,1;;\n  }\n"
           "  Mesh second {\n   5;\n   0;0;0;,\n   1;0;0;,\n   1;1;0;,\n   0.5;1.5;0;,\n   0;1;0;;\n"
           "   1;\n   5;0,1,2,3,4;;\n"
           "   MeshMaterialList {\n    1;\n    1;\n    0;;\n    Material {\n     0;0;1;1;;\n     0;\n     0;0;0;;\n"
           "     0;0;0;;\n    }\n   }\n  }\n }\n}\n";
}

// Text that already has CRLF line ends would get a second carriage return on each line.
std::string WithCrlf(const std::string &text) {
    std::string out;
    // Allows for one line end per eight characters; with shorter lines the string simply grows
    // again.
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

}  // namespace xsamples
