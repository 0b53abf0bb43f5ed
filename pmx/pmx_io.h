// Index fields as the file holds them: vertex indices unsigned, the other
// kinds signed, each in its own size. The host byte order is little-endian
// on every platform the module is built for.
#ifndef PMX_PMX_IO_H
#define PMX_PMX_IO_H

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <type_traits>

namespace pmx {

inline int32_t DecodeIndex(const uint8_t *p, uint8_t size) {
    switch (size) {
        case 1: return static_cast<int8_t>(p[0]);
        case 2: {
            int16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        default: {
            int32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

inline uint32_t DecodeVertexIndex(const uint8_t *p, uint8_t size) {
    switch (size) {
        case 1: return p[0];
        case 2: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            return v;
        }
        default: {
            uint32_t v;
            std::memcpy(&v, p, 4);
            return v;
        }
    }
}

// Calls f with the index size as a constant (1, 2 or 4): loops over many
// indices then take each without a switch.
template <class F>
inline void WithIndexSize(uint8_t size, F &&f) {
    switch (size) {
        case 1: f(std::integral_constant<uint8_t, 1>{}); break;
        case 2: f(std::integral_constant<uint8_t, 2>{}); break;
        default: f(std::integral_constant<uint8_t, 4>{}); break;
    }
}

// Whether value can be written in size bytes.
inline bool IndexFits(int32_t value, uint8_t size) {
    switch (size) {
        case 1: return value >= -128 && value <= 127;
        case 2: return value >= -32768 && value <= 32767;
        default: return true;
    }
}

inline bool VertexIndexFits(uint32_t value, uint8_t size) {
    switch (size) {
        case 1: return value <= 0xFF;
        case 2: return value <= 0xFFFF;
        default: return true;
    }
}

// "version 2.2 is neither 2.0 nor 2.1": as short as names the value exactly.
inline std::string VersionRefusal(float version) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", version);
    if (std::strtof(text, nullptr) != version) std::snprintf(text, sizeof text, "%.9g", version);
    return std::string("version ") + text + " is neither 2.0 nor 2.1";
}

}  // namespace pmx

#endif
