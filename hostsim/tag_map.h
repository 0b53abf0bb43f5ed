// A polygon's tags by tag type. Nearly every polygon has one tag (its
// surface), and a map node per polygon made tagging a large share of an
// import: the first tag lives in the record itself, any others in a map.
//
// The interface is the part of std::map<LWID, std::string> the host uses,
// iterating in type order, and with its guarantees for references: a tag's
// text stays where it is until that tag is erased (the host hands out its
// c_str()). The map for further tags is made only when one comes.
//
// A text read from an object file is shared by every polygon that names the
// same entry of the file's tag list: a file names one text for any number
// of polygons with two bytes each, and a copy per polygon would let a small
// file take any amount of memory.
#ifndef HOSTSIM_TAG_MAP_H
#define HOSTSIM_TAG_MAP_H

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "host/lwtypes.h"

namespace hostsim {

// A tag's text: the polygon's own, or one shared with others.
class TagText {
public:
    TagText() = default;
    TagText(std::string text) : own_(std::move(text)) {}
    TagText(const char *text) : own_(text) {}
    static TagText Shared(std::shared_ptr<const std::string> text) {
        TagText t;
        t.shared_ = std::move(text);
        return t;
    }
    TagText &operator=(std::string text) {
        own_ = std::move(text);
        shared_.reset();
        return *this;
    }
    TagText &operator=(const char *text) { return *this = std::string(text); }

    const std::string &str() const { return shared_ ? *shared_ : own_; }
    operator const std::string &() const { return str(); }
    const char *c_str() const { return str().c_str(); }
    std::size_t size() const { return str().size(); }
    bool empty() const { return str().empty(); }
    // Whether the text is another's too (for tests of the sharing).
    const std::string *shared() const { return shared_.get(); }

    friend bool operator==(const TagText &a, const TagText &b) { return a.str() == b.str(); }
    friend bool operator!=(const TagText &a, const TagText &b) { return !(a == b); }
    friend bool operator==(const TagText &a, const std::string &b) { return a.str() == b; }
    friend bool operator!=(const TagText &a, const std::string &b) { return a.str() != b; }
    friend bool operator==(const std::string &a, const TagText &b) { return a == b.str(); }
    friend bool operator!=(const std::string &a, const TagText &b) { return a != b.str(); }
    friend bool operator==(const TagText &a, const char *b) { return a.str() == b; }
    friend bool operator!=(const TagText &a, const char *b) { return a.str() != b; }
    friend std::ostream &operator<<(std::ostream &out, const TagText &t) { return out << t.str(); }
    friend std::string operator+(const std::string &a, const TagText &b) { return a + b.str(); }
    friend std::string operator+(const TagText &a, const std::string &b) { return a.str() + b; }
    friend std::string operator+(const char *a, const TagText &b) { return a + b.str(); }
    friend std::string operator+(const TagText &a, const char *b) { return a.str() + b; }

private:
    std::string own_;
    std::shared_ptr<const std::string> shared_;
};

class TagMap {
    using Rest = std::map<LWID, TagText>;

public:
    using key_type = LWID;
    using mapped_type = TagText;
    using value_type = std::pair<const LWID, TagText>;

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
            return !firstDone_ && (it_ == owner_->RestEnd() || owner_->first_->first < it_->first);
        }
        Owner *owner_;
        RestIt it_;
        bool firstDone_;
    };
    using iterator = Iter<value_type, TagMap, Rest::iterator>;
    using const_iterator = Iter<const value_type, const TagMap, Rest::const_iterator>;

    TagMap() = default;
    TagMap(const TagMap &o) { *this = o; }
    TagMap &operator=(const TagMap &o) {
        if (this != &o) {
            rest_.reset(o.rest_ && !o.rest_->empty() ? new Rest(*o.rest_) : nullptr);
            first_.reset();
            if (o.first_) first_.emplace(*o.first_);
        }
        return *this;
    }

    iterator begin() { return {this, RestBegin(), false}; }
    iterator end() { return {this, RestEnd(), true}; }
    const_iterator begin() const { return {this, RestBegin(), false}; }
    const_iterator end() const { return {this, RestEnd(), true}; }

    std::size_t size() const { return (rest_ ? rest_->size() : 0) + (first_ ? 1 : 0); }
    bool empty() const { return !first_ && (!rest_ || rest_->empty()); }
    void clear() {
        first_.reset();
        rest_.reset();
    }

    TagText &operator[](LWID type) {
        if (first_ && first_->first == type) return first_->second;
        if (rest_) {
            auto it = rest_->find(type);
            if (it != rest_->end()) return it->second;
        }
        if (!first_) return first_.emplace(type, TagText()).second;
        if (!rest_) rest_.reset(new Rest);
        return (*rest_)[type];
    }

    iterator find(LWID type) {
        if (first_ && first_->first == type) return {this, RestAfter(type), false};
        if (!rest_) return end();
        auto it = rest_->find(type);
        return it == rest_->end() ? end() : iterator(this, it, !first_ || first_->first < type);
    }
    const_iterator find(LWID type) const {
        if (first_ && first_->first == type) return {this, RestAfter(type), false};
        if (!rest_) return end();
        auto it = rest_->find(type);
        return it == rest_->end() ? end() : const_iterator(this, it, !first_ || first_->first < type);
    }
    std::size_t count(LWID type) const { return find(type) == end() ? 0 : 1; }
    TagText &at(LWID type) {
        auto it = find(type);
        if (it == end()) throw std::out_of_range("no tag of this type");
        return it->second;
    }
    const TagText &at(LWID type) const {
        auto it = find(type);
        if (it == end()) throw std::out_of_range("no tag of this type");
        return it->second;
    }

    std::size_t erase(LWID type) {
        if (first_ && first_->first == type) {
            first_.reset();
            return 1;
        }
        return rest_ ? rest_->erase(type) : 0;
    }
    iterator erase(iterator it) {
        if (it.AtFirst()) {
            first_.reset();
            return {this, it.it_, true};
        }
        return {this, rest_->erase(it.it_), it.firstDone_};  // a further tag: rest_ exists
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
    using Plain = std::map<LWID, std::string>;
    friend bool operator==(const TagMap &a, const Plain &b) { return a.SameAs(b); }
    friend bool operator!=(const TagMap &a, const Plain &b) { return !a.SameAs(b); }
    friend bool operator==(const Plain &a, const TagMap &b) { return b.SameAs(a); }
    friend bool operator!=(const Plain &a, const TagMap &b) { return !b.SameAs(a); }

private:
    // Without further tags the map's part is empty: value-initialised
    // iterators, which compare equal.
    Rest::iterator RestBegin() { return rest_ ? rest_->begin() : Rest::iterator(); }
    Rest::iterator RestEnd() { return rest_ ? rest_->end() : Rest::iterator(); }
    Rest::const_iterator RestBegin() const {
        return rest_ ? Rest::const_iterator(rest_->begin()) : Rest::const_iterator();
    }
    Rest::const_iterator RestEnd() const {
        return rest_ ? Rest::const_iterator(rest_->end()) : Rest::const_iterator();
    }
    Rest::iterator RestAfter(LWID type) { return rest_ ? rest_->upper_bound(type) : Rest::iterator(); }
    Rest::const_iterator RestAfter(LWID type) const {
        return rest_ ? Rest::const_iterator(rest_->upper_bound(type)) : Rest::const_iterator();
    }

    std::optional<value_type> first_;  // not a key of rest_
    std::unique_ptr<Rest> rest_;       // further tags, once there are any
};

}  // namespace hostsim

#endif
