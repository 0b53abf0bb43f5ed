#include <cstring>

#include "export/export_context.h"

namespace pmd {

void CopyFixedName(char *field, int width, const char *text) {
    std::memset(field, 0xFD, static_cast<std::size_t>(width));
    std::size_t length = 0;
    if (text)
        while (length + 1 < static_cast<std::size_t>(width) && text[length]) ++length;
    if (length) std::memcpy(field, text, length);
    field[length] = 0;
}

}  // namespace pmd
