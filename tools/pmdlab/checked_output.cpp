/*
 * Passes stream bytes straight to a C stream without a buffer of its own. Each write or flush
 * clears errno, makes one stdio call and lets Failed keep the first error, after which nothing
 * more is sent.
 */
#include "tools/pmdlab/checked_output.h"

#include <cerrno>

namespace pmdlab {

bool CheckedOutput::Failed() {
    if (!failed_) {
        failed_ = true;
        error_ = errno;
    }
    return false;
}

std::streambuf::int_type CheckedOutput::overflow(int_type c) {
    // An eof argument carries no character, so this reports success without writing.
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    if (failed_) return traits_type::eof();
    errno = 0;
    if (std::fputc(traits_type::to_char_type(c), file_) == EOF) {
        Failed();
        return traits_type::eof();
    }
    return c;
}

std::streamsize CheckedOutput::xsputn(const char *bytes, std::streamsize n) {
    if (failed_ || n <= 0) return failed_ ? 0 : n;
    errno = 0;
    const std::size_t put = std::fwrite(bytes, 1, static_cast<std::size_t>(n), file_);
    if (put != static_cast<std::size_t>(n)) Failed();
    return static_cast<std::streamsize>(put);
}

int CheckedOutput::sync() {
    if (failed_) return -1;
    errno = 0;
    if (std::fflush(file_) != 0) {
        Failed();
        return -1;
    }
    return 0;
}

bool CheckedOutput::Finish() {
    // The result can be dropped because a failed flush sets failed_.
    sync();
    return !failed_;
}

}  // namespace pmdlab
