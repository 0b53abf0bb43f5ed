#include <cstdio>
#include <cstring>

#include "module/alloc.h"
#include "platform/files.h"
#include "platform/replace_file.h"
#include "pmd/pmd_file.h"

namespace pmd {
namespace {

// The file's bytes as a budget: a count is believed only as far as the bytes
// left can hold its records, so no count sizes an allocation the file cannot
// fill.
class FileBytes {
public:
    FileBytes(std::FILE *file, uint64_t remaining) : file_(file), remaining_(remaining) {}

    bool Fits(uint64_t count, uint64_t recordSize) const {
        return count <= remaining_ / recordSize;
    }
    bool AtEnd() const { return remaining_ == 0; }
    bool Read(void *into, uint64_t bytes) {
        if (bytes > remaining_ || bytes > SIZE_MAX) return false;
        const std::size_t got = std::fread(into, 1, static_cast<std::size_t>(bytes), file_);
        remaining_ -= got;
        return got == bytes;
    }
    // Passes over bytes that are not kept (only while looking for where a
    // short file ends).
    bool Skip(uint64_t bytes) {
        unsigned char scratch[4096];
        while (bytes > 0) {
            const uint64_t part = bytes < sizeof scratch ? bytes : sizeof scratch;
            if (!Read(scratch, part)) return false;
            bytes -= part;
        }
        return true;
    }

private:
    std::FILE *file_;
    uint64_t remaining_;
};

struct FileCloser {
    std::FILE *file;
    ~FileCloser() { std::fclose(file); }
};

// count records of a size the file gives elsewhere. Null when read, else
// label (also when the array could not be had).
template <class Record>
const char *ReadBlock(FileBytes &in, uint64_t count, Record **recordsOut, const char *label) {
    if (count == 0) return nullptr;
    if (!in.Fits(count, sizeof(Record)) || count > SIZE_MAX) return label;
    // The block read fills every byte; only a failed read leaves zeros.
    Record *records = static_cast<Record *>(
        AllocUninitialized(static_cast<std::size_t>(count), sizeof(Record)));
    if (!records) return label;
    *recordsOut = records;
    if (!in.Read(records, count * sizeof(Record))) {
        std::memset(static_cast<void *>(records), 0, static_cast<std::size_t>(count) * sizeof(Record));
        return label;
    }
    return nullptr;
}

// A section of fixed-size records after its count. Null when read, else the
// label of the read that fell short (or of the array that could not be had).
template <class Count, class Record>
const char *ReadRecords(FileBytes &in, Count *countOut, Record **recordsOut,
                        const char *countLabel, const char *recordsLabel) {
    Count count = 0;
    if (!in.Read(&count, sizeof count)) return countLabel;
    const char *failed = ReadBlock(in, count, recordsOut, recordsLabel);
    if (*recordsOut) *countOut = count;
    return failed;
}

// IK records and skins: a fixed head, then a list whose length the head
// gives. Entry is PmdIkChain or PmdSkin; Traits says where the list lives.
struct IkTraits {
    using Entry = PmdIkChain;
    using Head = PmdIkChainHead;
    using Item = uint16_t;
    static uint64_t Length(const Head &head) { return head.chainLength; }
    static void ClearLength(Head &head) { head.chainLength = 0; }
    static Item *&List(Entry &entry) { return entry.chain; }
};

struct SkinTraits {
    using Entry = PmdSkin;
    using Head = PmdSkinHead;
    using Item = PmdSkinPoint;
    static uint64_t Length(const Head &head) { return head.pointCount; }
    static void ClearLength(Head &head) { head.pointCount = 0; }
    static Item *&List(Entry &entry) { return entry.points; }
};

template <class Traits>
const char *ReadHeadedRecords(FileBytes &in, uint16_t *countOut, typename Traits::Entry **entriesOut,
                              const char *countLabel, const char *headLabel,
                              const char *listLabel) {
    using Entry = typename Traits::Entry;
    using Head = typename Traits::Head;
    using Item = typename Traits::Item;

    uint16_t count = 0;
    if (!in.Read(&count, sizeof count)) return countLabel;
    if (count == 0) return nullptr;

    if (!in.Fits(count, sizeof(Head))) {
        // Not even the heads fit: the file is short. Walk it without keeping
        // anything to name the read that falls short.
        for (uint16_t i = 0; i < count; ++i) {
            Head head;
            if (!in.Read(&head, sizeof head)) return headLabel;
            const uint64_t length = Traits::Length(head);
            if (!in.Fits(length, sizeof(Item)) || !in.Skip(length * sizeof(Item)))
                return listLabel;
        }
        return headLabel;  // not reached: the heads did not fit
    }

    Entry *entries = static_cast<Entry *>(AllocZeroed(count, sizeof(Entry)));
    if (!entries) return headLabel;
    *entriesOut = entries;
    *countOut = count;
    for (uint16_t i = 0; i < count; ++i) {
        Head head;
        if (!in.Read(&head, sizeof head)) return headLabel;
        Entry &entry = entries[i];
        entry.head = head;
        const uint64_t length = Traits::Length(head);
        if (length == 0) continue;
        // A list that is not there leaves a head that promises none.
        if (!in.Fits(length, sizeof(Item))) {
            Traits::ClearLength(entry.head);
            return listLabel;
        }
        Item *items =
            static_cast<Item *>(AllocUninitialized(static_cast<std::size_t>(length), sizeof(Item)));
        if (!items) {
            Traits::ClearLength(entry.head);
            return listLabel;
        }
        Traits::List(entry) = items;
        if (!in.Read(items, length * sizeof(Item))) {
            std::memset(static_cast<void *>(items), 0, static_cast<std::size_t>(length) * sizeof(Item));
            return listLabel;
        }
    }
    return nullptr;
}

const char *ReadCore(FileBytes &in, PmdModel *m) {
    const char *failed = nullptr;
    if ((failed = ReadRecords(in, &m->vertexCount, &m->vertices, "vertNum", "vert"))) return failed;
    if ((failed = ReadRecords(in, &m->indexCount, &m->indices, "polyNum", "poly"))) return failed;
    if ((failed = ReadRecords(in, &m->surfaceCount, &m->surfaces, "surfNum", "surface"))) return failed;
    if ((failed = ReadRecords(in, &m->boneCount, &m->bones, "boneNum", "bone"))) return failed;
    if ((failed = ReadHeadedRecords<IkTraits>(in, &m->ikCount, &m->ikChains, "IK ChainNum",
                                              "IK Chain", "IK ChainIdxs")))
        return failed;
    if ((failed = ReadHeadedRecords<SkinTraits>(in, &m->skinCount, &m->skins, "skinNum",
                                                "skinNum", "skinPnt")))
        return failed;
    if ((failed = ReadRecords(in, &m->skinDisplayCount, &m->skinDisplay, "tree skinNum",
                              "tree skinIdx")))
        return failed;
    if ((failed = ReadRecords(in, &m->boneGroupCount, &m->boneGroups, "tree rootNum",
                              "tree rootNames")))
        return failed;
    return ReadRecords(in, &m->boneDisplayCount, &m->boneDisplay, "tree childNum",
                       "tree childNames");
}

// The English flag and the names it announces: one per bone, per skin but
// the base, and per bone group.
const char *ReadEnglish(FileBytes &in, PmdModel *m) {
    if (!in.Read(&m->englishFlag, 1)) return "englishFlag";
    if (m->englishFlag == 0) return nullptr;
    if (!in.Read(&m->english, sizeof m->english)) return "englishHeader";
    const char *failed = nullptr;
    if ((failed = ReadBlock(in, m->boneCount, &m->englishBoneNames, "englishBones"))) return failed;
    if ((failed = ReadBlock(in, EnglishSkinCount(*m), &m->englishSkinNames, "englishSkins")))
        return failed;
    return ReadBlock(in, m->boneGroupCount, &m->englishGroupNames, "englishGroups");
}

// Older files end after the bone display list or after any extension
// section; a section that is begun must be whole.
const char *ReadExtensions(FileBytes &in, PmdModel *m) {
    const char *failed = nullptr;
    if (in.AtEnd()) return nullptr;
    if ((failed = ReadEnglish(in, m))) return failed;
    m->extensionSections = kPmdEnglish;
    if (in.AtEnd()) return nullptr;
    if (!in.Read(m->toonNames, sizeof m->toonNames)) return "toonNames";
    m->extensionSections = kPmdToons;
    if (in.AtEnd()) return nullptr;
    if ((failed = ReadRecords(in, &m->rigidBodyCount, &m->rigidBodies, "rigidNum", "rigid")))
        return failed;
    m->extensionSections = kPmdRigidBodies;
    if (in.AtEnd()) return nullptr;
    if ((failed = ReadRecords(in, &m->jointCount, &m->joints, "jointNum", "joint"))) return failed;
    m->extensionSections = kPmdJoints;
    return nullptr;  // what follows the joints is no part of the model
}

const char *ReadSections(FileBytes &in, PmdModel *m) {
    const char *failed = ReadCore(in, m);
    return failed ? failed : ReadExtensions(in, m);
}

bool IsPmdHeader(const PmdHeader &header) {
    // Exactly 1.0; a NaN compares unequal too.
    return std::memcmp(header.magic, "Pmd", 3) == 0 && header.version == 1.0f;
}

}  // namespace

int PmdReadFile(LWObjectImport *request, PmdHeader *header, PmdModel *model) {
    if (!request || !header || !model) return 1;
    std::FILE *file = platform::OpenFile(request->filename, "rb");
    if (!file) {
        request->result = LWOBJIM_BADFILE;
        return 1;
    }
    // Skins and IK records come as many small reads: fewer, larger refills.
    // The C library may ignore the size unless it is given the buffer, so the
    // buffer is ours; it outlives the stream (closed first).
    char buffer[1 << 15];
    FileCloser closer{file};
    std::setvbuf(file, buffer, _IOFBF, sizeof buffer);
    uint64_t size = 0;
    if (!platform::RemainingBytes(file, &size)) {
        request->result = LWOBJIM_BADFILE;
        return 1;
    }
    FileBytes in(file, size);
    if (!in.Read(header, sizeof *header) || !IsPmdHeader(*header)) return 1;

    const std::size_t room = PmdFailureRoom(request);
    request->result = LWOBJIM_FAILED;
    *model = PmdModel{};

    const char *failed = ReadSections(in, model);
    if (!failed) return 0;
    PmdSetFailureText(request, room, failed);
    return -1;
}

std::size_t PmdFailureRoom(const LWObjectImport *request) {
    return request->failedLen > 0 ? static_cast<std::size_t>(request->failedLen) : 0;
}

void PmdSetFailureText(LWObjectImport *request, std::size_t room, const char *text) {
    if (!request->failedBuf || room == 0) return;
    std::size_t length = std::strlen(text);
    if (length >= room) length = room - 1;
    std::memcpy(request->failedBuf, text, length);
    request->failedBuf[length] = '\0';
}

}  // namespace pmd
