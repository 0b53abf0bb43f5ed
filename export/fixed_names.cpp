/*
 * Fills fixed-width text fields over 0xFD padding and cuts text that is too long; one routine
 * keeps room for a terminator, the other may use the whole width.
 */
#include <cstring>

#include "export/export_context.h"

namespace pmd {

void CopyFixedName(char *field, int width, const char *text) {
    std::memset(field, 0xFD, static_cast<std::size_t>(width));
    const std::size_t room = static_cast<std::size_t>(width) - 1;
    std::size_t length = 0;
    // One byte past the room tells whether the text must be cut.
    if (text)
        while (length <= room && text[length]) ++length;
    if (length > room) length = SjisCutLength(text, length, room);
    if (length) std::memcpy(field, text, length);
    field[length] = 0;
}

void CopyWholeField(char *field, int width, const char *text, std::size_t length) {
    std::memset(field, 0xFD, static_cast<std::size_t>(width));
    if (length > static_cast<std::size_t>(width)) length = static_cast<std::size_t>(width);
    std::memcpy(field, text, length);
    // Text that fills the width exactly gets no terminator, so a reader must stop at the width.
    if (length < static_cast<std::size_t>(width)) field[length] = 0;
}

}  // namespace pmd
