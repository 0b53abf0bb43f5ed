// Point IDs to their positions in a list, by open addressing.
#ifndef EXPORT_POINT_INDEX_H
#define EXPORT_POINT_INDEX_H

#include <cstddef>
#include <cstdint>

#include "host/lwmeshinfo.h"
#include "module/alloc.h"

namespace pmd {

class PointIndex {
public:
    // Positions in items, each known by idOf(item); a later duplicate keeps
    // the first position. False when out of memory.
    template <class T, class IdOf>
    bool Build(const T *items, std::size_t count, IdOf idOf) {
        std::size_t capacity = 16;
        while (capacity < count * 2) capacity <<= 1;
        if (!slots_.Allocate(capacity)) return false;
        mask_ = capacity - 1;
        for (auto &slot : slots_) slot.position = -1;
        for (std::size_t i = 0; i < count; ++i) {
            const LWPntID id = idOf(items[i]);
            Slot &slot = Find(id);
            if (slot.position < 0) {
                slot.id = id;
                slot.position = static_cast<int32_t>(i);
            }
        }
        return true;
    }
    // The first position of id, or -1.
    int32_t Lookup(LWPntID id) const {
        std::size_t i = Home(id);
        while (slots_[i].position >= 0 && slots_[i].id != id) i = (i + 1) & mask_;
        return slots_[i].position;
    }

private:
    struct Slot {
        LWPntID id;
        int32_t position;  // -1: empty
    };
    // IDs are addresses: their low bits say little, so they are mixed first.
    std::size_t Home(LWPntID id) const {
        uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(id));
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        return static_cast<std::size_t>(h) & mask_;
    }
    Slot &Find(LWPntID id) {
        std::size_t i = Home(id);
        while (slots_[i].position >= 0 && slots_[i].id != id) i = (i + 1) & mask_;
        return slots_[i];
    }
    Table<Slot> slots_;
    std::size_t mask_ = 0;
};

}  // namespace pmd

#endif
