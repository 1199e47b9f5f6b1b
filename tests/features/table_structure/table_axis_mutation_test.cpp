/*
 * Exercises a table edit below the screen: the lookup resolves form and table names, the planner
 * writes operations and formula changes into a draft in the journal, and the applier carries the
 * draft out over the main database and the data files or rolls it back from a snapshot. Orphaned
 * references must be answered before a batch can be applied, and it must be applied before it can
 * be rolled back. Text dumps taken before and after show what a refusal, a recovery or a rollback
 * leaves behind. Failures are forced by step hooks, by killing a child process and by damaging
 * journal files.
 */
#include "core/database/local_database.h"
#include "shared/data/json.h"
#include "core/database/user_form_data_database.h"
#include "core/utils/app_error.h"
#include "features/table_structure/data/local_axis_mutation_form_table_lookup.h"
#include "features/table_structure/data/local_table_axis_mutation_applier.h"
#include "features/table_structure/data/local_table_axis_mutation_planner.h"
#include "shared/domain/axis_mutation_journal_store.h"
#include "support/fixture_year.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kYear = 2025;

QString errorOf(const std::function<void()> &f)
{
    // An empty result means that nothing was thrown, so comparing it with an expected message also
    // fails when the call succeeds. The text is the exception's what(), read as UTF-8.
    try {
        f();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The schema and every row of every table, sorted: equal texts mean equal
// files (an index left behind counts too).
QString dumpOf(LocalDatabase &db)
{
    // A select without ORDER BY promises no order, hence the sorting; row order and SQLite's own
    // sqlite_ objects do not count as differences. Values are compared as text with NULL spelled
    // out, so 5 and '5' look alike here. Storage types need a check of their own, which the
    // rollback test for types makes with typeof.
    QStringList out;
    QStringList schema;
    for (const SqlRow &o : db.rawQuery(QStringLiteral(
             "SELECT type, name, COALESCE(sql, '') AS sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'")))
        schema.append(o.toString("type") + QLatin1Char(' ') + o.toString("name") + QLatin1Char(' ') + o.toString("sql"));
    schema.sort();
    out.append(schema.join(QLatin1Char('\n')));
    for (const SqlRow &t : db.rawQuery(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"))) {
        const QString name = t.toString("name");
        QStringList rows;
        for (const SqlRow &r : db.rawQuery(QStringLiteral("SELECT * FROM \"%1\"").arg(name))) {
            QStringList values;
            for (const QVariant &v : r.values())
                values.append(v.isNull() ? QStringLiteral("NULL") : v.toString());
            rows.append(values.join(QLatin1Char('|')));
        }
        rows.sort();
        out.append(name + QLatin1Char('\n') + rows.join(QLatin1Char('\n')));
    }
    return out.join(QStringLiteral("\n\n"));
}

// Form Ф30, table (1000): one header row, two side columns, six data rows
// (grid rows 2..7), data columns 3..7; titled rows and columns; values in
// data0.db and in a report level's data3.db; a control, a condition and an
// indicator formula naming the table.
class TableAxisMutationTest : public ::testing::Test {
protected:
    // Two numberings meet here. Cells are stored at column + 1 and data row + 2: data row 4,
    // column 6 lies at stored column 7, row 6, which is where the value 3.5 goes in data3.db.
    // Formulas use data rows and grid columns, so СТР[4]ГР[6] names that same cell.
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        yearDir = QDir(root.path()).filePath(QStringLiteral("db/2025"));
        fixture.emplace(FixtureYear::createEmpty(yearDir, kYear));
        form = fixture->addForm(QStringLiteral("Ф30"), QStringLiteral("Сведения"), 1);
        table = fixture->addTable(form, QStringLiteral("(1000)"), QStringLiteral("Кадры"), 2, 1, 7, 7);
        for (int c = 3; c <= 7; ++c)
            fixture->addTitle(table, 1, c, 1, c, QStringLiteral("Графа %1").arg(c));
        for (int r = 2; r <= 7; ++r)
            fixture->addTitle(table, r, 1, r, 2, QStringLiteral("Строка %1").arg(r - 1));
        // Each value tells its origin: data row times ten plus column, so 46 is data row 4, column
        // 6, wherever it is found after an apply.
        for (int dataRow = 1; dataRow <= 6; ++dataRow)
            for (int c = 3; c <= 7; ++c)
                fixture->setCellAt(11, table, dataRow, c, dataRow * 10 + c);
        fixture->setSummaryCell(5, table, 6, 5, 77);
        // A report level is a separate database in the year folder. The applier is given the
        // folder and the main database, so it has to find data3.db itself.
        level = openUserFormDataDatabase(QDir(yearDir).filePath(QStringLiteral("data3.db")), false);
        level->rawInsert(QStringLiteral("INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) VALUES "
                                        "(12, 2025, ?, 7, 6, 3.5)"),
                         {table});
        control = fixture->addControl(QStringLiteral("Ф30"), QStringLiteral("(1000)"), QStringLiteral("СТР[4]ГР[4]"),
                                      QStringLiteral("="), QStringLiteral("СТР[5]ГР[4]"), {}, QStringLiteral("Проверка"));
        orphanControl = fixture->addControl(QStringLiteral("Ф30"), QStringLiteral("(1000)"), QStringLiteral("СТР[1]ГР[5]"),
                                            QStringLiteral(">="), QStringLiteral("0"));
        // The condition's own row, 4, and the row in its formula, 5, are both pushed down by the
        // insert before data row 4 and become 6 and 7.
        condition = fixture->addCalculationCondition(table, 4, -1, QStringLiteral("sum"), QStringLiteral("Ф30Т[1000]СТР[5]ГР[4]"));
        fixture->main().rawInsert(QStringLiteral("INSERT INTO indicators (id, title, parent_id, sort) VALUES (1, 'Методика', NULL, 1), "
                                                 "(2, 'Раздел', 1, 1), (3, 'Показатель', 2, 1)"));
        fixture->main().rawInsert(QStringLiteral("INSERT INTO indicators_formulas (id, indicators_id, row, \"column\", formula) "
                                                 "VALUES (1, 3, 1, 1, 'Ф30Т[1000]СТР[6]ГР[7]')"));
    }

    void TearDown() override
    {
        if (level)
            level->close();
    }

    TableAxisMutationPlanRequest request(FormulaAxisKind axis, FormulaAxisMutationOp operation, qint64 pivot,
                                         qint64 count = 1) const
    {
        TableAxisMutationPlanRequest r;
        r.formName = QStringLiteral("30");
        r.tableName = QStringLiteral("Т1000");
        r.axis = axis;
        r.operation = operation;
        r.schemaPivot = pivot;
        r.count = count;
        return r;
    }

    // Two data rows after data row 3 (before grid row 5) and column 5 away.
    AxisMutationBatch planTheEdit()
    {
        // Both requests land in one draft. Grid row 5 is data row 4, so data rows 4, 5 and 6
        // become 6, 7 and 8; columns 6 and 7 become 5 and 6. The refresh runs last because it
        // computes the formula changes from the operations gathered so far.
        TableAxisMutationPlanner planner(fixture->main(), journal, kYear);
        planner.planOrAppend(request(FormulaAxisKind::row, FormulaAxisMutationOp::insert, 5, 2));
        auto batch = planner.planOrAppend(request(FormulaAxisKind::col, FormulaAxisMutationOp::remove, 5));
        return planner.refreshFormulaChanges(batch);
    }

    // The reviewer takes the renumbered text of every orphaned reference as
    // their own, as the review screen lets them.
    AxisMutationBatch acceptOrphansByHand(AxisMutationBatch batch)
    {
        for (auto &c : batch.changes)
            if (c.checkStatus == AxisMutationCheckStatus::orphan) {
                // An orphan blocks the apply even when warnings are allowed. A manual text
                // together with the status edited counts as the reviewer's answer, and the batch
                // is saved below because the applier loads it from the journal by id.
                c.afterManual = c.afterAuto;
                c.checkStatus = AxisMutationCheckStatus::edited;
            }
        journal.saveBatch(batch);
        return batch;
    }
    AxisMutationBatch planTheEditReviewed() { return acceptOrphansByHand(planTheEdit()); }

    TableAxisMutationApplier applier() { return {fixture->main(), yearDir, journal, kYear}; }

    // Members are initialized in this order: journal builds its path from root, so root has to
    // stay above it. Root is also destroyed last, after the databases inside it.
    QTemporaryDir root;
    QString yearDir;
    std::optional<FixtureYear> fixture;
    std::shared_ptr<LocalDatabase> level;
    AxisMutationJournalStore journal{root.path() + QStringLiteral("/app")};
    qint64 form = 0, table = 0, control = 0, orphanControl = 0, condition = 0;
};

TEST_F(TableAxisMutationTest, LookupMeetsNamesThroughCandidates)
{
    AxisMutationFormTableLookup lookup(fixture->main());
    // Case, surrounding blanks, brackets and the letter prefixes may differ; the result carries
    // the stored names, not the typed ones.
    for (const auto &[f, t] : {std::pair{"30", "1000"}, std::pair{" ф30 ", "[1000]"}, std::pair{"Ф30", "Т1000"}}) {
        const auto r = lookup.resolve(QString::fromUtf8(f), QString::fromUtf8(t));
        EXPECT_EQ(r.tableId, table);
        EXPECT_EQ(r.formName, QStringLiteral("Ф30"));
        EXPECT_EQ(r.tableName, QStringLiteral("(1000)"));
        EXPECT_EQ(r.fixedRows, 1);
    }
    EXPECT_EQ(errorOf([&] { lookup.resolve(" ", "1000"); }), QStringLiteral("Пустое имя формы"));
    EXPECT_EQ(errorOf([&] { lookup.resolve("30", ""); }), QStringLiteral("Пустое имя таблицы"));
    // A form that is not found is named as it was typed, a missing table together with the stored
    // form name: «30» was asked for, «Ф30» is reported.
    EXPECT_EQ(errorOf([&] { lookup.resolve("31", "1000"); }), QStringLiteral("Форма «31» не найдена в БД"));
    EXPECT_EQ(errorOf([&] { lookup.resolve("30", "1001"); }), QStringLiteral("Таблица «1001» формы «Ф30» не найдена в БД"));
    EXPECT_FALSE(AxisMutationFormTableLookup::tableNamesMatch("1000", "1001"));
    // Two names that come to nothing do not match each other, so a blank request cannot hit a
    // nameless form.
    EXPECT_FALSE(AxisMutationFormTableLookup::formNamesMatch("", " "));
}

TEST_F(TableAxisMutationTest, PlannerAppendsToTheOpenDraftAndRefusesBadRequests)
{
    TableAxisMutationPlanner planner(fixture->main(), journal, kYear);
    auto first = planner.planOrAppend(request(FormulaAxisKind::row, FormulaAxisMutationOp::insert, 5, 2));
    EXPECT_EQ(first.meta.status, AxisMutationBatchStatus::draft);
    // The formula pivot is the grid row less the header rows, 5 − 1 = 4. The column removal
    // further down keeps its number, 5, in spite of the two side columns.
    EXPECT_EQ(first.ops.first().formulaPivot, 4);
    EXPECT_EQ(first.meta.fixedRowsBefore, 1);
    EXPECT_TRUE(first.meta.formContentHashBefore.has_value());
    auto second = planner.planOrAppend(request(FormulaAxisKind::col, FormulaAxisMutationOp::remove, 5));
    // The first draft is still open for this table, so the second operation joins it instead of
    // starting another batch.
    EXPECT_EQ(second.meta.id, first.meta.id);
    EXPECT_EQ(second.ops.size(), 2);
    EXPECT_EQ(second.ops[1].formulaPivot, 5);
    EXPECT_EQ(second.meta.createdAt, first.meta.createdAt);
    EXPECT_EQ(journal.listBatches().first().summary, QStringLiteral("ops=2: +стр.5×2, −гр.5"));

    struct Bad {
        TableAxisMutationPlanRequest r;
        QString message;
    };
    // The move leaves its delta unset; the insert at grid row 1 gives 1 − 1 = 0, which lies in the
    // header; the third exceeds the limit of 1000.
    auto move0 = request(FormulaAxisKind::row, FormulaAxisMutationOp::move, 4);
    auto header = request(FormulaAxisKind::row, FormulaAxisMutationOp::insert, 1);
    auto tooMany = request(FormulaAxisKind::row, FormulaAxisMutationOp::insert, 3, 100000000);
    const Bad bad[] = {{move0, "Для move нужен ненулевой moveDelta"},
                       {header, "Некорректный formulaPivot для data-зоны: 0"},
                       {tooMany, "Число строк или граф должно быть от 1 до 1000 (задано 100000000)"}};
    for (const auto &b : bad)
        EXPECT_EQ(errorOf([&] { planner.planOrAppend(b.r); }), b.message);
    // Read back from the journal: a refused request adds nothing to the draft.
    EXPECT_EQ(journal.loadBatch(first.meta.id)->ops.size(), 2);
}

TEST_F(TableAxisMutationTest, ScanRenumbersAndFlagsDeletedReferences)
{
    const auto batch = planTheEdit();
    ASSERT_TRUE(batch.meta.formulaScan.has_value());
    QMap<QString, AxisMutationChangeItem> byField;
    // Keyed by kind, control id and field. Conditions and indicator formulas have no control id,
    // which leaves nothing between the colon and the field name.
    for (const auto &c : batch.changes)
        byField.insert(axis_mutation_names::kindName(c.kind) + QLatin1Char(':') + json::textForm(c.ref, "controlId")
                           + json::textForm(c.ref, "field"),
                       c);
    const auto right = byField.value(QStringLiteral("control:%1right_expression").arg(control));
    // Data row 5 lies behind the two new rows and becomes 7; column 4 is before the removed one
    // and stays.
    EXPECT_EQ(right.afterAuto, QStringLiteral("СТР[7]ГР[4]"));
    EXPECT_EQ(right.checkStatus, AxisMutationCheckStatus::ok) << right.decodeBefore.toStdString() << "\n"
                                                              << right.decodeAfter.toStdString();
    EXPECT_EQ(right.commentManual, QStringLiteral("Проверка_2025a"));
    const auto orphan = byField.value(QStringLiteral("control:%1left_expression").arg(orphanControl));
    // СТР[1]ГР[5] reads the removed column itself, so renumbering cannot settle it and a person
    // has to.
    EXPECT_EQ(orphan.checkStatus, AxisMutationCheckStatus::orphan);
    EXPECT_EQ(orphan.flags, QStringList{QStringLiteral("orphanReference")});
    const auto cond = byField.value(QStringLiteral("calculationCondition:formula"));
    EXPECT_EQ(cond.afterAuto, QStringLiteral("Ф30Т[1000]СТР[7]ГР[4]"));
    const auto indicator = byField.value(QStringLiteral("indicatorFormula:formula"));
    // Both operations act on this formula: row 6 becomes 8 and column 7 becomes 6.
    EXPECT_EQ(indicator.afterAuto, QStringLiteral("Ф30Т[1000]СТР[8]ГР[6]"));
    EXPECT_EQ(json::textForm(indicator.ref, "indicatorsPath"), QStringLiteral("Методика › Раздел › Показатель"));
    EXPECT_EQ(batch.meta.blockingCount, batch.countBlocking());
    EXPECT_GE(batch.meta.blockingCount, 1);
}

TEST_F(TableAxisMutationTest, ApplyShiftsEveryLevelAndRollbackRestoresEverything)
{
    const auto batch = planTheEdit();
    // Taken after planning and before the first attempt, so the dumps show that a refused apply
    // writes nothing and are also the state the rollback has to reach.
    const QString mainBefore = dumpOf(fixture->main());
    const QString data0Before = dumpOf(fixture->userData());
    const QString data3Before = dumpOf(*level);
    auto a = applier();
    EXPECT_EQ(errorOf([&] { a.apply(batch.meta.id, false); }),
              QStringLiteral("Есть %1 проблемных правок (mismatch/orphan). Исправьте их или подтвердите apply с "
                             "предупреждениями.")
                  .arg(batch.countBlocking()));
    EXPECT_EQ(dumpOf(fixture->main()), mainBefore);
    // Warnings allowed, the orphaned reference still needs the reviewer.
    EXPECT_EQ(errorOf([&] { a.apply(batch.meta.id, true); }),
              QStringLiteral("Есть %1 ссылок на удалённые строки или графы (orphan). Впишите новый текст формулы или "
                             "отметьте контроль на удаление.")
                  .arg(batch.countUnresolvedOrphans()));
    EXPECT_GE(batch.countUnresolvedOrphans(), 1);
    EXPECT_EQ(dumpOf(fixture->main()), mainBefore);
    EXPECT_EQ(dumpOf(fixture->userData()), data0Before);
    acceptOrphansByHand(batch);
    a.apply(batch.meta.id, true);

    // Data row 4 (grid 5, stored row 6) moved two down; column 6 took column 5's place.
    EXPECT_EQ(fixture->cell(11, table, 6, 8), std::optional<double>(46));
    // 47 is data row 4, column 7: its stored column goes from 8 to 7, its stored row from 6 to 8.
    EXPECT_EQ(fixture->cell(11, table, 7, 8), std::optional<double>(47));
    // Data row 3 lies before the insert, so 36 keeps stored row 5 and moves one column left.
    EXPECT_EQ(fixture->cell(11, table, 6, 5), std::optional<double>(36));
    // This place held 47 before; stored column 8 is now beyond the last column.
    EXPECT_FALSE(fixture->cell(11, table, 8, 6).has_value());
    // The level's value went in at column 7, row 6; both shifts reach it too.
    const auto level3 = level->rawQuery(QStringLiteral("SELECT \"column\", \"row\" FROM \"data\" WHERE hospital_id = 12"));
    ASSERT_EQ(level3.size(), 1);
    EXPECT_EQ(level3.first().toInt("column"), 6);
    EXPECT_EQ(level3.first().toInt("row"), 8);
    EXPECT_EQ(fixture->main().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM table_rows WHERE table_id = ?"), {table})
                  .first()
                  .toInt("n"),
              9);
    const auto controlRow = fixture->main().rawQuery(QStringLiteral("SELECT right_expression, comment FROM controls WHERE id = ?"),
                                                     {control});
    EXPECT_EQ(controlRow.first().toString("right_expression"), QStringLiteral("СТР[7]ГР[4]"));
    EXPECT_EQ(controlRow.first().toString("comment"), QStringLiteral("Проверка_2025a"));
    EXPECT_EQ(fixture->main().rawQuery(QStringLiteral("SELECT row_index FROM calculation_conditions WHERE id = ?"), {condition})
                  .first()
                  .toInt("row_index"),
              6);
    // The section above the indicator whose formula changed gets the year suffix too, like the
    // control's comment.
    EXPECT_EQ(fixture->main().rawQuery(QStringLiteral("SELECT title FROM indicators WHERE id = 2")).first().toString("title"),
              QStringLiteral("Раздел_2025a"));
    EXPECT_EQ(journal.loadBatch(batch.meta.id)->meta.status, AxisMutationBatchStatus::applied);
    EXPECT_EQ(errorOf([&] { a.apply(batch.meta.id, true); }),
              QStringLiteral("Batch %1 в статусе applied, apply невозможен").arg(batch.meta.id));

    // Typed after apply, gone after rollback.
    fixture->setCell(11, table, 4, 4, 999);
    // The rollback writes the snapshot back instead of reversing the shifts, so input made after
    // the apply goes with it.
    a.rollback(batch.meta.id);
    EXPECT_EQ(dumpOf(fixture->main()), mainBefore);
    EXPECT_EQ(dumpOf(fixture->userData()), data0Before);
    EXPECT_EQ(dumpOf(*level), data3Before);
    EXPECT_EQ(journal.loadBatch(batch.meta.id)->meta.status, AxisMutationBatchStatus::rolledBack);
    EXPECT_EQ(errorOf([&] { a.rollback(batch.meta.id); }), QStringLiteral("Откат возможен только для applied batch"));
    EXPECT_EQ(errorOf([&] { a.apply(batch.meta.id, true); }),
              QStringLiteral("Batch %1 в статусе rolledBack, apply невозможен").arg(batch.meta.id));
}

// Every stored value comes back with its type and exact value, also in a
// file that holds a text among its numbers: such a file's snapshot mixes
// lines of numbers with a line of another shape.
TEST_F(TableAxisMutationTest, RollbackKeepsTheTypeAndValueOfEveryStoredValue)
{
    const QString insert = QStringLiteral(
        "INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", data) VALUES (?, ?, ?, ?, ?, ?)");
    LocalDatabase &data0 = fixture->userData();
    // Values that a careless copy would alter: a text, a sum that needs 17 digits to come back
    // exactly (0.30000000000000004), an integer past 32 bits (1099511627776), a very large real
    // and a negative zero.
    data0.rawInsert(insert, {13, 2025, table, 4, 3, QStringLiteral("н/д")});
    data0.rawInsert(insert, {13, 2025, table, 5, 3, 0.1 + 0.2});
    data0.rawInsert(insert, {13, 2025, table, 6, 3, qint64(1) << 40});
    level->rawInsert(insert, {12, 2024, table, 3, 2, 1e300});
    level->rawInsert(insert, {12, 2024, table, 4, 2, -0.0});
    // typeof shows the storage class and %.17g prints a double with enough digits to tell it from
    // its neighbours; the plain dump does not show the class.
    const auto typed = [&](LocalDatabase &db) {
        QStringList out;
        for (const SqlRow &r : db.rawQuery(QStringLiteral(
                 "SELECT hospital_id || '/' || year || '/' || \"column\" || '/' || \"row\" || '=' || typeof(data) || ':' || "
                 "CASE WHEN typeof(data) = 'real' THEN printf('%.17g', data) ELSE data END AS v FROM \"data\" "
                 "ORDER BY hospital_id, year, \"column\", \"row\"")))
            out.append(r.toString("v"));
        return out.join(QLatin1Char(' '));
    };
    const QString data0Before = typed(data0);
    const QString levelBefore = typed(*level);
    ASSERT_TRUE(data0Before.contains(QStringLiteral("=text:н/д")));
    const auto batch = planTheEditReviewed();
    auto a = applier();
    a.apply(batch.meta.id, true);
    // Without a real change in between, equality after the rollback would prove nothing.
    EXPECT_NE(typed(data0), data0Before);
    a.rollback(batch.meta.id);
    EXPECT_EQ(typed(data0), data0Before);
    EXPECT_EQ(typed(*level), levelBefore);
}

TEST_F(TableAxisMutationTest, RollbackRefusesAStaleSnapshot)
{
    const auto batch = planTheEditReviewed();
    auto a = applier();
    a.apply(batch.meta.id, true);
    // Each refusal below leaves the batch applied, so the next rollback gets past the status check
    // and meets the next kind of damage.
    const QDir dir(journal.batchDir(batch.meta.id));

    // Another report level set: a new level file appeared since.
    auto extra = openUserFormDataDatabase(QDir(yearDir).filePath(QStringLiteral("data9.db")), false);
    extra->close();
    EXPECT_TRUE(errorOf([&] { a.rollback(batch.meta.id); }).startsWith(QStringLiteral("Снимок сделан для другого набора")));
    // The level set has to be the original again, or the following rollbacks would stop at the
    // same check.
    QFile::remove(QDir(yearDir).filePath(QStringLiteral("data9.db")));

    // A snapshot key that is no column of the table.
    Json snapshot = **journal.loadSnapshot(batch.meta.id);
    const Json original = snapshot;
    // A column name cannot be bound as an SQL parameter and would have to go into the statement's
    // text, so a key that the table does not have is refused.
    snapshot["table_rows"][0]["height\" = 0; --"] = 1;
    journal.saveSnapshot(batch.meta.id, snapshot);
    // The state after the apply is the one to keep: a refused rollback must not restore a part of
    // the snapshot.
    const QString mainAfterApply = dumpOf(fixture->main());
    EXPECT_TRUE(errorOf([&] { a.rollback(batch.meta.id); }).contains(QStringLiteral("которого нет в таблице")));
    EXPECT_EQ(dumpOf(fixture->main()), mainAfterApply);

    // Rows that are no objects: refused by name, nothing written.
    for (const char *list : {"form_tables", "table_rows", "indicators_formulas"}) {
        SCOPED_TRACE(list);
        // Starts from the undamaged copy, so one list at a time is broken and the message has to
        // name that one.
        snapshot = original;
        ASSERT_FALSE(snapshot[list].empty());
        snapshot[list][0] = 5;
        journal.saveSnapshot(batch.meta.id, snapshot);
        EXPECT_EQ(errorOf([&] { a.rollback(batch.meta.id); }),
                  QStringLiteral("Снимок повреждён: строка %1 не является объектом").arg(QLatin1String(list)));
        EXPECT_EQ(dumpOf(fixture->main()), mainAfterApply);
    }

    // The table re-created under a new id.
    snapshot = original;
    // The ids in the snapshot no longer match the table in the database, so restoring rows under
    // the old id is refused.
    snapshot["form_tables"][0]["id"] = table + 100;
    journal.saveSnapshot(batch.meta.id, snapshot);
    EXPECT_TRUE(errorOf([&] { a.rollback(batch.meta.id); }).startsWith(QStringLiteral("Таблица пересоздана после снимка")));

    QFile::remove(dir.filePath(QStringLiteral("snapshot_before.json")));
    EXPECT_EQ(errorOf([&] { a.rollback(batch.meta.id); }), QStringLiteral("Нет snapshot_before для отката %1").arg(batch.meta.id));
    EXPECT_EQ(dumpOf(fixture->main()), mainAfterApply);
}

TEST_F(TableAxisMutationTest, AFailureHalfWayRestoresTheSnapshot)
{
    const auto batch = planTheEditReviewed();
    const QString mainBefore = dumpOf(fixture->main());
    const QString data0Before = dumpOf(fixture->userData());
    auto a = applier();
    // The applier calls the hook with the name of the step it has reached. Throwing here stands
    // for a disk error at data0.db; the caller gets that same error after the restore, not one
    // from the recovery.
    a.setStepHook([](const QString &step) {
        if (step == QLatin1String("data0.db"))
            throw AppError(QStringLiteral("диск отвалился"), AppError::Kind::Io);
    });
    EXPECT_EQ(errorOf([&] { a.apply(batch.meta.id, true); }), QStringLiteral("диск отвалился"));
    EXPECT_EQ(dumpOf(fixture->main()), mainBefore);
    EXPECT_EQ(dumpOf(fixture->userData()), data0Before);
    // Back to draft, so the same batch can be applied once the cause is gone.
    EXPECT_EQ(journal.loadBatch(batch.meta.id)->meta.status, AxisMutationBatchStatus::draft);
}

// A real kill -9 in the middle of apply: the next open settles the batch to
// the old state whole (status draft) or keeps the new one (status applied).
TEST_F(TableAxisMutationTest, AKilledApplyIsSettledOnTheNextOpen)
{
    const auto batch = planTheEditReviewed();
    const QString mainBefore = dumpOf(fixture->main());
    const QString data0Before = dumpOf(fixture->userData());
    const QString data3Before = dumpOf(*level);
    const QString mainPath = fixture->mainPath();
    // A SQLite connection must not be carried over a fork, so the parent closes its handles first,
    // and parent and child open the files separately.
    level->close();
    level.reset();
    fixture->close();
    // Each pass needs the original content and a draft. After main and data0.db the recovery
    // provides both; the status pass restores them by hand.
    for (const char *killAt : {"main", "data0.db", "status"}) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto year = FixtureYear::createEmpty(yearDir, kYear); // reopens the same files
            TableAxisMutationApplier a(year.main(), yearDir, journal, kYear);
            // SIGKILL cannot be caught: no destructor runs and no transaction is closed, so the
            // files stay as a crash leaves them.
            a.setStepHook([&](const QString &step) {
                if (step == QLatin1String(killAt))
                    ::kill(::getpid(), SIGKILL);
            });
            // Returns only if the named step never came. _exit then ends the child without the
            // exit handlers it inherited from the test program, and the parent sees a normal exit
            // where it expects a signal.
            a.apply(batch.meta.id, true);
            ::_exit(0);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << killAt;
        auto year = FixtureYear::createEmpty(yearDir, kYear);
        TableAxisMutationApplier a(year.main(), yearDir, journal, kYear);
        EXPECT_EQ(a.recoverInterrupted(), QStringList{batch.meta.id}) << killAt;
        const auto settled = journal.loadBatch(batch.meta.id)->meta.status;
        auto data3 = openUserFormDataDatabase(QDir(yearDir).filePath(QStringLiteral("data3.db")), false);
        // A kill at status leaves an apply that recovery completes instead of undoing. The
        // rollback and the draft status set by hand bring this case to the same end state as the
        // others, so the dump comparisons below serve all three.
        if (QLatin1String(killAt) == QLatin1String("status")) {
            EXPECT_EQ(settled, AxisMutationBatchStatus::applied);
            EXPECT_NE(dumpOf(year.main()), mainBefore);
            a.rollback(batch.meta.id);
            auto b = journal.loadBatch(batch.meta.id);
            b->meta.status = AxisMutationBatchStatus::draft;
            journal.saveBatch(*b);
        } else {
            EXPECT_EQ(settled, AxisMutationBatchStatus::draft) << killAt;
        }
        EXPECT_EQ(dumpOf(year.main()), mainBefore) << killAt;
        EXPECT_EQ(dumpOf(year.userData()), data0Before) << killAt;
        EXPECT_EQ(dumpOf(*data3), data3Before) << killAt;
        data3->close();
        year.close();
    }
    Q_UNUSED(mainPath);
}

TEST_F(TableAxisMutationTest, JournalRebuildsADamagedIndexFromTheFolders)
{
    TableAxisMutationPlanner planner(fixture->main(), journal, kYear);
    const auto a = planner.planOrAppend(request(FormulaAxisKind::row, FormulaAxisMutationOp::insert, 5, 2));
    // A discarded batch is no open draft, so the next plan starts a second batch instead of
    // appending.
    journal.setBatchStatus(a.meta.id, AxisMutationBatchStatus::discarded);
    const auto b = planner.planOrAppend(request(FormulaAxisKind::row, FormulaAxisMutationOp::remove, 3));
    ASSERT_NE(a.meta.id, b.meta.id);
    QFile index(QDir(journal.mutationsRoot()).filePath(QStringLiteral("index.json")));
    ASSERT_TRUE(index.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The array is never closed, so the index cannot be parsed; the list is then built from the
    // batch folders, with the later batch first and the discarded status still known.
    index.write("[{\"id\": 5}");
    index.close();
    const auto entries = journal.listBatches();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].id, b.meta.id);
    EXPECT_EQ(entries[1].status, AxisMutationBatchStatus::discarded);
    EXPECT_EQ(journal.findOpenDraftForFormTable(QStringLiteral("Ф30"), QStringLiteral("1000"))->id, b.meta.id);
    // No temporary or backup file is left beside the journal files.
    for (const QString &name : QDir(journal.batchDir(b.meta.id)).entryList(QDir::Files))
        EXPECT_FALSE(name.endsWith(QStringLiteral(".tmp")) || name.endsWith(QStringLiteral(".bak"))) << name.toStdString();

    QFile changes(QDir(journal.batchDir(b.meta.id)).filePath(QStringLiteral("changes.json")));
    ASSERT_TRUE(changes.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A blank file counts as no changes, while valid JSON of the wrong shape, tried next, is an
    // error that names the batch.
    changes.write("  ");
    changes.close();
    EXPECT_TRUE(journal.loadBatch(b.meta.id)->changes.isEmpty());
    ASSERT_TRUE(changes.open(QIODevice::WriteOnly | QIODevice::Truncate));
    changes.write("{}");
    changes.close();
    EXPECT_TRUE(errorOf([&] { journal.loadBatch(b.meta.id); }).startsWith(QStringLiteral("Batch %1 не удалось прочитать").arg(b.meta.id)));
}

// A save cut off by a crash leaves its temporary file, or, in a journal
// written by the earlier write, the old file moved aside to ".bak" with the
// new one not yet in: the next reading finds the batch whole either way, and
// a reader never meets a file missing while a save replaces it.
TEST_F(TableAxisMutationTest, JournalReadsABatchBesideTheLeftoversOfACutOffSave)
{
    const AxisMutationBatch saved = planTheEdit();
    ASSERT_FALSE(saved.changes.isEmpty());
    const QDir dir(journal.batchDir(saved.meta.id));
    const auto plant = [&](const QString &name, const QByteArray &text) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    plant(QStringLiteral("batch.json.1718000000000000.tmp"), "{\n  \"id\": \"");
    // This leftover is a valid, empty list. If it were read in place of the real file, the count
    // of changes would drop to zero.
    plant(QStringLiteral("changes.json.1718000000001000.tmp"), "[]");
    ASSERT_TRUE(QFile::rename(dir.filePath(QStringLiteral("changes.json")), dir.filePath(QStringLiteral("changes.json.bak"))));
    const QString index = QDir(journal.mutationsRoot()).filePath(QStringLiteral("index.json"));
    ASSERT_TRUE(QFile::rename(index, index + QStringLiteral(".bak")));

    const auto loaded = journal.loadBatch(saved.meta.id);
    ASSERT_TRUE(loaded) << "the batch read as missing";
    EXPECT_EQ(loaded->meta.id, saved.meta.id);
    ASSERT_EQ(loaded->changes.size(), saved.changes.size());
    for (qsizetype i = 0; i < saved.changes.size(); ++i)
        EXPECT_EQ(loaded->changes[i].id, saved.changes[i].id);
    // Reading is what repairs: the backup is back under its proper name and the .bak is gone.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("changes.json"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("changes.json.bak"))));
    const auto entries = journal.listBatches();
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries.first().id, saved.meta.id);
    journal.saveBatch(*loaded);
    EXPECT_EQ(journal.loadBatch(saved.meta.id)->changes.size(), saved.changes.size());

    // Saves on one thread, reads on another: every read finds the batch.
    std::atomic<bool> saving{true};
    // Saves run against the reads below on the same journal object. The atomic flag tells the
    // reader when to stop; failure and reads are touched by the reading thread alone.
    std::thread saver([&] {
        for (int i = 0; i < 60; ++i)
            journal.saveBatch(*loaded);
        saving = false;
    });
    int reads = 0;
    QString failure;
    while (saving && failure.isEmpty()) {
        // Caught here because an exception leaving the loop would destroy a thread that is still
        // joinable, which ends the whole program.
        try {
            if (!journal.loadBatch(saved.meta.id))
                failure = QStringLiteral("missing");
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
        ++reads;
    }
    saver.join();
    EXPECT_TRUE(failure.isEmpty()) << "after " << reads << " reads: " << failure.toStdString();
}

} // namespace
