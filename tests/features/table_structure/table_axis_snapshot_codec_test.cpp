/*
 * Checks the text forms of an axis snapshot both ways: Builder collects row lists and stored file
 * entries into one JSON object, fromJson reads such an object back leniently, rows are written and
 * read as single JSON lines, and a marker names an action with its database. Written text is
 * compared exactly, while reading is tried with wrong types and missing keys. The expected
 * snapshot passes through the same parser and writer as the built one, so the layout of the
 * literal does not matter.
 */
#include "features/table_structure/data/table_axis_snapshot_codec.h"

#include "core/utils/app_error.h"
#include "shared/domain/axis_mutation_journal_codec.h"

#include <gtest/gtest.h>

namespace {

using namespace axis_snapshot_codec;

// The snapshot file's text of a JSON text: equal texts, equal files.
QByteArray stored(const char *json)
{
    // The parsed value is dereferenced at once, so the literal has to be valid JSON.
    return axis_mutation_codec::snapshotText(*axis_mutation_codec::snapshotFromText(json));
}

// What the apply writes: lists in the order first set, then the stored
// values files, the main database and the table; values of every type the
// database hands out.
TEST(TableAxisSnapshotCodec, SnapshotAsWritten)
{
    Builder b;
    b.setRows("form_tables", {SqlRow({"id", "title"}, {qint64(7), QStringLiteral("Т")})});
    b.setRows("calculation_conditions", {});
    b.addRow("calculation_conditions", SqlRow({"id", "formula"}, {QVariant(), QStringLiteral("a\"b")}));
    // No setRows came before for controls, so addRow starts the list itself. The blob's bytes 01
    // 02 come out as base64, AQI=.
    b.addRow("controls", SqlRow({"id", "w", "blob"}, {qint64(1), 2.5, QByteArray("\x01\x02")}));
    // Replaces the row set at the start by an empty list, yet form_tables keeps its first place in
    // the text.
    b.setRows("form_tables", {});
    WrittenUserDataFile file;
    file.file = QStringLiteral("data0.db");
    file.dataStream = QStringLiteral("snapshot_data0.db.data.jsonl");
    file.dataRows = 3;
    file.summaryStream = QStringLiteral("snapshot_data0.db.summary_data.jsonl");
    file.shiftIndexesBefore = {QStringLiteral("idx_data_table_year")};
    // No summary row count was set, hence summary_dataRows 0; userDataFiles repeats the file names
    // of userData.
    const JsonHolder s = b.finish({file}, QStringLiteral("/y/main.db"), 7);
    EXPECT_EQ(axis_mutation_codec::snapshotText(*s),
              stored(R"({"form_tables":[],"calculation_conditions":[{"id":null,"formula":"a\"b"}],)"
                         R"("controls":[{"id":1,"w":2.5,"blob":"AQI="}],"userData":[{"file":"data0.db",)"
                         R"("data":"snapshot_data0.db.data.jsonl","dataRows":3,)"
                         R"("summary_data":"snapshot_data0.db.summary_data.jsonl","summary_dataRows":0,)"
                         R"("shiftIndexesBefore":["idx_data_table_year"]}],"userDataFiles":["data0.db"],)"
                         R"("mainDatabase":"/y/main.db","tableId":7})"));
}

// A rollback reads what any version wrote and what a damaged file holds:
// lists that are missing or of another type are empty, elements that are
// no object have no columns, values keep their type until they are bound.
TEST(TableAxisSnapshotCodec, SnapshotAsRead)
{
    const JsonHolder s = axis_mutation_codec::snapshotFromText(R"({"form_tables":[{"id":7,"fixed_rows":1.5,"title":null,"on":true,"x":{"a":1}}, 3],
        "table_rows":{"a":1},"userData":[{"file":"data0.db","data":"d.jsonl","summary_data":5,
        "shiftIndexesBefore":["i",2]},{"file":4}],"userDataFiles":["data0.db",1],"mainDatabase":9,"tableId":7.0})");
    const Snapshot r = fromJson(*s);
    ASSERT_EQ(r.formTables.size(), 2);
    const Row &first = r.formTables[0];
    EXPECT_TRUE(first.object);
    EXPECT_EQ(first.keys, (QStringList{"id", "fixed_rows", "title", "on", "x"}));
    EXPECT_EQ(first.value("id").metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(first.value("fixed_rows"), QVariant(1.5));
    EXPECT_FALSE(first.value("title").isValid());
    EXPECT_FALSE(first.value("missing").isValid());
    EXPECT_EQ(first.value("on").metaType().id(), QMetaType::Bool);
    // The row keeps true as a Bool; sqlValue makes it the integer 1 for binding.
    EXPECT_EQ(sqlValue(first.value("on")), QVariant(qint64(1)));
    EXPECT_EQ(first.value("x"), QVariant(QStringLiteral(R"({"a":1})")));
    // The bare 3 keeps its place in the list, so positions still match the file.
    EXPECT_FALSE(r.formTables[1].object);
    EXPECT_TRUE(r.formTables[1].keys.isEmpty());
    EXPECT_TRUE(r.tableRows.isEmpty());
    EXPECT_TRUE(r.controls.isEmpty());
    ASSERT_EQ(r.userData.size(), 2);
    EXPECT_EQ(r.userData[0].file, QStringLiteral("data0.db"));
    EXPECT_EQ(r.userData[0].dataStream, QStringLiteral("d.jsonl"));
    EXPECT_EQ(r.userData[0].summaryStream, std::nullopt);
    EXPECT_EQ(r.userData[0].shiftIndexesBefore, QStringList{"i"});
    EXPECT_EQ(r.userData[1].file, std::nullopt);
    EXPECT_EQ(r.userData[1].shiftIndexesBefore, std::nullopt);
    EXPECT_EQ(r.userDataFiles, QStringList{"data0.db"});
    EXPECT_EQ(r.mainDatabase, std::nullopt);
    // 7.0 counts as the id 7, but the string "7" does not and yields the fallback 1.
    EXPECT_EQ(tableIdOf(*s, 1), 7);
    EXPECT_EQ(tableIdOf(*axis_mutation_codec::snapshotFromText(R"({"tableId":"7"})"), 1), 1);
}

TEST(TableAxisSnapshotCodec, LinesAndMarker)
{
    QByteArray buffer;
    appendLine(buffer, SqlRow({"a", "b"}, {QStringLiteral("x\ny"), QVariant()}));
    EXPECT_EQ(buffer, QByteArray("{\"a\":\"x\\ny\",\"b\":null}\n"));

    // Leftovers of an earlier line: readLine has to replace them, not append to them.
    QList<QByteArray> keys{"old"};
    QVariantList values{1};
    ASSERT_TRUE(readLine(R"({"a":"x\ny","b":true,"c":[1]})", keys, values));
    EXPECT_EQ(keys, (QList<QByteArray>{"a", "b", "c"}));
    // true arrives as 1 and a nested list as its JSON text.
    EXPECT_EQ(values, (QVariantList{QStringLiteral("x\ny"), qint64(1), QStringLiteral("[1]")}));
    // Valid JSON that is no object gives false; JSON cut short throws.
    EXPECT_FALSE(readLine("[1]", keys, values));
    EXPECT_THROW(readLine("{\"a\":", keys, values), AppError);

    EXPECT_EQ(markerText({QStringLiteral("apply"), QStringLiteral("/y/main.db")}),
              QByteArray("{\n  \"action\": \"apply\",\n  \"mainDatabase\": \"/y/main.db\"\n}"));
    const auto marker = markerFromText(R"({"action":"rollback","mainDatabase":3})");
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->action, QStringLiteral("rollback"));
    EXPECT_EQ(marker->mainDatabase, QString());
    EXPECT_FALSE(markerFromText("{"));
}

} // namespace
