#include "worksheet/core/data/cell_map.h"
#include "worksheet/core/data/interned_cell_map.h"
#include "worksheet/core/models/cell_format.h"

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
                if (const int *value = hashed.find(cell)) {
                    EXPECT_EQ(*dense.find(cell), *value) << c.name;
                }
            }
        EXPECT_EQ(dense.contains(CellCoordinate(200, 300)), hashed.contains(CellCoordinate(200, 300))) << c.name;
    }
}

// The same over grids that span many pieces of the position index and
// maps of thousands of entries: cells at the pieces' edges and corners,
// the last partial row and column of pieces, entries past a thousand,
// removals of most of them (compaction) and stores after it.
TEST(CellMapTest, PositionIndexAnswersAsTheHashedOneOverLargeGrids)
{
    const struct {
        int rows;
        int columns;
    } grids[] = {{130, 40}, {300, 30}, {64, 16}, {1, 1000}, {1000, 1}};
    for (const auto &grid : grids) {
        CellMap<int> dense, hashed;
        dense.useDenseIndex(grid.rows, grid.columns);
        const auto script = [&](CellMap<int> &m) {
            int n = 0;
            for (int row = 0; row < grid.rows; row += 2)
                for (int column = grid.columns - 1; column >= 0; --column)
                    m.set(CellCoordinate(row, column), n++);
            for (const int row : {0, 15, 16, 63, 64, 65, grid.rows - 1})
                for (const int column : {0, 15, 16, 17, grid.columns - 1})
                    if (row < grid.rows && column < grid.columns)
                        m.set(CellCoordinate(row, column), n++);
            for (int row = 0; row < grid.rows; row += 2)
                for (int column = 0; column < grid.columns; ++column)
                    if ((row + column) % 5 != 0)
                        m.remove(CellCoordinate(row, column));
            m.set(CellCoordinate(grid.rows - 1, grid.columns - 1), -1);
            m.set(CellCoordinate(grid.rows, 0), -2);
        };
        script(dense);
        script(hashed);
        const std::string name = std::to_string(grid.rows) + "x" + std::to_string(grid.columns);
        EXPECT_EQ(entries(dense), entries(hashed)) << name;
        EXPECT_EQ(dense.size(), hashed.size()) << name;
        for (int row = 0; row <= grid.rows; ++row)
            for (int column = 0; column <= grid.columns; ++column) {
                const CellCoordinate cell(row, column);
                ASSERT_EQ(dense.contains(cell), hashed.contains(cell)) << name << " " << row << "," << column;
                if (const int *value = hashed.find(cell)) {
                    EXPECT_EQ(*dense.find(cell), *value) << name;
                }
            }
    }
}

// A long table (a million rows by a few dozen columns) is found by position
// too, not hashed: far down it a hashed look-up misses the caches on every
// cell a frame draws. Only a grid whose list of index pieces would be large
// is hashed. Entries far down the long grid answer as the hashed map's.
TEST(CellMapTest, LongTablesAreIndexedByPosition)
{
    const struct {
        int rows;
        int columns;
        bool byPosition;
    } grids[] = {{1000000, 14, true}, {1000000, 64, true}, {100000, 300, true}, {1000000, 16384, false}, {0, 10, false}, {10, 0, false}};
    for (const auto &grid : grids) {
        CellMap<int> map;
        map.useDenseIndex(grid.rows, grid.columns);
        EXPECT_EQ(map.indexesByPosition(), grid.byPosition) << grid.rows << "x" << grid.columns;
    }
    CellMap<int> dense, hashed;
    dense.useDenseIndex(1000000, 14);
    int n = 0;
    for (const int row : {0, 63, 64, 500000, 999935, 999936, 999999})
        for (const int column : {0, 13, 15})
            for (CellMap<int> *m : {&dense, &hashed})
                m->set(CellCoordinate(row, column), n++ / 2);
    dense.remove(CellCoordinate(500000, 13));
    hashed.remove(CellCoordinate(500000, 13));
    EXPECT_EQ(entries(dense), entries(hashed));
    for (const int row : {0, 1, 63, 64, 499999, 500000, 999935, 999936, 999999, 1000000})
        for (const int column : {0, 12, 13, 14, 15}) {
            const CellCoordinate cell(row, column);
            ASSERT_EQ(dense.contains(cell), hashed.contains(cell)) << row << "," << column;
            if (const int *value = hashed.find(cell)) {
                EXPECT_EQ(*dense.find(cell), *value);
            }
        }
}

// A map keeping each distinct value once answers as one holding a copy in
// every cell: the same entries in the same order, finds, sizes and range
// reads, through runs of one value, values that come back after others,
// removals with the compaction after many of them, and a clear.
TEST(CellMapTest, InternedValuesAnswerAsCopiesInEveryCell)
{
    const CellFormat number(CellFormatType::number, QStringLiteral("0"));
    const CellFormat decimal(CellFormatType::number, QStringLiteral("0.00"));
    const CellFormat date(CellFormatType::date, QStringLiteral("dd.mm.yyyy"));
    const auto script = [&](auto &m) {
        for (int i = 0; i < 100; ++i)
            m.set(CellCoordinate(i / 10, i % 10), i % 7 == 3 ? decimal : number);
        m.set(CellCoordinate(12, 3), date);
        m.set(CellCoordinate(4, 4), date);
        m.set(CellCoordinate(4, 4), number);
        for (int i = 0; i < 80; ++i)
            m.remove(CellCoordinate(i / 10, i % 10));
        m.set(CellCoordinate(0, 0), decimal);
        m.set(CellCoordinate(50, 50), number);
    };
    const auto read = [](const auto &m) {
        std::vector<std::pair<CellCoordinate, CellFormat>> out;
        m.forEach([&](CellCoordinate cell, const CellFormat &value) { out.emplace_back(cell, value); });
        return out;
    };
    for (const bool cleared : {false, true}) {
        CellMap<CellFormat> copies;
        InternedCellMap<CellFormat> interned;
        copies.useDenseIndex(10, 10);
        interned.useDenseIndex(10, 10);
        script(copies);
        script(interned);
        if (cleared) {
            copies.clear();
            interned.clear();
            copies.set(CellCoordinate(1, 1), date);
            interned.set(CellCoordinate(1, 1), date);
        }
        EXPECT_EQ(read(interned), read(copies)) << cleared;
        EXPECT_EQ(interned.size(), copies.size()) << cleared;
        const CellRange range(7, 2, 60, 60);
        EXPECT_EQ(interned.entriesIn(range), copies.entriesIn(range)) << cleared;
        EXPECT_EQ(interned.cellsIn(range), copies.cellsIn(range)) << cleared;
        for (int row = 0; row < 14; ++row)
            for (int column = 0; column < 14; ++column) {
                const CellCoordinate cell(row, column);
                ASSERT_EQ(interned.contains(cell), copies.contains(cell)) << cleared;
                if (const CellFormat *value = copies.find(cell)) {
                    EXPECT_EQ(*interned.find(cell), *value) << cleared;
                }
            }
    }
}
