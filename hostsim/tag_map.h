// A polygon's tags by tag type. Nearly every polygon has one tag (its
// surface), and a map node per polygon made tagging a large share of an
// import: the first tag lives in the record itself, any others in a map.
//
// The interface is the part of std::map<LWID, std::string> the host uses,
// iterating in type order, and with its guarantees for references: a tag's
// text stays where it is until that tag is erased (the host hands out its
// c_str()).
#ifndef HOSTSIM_TAG_MAP_H
#define HOSTSIM_TAG_MAP_H

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "host/lwtypes.h"

namespace hostsim {

class TagMap {
    using Rest = std::map<LWID, std::string>;

public:
    using key_type = LWID;
    using mapped_type = std::string;
    using value_type = std::pair<const LWID, std::string>;

    template <class Value, class Owner, class RestIt>
    class Iter {
    public:
        Iter(Owner *owner, RestIt it, bool firstDone) : owner_(owner), it_(it), firstDone_(firstDone) {
            if (!owner_->first_) firstDone_ = true;
        }
        Value &operator*() const { return AtFirst() ? *owner_->first_ : *it_; }
        Value *operator->() const { return &**this; }
        Iter &operator++() {
            if (AtFirst())
                firstDone_ = true;
            else
                ++it_;
            return *this;
        }
        bool operator==(const Iter &o) const { return it_ == o.it_ && firstDone_ == o.firstDone_; }
        bool operator!=(const Iter &o) const { return !(*this == o); }
        operator Iter<const Value, const Owner, Rest::const_iterator>() const {
            return {owner_, it_, firstDone_};
        }

    private:
        friend class TagMap;
        bool AtFirst() const {
            return !firstDone_ && (it_ == owner_->rest_.end() || owner_->first_->first < it_->first);
        }
        Owner *owner_;
        RestIt it_;
        bool firstDone_;
    };
    using iterator = Iter<value_type, TagMap, Rest::iterator>;
    using const_iterator = Iter<const value_type, const TagMap, Rest::const_iterator>;

    TagMap() = default;
    TagMap(const TagMap &o) : rest_(o.rest_) {
        if (o.first_) first_.emplace(*o.first_);
    }
    TagMap &operator=(const TagMap &o) {
        if (this != &o) {
            rest_ = o.rest_;
            first_.reset();
            if (o.first_) first_.emplace(*o.first_);
        }
        return *this;
    }

    iterator begin() { return {this, rest_.begin(), false}; }
    iterator end() { return {this, rest_.end(), true}; }
    const_iterator begin() const { return {this, rest_.begin(), false}; }
    const_iterator end() const { return {this, rest_.end(), true}; }

    std::size_t size() const { return rest_.size() + (first_ ? 1 : 0); }
    bool empty() const { return !first_ && rest_.empty(); }
    void clear() {
        first_.reset();
        rest_.clear();
    }

    std::string &operator[](LWID type) {
        if (first_ && first_->first == type) return first_->second;
        auto it = rest_.find(type);
        if (it != rest_.end()) return it->second;
        if (!first_) return first_.emplace(type, std::string()).second;
        return rest_[type];
    }

    iterator find(LWID type) {
        if (first_ && first_->first == type) return {this, rest_.upper_bound(type), false};
        auto it = rest_.find(type);
        return it == rest_.end() ? end() : iterator(this, it, !first_ || first_->first < type);
    }
    const_iterator find(LWID type) const {
        if (first_ && first_->first == type) return {this, rest_.upper_bound(type), false};
        auto it = rest_.find(type);
        return it == rest_.end() ? end() : const_iterator(this, it, !first_ || first_->first < type);
    }
    std::size_t count(LWID type) const { return find(type) == end() ? 0 : 1; }
    std::string &at(LWID type) {
        auto it = find(type);
        if (it == end()) throw std::out_of_range("no tag of this type");
        return it->second;
    }
    const std::string &at(LWID type) const {
        auto it = find(type);
        if (it == end()) throw std::out_of_range("no tag of this type");
        return it->second;
    }

    std::size_t erase(LWID type) {
        if (first_ && first_->first == type) {
            first_.reset();
            return 1;
        }
        return rest_.erase(type);
    }
    iterator erase(iterator it) {
        if (it.AtFirst()) {
            first_.reset();
            return {this, it.it_, true};
        }
        return {this, rest_.erase(it.it_), it.firstDone_};
    }

    template <class Other>
    bool SameAs(const Other &other) const {
        if (size() != other.size()) return false;
        auto b = other.begin();
        for (const value_type &entry : *this) {
            if (entry.first != b->first || entry.second != b->second) return false;
            ++b;
        }
        return true;
    }
    friend bool operator==(const TagMap &a, const TagMap &b) { return a.SameAs(b); }
    friend bool operator!=(const TagMap &a, const TagMap &b) { return !a.SameAs(b); }
    friend bool operator==(const TagMap &a, const Rest &b) { return a.SameAs(b); }
    friend bool operator!=(const TagMap &a, const Rest &b) { return !a.SameAs(b); }
    friend bool operator==(const Rest &a, const TagMap &b) { return b.SameAs(a); }
    friend bool operator!=(const Rest &a, const TagMap &b) { return !b.SameAs(a); }

private:
    std::optional<value_type> first_;  // not a key of rest_
    Rest rest_;
};

}  // namespace hostsim

#endif
