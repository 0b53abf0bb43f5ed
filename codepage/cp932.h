// Code page 932 (Shift-JIS as Windows has it) to and from Unicode, by one
// table carried in the module: the same bytes on every platform, with no
// call to a system converter. The host's texts are Shift-JIS; PMX names are
// Unicode (UTF-8 in memory).
#ifndef CODEPAGE_CP932_H
#define CODEPAGE_CP932_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace pmd {

// What a byte sequence the code page does not define decodes to.
constexpr uint32_t kNoCharacter = 0xFFFFFFFFu;
// Shown in place of a character Shift-JIS lacks, as Windows does.
constexpr char kSjisReplacement = '?';

// The character at text[*pos], moving *pos past it (one or two bytes). A
// byte that starts no character, or a lead byte without a valid trail,
// gives kNoCharacter and moves one byte.
uint32_t SjisNext(const char *text, std::size_t length, std::size_t *pos);
// The Shift-JIS bytes of a character into out: 1 or 2, or 0 when the code
// page has none.
unsigned SjisEncode(uint32_t codePoint, char (&out)[2]);

// UTF-8 to Shift-JIS. Characters Shift-JIS lacks (and invalid UTF-8) become
// kSjisReplacement; the result is true when the text comes back exactly from
// its Shift-JIS form.
bool Utf8ToSjis(const char *utf8, std::size_t length, std::string *sjis);
inline bool Utf8ToSjis(const std::string &utf8, std::string *sjis) {
    return Utf8ToSjis(utf8.data(), utf8.size(), sjis);
}
// Shift-JIS to UTF-8. Bytes that are no character become U+FFFD; false then.
bool SjisToUtf8(const char *sjis, std::size_t length, std::string *utf8);
inline bool SjisToUtf8(const std::string &sjis, std::string *utf8) {
    return SjisToUtf8(sjis.data(), sjis.size(), utf8);
}

}  // namespace pmd

#endif
