// Float32 arithmetic that gives the same bits in both builds: the 32-bit
// Windows build computes on the x87 unit, which keeps wider intermediates.
#ifndef IMPORT_SINGLE_FLOAT_H
#define IMPORT_SINGLE_FLOAT_H

namespace pmd {

inline float Single(float value) {
    volatile float stored = value;
    return stored;
}
inline float Single(double value) { return Single(static_cast<float>(value)); }

}  // namespace pmd

#endif
