// What a user installs is one DLL (PE32 for the 32-bit host, PE32+ for the
// 64-bit one): its export directory names the module and holds exactly the
// descriptor, and it needs only Windows' own DLLs.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// The module is looked for beside the running executable, so the working directory does not
// matter. The + 1 keeps the separator; if there is none, npos + 1 wraps to 0 and the bare file
// name is left.
std::string ModulePath() {
    char exe[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string path(exe, n);
    return path.substr(0, path.find_last_of("\\/") + 1) + "Morv_PMD_Helper.p";
}

// Works on the bytes as they lie on disk, not as Windows maps them, so an RVA has to go through
// Offset before it can index the file. Numeric reads past the end throw, which ends the test as a
// failure.
class PeImage {
public:
    explicit PeImage(std::vector<unsigned char> bytes) : b_(std::move(bytes)) {}
    uint32_t U32(std::size_t at) const {
        if (at + 4 > b_.size()) throw std::out_of_range("u32");
        // The top byte is widened first: as a plain int, a value of 0x80 or more would be shifted
        // into the sign bit.
        return b_[at] | b_[at + 1] << 8 | b_[at + 2] << 16 | static_cast<uint32_t>(b_[at + 3]) << 24;
    }
    uint16_t U16(std::size_t at) const {
        if (at + 2 > b_.size()) throw std::out_of_range("u16");
        return static_cast<uint16_t>(b_[at] | b_[at + 1] << 8);
    }
    std::string Text(std::size_t at) const {
        std::string s;
        while (at < b_.size() && b_[at]) s += static_cast<char>(b_[at++]);
        return s;
    }
    std::size_t pe() const { return U32(0x3C); }
    // The signature takes 4 bytes and the COFF header after it 20.
    std::size_t optional() const { return pe() + 24; }
    // Finds the section whose address range holds the RVA and moves it to that section's file
    // data. With a section at RVA 0x1000 stored at 0x400, 0x1010 becomes 0x410.
    std::size_t Offset(uint32_t rva) const {
        const std::size_t sections = optional() + U16(pe() + 20);
        for (int i = 0; i < U16(pe() + 6); ++i) {
            const std::size_t s = sections + 40 * i;
            const uint32_t va = U32(s + 12), size = std::max(U32(s + 8), U32(s + 16));
            if (rva >= va && rva < va + size) return rva - va + U32(s + 20);
        }
        throw std::out_of_range("rva");
    }
    // The directories follow the fields of the optional header: 96 bytes of
    // them in PE32, 112 in PE32+.
    uint32_t Directory(int index) const {
        const std::size_t fields = U16(optional()) == 0x20B ? 112 : 96;
        // An entry is 8 bytes, the RVA first and then the size, so entry 1 of a PE32 file lies 104
        // bytes into the optional header.
        return U32(optional() + fields + 8 * index);
    }

private:
    std::vector<unsigned char> b_;
};

#ifdef _WIN64
constexpr uint16_t kMachine = 0x8664;  // x86_64
constexpr uint16_t kOptionalMagic = 0x20B;  // PE32+
#else
constexpr uint16_t kMachine = 0x014C;  // i386
constexpr uint16_t kOptionalMagic = 0x10B;  // PE32
#endif

TEST(ModuleFile, IsADllOfThisArchitectureExportingOnlyTheDescriptor) {
    const auto bytes = testsupport::ReadFileBytes(ModulePath());
    ASSERT_GT(bytes.size(), 1024u) << ModulePath();
    PeImage pe(bytes);
    ASSERT_EQ(pe.U32(pe.pe()), 0x00004550u);       // "PE\0\0"
    EXPECT_EQ(pe.U16(pe.pe() + 4), kMachine);
    EXPECT_TRUE(pe.U16(pe.pe() + 22) & 0x2000);     // a DLL
    EXPECT_EQ(pe.U16(pe.optional()), kOptionalMagic);

    const std::size_t exports = pe.Offset(pe.Directory(0));
    EXPECT_EQ(pe.Text(pe.Offset(pe.U32(exports + 12))), "Morv_PMD_Helper.p");
    EXPECT_EQ(pe.U32(exports + 20), 1u);  // functions
    // Stops the test here if the count differs, because the name table is read next.
    ASSERT_EQ(pe.U32(exports + 24), 1u);  // names
    // The table holds RVAs, not text, so a name takes a second translation.
    const std::size_t names = pe.Offset(pe.U32(exports + 32));
    EXPECT_EQ(pe.Text(pe.Offset(pe.U32(names))), "_mod_descrip");
}

TEST(ModuleFile, ImportsOnlyWindowsSystemDlls) {
    PeImage pe(testsupport::ReadFileBytes(ModulePath()));
    const std::set<std::string> system = {"kernel32.dll", "user32.dll", "msvcrt.dll",
                                          "advapi32.dll", "ntdll.dll"};
    std::vector<std::string> imported;
    // Import descriptors are 20 bytes long with the DLL name's RVA at 12; one without a name ends
    // the list.
    for (std::size_t at = pe.Offset(pe.Directory(1)); pe.U32(at + 12) != 0; at += 20) {
        std::string name = pe.Text(pe.Offset(pe.U32(at + 12)));
        // Linkers spell DLL names in either case, as in KERNEL32.dll, while the set is lower case.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        imported.push_back(name);
    }
    // Without this an empty list would pass the loop below unchecked.
    EXPECT_FALSE(imported.empty());
    for (const auto &name : imported) EXPECT_TRUE(system.count(name)) << name;
}

}  // namespace
