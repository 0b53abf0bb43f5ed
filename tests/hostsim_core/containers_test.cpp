// The host's own containers against the standard ones they stand in for:
// vertex-map values by point, a polygon's tags and points, element pools.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "hostsim/scene.h"

using namespace hostsim;

namespace {

// Points of two objects: their numbers coincide, so the second object's
// points take the side table of a map that holds the first's.
struct TwoObjects {
    // The objects own the points, so the pointers below are good only as long as this struct
    // lives.
    Object a, b;
    // The first half belongs to a and the second half to b, so entries i and i + each have the
    // same number in different objects.
    std::vector<Point *> points;
    explicit TwoObjects(int each) {
        const float pos[3] = {0, 0, 0};
        for (int i = 0; i < each; ++i) points.push_back(a.AddPoint(1, pos));
        for (int i = 0; i < each; ++i) points.push_back(b.AddPoint(1, pos));
    }
};

using Reference = std::unordered_map<const Point *, std::vector<float>>;

// Compares in both directions: every entry met while iterating must be in the reference, and every
// point, stored or not, must be answered as the reference answers it. The count of visited entries
// catches an iteration that stops early.
void ExpectSame(const NumberedValues<Point> &values, const Reference &expected,
                const std::vector<Point *> &points) {
    ASSERT_EQ(values.size(), expected.size());
    ASSERT_EQ(values.empty(), expected.empty());
    std::size_t visited = 0;
    for (const auto &entry : values) {
        auto it = expected.find(entry.first);
        ASSERT_NE(it, expected.end());
        EXPECT_EQ(entry.second, it->second);
        ++visited;
    }
    EXPECT_EQ(visited, expected.size());
    for (const Point *p : points) {
        auto it = expected.find(p);
        ASSERT_EQ(values.count(p), it == expected.end() ? 0u : 1u);
        // The host's lookup: by number, then (a point of the other object
        // with the same number) in the side table.
        const FloatValues *found = values.Find(p);
        ASSERT_EQ(found != nullptr, it != expected.end());
        if (it != expected.end()) {
            EXPECT_EQ(values.at(p), it->second);
            EXPECT_EQ(*found, it->second);
        }
    }
}

TEST(PointValues, BehaveAsAHashMapOfVectors) {
    // Numbers far apart (pages), dims up to 6 (inline and heap), points of
    // two objects, and erasing by key and by position.
    TwoObjects objects(700);
    // A fixed seed makes every run take the same steps, so a failure can be repeated.
    std::mt19937 rng(7);
    NumberedValues<Point> values;
    Reference expected;
    for (int step = 0; step < 20000; ++step) {
        Point *p = objects.points[rng() % objects.points.size()];
        // Out of ten steps, on average six assign, two erase by key, one erases by position and
        // one resizes.
        const unsigned op = rng() % 10;
        if (op < 6) {
            // The length runs from 0 to 6. A value of length 0 is still an entry and counts
            // towards the size.
            std::vector<float> v(rng() % 7);
            for (float &f : v) f = static_cast<float>(rng() % 100);
            values[p] = v;
            expected[p] = v;
        } else if (op < 8) {
            EXPECT_EQ(values.erase(p), expected.erase(p));
        } else if (op < 9) {
            auto it = values.find(p);
            ASSERT_EQ(it == values.end(), expected.count(p) == 0);
            // The reference drops the entry first, so that the check on next below also fails if
            // erase hands back the entry just removed.
            expected.erase(p);
            if (it != values.end()) {
                auto next = values.erase(it);
                // The two containers needn't agree on the order, so the test asks only that next
                // is the end or an entry that still exists.
                EXPECT_TRUE(next == values.end() || expected.count(next->first) == 1);
            }
        } else {
            // A point without an entry gets an empty one here, which then grows with 2.5. The
            // reference takes its length from the result instead of drawing again, since a second
            // draw would give another number.
            values[p].resize(rng() % 7, 2.5f);
            expected[p].resize(values[p].size(), 2.5f);
        }
        // The full comparison looks up all 1400 points, so it is done only now and then, at 21 of
        // the 20000 steps, and once more at the end.
        if (step % 997 == 0) ExpectSame(values, expected, objects.points);
    }
    ExpectSame(values, expected, objects.points);

    NumberedValues<Point> copy(values);
    ExpectSame(copy, expected, objects.points);
    // Clearing the original must leave the copy as it was, which shows that the two share no
    // storage.
    values.clear();
    ExpectSame(values, {}, objects.points);
    ExpectSame(copy, expected, objects.points);
}

TEST(PointValues, EntriesStayWhereTheyAreUntilErased) {
    TwoObjects objects(600);
    NumberedValues<Point> values;
    values[objects.points[5]] = {1, 2, 3};
    values[objects.points[605]] = {4, 5, 6, 7, 8};  // same number, other object; on the heap
    // The raw addresses are kept to be compared later; equal contents alone wouldn't show that an
    // entry had been moved.
    const float *inline3 = values.at(objects.points[5]).data();
    const float *heap5 = values.at(objects.points[605]).data();
    // Adds entries at even positions in both objects, then removes some of the first object's
    // again, so that the container grows and shrinks around the two entries being watched.
    for (std::size_t i = 0; i < objects.points.size(); i += 2) values[objects.points[i]].assign(2, 1.0f);
    for (std::size_t i = 6; i < 300; i += 4) values.erase(objects.points[i]);
    // points[5] and [605] were not touched: odd positions.
    EXPECT_EQ(values.at(objects.points[5]).data(), inline3);
    EXPECT_EQ(values.at(objects.points[605]).data(), heap5);
    EXPECT_EQ(values.at(objects.points[5]), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(values.at(objects.points[605]), (std::vector<float>{4, 5, 6, 7, 8}));
}

TEST(PointValues, ErasingWhileIteratingVisitsEachEntryOnce) {
    TwoObjects objects(300);
    NumberedValues<Point> values;
    for (Point *p : objects.points) values[p] = {static_cast<float>(p->number)};
    // Leaves gaps before the iteration begins, so it has to step over erased places as well as
    // make new ones.
    for (std::size_t i = 0; i < objects.points.size(); i += 3) values.erase(objects.points[i]);
    const std::size_t before = values.size();
    std::size_t visited = 0;
    for (auto it = values.begin(); it != values.end();) {
        ++visited;
        // After an erase the old iterator can't be used, so the loop goes on from the one erase
        // returns. Stepping past that one as well would skip an entry, and visited would fall
        // short.
        it = it->first->number % 2 ? values.erase(it) : ++it;
    }
    EXPECT_EQ(visited, before);
    for (const auto &entry : values) EXPECT_EQ(entry.first->number % 2, 0u);
}

TEST(PointValues, ANullPointHoldsNothing) {
    NumberedValues<Point> values;
    // Writing under a null key is allowed, but the value isn't kept, as the checks below show.
    values[nullptr] = {1};
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(values.count(nullptr), 0u);
    EXPECT_EQ(values.find(nullptr), values.end());
    EXPECT_EQ(values.erase(nullptr), 0u);
}

TEST(FloatValues, AssignFromItselfAndResizeAcrossTheInlineRoom) {
    struct Case {
        std::vector<float> start;
        std::size_t from, to;  // assign [from, to) of its own values
        std::vector<float> expected;
    };
    const Case cases[] = {
        {{1, 2, 3}, 1, 3, {2, 3}},
        {{1, 2, 3, 4, 5, 6}, 2, 6, {3, 4, 5, 6}},   // heap to inline
        {{1, 2, 3, 4, 5, 6, 7}, 1, 7, {2, 3, 4, 5, 6, 7}},  // heap to heap
        {{1, 2}, 0, 0, {}},
    };
    for (const Case &c : cases) {
        FloatValues v(c.start);
        // The source lies in the storage being overwritten, so assign must not free or overwrite
        // values it has yet to read. In the second case six values on the heap become four inline:
        // {3, 4, 5, 6} have to be copied out before the heap block goes.
        v.assign(v.data() + c.from, v.data() + c.to);
        EXPECT_EQ(v, c.expected);
    }
    FloatValues v{1, 2, 3};
    // Growing from 3 to 6 leaves the inline room, and the old values must come along with the new
    // ones filled in as 9. Shrinking to 2 then keeps the front.
    v.resize(6, 9);
    EXPECT_EQ(v, (std::vector<float>{1, 2, 3, 9, 9, 9}));
    v.resize(2);
    EXPECT_EQ(v, (std::vector<float>{1, 2}));
    FloatValues moved(std::move(v));
    EXPECT_EQ(moved, (std::vector<float>{1, 2}));
    std::vector<float> back = moved;
    EXPECT_EQ(back, (std::vector<float>{1, 2}));
}

// Deliberately not in numeric order: 'AAAA' stands last here but sorts first, so keeping the order
// of insertion wouldn't pass for type order.
const LWID kTypes[] = {LWPTAG_SURF, LWPTAG_PART, LWID_('P', 'M', 'D', 'B'), LWID_('P', 'M', 'D', 'K'),
                       LWID_('A', 'A', 'A', 'A')};

TEST(TagMap, BehavesAsAMapInTypeOrder) {
    std::mt19937 rng(3);
    TagMap tags;
    std::map<LWID, std::string> expected;
    for (int step = 0; step < 5000; ++step) {
        const LWID type = kTypes[rng() % 5];
        switch (rng() % 4) {
        case 0:
        case 1: {
            // The text is 2 to 33 characters long, so both short and long strings get stored and
            // replaced.
            const std::string text = "t" + std::to_string(rng() % 1000) + std::string(rng() % 30, 'x');
            tags[type] = text;
            expected[type] = text;
            break;
        }
        case 2:
            EXPECT_EQ(tags.erase(type), expected.erase(type));
            break;
        default: {
            auto it = tags.find(type);
            ASSERT_EQ(it == tags.end(), expected.count(type) == 0);
            if (it == tags.end()) break;
            EXPECT_EQ(it->first, type);
            auto next = tags.erase(it);
            // Both containers go by type order, so here the entry after the erased one must be the
            // same in each, not just some entry that still exists.
            auto expectedNext = expected.erase(expected.find(type));
            ASSERT_EQ(next == tags.end(), expectedNext == expected.end());
            if (next != tags.end()) {
                EXPECT_EQ(next->first, expectedNext->first);
            }
            break;
        }
        }
        ASSERT_EQ(tags.size(), expected.size());
        ASSERT_TRUE(tags == expected) << "step " << step;
        for (LWID t : kTypes) ASSERT_EQ(tags.count(t), expected.count(t));
    }
    const TagMap copy = tags;
    EXPECT_TRUE(copy == tags);
    EXPECT_TRUE(expected == copy);
}

TEST(TagMap, ATagsTextStaysWhereItIsUntilErased) {
    TagMap tags;
    tags[LWID_('P', 'M', 'D', 'K')] = "first, inline";
    tags[LWPTAG_PART] = "second";
    const char *first = tags.at(LWID_('P', 'M', 'D', 'K')).c_str();
    const char *second = tags.at(LWPTAG_PART).c_str();
    // The three other types sort on both sides of the watched ones, so adding them and erasing one
    // would shift the texts if tags were simply kept in a sorted array.
    for (LWID t : kTypes)
        if (t != LWID_('P', 'M', 'D', 'K') && t != LWPTAG_PART) tags[t] = "other";
    tags.erase(LWPTAG_SURF);
    EXPECT_EQ(tags.at(LWID_('P', 'M', 'D', 'K')).c_str(), first);
    EXPECT_EQ(tags.at(LWPTAG_PART).c_str(), second);
}

TEST(PointList, KeepsItsPointsInlineAndOnTheHeap) {
    Object o;
    const float pos[3] = {0, 0, 0};
    std::vector<Point *> points;
    for (int i = 0; i < 9; ++i) points.push_back(o.AddPoint(0, pos));
    for (std::size_t n : {0u, 1u, 4u, 5u, 9u}) {
        const std::vector<Point *> want(points.begin(), points.begin() + n);
        PointList list(want);
        EXPECT_EQ(list, want);
        PointList copy = list;
        // Drops the first point by assigning from the list's own storage: for n = 5 that is four
        // points starting at the second. An empty list has no second point, so it assigns nothing
        // from its start.
        copy.assign(copy.data() + (n ? 1 : 0), n ? n - 1 : 0);  // from its own points
        EXPECT_EQ(copy, std::vector<Point *>(want.begin() + (n ? 1 : 0), want.end()));
        // Nine more points are added to each size, so the list grows from 0 to 9 at the least and
        // from 9 to 18 at the most.
        for (Point *p : points) list.push_back(p);
        std::vector<Point *> grown = want;
        grown.insert(grown.end(), points.begin(), points.end());
        EXPECT_EQ(list, grown);
    }
}

struct Counted {
    // Goes up in the constructor and down in the destructor, so it is 0 again only when every
    // element made has been destroyed.
    static int alive;
    int value = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(Pool, ElementsStayPutAndAreDestroyedWithThePool) {
    {
        Pool<Counted> pool;
        std::vector<Counted *> made;
        for (int i = 0; i < 2000; ++i) {
            Counted &c = pool.Add();
            c.value = i;
            made.push_back(&c);
        }
        EXPECT_EQ(Counted::alive, 2000);
        ASSERT_EQ(pool.size(), made.size());
        for (std::size_t i = 0; i < made.size(); ++i) {
            // The address taken when the element was added must still be its address after all the
            // later ones, so growing the pool must not move elements.
            EXPECT_EQ(&pool[i], made[i]);
            EXPECT_EQ(made[i]->value, static_cast<int>(i));
        }
    }
    // Checked outside the block, because the pool destroys its elements only when it goes out of
    // scope.
    EXPECT_EQ(Counted::alive, 0);
}

}  // namespace
