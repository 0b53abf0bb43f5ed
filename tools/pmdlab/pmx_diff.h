// Field-by-field comparison of two PMX models, by section and index.
#ifndef TOOLS_PMDLAB_PMX_DIFF_H
#define TOOLS_PMDLAB_PMX_DIFF_H

#include <string>
#include <vector>

#include "pmx/pmx_model.h"
#include "tools/pmdlab/pmd_diff.h"

namespace pmdlab {

// Every field the files hold, in both orders alike (a's value first).
// Fields a record's flags or kind leave out of the file are not compared.
// Without exact, how the file is laid out does not count: text encoding,
// index sizes, globals past the eighth, the fourth magic byte, bytes after
// the last section, whether a 2.1 file has its soft body count; and floats
// compare by value (0 = -0). With exact all of these count and floats
// compare by their bits.
std::vector<PmdDifference> DiffPmx(const pmx::Model &a, const pmx::Model &b, bool exact);

}  // namespace pmdlab

#endif
