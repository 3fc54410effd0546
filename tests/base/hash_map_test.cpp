/*
 * Checks two maps through their public calls: one holds plain values and answers a lookup of an
 * absent key with a default, the other owns heap objects and hands out raw pointers to them. The
 * object tests share one static instance counter, so each must bring it back to 0 before the next
 * one reads it.
 */
#include "base/hash_map.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

// Counts live instances so that the tests see when the map frees values.
struct TCounted
{
    static inline int alive = 0;
    int value;
    // Only this constructor counts up; an implicit copy would not, yet its destructor would count
    // down.
    explicit TCounted(int v) : value(v) { ++alive; }
    ~TCounted() { --alive; }
};

enum TSide { sdLeft, sdRight };

} // namespace

TEST(HashMap, AbsentKeyGivesDefaultWithoutInserting)
{
    THashMap<int32_t, int32_t> numbers;
    EXPECT_EQ(numbers.getValue(42), 0);
    EXPECT_TRUE(numbers.isEmpty());

    THashMap<QString, QString> texts;
    EXPECT_EQ(texts.getValue(QStringLiteral("missing")), QString());
    THashMap<int64_t, double> distances;
    EXPECT_EQ(distances.getValue(-1), 0.0);
    THashMap<TSide, bool> sides;
    EXPECT_FALSE(sides.getValue(sdRight));
    EXPECT_TRUE(texts.isEmpty() && distances.isEmpty() && sides.isEmpty());
}

TEST(HashMap, PutValueReplacesAnExistingKey)
{
    THashMap<QString, int32_t> map;
    map.putValue(QStringLiteral("a"), 1);
    map.putValue(QStringLiteral("a"), 2);
    map.putValue(QStringLiteral("A"), 3); // keys are case-sensitive
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.getValue(QStringLiteral("a")), 2);
    EXPECT_EQ(map.getValue(QStringLiteral("A")), 3);
    EXPECT_FALSE(map.isEmpty());
}

TEST(ObjectHashMap, OwnsItsValues)
{
    {
        TObjectHashMap<uint16_t, TCounted> map;
        map.putValue(1, std::make_unique<TCounted>(10));
        map.putValue(2, std::make_unique<TCounted>(20));
        EXPECT_EQ(TCounted::alive, 2);

        // Two objects exist and a third arrives. The count stays 2 only if the old value 10 is
        // deleted.
        map.putValue(1, std::make_unique<TCounted>(11));
        EXPECT_EQ(TCounted::alive, 2) << "the replaced value is freed";
        EXPECT_EQ(map.getValue(1)->value, 11);
        EXPECT_EQ(map.getValue(3), nullptr);

        map.erase(2);
        EXPECT_EQ(TCounted::alive, 1);
    }
    EXPECT_EQ(TCounted::alive, 0) << "freeing the map frees all values";
}

TEST(ObjectHashMap, StoringTheStoredObjectAgainKeepsIt)
{
    TObjectHashMap<QString, TCounted> map;
    map.putValue(QStringLiteral("k"), std::make_unique<TCounted>(5));
    TCounted* stored = map.getValue(QStringLiteral("k"));
    // This second unique_ptr owns the object the map already owns. Deleting the old value here
    // would leave the entry dangling, so the map has to recognise the same pointer.
    map.putValue(QStringLiteral("k"), std::unique_ptr<TCounted>(stored));
    EXPECT_EQ(map.getValue(QStringLiteral("k")), stored);
    EXPECT_EQ(stored->value, 5);
    map.clear();
    EXPECT_EQ(TCounted::alive, 0);
}
