/*
 * Builds complete PMX files in memory for the tests. FullModel writes the sections in file order
 * through the small writers of PmxBytes, and the layout decides text encoding, index widths, the
 * number of additional UVs and whether the 2.1 parts are present. Numbers go out low byte first,
 * whatever the machine. Counts and indices are written by hand, so a changed count needs the
 * references to it changed too. Mark and Point label places in the bytes as they are written, and
 * make_pmx_files cuts a file at such a mark.
 */
#include "tests/pmx/pmx_bytes.h"

#include <cstring>
#include <sstream>

namespace pmxtest {

// The last character lies above U+FFFF, so it takes four bytes in UTF-8 and a surrogate pair in
// UTF-16. This drives the longest branch of Utf16Le.
const char *const kModelName = "テスト\xF0\xA0\xAE\xB7";  // テスト𠮷
const char *const kBoneWithIk = "左足ＩＫ";

// Gives a one-line label such as "v2.1 utf8 auv4 sizes 222222 extra globals 0". The int casts make
// byte-wide fields print as numbers instead of characters.
std::string Layout::Describe() const {
    std::ostringstream s;
    s << "v" << version << (encoding ? " utf8" : " utf16") << " auv" << int(additionalUvs) << " sizes "
      << int(vertex) << int(texture) << int(material) << int(bone) << int(morph) << int(rigid)
      << " extra globals " << extraGlobals.size();
    return s.str();
}

void PmxBytes::U16(uint16_t v) {
    U8(v & 0xFF);
    U8(v >> 8);
}

// Shifts an unsigned copy, so negative values have well-defined bytes: -1 becomes FF FF FF FF.
void PmxBytes::I32(int32_t v) {
    const uint32_t u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) U8((u >> (8 * i)) & 0xFF);
}

// Copies the bit pattern instead of converting the value: 1.0f is 0x3F800000 and is written 00 00
// 80 3F.
void PmxBytes::F32(float v) {
    uint32_t u;
    std::memcpy(&u, &v, 4);
    I32(static_cast<int32_t>(u));
}

void PmxBytes::Floats(std::initializer_list<float> values) {
    for (float v : values) F32(v);
}

// Writes the low bytes of v; size must be at most 4. A -1 turned into uint32_t gives FF at size 1
// and FF FF at size 2, so "none" works at any width. Higher bytes that do not fit are dropped.
void PmxBytes::Sized(uint32_t v, uint8_t size) {
    for (uint8_t i = 0; i < size; ++i) U8((v >> (8 * i)) & 0xFF);
}

// Expects well-formed UTF-8: the lead byte alone picks the sequence length, and the bytes after it
// are read unchecked.
std::vector<uint8_t> Utf16Le(const std::string &utf8) {
    std::vector<uint8_t> out;
    const auto *s = reinterpret_cast<const unsigned char *>(utf8.data());
    std::size_t i = 0;
    while (i < utf8.size()) {
        uint32_t cp;
        if (s[i] < 0x80) {
            cp = s[i++];
        } else if (s[i] < 0xE0) {
            cp = ((s[i] & 0x1F) << 6) | (s[i + 1] & 0x3F);
            i += 2;
        } else if (s[i] < 0xF0) {
            // For example E3 83 86 gives 0x3000 + 0xC0 + 0x06 = 0x30C6.
            cp = ((s[i] & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F);
            i += 3;
        } else {
            cp = ((s[i] & 0x07) << 18) | ((s[i + 1] & 0x3F) << 12) | ((s[i + 2] & 0x3F) << 6) |
                 (s[i + 3] & 0x3F);
            i += 4;
        }
        auto unit = [&](uint32_t u) {
            out.push_back(u & 0xFF);
            out.push_back(u >> 8);
        };
        // U+20BB7 less 0x10000 is 0x10BB7: the upper ten bits, 0x42, give D842 and the lower ten,
        // 0x3B7, give DFB7.
        if (cp >= 0x10000) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp);
        }
    }
    return out;
}

// The length in front counts bytes, not characters: "Test" has 4 in UTF-8 and 8 in UTF-16. An
// empty string is just a zero length.
void PmxBytes::Text(const std::string &utf8) {
    if (layout_.encoding == 1) {
        I32(static_cast<int32_t>(utf8.size()));
        bytes.insert(bytes.end(), utf8.begin(), utf8.end());
        return;
    }
    const std::vector<uint8_t> units = Utf16Le(utf8);
    I32(static_cast<int32_t>(units.size()));
    Raw(units);
}

void PmxBytes::Header() {
    Mark("the header");
    for (char c : std::string("PMX")) U8(static_cast<uint8_t>(c));
    U8(layout_.magic4);
    F32(layout_.version);
    // The count covers the eight fixed globals and the extra ones, so a reader can step over those
    // it does not know.
    U8(static_cast<uint8_t>(8 + layout_.extraGlobals.size()));
    for (uint8_t g : {layout_.encoding, layout_.additionalUvs, layout_.vertex, layout_.texture,
                      layout_.material, layout_.bone, layout_.morph, layout_.rigid})
        U8(g);
    Raw(layout_.extraGlobals);
}

PmxBytes FullModel(const Layout &layout) {
    // Any version but exactly 2.0 gets the 2.1 content.
    const bool v21 = layout.version != 2.0f;
    PmxBytes f(layout);
    f.Header();
    f.Mark("the model info");
    f.Text(kModelName);
    f.Text("Test");
    f.Text("一行目\r\n二行目");
    f.Text("");

    // Vertices: BDEF1, BDEF2, BDEF4, SDEF, then QDEF (2.1) and BDEF1 again.
    f.Mark("the vertex section");
    const int vertexCount = 6;
    f.I32(vertexCount);
    for (int i = 0; i < vertexCount; ++i) {
        const float x = static_cast<float>(i);
        f.Floats({x, 1.0f, -x});              // position
        f.Floats({0.0f, 0.0f, -1.0f});        // normal
        f.Floats({x / 8.0f, 1.0f - x / 8.0f});  // uv
        for (int u = 0; u < layout.additionalUvs; ++u) f.Floats({x, float(u), 0.25f, 1.0f});
        // Vertices 0 to 4 take weight types 0 to 4, and vertex 5 goes back to 0. make_pmx_files
        // relies on vertex 2 being BDEF4 and vertex 3 SDEF.
        int type = i < 5 ? i : 0;
        // QDEF is not part of 2.0. BDEF4 replaces it with the same fields, hence the shared case
        // below.
        if (type == 4 && !v21) type = 2;
        if (i == 0) f.Point("weight type");
        f.U8(static_cast<uint8_t>(type));
        switch (type) {
            case 0: f.B(i % 4); break;
            case 1: f.B(0); f.B(1); f.F32(0.75f); break;
            case 2:
            case 4: f.B(0); f.B(1); f.B(2); f.B(0); f.Floats({0.5f, 0.25f, 0.25f, 0.0f}); break;
            case 3:
                f.B(1); f.B(2); f.F32(0.625f);
                f.Floats({1.0f, 2.0f, 3.0f}); f.Floats({1.5f, 2.5f, 3.5f}); f.Floats({0.5f, 1.5f, 2.5f});
                break;
        }
        f.F32(i == 5 ? 0.0f : 1.0f);  // edge scale
    }

    f.Mark("the face section");
    // Counts indices, not triangles. The two materials claim 3 each, which adds up to these 6.
    f.I32(6);
    f.Point("face index");
    for (uint32_t v : {0u, 1u, 2u, 3u, 4u, 5u}) f.V(v);

    f.Mark("the texture section");
    f.I32(2);
    f.Text("tex\\body.png");
    f.Text("env.sph");

    f.Mark("the material section");
    f.I32(2);
    for (int m = 0; m < 2; ++m) {
        f.Text(m == 0 ? "体" : "髪");
        f.Text(m == 0 ? "body" : "");
        f.Floats({0.8f, 0.7f, 0.6f, 1.0f});
        f.Floats({0.1f, 0.2f, 0.3f});
        f.F32(5.0f);
        f.Floats({0.4f, 0.4f, 0.4f});
        f.U8(m == 0 ? 0x1F : (v21 ? 0xE1 : 0x01));
        f.Floats({0.0f, 0.0f, 0.0f, 1.0f});
        f.F32(1.0f);
        f.T(m == 0 ? 0 : -1);
        f.T(m == 0 ? 1 : -1);
        f.U8(m == 0 ? 1 : 0);  // sphere mode
        if (m == 0) f.Point("toon kind");
        f.U8(m == 0 ? 1 : 0);  // toon kind: shared, own
        // The toon kind decides the field's width: a shared toon is one byte, an own one a texture
        // index in the layout's size.
        if (m == 0) f.U8(3); else f.T(-1);
        f.Text(m == 0 ? "メモ" : "");
        f.I32(3);
    }

    // Bones: root (tail bone), arm (offset tail, inherit rotation and
    // translation, local inherit, fixed axis, local axes, external parent,
    // after physics), the IK bone, its target.
    f.Mark("the bone section");
    f.I32(4);
    f.Text("センター"); f.Text("center");
    f.Floats({0.0f, 8.0f, 0.0f}); f.B(-1); f.I32(0);
    // Bit 0x0001 says the tail is a bone index; where it is clear, three floats of offset stand
    // there instead.
    f.U16(0x001F); f.B(1);
    f.Text("腕"); f.Text("");
    f.Floats({1.0f, 9.0f, 0.0f}); f.B(0); f.I32(1);
    // The flags announce which fields follow, in this fixed order. 0x0100 and 0x0200 share one
    // inherit bone and ratio, while 0x0080 and 0x1000 add no data. Setting a bit without its field
    // would shift everything after it.
    f.U16(0x0002 | 0x0008 | 0x0080 | 0x0100 | 0x0200 | 0x0400 | 0x0800 | 0x1000 | 0x2000);
    f.Floats({0.0f, -1.0f, 0.0f});           // tail offset
    f.B(0); f.F32(0.5f);                      // inherit
    f.Floats({0.0f, 0.0f, 1.0f});             // fixed axis
    f.Floats({1.0f, 0.0f, 0.0f}); f.Floats({0.0f, 1.0f, 0.0f});  // local axes
    f.I32(7);                                 // external parent key
    f.Text(kBoneWithIk); f.Text("leg IK");
    f.Floats({1.0f, 0.0f, 0.0f}); f.B(0); f.I32(2);
    f.U16(0x0001 | 0x0002 | 0x0004 | 0x0008 | 0x0010 | 0x0020); f.B(-1);
    f.B(3); f.I32(40); f.F32(2.0f);
    f.Point("IK link count");
    f.I32(2);  // target, loops, angle, links
    // A link with limits flag 1 is followed by its lower and upper angles; the second link has
    // flag 0 and ends there.
    f.B(1); f.U8(1); f.Floats({-3.14f, 0.0f, 0.0f}); f.Floats({-0.01f, 0.0f, 0.0f});
    f.B(0);
    f.Point("IK limits flag");
    f.U8(0);
    f.Text("足首"); f.Text("");
    f.Floats({1.0f, 1.0f, 0.0f}); f.B(1); f.I32(0);
    f.U16(0x0002); f.Floats({0.0f, 0.0f, 0.0f});

    // Morphs: group, vertex, bone, UV, additional UV1..4, material; 2.1 adds
    // flip and impulse.
    f.Mark("the morph section");
    // The loop index doubles as the morph type, so the count also sets which types appear: 0 to 8,
    // and 9 and 10 in 2.1.
    const int morphCount = v21 ? 11 : 9;
    f.I32(morphCount);
    for (int type = 0; type < morphCount; ++type) {
        f.Text("モーフ" + std::to_string(type));
        f.Text("morph" + std::to_string(type));
        f.U8(static_cast<uint8_t>(type % 5));
        if (type == 0) f.Point("morph type");
        f.U8(static_cast<uint8_t>(type));
        if (type == 0) f.Point("offset count");
        f.I32(2);
        for (int k = 0; k < 2; ++k) {
            switch (type) {
                // Refers to morphs 1 and 2, so neither the group nor the flip morph contains
                // itself.
                case 0: case 9: f.Mo(1 + k); f.F32(0.5f * (k + 1)); break;
                case 1: f.V(static_cast<uint32_t>(k)); f.Floats({0.1f, 0.2f, 0.3f}); break;
                case 2: f.B(k); f.Floats({0.0f, 0.1f, 0.0f}); f.Floats({0.0f, 0.0f, 0.0f, 1.0f}); break;
                case 3: case 4: case 5: case 6: case 7:
                    f.V(static_cast<uint32_t>(5 - k)); f.Floats({0.01f, -0.01f, 0.0f, 0.0f}); break;
                case 8:
                    // Material -1 means all materials. The two offsets also cover both operation
                    // bytes, 0 and 1.
                    f.M(k == 0 ? -1 : 1); f.U8(static_cast<uint8_t>(k));
                    for (int n = 0; n < 28; ++n) f.F32(n * 0.125f);
                    break;
                case 10:
                    f.R(k); f.U8(1); f.Floats({0.0f, 1.0f, 0.0f}); f.Floats({0.0f, 0.0f, 2.0f});
                    break;
            }
        }
    }

    f.Mark("the display frame section");
    f.I32(2);
    f.Text("Root"); f.Text("Root"); f.U8(1); f.I32(1);
    f.Point("frame target");
    // The byte before each entry picks the index kind, 0 for a bone and 1 for a morph, and with it
    // the width.
    f.U8(0); f.B(0);
    f.Text("表情"); f.Text("Exp"); f.U8(1); f.I32(3);
    f.U8(1); f.Mo(1); f.U8(1); f.Mo(0); f.U8(0); f.B(2);

    f.Mark("the rigid body section");
    f.I32(2);
    for (int r = 0; r < 2; ++r) {
        f.Text(r == 0 ? "頭" : "髪");
        f.Text("");
        f.B(r == 0 ? 0 : -1);
        f.U8(static_cast<uint8_t>(r));
        f.U16(r == 0 ? 0xFFFF : 0xFFFE);
        f.U8(static_cast<uint8_t>(r + 1));
        f.Floats({0.5f, 1.0f, 0.5f});
        f.Floats({0.0f, 9.5f, 0.0f});
        f.Floats({0.0f, 0.0f, 0.1f});
        f.Floats({1.0f, 0.5f, 0.5f, 0.0f, 0.5f});
        f.U8(static_cast<uint8_t>(r * 2));
    }

    f.Mark("the joint section");
    const int jointCount = v21 ? 6 : 1;
    f.I32(jointCount);
    for (int j = 0; j < jointCount; ++j) {
        f.Text("J" + std::to_string(j));
        f.Text("");
        // The joint number is also its type, so 2.1 covers types 0 to 5 and 2.0 just type 0.
        f.U8(static_cast<uint8_t>(j));
        f.R(0);
        f.R(1);
        // Rising values from -3.0 to 8.5 make each field differ, so swapped fields show up.
        for (int n = 0; n < 24; ++n) f.F32(n * 0.5f - 3.0f);
    }

    if (v21) {
        f.Mark("the soft body section");
        f.I32(1);
        f.Text("スカート"); f.Text("skirt");
        f.U8(0); f.M(1); f.U8(3); f.U16(0xFFF0); f.U8(0x05);
        f.I32(2); f.I32(4); f.F32(3.0f); f.F32(0.05f); f.I32(1);
        for (int n = 0; n < 12; ++n) f.F32(n * 0.1f);
        for (int n = 0; n < 6; ++n) f.F32(n * 0.2f);
        for (int n = 0; n < 4; ++n) f.I32(n + 1);
        f.F32(1.0f); f.I32(1); f.I32(-1);  // LST as float, AST and VST as raw integers
        // One anchor (rigid body 1, vertex 4, a flag byte), then two pinned vertices, each list
        // with its count in front.
        f.I32(1); f.R(1); f.V(4); f.U8(1);
        f.I32(2); f.V(2); f.V(3);
    }
    f.Mark("the end");
    return f;
}

}  // namespace pmxtest
