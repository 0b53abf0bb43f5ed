// Nothing may be thrown across the host boundary: every activation runs its
// body through this and turns an escaped exception into "did nothing".
#ifndef MODULE_ACTIVATION_GUARD_H
#define MODULE_ACTIVATION_GUARD_H

#include "host/lwserver.h"

namespace pmd {

// The host offers its newest version of the class first and steps down on
// AFUNC_BADVERSION. Only the version whose records the server was written
// for is taken: any other would hand it a record it cannot know.
template <class Body>
int GuardActivation(int version, int known, Body body) noexcept {
    if (version != known) return AFUNC_BADVERSION;
    try {
        return body();
    } catch (...) {
        return 0;
    }
}

}  // namespace pmd

#endif
