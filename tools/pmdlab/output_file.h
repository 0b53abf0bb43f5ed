// Files pmdlab writes itself (pictures, the sample's texture): through the
// same temporary file and rename as the module's PMD writer, so a failed
// write never leaves half a file where the old one was.
#ifndef TOOLS_PMDLAB_OUTPUT_FILE_H
#define TOOLS_PMDLAB_OUTPUT_FILE_H

#include <string>

namespace pmdlab {

// Replaces path with bytes. False with the reason, naming the file, in *why.
bool ReplaceFileWith(const std::string &path, const std::string &bytes, std::string *why);

}  // namespace pmdlab

#endif
