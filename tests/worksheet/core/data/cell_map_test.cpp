#include "worksheet/core/data/cell_map.h"

#include <gtest/gtest.h>

#include <functional>

using namespace worksheet;

namespace {

std::vector<std::pair<CellCoordinate, int>> entries(const CellMap<int> &map)
{
    std::vector<std::pair<CellCoordinate, int>> out;
    map.forEach([&](CellCoordinate cell, int value) { out.emplace_back(cell, value); });
    return out;
}

} // namespace

// A map indexed by position answers exactly as one that hashes every cell:
// finds, sizes and the order of first storing, through replacements,
// removals, the compaction after many removals, cells beyond the grid and
// a clear.
TEST(CellMapTest, PositionIndexAnswersAsTheHashedOne)
{
    using Script = std::function<void(CellMap<int> &)>;
    const struct {
        const char *name;
        Script script;
    } cases[] = {
        {"stores, replaces and removes",
         [](CellMap<int> &m) {
             m.set(CellCoordinate(3, 3), 1);
             m.set(CellCoordinate(0, 0), 2);
             m.set(CellCoordinate(3, 3), 3);
             m.remove(CellCoordinate(0, 0));
             m.set(CellCoordinate(0, 0), 4);
             m.remove(CellCoordinate(9, 9));
         }},
        {"cells beyond the grid",
         [](CellMap<int> &m) {
             m.set(CellCoordinate(10, 0), 1);
             m.set(CellCoordinate(0, 10), 2);
             m.set(CellCoordinate(5, 5), 3);
             m.remove(CellCoordinate(10, 0));
             m.set(CellCoordinate(200, 300), 4);
         }},
        {"compaction after many removals",
         [](CellMap<int> &m) {
             for (int i = 0; i < 100; ++i)
                 m.set(CellCoordinate(i / 10, i % 10), i);
             m.set(CellCoordinate(12, 3), 1000);
             for (int i = 0; i < 90; ++i)
                 m.remove(CellCoordinate(i / 10, i % 10));
             m.set(CellCoordinate(0, 0), 7);
             m.set(CellCoordinate(9, 9), 8);
         }},
        {"cleared and used again",
         [](CellMap<int> &m) {
             m.set(CellCoordinate(1, 1), 1);
             m.set(CellCoordinate(11, 1), 2);
             m.clear();
             m.set(CellCoordinate(2, 2), 3);
         }},
    };
    for (const auto &c : cases) {
        CellMap<int> dense, hashed;
        dense.useDenseIndex(10, 10);
        c.script(dense);
        c.script(hashed);
        EXPECT_EQ(entries(dense), entries(hashed)) << c.name;
        EXPECT_EQ(dense.size(), hashed.size()) << c.name;
        for (int row = 0; row < 14; ++row)
            for (int column = 0; column < 14; ++column) {
                const CellCoordinate cell(row, column);
                ASSERT_EQ(dense.contains(cell), hashed.contains(cell)) << c.name;
                if (const int *value = hashed.find(cell))
                    EXPECT_EQ(*dense.find(cell), *value) << c.name;
            }
        EXPECT_EQ(dense.contains(CellCoordinate(200, 300)), hashed.contains(CellCoordinate(200, 300))) << c.name;
    }
}
