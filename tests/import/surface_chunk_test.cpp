// The surface description handed to the host, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "import/surface_chunk.h"

namespace {

// Big-endian bytes of a float32, as the chunk stores it.
std::vector<uint8_t> Be(float v) {
    // Shifting the bits gives the same order on any machine: 0.5f is 0x3F000000 and becomes 3F 00
    // 00 00.
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return {static_cast<uint8_t>(bits >> 24), static_cast<uint8_t>(bits >> 16),
            static_cast<uint8_t>(bits >> 8), static_cast<uint8_t>(bits)};
}

// The volatile variable forces the value to be rounded to a float in memory, so an expected result
// cannot carry extra precision from a wider register.
float Stored(float v) {
    volatile float s = v;
    return s;
}

// The sub-chunk header and a scalar value with envelope 0.
std::vector<uint8_t> Scalar(const char *id, float v) {
    // The size of 6 covers the 4 bytes of the float and the 2 of the envelope; with ID and size
    // the sub-chunk takes 12 bytes.
    std::vector<uint8_t> out(id, id + 4);
    out.push_back(0);
    out.push_back(6);
    for (uint8_t b : Be(v)) out.push_back(b);
    out.push_back(0);
    out.push_back(0);
    return out;
}

class SurfaceChunk : public ::testing::Test {
protected:
    void Build(const pmd::PmdSurface &s) { pmd::BuildSurfaceChunk(s, chunk_); }
    // Build must run first, since it is what fills chunk_; offset + size may not exceed
    // kSurfaceChunkSize.
    std::vector<uint8_t> At(std::size_t offset, std::size_t size) const {
        return std::vector<uint8_t>(chunk_ + offset, chunk_ + offset + size);
    }
    uint8_t chunk_[pmd::kSurfaceChunkSize];
};

// The diffuse and ambient channels all differ, so swapped channels or colours would show in the
// bytes.
pmd::PmdSurface Sample() {
    pmd::PmdSurface s{};
    s.diffuse[0] = 0.25f, s.diffuse[1] = 0.5f, s.diffuse[2] = 0.75f;
    s.alpha = 0.8f;
    s.specularity = 64.0f;
    s.specular[0] = 1.0f, s.specular[1] = 1.0f, s.specular[2] = 1.0f;
    s.ambient[0] = 0.1f, s.ambient[1] = 0.2f, s.ambient[2] = 0.3f;
    s.toonIndex = 3;
    s.edgeFlag = 0;
    return s;
}

TEST(SurfaceChunkTemplate, TextureBlockAndFixedColourBytes) {
    // The block's sub-chunks as their IDs and sizes describe them.
    const uint8_t *b = pmd::kTextureBlockTemplate;
    // Sizes leave out the 6 bytes of ID and size: 0xBE is 190, so the block is 196 bytes long and
    // ends where FUNC does, at 184 + 12.
    EXPECT_EQ(std::memcmp(b, "BLOK\x00\xBE", 6), 0);
    EXPECT_EQ(std::memcmp(b + 6, "PROC\x00\x2A\x80\x00", 8), 0);
    // The literal is split because C is a hex digit and would otherwise be read as part of the
    // \x04 escape. The same goes for the splits before CNTR, CSYS and AXIS.
    EXPECT_EQ(std::memcmp(b + 14, "CHAN\x00\x04" "COLR", 10), 0);
    EXPECT_EQ(std::memcmp(b + 24, "OPAC\x00\x08\x00\x00\x3F\x80\x00\x00\x00\x00", 14), 0);
    EXPECT_EQ(std::memcmp(b + 38, "ENAB\x00\x02\x00\x00" "NEGA\x00\x02\x00\x00", 16), 0);
    EXPECT_EQ(std::memcmp(b + 54, "TMAP\x00\x62" "CNTR\x00\x0E", 12), 0);
    const uint8_t zeros[16] = {};
    EXPECT_EQ(std::memcmp(b + 66, zeros, 14), 0);
    EXPECT_EQ(std::memcmp(b + 80, "SIZE\x00\x0E\x3F\x80\x00\x00\x3F\x80\x00\x00\x3F\x80\x00\x00\x00\x00",
                          20), 0);
    EXPECT_EQ(std::memcmp(b + 100, "ROTA\x00\x0E", 6), 0);
    EXPECT_EQ(std::memcmp(b + 106, zeros, 14), 0);
    EXPECT_EQ(std::memcmp(b + 120, "FALL\x00\x10", 6), 0);
    EXPECT_EQ(std::memcmp(b + 126, zeros, 16), 0);
    EXPECT_EQ(std::memcmp(b + 142, "OREF\x00\x02\x00\x00" "CSYS\x00\x02\x00\x00"
                                   "AXIS\x00\x02\x00\x02", 24), 0);
    EXPECT_EQ(std::memcmp(b + 166, "VALU\x00\x0C\x3F\x80\x00\x00\x3F\x80\x00\x00\x3F\x80\x00\x00", 18),
              0);
    EXPECT_EQ(std::memcmp(b + 184, "FUNC\x00\x06Value", 12), 0);  // ends with the NUL

    const uint8_t grey[] = {'C', 'O', 'L', 'R', 0, 14, 0x3F, 0x48, 0xC8, 0xC9, 0x3F, 0x48,
                            0xC8, 0xC9, 0x3F, 0x48, 0xC8, 0xC9, 0, 0};
    EXPECT_EQ(std::memcmp(pmd::kFixedColourChunk, grey, sizeof grey), 0);
    // Ties the bytes above to their value, a grey of 200 out of 255 in each channel.
    EXPECT_EQ(Be(200.0f / 255.0f), std::vector<uint8_t>({0x3F, 0x48, 0xC8, 0xC9}));
}

TEST_F(SurfaceChunk, EverySubChunkInPlace) {
    const pmd::PmdSurface s = Sample();
    Build(s);
    std::vector<uint8_t> colour = {'C', 'O', 'L', 'R', 0, 14};
    for (float c : {0.25f, 0.5f, 0.75f})
        for (uint8_t b : Be(c)) colour.push_back(b);
    colour.push_back(0), colour.push_back(0);
    EXPECT_EQ(At(0, 20), colour);
    EXPECT_EQ(At(20, 12), Scalar("DIFF", 1.0f));
    EXPECT_EQ(At(32, 12), Scalar("LUMI", 0.0f));
    // Each product and sum is rounded on its own, in this order, since another order could change
    // the last bit. The three weights add up to 1.000001, so white specular does not give exactly
    // 1.
    const float level = Stored(Stored(Stored(1.0f * 0.298912f) + Stored(1.0f * 0.586611f)) +
                               Stored(1.0f * 0.114478f));
    EXPECT_EQ(At(44, 12), Scalar("SPEC", level));
    // Transparency is one minus alpha, worked out in floats: 1 - 0.8f is not the same float as
    // 0.2f, so the subtraction is spelled out.
    EXPECT_EQ(At(56, 12), Scalar("TRAN", Stored(1.0f - 0.8f)));
    EXPECT_EQ(At(68, 12), Scalar("GLOS", 0.5f));
    EXPECT_EQ(At(80, 12), Scalar("SMAN", 1.5625932f));
    EXPECT_EQ(At(86, 4), std::vector<uint8_t>({0x3F, 0xC8, 0x03, 0x0E}));
    // Unlike the scalars, ALPH has a 2-byte field before its float and no envelope after it, still
    // 6 bytes in all.
    std::vector<uint8_t> alpha = {'A', 'L', 'P', 'H', 0, 6, 0, 1};
    // Toon 3 and edge 0 give 3 * 10 + 0 = 30, which is scaled by 1/255.
    for (uint8_t b : Be(Stored(30.0f * 0.003921569f))) alpha.push_back(b);
    EXPECT_EQ(At(92, 12), alpha);

    // Both blocks are the template but for the ordinal and the VALU colour.
    const std::pair<std::size_t, uint8_t> blocks[] = {{104, 0x80}, {300, 0x90}};
    const float *colours[] = {s.specular, s.ambient};
    for (int k = 0; k < 2; ++k) {
        std::vector<uint8_t> expected(pmd::kTextureBlockTemplate,
                                      pmd::kTextureBlockTemplate + pmd::kTextureBlockSize);
        expected[12] = blocks[k].second;
        for (int c = 0; c < 3; ++c) {
            const std::vector<uint8_t> v = Be(colours[k][c]);
            // The VALU sub-chunk is at 166, so its three floats start at 172, 176 and 180.
            std::copy(v.begin(), v.end(), expected.begin() + 172 + 4 * c);
        }
        EXPECT_EQ(At(blocks[k].first, pmd::kTextureBlockSize), expected) << k;
    }
}

TEST_F(SurfaceChunk, SpecularLevelConstantsAreTheGivenFloats) {
    pmd::PmdSurface s = Sample();
    const float channels[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const uint8_t bits[3][4] = {{0x3E, 0x99, 0x0A, 0xFE}, {0x3F, 0x16, 0x2C, 0x23},
                                {0x3D, 0xEA, 0x73, 0x71}};
    // With one channel at 1 and the others at 0, the level is that channel's weight alone. Its
    // float lies at 44 + 6 = 50.
    for (int k = 0; k < 3; ++k) {
        std::memcpy(s.specular, channels[k], sizeof channels[k]);
        Build(s);
        EXPECT_EQ(At(50, 4), std::vector<uint8_t>(bits[k], bits[k] + 4)) << k;
    }
}

TEST(SurfaceAlpha, ToonAndEdgeCombinations) {
    struct Case {
        uint8_t toon, edge;
        int k;
    };
    // The value is toon * 10 + edge cut to 8 bits: 25 and 5 give 255, 25 and 6 give 256 and so 0,
    // 255 and 1 give 2551 and so 247.
    const Case cases[] = {{0, 0, 0}, {3, 0, 30}, {0, 1, 1}, {9, 1, 91}, {25, 5, 255},
                          {25, 6, 0}, {255, 1, 247}, {255, 255, 245}};
    for (const Case &c : cases) {
        EXPECT_EQ(pmd::SurfaceAlphaValue(c.toon, c.edge), Stored(c.k * 0.003921569f))
            << int(c.toon) << " " << int(c.edge);
    }
    EXPECT_EQ(Be(0.003921569f), std::vector<uint8_t>({0x3B, 0x80, 0x80, 0x81}));
}

}  // namespace
