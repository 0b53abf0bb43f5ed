// Shift-JIS (code page 932) to and from UTF-8, for the workbench and tests.
#ifndef PLATFORM_SJIS_H
#define PLATFORM_SJIS_H

#include <string>

namespace platform {

// Bytes that do not convert are shown as "\xNN".
std::string SjisToUtf8(const std::string &sjis);
// Empty result when the text cannot be written in Shift-JIS.
std::string Utf8ToSjis(const std::string &utf8);

}  // namespace platform

#endif
