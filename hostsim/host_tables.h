// Complete host tables for each host generation, from the member rows of
// host/abi_table.h: a member the simulated host's generation lacks is null
// (a host 8 hands out the shorter record of its day), and every other
// function member hostsim does not answer is a trap. A module that calls a
// neighbouring slot by mistake therefore gets a breach naming the member
// instead of a silent success.
#ifndef HOSTSIM_HOST_TABLES_H
#define HOSTSIM_HOST_TABLES_H

#include <type_traits>

#include "host/abi_table.h"

namespace hostsim {

// Generations as the member rows name them.
enum class HostGen { PRE8, V8_0, V8_2, V8_3, V9_0, V9_2, V9_2_1, V9_6, ND };

// Whether a host of this major version has members of the generation. A
// host 9 here is the newest one, with every member; below 9 only the members
// of the pre-8 headers and the 8.x additions. Members whose release is not
// documented (ND) count as absent from a host 8: the harder reading.
constexpr bool HostHas(int major, HostGen gen) {
    return major >= 9 || gen == HostGen::PRE8 || gen == HostGen::V8_0 || gen == HostGen::V8_2 ||
           gen == HostGen::V8_3;
}

// Records the breach: the module called a member it has no business calling.
void ReportTrap(const char *member);

namespace tables {

template <class T, class = void>
struct IsComplete : std::false_type {};
template <class T>
struct IsComplete<T, std::void_t<decltype(sizeof(T))>> : std::true_type {};

template <auto Member>
struct TrapName {
    static inline const char *name = nullptr;
};

template <auto Member, class F>
struct Trap;

template <auto Member, class R, class... A>
struct Trap<Member, R (*)(A...)> {
    static R Call(A...) {
        ReportTrap(TrapName<Member>::name);
        if constexpr (!std::is_void_v<R>) return R{};
    }
    // For members that take a host record by value whose layout is not
    // declared: a cdecl callee may ignore its arguments (the caller removes them).
    static R CallIgnoringArguments() {
        ReportTrap(TrapName<Member>::name);
        if constexpr (!std::is_void_v<R>) return R{};
    }
};

template <class F>
struct IsFunctionPointer : std::false_type {};
template <class R, class... A>
struct IsFunctionPointer<R (*)(A...)> : std::true_type {};

template <class F>
struct CompleteArguments;
template <class R, class... A>
struct CompleteArguments<R (*)(A...)> : std::bool_constant<(IsComplete<A>::value && ...)> {};

template <auto Member, class F>
void Fill(F &slot, const char *name, HostGen gen, int major) {
    if constexpr (IsFunctionPointer<F>::value) {
        if (!HostHas(major, gen)) {
            slot = nullptr;
        } else if (!slot) {
            TrapName<Member>::name = name;
            if constexpr (CompleteArguments<F>::value) {
                slot = &Trap<Member, F>::Call;
            } else {
                using Bare = void (*)(void);  // converts to any function pointer without a warning
                slot = reinterpret_cast<F>(
                    reinterpret_cast<Bare>(&Trap<Member, F>::CallIgnoringArguments));
            }
        }
    } else {
        (void)slot;
        (void)name;
        (void)gen;
        (void)major;
    }
}

}  // namespace tables

// Makes `table` what a host of this major version hands out: members of
// later generations null, every unanswered function member a trap. Members
// already set are kept (where the generation has them).
template <class T>
void CompleteTable(T &table, int major) {
#define HOSTSIM_TABLE_IGNORE(...)
#define HOSTSIM_TABLE_MEMBER(R, member, offset, offset64, gen)                               \
    if constexpr (std::is_same_v<T, R>)                                                     \
        tables::Fill<&R::member>(table.member, #R "." #member, HostGen::gen, major);
    HOST_ABI_RECORDS(HOSTSIM_TABLE_IGNORE, HOSTSIM_TABLE_MEMBER, HOSTSIM_TABLE_IGNORE)
#undef HOSTSIM_TABLE_MEMBER
#undef HOSTSIM_TABLE_IGNORE
}

}  // namespace hostsim

#endif
