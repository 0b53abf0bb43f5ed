/*
 * Converts text between Shift-JIS and UTF-8 through the system's own converter: by way of UTF-16
 * on Windows, through iconv elsewhere. Both directions rest on Convert, which is all or nothing.
 * When it fails, SjisToUtf8 tries again character by character, while Utf8ToSjis gives an empty
 * string.
 */
#include "platform/sjis.h"

#include <cstdio>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace platform {
namespace {

#if defined(_WIN32)
const unsigned kSjis = 932;
const unsigned kUtf8 = CP_UTF8;

// One whole conversion; false when any character does not convert.
bool Convert(const std::string &in, unsigned fromCp, unsigned toCp, std::string *out) {
    out->clear();
    if (in.empty()) return true;
    int wide = MultiByteToWideChar(fromCp, MB_ERR_INVALID_CHARS, in.data(), (int)in.size(), nullptr, 0);
    if (wide <= 0) return false;
    std::vector<wchar_t> w(wide);
    MultiByteToWideChar(fromCp, 0, in.data(), (int)in.size(), w.data(), wide);
    BOOL lossy = FALSE;
    // WideCharToMultiByte refuses this flag for UTF-8, so it is passed only for other code pages,
    // where it tells that a character was replaced by the default one.
    BOOL *lossyArg = toCp == CP_UTF8 ? nullptr : &lossy;
    int bytes = WideCharToMultiByte(toCp, 0, w.data(), wide, nullptr, 0, nullptr, lossyArg);
    if (bytes <= 0) return false;
    out->assign(bytes, '\0');
    WideCharToMultiByte(toCp, 0, w.data(), wide, &(*out)[0], bytes, nullptr, lossyArg);
    return !lossy;
}
#else
const char *const kSjis = "CP932";
const char *const kUtf8 = "UTF-8";

bool Convert(const std::string &in, const char *from, const char *to, std::string *out) {
    out->clear();
    if (in.empty()) return true;
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1) return false;
    std::vector<char> inBuf(in.begin(), in.end());
    char *src = inBuf.data();
    size_t srcLeft = inBuf.size();
    // Room for four bytes out per byte in, plus 16, since the single iconv call cannot grow it: 10
    // bytes get 56.
    std::vector<char> outBuf(in.size() * 4 + 16);
    char *dst = outBuf.data();
    size_t dstLeft = outBuf.size();
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == (size_t)-1 || srcLeft != 0) return false;
    out->assign(outBuf.data(), dst - outBuf.data());
    return true;
}
#endif

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

}  // namespace

std::string SjisToUtf8(const std::string &sjis) {
    std::string whole;
    if (Convert(sjis, kSjis, kUtf8, &whole)) return whole;
    // Character by character, so one bad byte does not hide the rest.
    std::string out;
    for (std::size_t i = 0; i < sjis.size();) {
        unsigned char c = static_cast<unsigned char>(sjis[i]);
        // A lead byte takes the next byte along, unless it is the last of the string and has to be
        // tried alone.
        std::size_t len = (IsLeadByte(c) && i + 1 < sjis.size()) ? 2 : 1;
        std::string piece;
        if (Convert(sjis.substr(i, len), kSjis, kUtf8, &piece)) {
            out += piece;
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
            // Only the first byte of a failed pair is passed over: 0x81 0x20 gives "\x81", then
            // the space.
            len = 1;
        }
        i += len;
    }
    return out;
}

std::string Utf8ToSjis(const std::string &utf8) {
    std::string out;
    if (!Convert(utf8, kUtf8, kSjis, &out)) return std::string();
    return out;
}

}  // namespace platform
