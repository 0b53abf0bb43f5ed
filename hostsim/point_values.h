// A vertex map's values by point. A real model sets a few hundred thousand
// values on import, and its export asks every map about every point: a heap
// node and a vector per value made these the host's largest costs.
//
// Points carry a number, dense within their object; a map finds a point's
// entry through pages of slots indexed by that number, so a lookup is two
// array reads and no hashing, and a map only pays for the ranges of points
// it holds values for. A key whose number another key already holds (a point
// of another object) is found through a small side table.
//
// The interface is the part of std::unordered_map<const Point *,
// std::vector<float>> the host uses, with the same guarantees for
// references: an entry stays where it is until it is erased. A null key
// holds no value.
#ifndef HOSTSIM_POINT_VALUES_H
#define HOSTSIM_POINT_VALUES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace hostsim {

// The values of one point: up to four inline (every map type the module
// uses), more on the heap.
class FloatValues {
public:
    using value_type = float;
    using iterator = float *;
    using const_iterator = const float *;

    FloatValues() { u_.heap.ptr = nullptr; }
    FloatValues(const float *first, const float *last) : FloatValues() { assign(first, last); }
    FloatValues(std::initializer_list<float> list) : FloatValues() { assign(list.begin(), list.end()); }
    explicit FloatValues(const std::vector<float> &v) : FloatValues() { assign(v.data(), v.data() + v.size()); }
    FloatValues(const FloatValues &o) : FloatValues() { assign(o.begin(), o.end()); }
    FloatValues(FloatValues &&o) noexcept : size_(o.size_), u_(o.u_) { o.size_ = 0; }
    ~FloatValues() { Release(); }
    FloatValues &operator=(const FloatValues &o) {
        if (this != &o) assign(o.begin(), o.end());
        return *this;
    }
    FloatValues &operator=(FloatValues &&o) noexcept {
        if (this != &o) {
            Release();
            size_ = o.size_;
            u_ = o.u_;
            o.size_ = 0;
        }
        return *this;
    }
    FloatValues &operator=(const std::vector<float> &v) {
        assign(v.data(), v.data() + v.size());
        return *this;
    }
    FloatValues &operator=(std::initializer_list<float> list) {
        assign(list.begin(), list.end());
        return *this;
    }

    void assign(const float *first, const float *last) {
        const std::size_t n = first && last > first ? static_cast<std::size_t>(last - first) : 0;
        if (n <= kInline) {  // the common case; the source may be our own values
            // Element by element: a loop here becomes a string move, slow for
            // so few bytes.
            static_assert(kInline == 4, "the copy below is written for four values");
            float keep[kInline] = {0, 0, 0, 0};
            switch (n) {
                case 4: keep[3] = first[3]; [[fallthrough]];
                case 3: keep[2] = first[2]; [[fallthrough]];
                case 2: keep[1] = first[1]; [[fallthrough]];
                case 1: keep[0] = first[0]; [[fallthrough]];
                default: break;
            }
            if (size_ > kInline) Release();
            std::memcpy(u_.inline_, keep, sizeof keep);
            size_ = static_cast<uint32_t>(n);
            return;
        }
        if (size_ > kInline && first >= begin() && first < end()) {  // from its own heap
            FloatValues copy(first, last);
            *this = std::move(copy);
            return;
        }
        float *to = Room(n);
        if (n) std::memmove(to, first, n * sizeof(float));
        size_ = static_cast<uint32_t>(n);
    }
    void assign(std::size_t n, float value) {
        float *to = Room(n);
        for (std::size_t i = 0; i < n; ++i) to[i] = value;
        size_ = static_cast<uint32_t>(n);
    }
    void resize(std::size_t n, float value = 0.0f) {
        if (n <= size_) {
            if (n <= kInline && size_ > kInline) {
                float keep[kInline];
                std::memcpy(keep, data(), n * sizeof(float));
                assign(keep, keep + n);
            }
            size_ = static_cast<uint32_t>(n);
            return;
        }
        std::vector<float> grown(begin(), end());
        grown.resize(n, value);
        assign(grown.data(), grown.data() + n);
    }
    void clear() { assign(nullptr, nullptr); }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    float *data() { return size_ > kInline ? u_.heap.ptr : u_.inline_; }
    const float *data() const { return size_ > kInline ? u_.heap.ptr : u_.inline_; }
    float &operator[](std::size_t i) { return data()[i]; }
    const float &operator[](std::size_t i) const { return data()[i]; }
    float *begin() { return data(); }
    float *end() { return data() + size_; }
    const float *begin() const { return data(); }
    const float *end() const { return data() + size_; }
    operator std::vector<float>() const { return std::vector<float>(begin(), end()); }

    friend bool operator==(const FloatValues &a, const FloatValues &b) {
        if (a.size_ != b.size_) return false;
        for (std::size_t i = 0; i < a.size_; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    friend bool operator!=(const FloatValues &a, const FloatValues &b) { return !(a == b); }
    friend bool operator==(const FloatValues &a, const std::vector<float> &b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < b.size(); ++i)
            if (a[i] != b[i]) return false;
        return true;
    }
    friend bool operator==(const std::vector<float> &a, const FloatValues &b) { return b == a; }
    friend bool operator!=(const FloatValues &a, const std::vector<float> &b) { return !(a == b); }
    friend bool operator!=(const std::vector<float> &a, const FloatValues &b) { return !(b == a); }

private:
    static constexpr std::size_t kInline = 4;

    void Release() {
        if (size_ > kInline) delete[] u_.heap.ptr;
        size_ = 0;
        u_.heap.ptr = nullptr;
    }
    // Room for n values; what was stored is not kept. size_ is set by the caller.
    float *Room(std::size_t n) {
        if (size_ > kInline && n > kInline && n <= u_.heap.capacity) return u_.heap.ptr;
        Release();
        if (n <= kInline) return u_.inline_;
        float *heap = new float[n];
        u_.heap.ptr = heap;
        u_.heap.capacity = static_cast<uint32_t>(n);
        return heap;
    }

    uint32_t size_ = 0;
    union Storage {
        float inline_[kInline];
        struct {
            float *ptr;
            uint32_t capacity;
        } heap;
    } u_;
};

// Key is the point record; it has a member `number`.
template <class Key>
class NumberedValues {
public:
    using key_type = const Key *;
    using mapped_type = FloatValues;
    using value_type = std::pair<const Key *, FloatValues>;

    template <class Slot, class Owner>
    class Iter {
    public:
        Iter(Owner *owner, std::size_t at) : owner_(owner), at_(at) { Skip(); }
        Slot &operator*() const { return owner_->Entry(at_); }
        Slot *operator->() const { return &owner_->Entry(at_); }
        Iter &operator++() {
            ++at_;
            Skip();
            return *this;
        }
        bool operator==(const Iter &o) const { return at_ == o.at_; }
        bool operator!=(const Iter &o) const { return at_ != o.at_; }
        operator Iter<const Slot, const Owner>() const { return {owner_, at_}; }
        std::size_t Index() const { return at_; }

    private:
        void Skip() {
            while (at_ < owner_->used_ && !owner_->Entry(at_).first) ++at_;
        }
        Owner *owner_;
        std::size_t at_;
    };
    using iterator = Iter<value_type, NumberedValues>;
    using const_iterator = Iter<const value_type, const NumberedValues>;

    NumberedValues() = default;
    NumberedValues(const NumberedValues &o) { *this = o; }
    NumberedValues(NumberedValues &&) noexcept = default;
    NumberedValues &operator=(const NumberedValues &o) {
        if (this == &o) return *this;
        clear();
        for (const value_type &entry : o) (*this)[entry.first] = entry.second;
        return *this;
    }
    NumberedValues &operator=(NumberedValues &&) noexcept = default;

    iterator begin() { return {this, 0}; }
    iterator end() { return {this, used_}; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, used_}; }

    std::size_t size() const { return used_ - free_.size(); }
    bool empty() const { return size() == 0; }
    void clear() {
        pages_.clear();
        blocks_.clear();
        used_ = 0;
        free_.clear();
        strays_.clear();
    }

    // Writing to a null key lands in a scratch entry that no lookup finds.
    FloatValues &operator[](const Key *key) {
        if (!key) {
            scratch_.clear();
            return scratch_;
        }
        const std::size_t number = key->number;
        const std::size_t page = number >> kPageBits;
        if (page >= pages_.size()) pages_.resize(page + 1);
        if (!pages_[page]) pages_[page].reset(new uint32_t[kPageSize]());
        uint32_t &slot = pages_[page][number & (kPageSize - 1)];
        if (slot) {
            value_type &held = Entry(slot - 1);
            if (held.first == key) return held.second;
        }
        if (!strays_.empty()) {
            auto it = strays_.find(key);
            if (it != strays_.end()) return Entry(it->second).second;
        }
        const std::size_t at = NewEntry(key);
        if (slot)
            strays_[key] = at;
        else
            slot = static_cast<uint32_t>(at + 1);
        return Entry(at).second;
    }

    iterator find(const Key *key) {
        const std::size_t at = Locate(key);
        return at == kNone ? end() : iterator(this, at);
    }
    const_iterator find(const Key *key) const {
        const std::size_t at = Locate(key);
        return at == kNone ? end() : const_iterator(this, at);
    }
    std::size_t count(const Key *key) const { return Locate(key) == kNone ? 0 : 1; }
    // The values of key, or null: a lookup without an iterator.
    [[gnu::always_inline]] const FloatValues *Find(const Key *key) const {
        if (const FloatValues *found = FindByNumber(key)) return found;
        return HasStrays() ? FindStray(key) : nullptr;
    }
    // Find in two steps, for the host's hottest lookup: the values a key
    // holds through its number, and, only when HasStrays(), the side table.
    [[gnu::always_inline]] const FloatValues *FindByNumber(const Key *key) const {
        const std::size_t at = key ? LocateByNumber(key) : kNone;
        return at == kNone ? nullptr : &Entry(at).second;
    }
    bool HasStrays() const { return !strays_.empty(); }
    const FloatValues *FindStray(const Key *key) const noexcept {
        const std::size_t at = key ? LocateStray(key) : kNone;
        return at == kNone ? nullptr : &Entry(at).second;
    }
    FloatValues &at(const Key *key) {
        const std::size_t i = Locate(key);
        if (i == kNone) throw std::out_of_range("no value for this point");
        return Entry(i).second;
    }
    const FloatValues &at(const Key *key) const {
        const std::size_t i = Locate(key);
        if (i == kNone) throw std::out_of_range("no value for this point");
        return Entry(i).second;
    }

    std::size_t erase(const Key *key) {
        const std::size_t at = Locate(key);
        if (at == kNone) return 0;
        EraseAt(at);
        return 1;
    }
    // Returns the next entry; no other entry moves.
    iterator erase(iterator it) {
        const std::size_t at = it.Index();
        if (at >= used_ || !Entry(at).first) return end();
        EraseAt(at);
        return at + 1 < used_ ? iterator(this, at + 1) : end();  // erasing the last shrinks the entries
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    static constexpr unsigned kPageBits = 8;
    static constexpr std::size_t kPageSize = std::size_t(1) << kPageBits;
    static constexpr unsigned kBlockBits = 6;
    static constexpr std::size_t kBlockSize = std::size_t(1) << kBlockBits;
    // A page holds entry index + 1 per point number; 0 is none.
    using Page = std::unique_ptr<uint32_t[]>;

    value_type &Entry(std::size_t i) { return blocks_[i >> kBlockBits][i & (kBlockSize - 1)]; }
    const value_type &Entry(std::size_t i) const {
        return blocks_[i >> kBlockBits][i & (kBlockSize - 1)];
    }

    // Inline for the common answers; a key of the side table takes a call.
    std::size_t Locate(const Key *key) const {
        if (!key) return kNone;
        const std::size_t at = LocateByNumber(key);
        return at != kNone || strays_.empty() ? at : LocateStray(key);
    }
    [[gnu::always_inline]] std::size_t LocateByNumber(const Key *key) const {
        const std::size_t number = key->number;
        const std::size_t page = number >> kPageBits;
        if (page < pages_.size() && pages_[page]) {
            const uint32_t slot = pages_[page][number & (kPageSize - 1)];
            if (slot && Entry(slot - 1).first == key) return slot - 1;
        }
        return kNone;
    }
    // A hash of a pointer does not throw.
    std::size_t LocateStray(const Key *key) const noexcept {
        auto it = strays_.find(key);
        return it == strays_.end() ? kNone : it->second;
    }

    // A free entry, given to key; the caller records where it is.
    std::size_t NewEntry(const Key *key) {
        std::size_t at;
        if (!free_.empty()) {
            at = free_.back();
            free_.pop_back();
        } else {
            if (used_ == blocks_.size() * kBlockSize) {
                // Owned before the list grows: a list that cannot grow frees it.
                std::unique_ptr<value_type[]> block(new value_type[kBlockSize]);
                blocks_.push_back(std::move(block));
            }
            at = used_++;
        }
        Entry(at).first = key;
        return at;
    }

    void EraseAt(std::size_t at) {
        value_type &entry = Entry(at);
        const std::size_t number = entry.first->number;
        const std::size_t page = number >> kPageBits;
        uint32_t *slot = page < pages_.size() && pages_[page]
                             ? &pages_[page][number & (kPageSize - 1)]
                             : nullptr;
        if (slot && *slot == at + 1)
            *slot = 0;
        else
            strays_.erase(entry.first);
        entry.first = nullptr;
        entry.second.clear();
        if (at + 1 == used_)
            --used_;
        else
            free_.push_back(at);
        if (free_.size() == used_) clear();
    }

    std::vector<Page> pages_;  // by number >> kPageBits
    std::vector<std::unique_ptr<value_type[]>> blocks_;  // entries; a null key is free
    std::size_t used_ = 0;     // entries below this were handed out
    std::vector<std::size_t> free_;  // free entries below used_
    std::unordered_map<const Key *, std::size_t> strays_;
    FloatValues scratch_;
};

}  // namespace hostsim

#endif
