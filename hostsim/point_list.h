// A polygon's points: up to four in the record itself (triangles, quads,
// skelegons), more on the heap. The interface is the part of
// std::vector<Point *> the host uses; the host hands out data() as the
// polygon's point list.
#ifndef HOSTSIM_POINT_LIST_H
#define HOSTSIM_POINT_LIST_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace hostsim {

// Only pointers are stored, so the declaration is enough here.
struct Point;

// The list owns its array of pointers but not the points. capacity_ alone tells which union member
// is in use, so it has to change together with u_.
class PointList {
public:
    using value_type = Point *;
    using iterator = Point **;
    using const_iterator = Point *const *;

    PointList() = default;
    // The member initialisers run before the body, so assign already finds an empty inline list
    // with capacity 4.
    PointList(Point *const *first, std::size_t count) { assign(first, count); }
    PointList(std::initializer_list<Point *> list) { assign(list.begin(), list.size()); }
    PointList(const std::vector<Point *> &v) { assign(v.data(), v.size()); }
    PointList(const PointList &o) { assign(o.data(), o.size()); }
    PointList &operator=(const PointList &o) {
        if (this != &o) assign(o.data(), o.size());
        return *this;
    }
    PointList &operator=(const std::vector<Point *> &v) {
        assign(v.data(), v.size());
        return *this;
    }
    PointList &operator=(std::initializer_list<Point *> list) {
        assign(list.begin(), list.size());
        return *this;
    }
    ~PointList() { Release(); }

    // Capacity never shrinks here: six points on a new list allocate a heap array of six, and a
    // later assign of three stays in that array with size 3.
    void assign(Point *const *first, std::size_t count) {
        if (count > capacity_) {
            Point **grown = new Point *[count];
            std::copy(first, first + count, grown);  // first may lie in the old list
            Release();
            u_.heap = grown;
            capacity_ = static_cast<uint32_t>(count);
        } else if (count <= kInline) {
            // Element by element: a copy call costs more than so few pointers.
            Point *keep[kInline] = {};  // first may lie in this list
            for (std::size_t i = 0; i < count; ++i) keep[i] = first[i];
            Point **to = data();
            for (std::size_t i = 0; i < count; ++i) to[i] = keep[i];
        } else {
            std::copy(first, first + count, data());
        }
        size_ = static_cast<uint32_t>(count);
    }
    // Taking p by value lets a caller push an element of this same list, even when growing frees
    // the old array.
    void push_back(Point *p) {
        if (size_ == capacity_) {
            // Doubling starts at the inline four, so the fifth point moves the list to a heap
            // array of eight and the ninth to sixteen.
            const uint32_t grownCapacity = capacity_ * 2;
            Point **grown = new Point *[grownCapacity];
            // Must come before u_.heap is written, since the heap pointer shares its bytes with
            // the inline points.
            std::copy(begin(), end(), grown);
            Release();
            u_.heap = grown;
            capacity_ = grownCapacity;
        }
        data()[size_++] = p;
    }
    // Keeps any heap array for reuse by later points.
    void clear() { size_ = 0; }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The pointer goes stale once the list grows, and while the points are inline it is tied to
    // this very object.
    Point **data() { return capacity_ > kInline ? u_.heap : u_.inline_; }
    Point *const *data() const { return capacity_ > kInline ? u_.heap : u_.inline_; }
    Point *&operator[](std::size_t i) { return data()[i]; }
    Point *operator[](std::size_t i) const { return data()[i]; }
    Point *front() const { return data()[0]; }
    // Needs a non-empty list: with size 0 the unsigned index would wrap around.
    Point *back() const { return data()[size_ - 1]; }
    Point **begin() { return data(); }
    Point **end() { return data() + size_; }
    Point *const *begin() const { return data(); }
    Point *const *end() const { return data() + size_; }
    operator std::vector<Point *>() const { return std::vector<Point *>(begin(), end()); }

    // Compares pointers in order, so the same corners starting from a different one are unequal.
    friend bool operator==(const PointList &a, const PointList &b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator!=(const PointList &a, const PointList &b) { return !(a == b); }
    friend bool operator==(const PointList &a, const std::vector<Point *> &b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }
    friend bool operator==(const std::vector<Point *> &a, const PointList &b) { return b == a; }
    friend bool operator!=(const PointList &a, const std::vector<Point *> &b) { return !(a == b); }
    friend bool operator!=(const std::vector<Point *> &a, const PointList &b) { return !(b == a); }

private:
    static constexpr uint32_t kInline = 4;

    // Leaves size_ alone, which push_back depends on when it appends after growing. Callers that
    // go on to use the heap set u_.heap and then capacity_ themselves.
    void Release() {
        if (capacity_ > kInline) delete[] u_.heap;
        capacity_ = kInline;
    }

    uint32_t size_ = 0;
    uint32_t capacity_ = kInline;  // above kInline: the points are on the heap
    union Storage {
        Point *inline_[kInline];
        Point **heap;
    } u_ = {};
};

}  // namespace hostsim

#endif
