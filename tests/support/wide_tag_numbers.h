// Skelegon tag texts whose numbers do not fit their fields, where scanf's
// %d, %u and %X would be undefined, and what every reader in the module
// makes of them: the number taken modulo 2^32, then cut to its field. The
// codec, the exporter and the bone tools are each checked against these
// tables, on both legs.
#ifndef TESTS_SUPPORT_WIDE_TAG_NUMBERS_H
#define TESTS_SUPPORT_WIDE_TAG_NUMBERS_H

#include <cstdint>
#include <limits>
#include <vector>

namespace testsupport {

// 99999999999 = 23 * 2^32 + 0x4876E7FF; its low 16 bits are 0xE7FF.
struct WideBoneText {
    const char *text;  // "PMDB"
    int parent;        // as the signed 16-bit field holds it
    unsigned tip, type, refer;
};

inline const WideBoneText kWideBoneTexts[] = {
    {"99999999999 1 2 3", -6145, 1, 2, 3},
    {"-99999999999 70000 4294967297 -1", 6145, 4464, 1, 65535},
    {"18446744073709551617 4294967295 511 99999999999", 1, 65535, 255, 59391},
};

struct WideIkText {
    const char *text;  // "PMDK"
    unsigned root, tip;
    uint32_t length;       // the chain length whole
    unsigned chainLength;  // its low 8 bits
    unsigned param1;
    float param2;
};

inline const WideIkText kWideIkTexts[] = {
    {"99999999999 1 2 3 0.5", 59391, 1, 2, 2, 3, 0.5f},
    {"1 2 99999999999 3 0.25", 1, 2, 1215752191u, 255, 3, 0.25f},
    // 2^32 is 0 whole: no chain, whatever "PMDI" holds.
    {"4 5 4294967296 -99999999999 1e999", 4, 5, 0, 0, 6145,
     std::numeric_limits<float>::infinity()},
    {"4294967296 65536 4294967552 65537 -2", 0, 0, 256, 0, 1, -2.0f},
};

struct WideChainText {
    const char *text;  // "PMDI"
    std::vector<uint16_t> entries;
};

inline const WideChainText kWideChainTexts[] = {
    {"123456789A", {0x789A, 0x789A}},  // entry 1 starts at "6789A"
    {"FFFFFFFFFFFF 0001", {0xFFFF, 0xFFFF, 0x00FF}},
    {"-1 0002", {0xFFFF}},
};

struct WideIndexText {
    const char *text;  // "PMDX"
    uint32_t index;
};

inline const WideIndexText kWideIndexTexts[] = {
    {"123456789A", 0x3456789Au},
    {"10000000001A", 0x1Au},
    {"-1", 0xFFFFFFFFu},
};

}  // namespace testsupport

#endif
