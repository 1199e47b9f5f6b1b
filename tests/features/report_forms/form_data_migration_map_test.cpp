/*
 * Covers the map that tells how stored values move from one form structure to another: its JSON
 * text, its file name and the search for it beside a structure file. A sample map is written and
 * compared with a golden file, then looked up under its own name and under foreign names. The last
 * test reads single operations from JSON to fix the defaults and the rules that tie count, move
 * distance and titles together.
 */
#include "features/report_forms/data/form_data_migration_map.h"
#include "shared/domain/axis_mutation_journal_codec.h"

#include "core/utils/app_error.h"
#include "features/report_forms/data/form_frs_import_wire.h"
#include "report_forms_test_data.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// Holds an insert and a remove on different axes in one table, and a second table with no
// operations, so the golden file also covers an empty list. The titles are normalized because the
// map is later compared with one read from text.
FormDataMigrationMap sampleMap()
{
    FormDataMigrationMap map;
    map.formName = QStringLiteral("Ф11");
    map.fromHash = QStringLiteral("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    map.toHash = QStringLiteral("fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210");
    AxisMutationStructureOps insert;
    insert.schemaPivot = 5;
    insert.count = 2;
    insert.formulaPivot = 3;
    insert.sideTitles = {{{1, QStringLiteral("новая строка")}}, {}};
    insert.normalizeTitles();
    AxisMutationStructureOps remove;
    remove.operation = FormulaAxisMutationOp::remove;
    remove.axis = FormulaAxisKind::col;
    remove.schemaPivot = 4;
    remove.count = 1;
    remove.normalizeTitles();
    map.tables = {{QStringLiteral("(1000)"), {insert, remove}}, {QStringLiteral("2000"), {}}};
    return map;
}

} // namespace

TEST(FormDataMigrationMapTest, GoldenFileBesideTheStructureFile)
{
    QTemporaryDir dir;
    const QString frs = dir.filePath(QStringLiteral("f11.frs"));
    const FormDataMigrationMap map = sampleMap();
    // The name joins the first twelve characters of the source hash and of the target hash with
    // two underscores.
    EXPECT_EQ(map.suggestedFileName(), QStringLiteral("0123456789ab__fedcba987654.json"));
    map.writeBesideFrs(frs);
    const QByteArray written = readText(dir.filePath(QStringLiteral("map/0123456789ab__fedcba987654.json")));
    expectGolden(QStringLiteral("map_f11.json"), written);
    EXPECT_EQ(FormDataMigrationMap::tryLoadBesideFrs(map.fromHash, map.toHash, frs), map);
    // Reading the text and printing it again must give the same bytes, so the order of keys and
    // the spacing are part of the format.
    EXPECT_EQ(formDataMigrationMapToPrettyJson(formDataMigrationMapFromFileText(written)), written);
}

TEST(FormDataMigrationMapTest, LookUpBesideTheFile)
{
    QTemporaryDir dir;
    const QString frs = dir.filePath(QStringLiteral("f11.frs"));
    FormDataMigrationMap map = sampleMap();
    // Under another name, directly beside the file: found by the second pass.
    writeText(dir.filePath(QStringLiteral("any.json")), formDataMigrationMapToPrettyJson(map));
    writeText(dir.filePath(QStringLiteral("broken.JSON")), "{not json");
    writeText(dir.filePath(QStringLiteral("copy.json")), formDataMigrationMapToPrettyJson(map));
    EXPECT_EQ(FormDataMigrationMap::tryLoadBesideFrs(map.fromHash, map.toHash, frs), map);
    // Hashes are compared with regard to case: the same target hash in capitals finds nothing.
    EXPECT_FALSE(FormDataMigrationMap::tryLoadBesideFrs(map.fromHash, map.toHash.toUpper(), frs));
    // any.json and copy.json hold equal maps and count as one, and the broken text beside them
    // does not stop the reading.
    EXPECT_EQ(FormDataMigrationMap::loadAllBesideFrs(frs).size(), 1);

    // A file named for the transition whose content is no object fails the look-up.
    writeText(dir.filePath(QStringLiteral("map/0123456789ab__fedcba987654.json")), "[1, 2]");
    // any.json still holds a fitting map, so falling back to the second pass would return it. The
    // bad file under the expected name has to raise an error instead.
    try {
        FormDataMigrationMap::tryLoadBesideFrs(map.fromHash, map.toHash, frs);
        ADD_FAILURE() << "no failure";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("map JSON: ожидался объект"));
    }

    // A blank source hash does not match even the same blank text, and it leaves the first half of
    // the suggested name empty.
    FormDataMigrationMap generated = map;
    generated.fromHash = QStringLiteral("  ");
    EXPECT_FALSE(FormDataMigrationMap::matchesTransition(QStringLiteral("  "), map.toHash, generated));
    EXPECT_EQ(generated.suggestedFileName(), QStringLiteral("__fedcba987654.json"));
}

TEST(FormDataMigrationMapTest, StructureOperationReading)
{
    // One operation read as the only element of a map's list.
    const auto readOne = [](const char *text) {
        const QList<AxisMutationStructureOps> ops =
            axis_mutation_codec::structureOpsFromText(QByteArray("[") + text + QByteArray("]"));
        // A lambda that returns a value cannot use ASSERT macros, so a wrong number of operations
        // is thrown. It is not an AppError, which keeps it apart from the refusal expected at the
        // end.
        if (ops.size() != 1)
            throw std::logic_error("not one operation read from " + std::string(text));
        return ops.first();
    };
    struct Case {
        const char *json;
        FormulaAxisMutationOp operation;
        qint64 count;
        qint64 delta;
    };
    // For a move, count and moveDelta fill in for each other: count 3 alone gives a delta of 3,
    // and a delta of -2 alone gives count 2. A count of 0 is raised to 1 while the delta stays 0.
    // An empty object reads as an insert of one line.
    for (const Case &c : QList<Case>{{R"({"operation":"move","count":3})", FormulaAxisMutationOp::move, 3, 3},
                                     {R"({"operation":"move","moveDelta":-2})", FormulaAxisMutationOp::move, 2, -2},
                                     {R"({"operation":"move","count":0})", FormulaAxisMutationOp::move, 1, 0},
                                     {R"({})", FormulaAxisMutationOp::insert, 1, 0}}) {
        SCOPED_TRACE(c.json);
        const auto op = readOne(c.json);
        EXPECT_EQ(op.operation, c.operation);
        EXPECT_EQ(op.count, c.count);
        EXPECT_EQ(op.moveDelta, c.delta);
        // Reading leaves one title map per line, even where the text has no titles.
        EXPECT_EQ(op.sideTitles.size(), c.count);
    }
    // The key "x" is no column number and is dropped, null becomes an empty title, and the second
    // of the two lines gets an empty map.
    const auto titled = readOne(R"({"count":2,"sideTitles":[{"1":"A","x":"B","2":null}]})");
    EXPECT_EQ(titled.sideTitles, (QList<QMap<qint64, QString>>{{{1, QStringLiteral("A")}, {2, QString()}}, {}}));
    EXPECT_THROW(readOne(R"({"count":"2"})"), AppError);
}
