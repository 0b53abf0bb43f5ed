// Nothing may be thrown across the host boundary: every activation runs its
// body through this and turns an escaped exception into "did nothing".
#ifndef MODULE_ACTIVATION_GUARD_H
#define MODULE_ACTIVATION_GUARD_H

namespace pmd {

template <class Body>
int GuardActivation(Body body) noexcept {
    try {
        return body();
    } catch (...) {
        return 0;
    }
}

}  // namespace pmd

#endif
