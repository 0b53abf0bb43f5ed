// Every row of host/abi_table.h checked at compile time. In the Windows
// builds the offsets and sizes are the host's own (the i686 columns in the
// 32-bit build, the x86_64 columns in the 64-bit one), so a member in a wrong
// slot stops the build. The native x86_64 build lays the records out as the
// 64-bit host does and is held to the same columns; elsewhere the function
// tables still keep their slot numbers (one pointer-sized slot per member)
// and every constant its value.
#include <cstddef>

#include "host/abi_table.h"

namespace pmd {
namespace {

#if defined(_WIN32) && defined(__i386__)
constexpr bool kHostLayout = true;
#define PMD_ABI_PICK(i686, x86_64) (i686)
#elif defined(__x86_64__)
constexpr bool kHostLayout = true;
#define PMD_ABI_PICK(i686, x86_64) (x86_64)
#else
constexpr bool kHostLayout = false;
#define PMD_ABI_PICK(i686, x86_64) (i686)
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

#define PMD_ABI_RECORD(T, size, size64, form)                                                \
    template <>                                                                              \
    struct Form<T> {                                                                         \
        static constexpr bool table = PMD_ABI_FORM_##form;                                   \
    };                                                                                       \
    static_assert((size64) == (size) / 4 * 8 || !Form<T>::table, #T " is a table");         \
    static_assert(kHostLayout ? sizeof(T) == PMD_ABI_PICK(size, size64)                      \
                              : !Form<T>::table || sizeof(T) == (size) / 4 * kPtr,           \
                  #T " is " #size " bytes (" #size64 " on x86_64)");
#define PMD_ABI_MEMBER(T, member, offset, offset64, gen)                                     \
    static_assert((offset64) == (offset) / 4 * 8 || !Form<T>::table, #T " is a table");     \
    static_assert(kHostLayout ? offsetof(T, member) == PMD_ABI_PICK(offset, offset64)        \
                              : !Form<T>::table || offsetof(T, member) == (offset) / 4 * kPtr, \
                  #T "." #member " at offset " #offset " (" #offset64 " on x86_64)");
#define PMD_ABI_ARM(T, arm, size, size64, gen)                                               \
    static_assert(offsetof(T, arm) == 0, #T "." #arm " at offset 0");                        \
    static_assert(!kHostLayout || sizeof(T::arm) == PMD_ABI_PICK(size, size64),              \
                  #T "." #arm " is " #size " bytes (" #size64 " on x86_64)");

HOST_ABI_RECORDS(PMD_ABI_RECORD, PMD_ABI_MEMBER, PMD_ABI_ARM)

#define PMD_ABI_CONST(name, value)                                                           \
    static_assert(static_cast<unsigned long long>(name) == (value##ull), #name " is " #value);
#define PMD_ABI_TEXT(name, value) static_assert(SameText(name, value), #name " is " #value);

HOST_ABI_CONSTANTS(PMD_ABI_CONST, PMD_ABI_TEXT)

}  // namespace
}  // namespace pmd
