// What the harnesses share: the input as a file, as the readers want it.
#ifndef FUZZ_FUZZ_SUPPORT_H
#define FUZZ_FUZZ_SUPPORT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzzsupport {

// Writes the input to a per-process scratch file with the given extension
// and returns its path.
std::string InputAsFile(const uint8_t *data, std::size_t size, const char *extension);

}  // namespace fuzzsupport

#endif
