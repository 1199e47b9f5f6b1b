/*
 * Checks that inserting, deleting and moving table rows or columns carries stored user values to
 * their new positions. The tests fill real database files in a temporary directory, run the shift
 * over a whole year directory or inside a transaction on one open database, then read the values
 * back by row. Every stored value encodes the row it started in, so an expected map shows where
 * each value came from. Pivots are grid numbers, which lie one below the stored numbers: grid row
 * 3 is stored row 4.
 */
#include "features/report_forms/data/local_form_user_data_axis_shift.h"
#include "shared/domain/axis_mutation_journal_codec.h"
#include "shared/data/json.h"

#include "core/database/local_database.h"
#include "core/database/user_form_data_database.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kTable = 42;
constexpr qint64 kOtherTable = 43;
constexpr int kYear = 2025;

// Leaves the axis at its default, which the row tests rely on; a column operation sets it
// afterwards. The delta matters for moves only, so inserts and deletes omit it.
AxisMutationStructureOps rowOp(FormulaAxisMutationOp operation, qint64 pivot, qint64 count, qint64 delta = 0)
{
    AxisMutationStructureOps op;
    op.operation = operation;
    op.schemaPivot = pivot;
    op.count = count;
    op.moveDelta = delta;
    op.normalizeTitles();
    return op;
}

// Stored rows 4..12 (value = 100 + row) for two organisations in "data",
// a summary report in summary_data, and the same rows of another table.
void fill(LocalDatabase &db)
{
    for (int row = 4; row <= 12; ++row) {
        for (qint64 hospital : {1, 2})
            db.rawInsert(QStringLiteral("INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) "
                                        "VALUES (?, ?, ?, 3, ?, ?)"),
                         {hospital, kYear, kTable, row, 100 + row});
        // These rows carry the previous year, 2024, yet are expected to shift like the others: the
        // table id selects them, not their year.
        db.rawInsert(QStringLiteral("INSERT INTO summary_data (summary_report_id, report_id, year, table_id, \"column\", "
                                    "\"row\", data) VALUES (7, 0, ?, ?, 3, ?, ?)"),
                     {kYear - 1, kTable, row, 100 + row});
        db.rawInsert(QStringLiteral("INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) "
                                    "VALUES (1, ?, ?, 3, ?, ?)"),
                     {kYear, kOtherTable, row, 100 + row});
    }
}

// Stored row → value of one table in one of the two tables of values.
QMap<qint64, double> rowsOf(LocalDatabase &db, const QString &table, qint64 tableId, const QString &extra = {})
{
    // The map is keyed by row alone, so rows of two organisations would overwrite each other.
    // Callers reading "data" for the main table therefore narrow it to one hospital through the
    // extra condition.
    QMap<qint64, double> out;
    for (const SqlRow &r : db.rawQuery(QStringLiteral("SELECT \"row\", data FROM %1 WHERE table_id = ? %2").arg(table, extra),
                                       {tableId}))
        out.insert(r.toInt("row"), r.toDouble("data"));
    return out;
}

} // namespace

// Names match as "data", digits and ".db" in either case; the "-wal" file, "datax.db" and the
// directory "data4.db" drop out. The order is by text, with capitals first, so data10 precedes
// data2. A missing directory gives an empty list.
TEST(FormUserDataAxisShiftTest, ListsTheUserDataFilesOfTheYear)
{
    QTemporaryDir dir;
    for (const char *name : {"data10.db", "data2.db", "DATA3.DB", "data0.db-wal", "datax.db", "main.db"})
        QFile(dir.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir(QStringLiteral("data4.db"));
    EXPECT_EQ(FormUserDataAxisShift::listUserDataDbPaths(dir.path()),
              (QStringList{dir.filePath(QStringLiteral("DATA3.DB")), dir.filePath(QStringLiteral("data10.db")),
                           dir.filePath(QStringLiteral("data2.db"))}));
    EXPECT_TRUE(FormUserDataAxisShift::listUserDataDbPaths(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

// Both pivots fit the numbering before the list is applied. Grid row 9 is stored row 10, value
// 110; the insert alone would take it to row 12, and it is this value that disappears. Value 111
// then ends at 11 + 2 - 1 = 12.
TEST(FormUserDataAxisShiftTest, InsertThenDeleteMovesEveryStoredValueOfEveryFile)
{
    QTemporaryDir dir;
    for (const char *name : {"data0.db", "data7.db"}) {
        auto db = openUserFormDataDatabase(dir.filePath(QString::fromLatin1(name)), false);
        fill(*db);
        db->close();
    }
    // Insert 2 rows at grid row 5, then delete 1 row at grid row 9.
    FormUserDataAxisShift().applyOpsToYearDir(
        {rowOp(FormulaAxisMutationOp::insert, 5, 2), rowOp(FormulaAxisMutationOp::remove, 9, 1)}, kTable, dir.path());

    // Stored rows 4..12 end at 4, 5, 8, 9, 10, 11, (deleted), 12, 13.
    const QMap<qint64, double> expected{{4, 104}, {5, 105}, {8, 106}, {9, 107}, {10, 108},
                                        {11, 109}, {12, 111}, {13, 112}};
    for (const char *name : {"data0.db", "data7.db"}) {
        SCOPED_TRACE(name);
        auto db = openUserFormDataDatabase(dir.filePath(QString::fromLatin1(name)), false);
        EXPECT_EQ(rowsOf(*db, QStringLiteral("\"data\""), kTable, QStringLiteral("AND hospital_id = 1")), expected);
        EXPECT_EQ(rowsOf(*db, QStringLiteral("\"data\""), kTable, QStringLiteral("AND hospital_id = 2")), expected);
        EXPECT_EQ(rowsOf(*db, QStringLiteral("summary_data"), kTable), expected);
        // The other table keeps its nine rows, 4 to 12; a delete that ignored the table id would
        // leave eight.
        EXPECT_EQ(rowsOf(*db, QStringLiteral("\"data\""), kOtherTable).size(), 9);
        EXPECT_EQ(rowsOf(*db, QStringLiteral("\"data\""), kOtherTable).firstKey(), 4);
        // The lookup index is made when missing.
        EXPECT_FALSE(db->rawQuery(QStringLiteral("SELECT name FROM sqlite_master WHERE name = 'idx_data_table_year'")).isEmpty());
        db->close();
    }
}

TEST(FormUserDataAxisShiftTest, MovesAndColumnsAndNothingForAnEmptyList)
{
    QTemporaryDir dir;
    auto db = openUserFormDataDatabase(dir.filePath(QStringLiteral("data0.db")), false);
    fill(*db);
    const FormUserDataAxisShift shift;
    // The shift runs inside the caller's transaction. For a move the distance comes from the
    // delta, and a single row travels even though the count here is 2.
    db->transaction([&](LocalDatabase &tx) {
        // Grid row 3 two places down: stored 4 → 6, 5 and 6 up by one.
        shift.shiftUserData(tx, {rowOp(FormulaAxisMutationOp::move, 3, 2, 2)}, kTable);
    });
    const QMap<qint64, double> moved = rowsOf(*db, QStringLiteral("summary_data"), kTable);
    EXPECT_EQ(moved.value(4), 105);
    EXPECT_EQ(moved.value(5), 106);
    EXPECT_EQ(moved.value(6), 104);
    EXPECT_EQ(moved.value(7), 107);
    // The JSON has no delta, so the distance falls back to the count. Stored row 4 held 105 and
    // row 5 held 106 after the first move, hence 106 is expected in row 4.
    const auto swap = axis_mutation_codec::structureOpsFromJson(Json::parse(R"({"operation":"move","schemaPivot":3,"count":1})"));
    db->transaction([&](LocalDatabase &tx) { shift.shiftUserData(tx, {swap}, kTable); });
    // A move read with delta 0 takes its count (1): stored 4 ↔ 5.
    EXPECT_EQ(rowsOf(*db, QStringLiteral("summary_data"), kTable).value(4), 106);

    // Grid column 2 is stored column 3, where all values sit, so one inserted column pushes them
    // to 4 while their rows stay put.
    AxisMutationStructureOps column = rowOp(FormulaAxisMutationOp::insert, 2, 1);
    column.axis = FormulaAxisKind::col;
    db->transaction([&](LocalDatabase &tx) { shift.shiftUserData(tx, {column}, kTable); });
    EXPECT_EQ(db->rawQuery(QStringLiteral("SELECT DISTINCT \"column\" FROM \"data\" WHERE table_id = ?"), {kTable})
                  .first()
                  .toInt("column"),
              4);
    EXPECT_EQ(rowsOf(*db, QStringLiteral("\"data\""), kTable, QStringLiteral("AND hospital_id = 1")).firstKey(), 4);
    db->close();

    // An empty list opens no file: a file that is no database stays untouched.
    QFile junk(dir.filePath(QStringLiteral("data9.db")));
    // The name data9.db is one the directory listing accepts, so it is the empty list, not the
    // name, that must keep this file from being opened.
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a database");
    junk.close();
    EXPECT_NO_THROW(shift.applyOpsToYearDir({}, kTable, dir.path()));
}
