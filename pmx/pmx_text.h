// UTF-16LE and UTF-8, for PMX texts. Small and self-contained: no locale,
// no system converter, the same result on every platform.
#ifndef PMX_PMX_TEXT_H
#define PMX_PMX_TEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace pmx {

// Appends code point cp as UTF-8. Surrogates (D800-DFFF) get their
// three-byte form, so that a lone one read from UTF-16 is written back.
void AppendUtf8(std::string *out, uint32_t cp);

// UTF-16LE bytes (an even count) to UTF-8, appended. Pairs become one code
// point; a lone surrogate keeps its three-byte form. False for an odd count.
bool Utf16ToUtf8(const uint8_t *data, std::size_t bytes, std::string *out);

// The most bytes of UTF-8 that `bytes` bytes of UTF-16LE can become: three
// per code unit (a pair, two units, becomes four).
constexpr std::size_t Utf8Room(std::size_t bytes) { return bytes / 2 * 3; }

// The same conversion into out, which has Utf8Room(bytes) bytes of room;
// returns the bytes written. bytes is even.
std::size_t Utf16ToUtf8(const uint8_t *data, std::size_t bytes, char *out);

// UTF-8 to UTF-16LE bytes, appended. Accepts what Utf16ToUtf8 makes (lone
// surrogates included); an invalid sequence becomes U+FFFD.
void Utf8ToUtf16(const char *text, std::size_t length, std::string *out);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(const char *text, std::size_t length);

// The code point at text[*pos], moving *pos past it. Lone surrogates in
// their three-byte form are returned as they are; an invalid sequence gives
// U+FFFD and moves one byte. False at the end.
bool NextCodePoint(const char *text, std::size_t length, std::size_t *pos, uint32_t *cp);

// Code units the text takes in UTF-16 (what readers count as characters).
std::size_t Utf16Length(const char *text, std::size_t length);

}  // namespace pmx

#endif
