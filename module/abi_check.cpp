// Every row of host/abi_table.h checked at compile time. In the 32-bit
// Windows build the offsets and sizes are the host's own, so a member in a
// wrong slot stops the build; elsewhere the function tables still keep their
// slot numbers (one pointer-sized slot per member) and every constant its value.
#include <cstddef>

#include "host/abi_table.h"

namespace pmd {
namespace {

#if defined(_WIN32) && defined(__i386__)
constexpr bool kHostLayout = true;
#else
constexpr bool kHostLayout = false;
#endif

constexpr std::size_t kPtr = sizeof(void *);

template <class T>
struct Form;  // every record has a size row

constexpr bool SameText(const char *a, const char *b) {
    for (; *a && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

#define PMD_ABI_FORM_TABLE true
#define PMD_ABI_FORM_PLAIN false

#define PMD_ABI_RECORD(T, size, form)                                                        \
    template <>                                                                              \
    struct Form<T> {                                                                         \
        static constexpr bool table = PMD_ABI_FORM_##form;                                   \
    };                                                                                       \
    static_assert(kHostLayout ? sizeof(T) == (size)                                          \
                              : !Form<T>::table || sizeof(T) == (size) / 4 * kPtr,           \
                  #T " is " #size " bytes");
#define PMD_ABI_MEMBER(T, member, offset, gen)                                               \
    static_assert(kHostLayout ? offsetof(T, member) == (offset)                              \
                              : !Form<T>::table || offsetof(T, member) == (offset) / 4 * kPtr, \
                  #T "." #member " at offset " #offset);
#define PMD_ABI_ARM(T, arm, size, gen)                                                       \
    static_assert(offsetof(T, arm) == 0, #T "." #arm " at offset 0");                        \
    static_assert(!kHostLayout || sizeof(T::arm) == (size), #T "." #arm " is " #size " bytes");

HOST_ABI_RECORDS(PMD_ABI_RECORD, PMD_ABI_MEMBER, PMD_ABI_ARM)

#define PMD_ABI_CONST(name, value)                                                           \
    static_assert(static_cast<unsigned long long>(name) == (value##ull), #name " is " #value);
#define PMD_ABI_TEXT(name, value) static_assert(SameText(name, value), #name " is " #value);

HOST_ABI_CONSTANTS(PMD_ABI_CONST, PMD_ABI_TEXT)

}  // namespace
}  // namespace pmd
