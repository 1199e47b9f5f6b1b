/*
 * Follows the medical types seed from text to table: parseMedicalTypesV3Tsv() reads the
 * tab-separated lines, medicalTypesTopologicalInsertOrder() puts parents before children, and
 * applyMedicalTypesV3Seed() replaces the table's rows. Short literal seeds cover format, errors
 * and order, and the last test ties the compiled-in text to the asset file.
 */
#include "core/database/local_database.h"
#include "core/database/migrations/medical_types_v3_seed.h"
#include "core/database/sqlite_local_database_factory.h"
#include "core/utils/app_error.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs parsing and ordering together, so a case need not say which of the two refuses the text. An
// empty result means that no AppError was thrown.
QString errorOf(const QString &tsv)
{
    try {
        medicalTypesTopologicalInsertOrder(parseMedicalTypesV3Tsv(tsv));
    } catch (const AppError &e) {
        return e.message();
    }
    return {};
}

// The id is the first field, and sort and parent are the last two, so all that lies between is the
// name. Blank lines are skipped, and a parent of 0 means a root and becomes nullopt.
TEST(MedicalTypesV3SeedTest, ParsesFieldsFromBothEnds)
{
    const QList<MedicalTypeSeedRow> rows = parseMedicalTypesV3Tsv(
        " 12 \tБольницы\t 3 \t0\r\n"
        "\n"
        "   \r\n"
        "13\tДетские\tинфекционные \t1\t12\n");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], (MedicalTypeSeedRow{12, QStringLiteral("Больницы"), 3, std::nullopt}));
    // A name holding a tab keeps it; only its ends are trimmed.
    EXPECT_EQ(rows[1], (MedicalTypeSeedRow{13, QStringLiteral("Детские\tинфекционные"), 1, 12}));
    EXPECT_TRUE(parseMedicalTypesV3Tsv(QString()).isEmpty());
}

TEST(MedicalTypesV3SeedTest, BadSeedsFailWithTheirMessages)
{
    struct Case {
        const char *tsv;
        const char *message; // empty: any format error
    };
    // The third and fourth cases are cycles of two rows and of one. Each parent id exists there,
    // yet no row can go first, which sets them apart from the unknown parent 9.
    const Case cases[] = {
        {"1\tname\t0\n", "medical_types v3 TSV: ожидается ≥4 колонки: 1\tname\t0"},
        {"1\ta\t0\t0\n3\tb\t1\t9\n", "medical_types v3: для id=3 нет родителя parent_id=9"},
        {"1\ta\t0\t2\n2\tb\t0\t1\n", "medical_types v3: цикл или отсутствующий родитель среди строк сида"},
        {"5\tself\t0\t5\n", "medical_types v3: цикл или отсутствующий родитель среди строк сида"},
        {"x\ta\t0\t0\n", ""},
        {"1\ta\tfirst\t0\n", ""},
    };
    for (const Case &c : cases) {
        const QString message = errorOf(QString::fromUtf8(c.tsv));
        if (*c.message)
            EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.tsv;
        else
            EXPECT_FALSE(message.isEmpty()) << c.tsv;
    }
}

TEST(MedicalTypesV3SeedTest, ChildrenAreInsertedAfterTheirParents)
{
    const auto order = medicalTypesTopologicalInsertOrder(
        parseMedicalTypesV3Tsv("3\tgrandchild\t1\t2\n2\tchild\t1\t1\n1\troot\t1\t0\n4\tother root\t2\t0\n"));
    QList<qint64> ids;
    for (const auto &row : order)
        ids << row.id;
    // Both roots come first, then 2 after its parent 1, then 3 after 2; the text lists them the
    // other way round.
    EXPECT_EQ(ids, QList<qint64>({1, 4, 2, 3}));
}

TEST(MedicalTypesV3SeedTest, ApplyReplacesTheTableWithTheSeedIds)
{
    QTemporaryDir dir;
    auto db = SqliteLocalDatabaseFactory(dir.filePath("main.db")).open();
    db->execute("INSERT INTO medical_types (id, type, sort) VALUES (99, 'old', 1)");
    db->transaction([](LocalDatabase &tx) {
        applyMedicalTypesV3Seed(tx, QStringLiteral("21\tchild\t2\t20\n20\troot\t1\t0\n"));
    });
    const SqlRows rows = db->rawQuery("SELECT id, type, sort, parent_id FROM medical_types ORDER BY id");
    // Two rows means that the old row 99 is gone.
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].toInt("id"), 20);
    EXPECT_TRUE(rows[0].isNull("parent_id"));
    EXPECT_EQ(rows[1].toInt("parent_id"), 20);
    EXPECT_EQ(rows[1].toString("type"), "child");
    // Foreign key checks must be on after the seed, or later deletes on this connection would no
    // longer cascade.
    EXPECT_EQ(db->rawQuery("PRAGMA foreign_keys").value(0).value(0).toInt(), 1);
    db->close();
}

TEST(MedicalTypesV3SeedTest, CompiledSeedMatchesTheAssetFile)
{
    QFile asset(QStringLiteral(ORVANTA_SOURCE_DIR
                               "/app/core/database/migrations/assets/ts_20260101120002_medical_types_v3_seed.tsv"));
    ASSERT_TRUE(asset.open(QIODevice::ReadOnly));
    EXPECT_EQ(medicalTypesV3SeedText(), QString::fromUtf8(asset.readAll()));
    // The delivered seed is valid.
    EXPECT_NO_THROW(medicalTypesTopologicalInsertOrder(parseMedicalTypesV3Tsv(medicalTypesV3SeedText())));
}

} // namespace
