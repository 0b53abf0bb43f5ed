// What a Modeler object can carry of a model. The loaders refuse a model
// past these whole: cut to fit, its bones would be numbered wrong or its
// display lists and records lost, and the exporters would write that.
#ifndef IMPORT_LOADER_LIMITS_H
#define IMPORT_LOADER_LIMITS_H

#include <cstddef>
#include <cstdint>

#include "pmd/pmd_model.h"
#include "pmx/pmx_model.h"

namespace pmd {

// The skelegons' bone tags number bones in 16 bits, 0xFFFF for none.
constexpr std::size_t kObjectMaxBones = 65535;
// An IK bone's chain tag counts its links in 8 bits.
constexpr std::size_t kObjectMaxIkLinks = 255;
// Layer numbers reach the host in 16 bits (signed).
constexpr int64_t kObjectMaxLayers = INT16_MAX + 1;

constexpr std::size_t kLimitTextSize = 96;

// False when the model does not fit; the text then names what and the limit.
bool PmdFitsObject(const PmdModel &m, char (&text)[kLimitTextSize]);
bool PmxFitsObject(const pmx::Model &m, char (&text)[kLimitTextSize]);

}  // namespace pmd

#endif
