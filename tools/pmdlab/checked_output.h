// stdout as pmdlab writes its data there: every write is checked, so a full
// device or a closed pipe is a failure to report, not lost output.
#ifndef TOOLS_PMDLAB_CHECKED_OUTPUT_H
#define TOOLS_PMDLAB_CHECKED_OUTPUT_H

#include <cstdio>
#include <streambuf>

namespace pmdlab {

// A stream buffer that hands its bytes to a C stream and remembers the
// first failure (its errno); nothing more goes out after one.
class CheckedOutput : public std::streambuf {
public:
    explicit CheckedOutput(std::FILE *file) : file_(file) {}
    // Flushes what the C stream holds; true when every byte went out.
    bool Finish();
    // errno of the first failed write, 0 when none failed.
    int error() const { return error_; }
    bool failed() const { return failed_; }

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char *bytes, std::streamsize n) override;
    int sync() override;

private:
    bool Failed();

    std::FILE *file_;
    bool failed_ = false;
    int error_ = 0;
};

}  // namespace pmdlab

#endif
