/*
 * Runs the import of a form structure into a year made of a main database and one or more
 * user-data files. planFromData compares structure hashes and picks a mode: create, structure
 * only, migrate the values by a map, or wipe them after a backup. apply then carries that plan
 * out, so each import here is a plan followed by an apply. The later tests break the import with
 * refusing triggers, a kill at a given step or a held lock, and then compare the databases with
 * what they held before. Others bound what a map may ask for and where a backup may go.
 */
#include "features/report_forms/data/local_form_frs_import_service.h"
#include "shared/domain/axis_mutation_journal_codec.h"

#include "core/database/user_form_data_database.h"
#include "core/utils/app_error.h"
#include "core/database/sqlite_local_database.h"
#include "features/report_forms/data/local_form_user_data_axis_shift.h"
#include "shared/domain/axis_mutation_pivot_adjuster.h"
#include "features/report_forms/data/form_wipe_excel_backup.h"
#include "features/report_forms/data/local_form_data_wipe_backup.h"
#include "features/report_forms/data/local_form_structure_hash_service.h"
#include "features/report_forms/data/local_report_forms_repository.h"
#include "report_forms_test_data.h"
#include "support/json_value.h"
#include "support/fixture_year.h"
#include "support/test_files.h"

#include "core/database/sqlite_local_database_factory.h"
#include "shared/services/storage/user_data_undo.h"

#include <QDirIterator>
#include <QFile>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Every row of every table of a database file, as text: two files with
// the same contents read alike.
QString databaseContents(const QString &path)
{
    auto db = SqliteLocalDatabase::open(path, SqliteOpenOptions{});
    QString out;
    for (const SqlRow &t : db->rawQuery(QStringLiteral("SELECT name, sql FROM sqlite_master ORDER BY name"))) {
        out += t.toString("name") + u'|' + t.toString("sql") + u'\n';
        // Indexes and triggers add only their SQL text; rows are read for entries that are tables.
        if (t.toString("sql").startsWith(QStringLiteral("CREATE TABLE")))
            for (const SqlRow &r : db->rawQuery(QStringLiteral("SELECT * FROM \"%1\"").arg(t.toString("name"))))
                for (const QString &k : r.columnNames())
                    out += k + u'=' + r.value(k).toString() + u';';
        out += u'\n';
    }
    db->close();
    return out;
}

// GoogleTest builds a new fixture object for each test, so each one works on its own temporary
// directory and its own year and may damage both freely.
class FormFrsImportServiceTest : public ::testing::Test {
protected:
    FormFrsImportServiceTest()
        : _year(FixtureYear::create(_dir.path())), _repo(_year.databases().main, _dir.path()),
          _service(_year.main(), _repo)
    {
    }

    // Exports the form from the database at each call, so a test can alter the result without
    // touching what is stored.
    FrsFormData f11() { return _repo.exportForm(_year.ids().formF11); }
    qint64 formId() const { return _year.ids().formF11; }

    // Ф11 with one data row more before data row 2 of (1000) (grid row 4).
    FrsFormData f11WithInsertedRow()
    {
        FrsFormData form = f11();
        FrsTableData &t = form.tables[0];
        // Rows from index 4 on move down by one, 4 to 5 and 5 to 6, before the new row is added.
        // In the other order the new row would be pushed to 5 as well.
        for (FrsRowData &r : t.rows)
            if (r.index >= 4)
                ++r.index;
        t.rows.append({4, 15.0, false, {}, {}});
        // A title cell that starts at row 4 or below moves as a whole, so its merged range keeps
        // its height. As with the rows, this has to come before the new title is added.
        for (TableTitleCell &h : t.titles) {
            if (h.rowIndex >= 4) {
                ++h.rowIndex;
                ++h.mergeToRow;
            }
        }
        TableTitleCell added;
        // Start and end of the merge are the same, which makes the title a single cell in the
        // inserted row.
        added.rowIndex = added.mergeToRow = 4;
        added.colIndex = added.mergeToCol = 1;
        added.text = QStringLiteral("в том числе: кардиология");
        t.titles.append(added);
        return form;
    }

    FormDataMigrationMap insertRowMap(const QString &fromHash, const QString &toHash)
    {
        // Axis and operation keep their defaults, which act as a row insert. With pivot 4 a value
        // stored at row 4 stays where it is and one at row 5 goes to row 6; the migrate tests
        // check exactly these two.
        AxisMutationStructureOps op;
        op.schemaPivot = 4;
        op.count = 1;
        op.normalizeTitles();
        FormDataMigrationMap map;
        map.formName = QStringLiteral("Ф11");
        map.fromHash = fromHash;
        map.toHash = toHash;
        // Named by its code without parentheses: found by the look-up candidates.
        map.tables = {{QStringLiteral("1000"), {op}}};
        return map;
    }

    // Asks a new service each time, so the answer reflects the database at that moment. The form
    // must exist, since the optional is dereferenced without a check.
    QString currentHash() { return *FormStructureHashService(_year.main()).readOrComputeFormHash(formId()); }

    // Gives paths relative to the backup folder, or an empty list if the folder does not exist.
    // They are sorted because a directory iterator promises no order.
    QStringList backupFiles()
    {
        QStringList out;
        QDirIterator it(_dir.filePath(QStringLiteral("form_import_backup")), {QStringLiteral("*.xlsx")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(QDir(_dir.filePath(QStringLiteral("form_import_backup"))).relativeFilePath(it.next()));
        out.sort();
        return out;
    }

    // Turns an AppError into its text. Another kind of exception passes through and fails the
    // test, and a call that succeeds gives a text that no expected message equals.
    static QString messageOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const AppError &e) {
            return e.message();
        }
        return QStringLiteral("(no failure)");
    }

    // A second user-data file of the year with values of ЦРБ Северная and
    // of the summary report, so one organisation has values in two files.
    void addReportLevelFile()
    {
        // The value 77 goes to column 4, row 4 and the summary value 88 to column 4, row 5. The
        // row insert used here must leave the first alone and move the second, so one file shows
        // both sides of the pivot.
        auto db = openUserFormDataDatabase(_dir.filePath(QStringLiteral("data5.db")), false);
        db->rawInsert(QStringLiteral("INSERT INTO \"data\" VALUES (?, ?, ?, 4, 4, 77)"),
                      {_year.ids().orgNorthHospital, _year.year(), _year.ids().tableF11_1000});
        db->rawInsert(QStringLiteral("INSERT INTO summary_data VALUES (?, 0, ?, ?, 4, 5, 88)"),
                      {_year.ids().summaryReport, _year.year(), _year.ids().tableF11_1000});
        db->close();
    }

    // The stored values of a file of the year, in key order.
    QString valuesOf(const QString &file)
    {
        // Unlike databaseContents this leaves out the schema and other tables and sorts the rows,
        // so files compare equal when their values do, even if rows were deleted and put back in
        // another order. A file without values gives an empty text.
        auto db = openUserFormDataDatabase(_dir.filePath(file), false);
        QString out;
        for (const SqlRow &r : db->rawQuery(QStringLiteral("SELECT hospital_id, year, table_id, \"column\", \"row\", data "
                                                           "FROM \"data\" ORDER BY 1, 2, 3, 4, 5")))
            out += QStringLiteral("d %1 %2 %3 %4 %5 %6;").arg(r.toInt("hospital_id")).arg(r.toInt("year")).arg(r.toInt("table_id"))
                       .arg(r.toInt("column")).arg(r.toInt("row")).arg(r.value("data").toDouble());
        for (const SqlRow &r : db->rawQuery(QStringLiteral("SELECT summary_report_id, report_id, year, table_id, \"column\", "
                                                           "\"row\", data FROM summary_data ORDER BY 1, 2, 3, 4, 5, 6")))
            out += QStringLiteral("s %1 %2 %3 %4 %5 %6 %7;").arg(r.toInt("summary_report_id")).arg(r.toInt("report_id"))
                       .arg(r.toInt("year")).arg(r.toInt("table_id")).arg(r.toInt("column")).arg(r.toInt("row"))
                       .arg(r.value("data").toDouble());
        db->close();
        return out;
    }

    bool hasUndoTables(const QString &file)
    {
        auto db = openUserFormDataDatabase(_dir.filePath(file), false);
        // An underscore in LIKE matches any one character, so it is escaped to find only names
        // that really begin with "_undo".
        const bool found = !db->rawQuery(QStringLiteral("SELECT 1 AS x FROM sqlite_master WHERE name LIKE '\\_undo%' ESCAPE '\\'"))
                                .isEmpty();
        db->close();
        return found;
    }

    // Counts the marks of begun runs that are still in the main database: one while a run is open,
    // none once it is finished or undone.
    qsizetype undoMarkers()
    {
        return _year.main().rawQuery(QStringLiteral("SELECT 1 AS x FROM _schema_meta WHERE key LIKE 'user_data_undo:%'")).size();
    }

    // The order of these members matters: each constructor uses the ones above it. Destruction
    // goes the other way round, so the directory is removed only after the service, the repository
    // and the year are gone.
    QTemporaryDir _dir;
    FixtureYear _year;
    LocalReportFormsRepository _repo;
    FormFrsImportService _service;
};

} // namespace

// Goes through the modes on one year: an unknown form, an unchanged one, a changed one with a
// fitting map, and a changed one whose map does not fit.
TEST_F(FormFrsImportServiceTest, PlanningChoosesTheMode)
{
    FrsFormData unknown = sampleFrsForm();
    const FormFrsImportPlan created = _service.planFromData(unknown, _year.year(), _year.directory());
    EXPECT_EQ(created.mode, FormFrsImportMode::createNew);
    EXPECT_FALSE(created.hasUserData);

    // Clears the stored hash, so the plan has to compute the current one from the structure to see
    // that nothing changed.
    _year.main().execute(QStringLiteral("UPDATE forms SET content_hash = NULL"));
    const FormFrsImportPlan same = _service.planFromData(f11(), _year.year(), _year.directory());
    EXPECT_EQ(same.mode, FormFrsImportMode::structureOnly);
    // Ф11 does have stored values in this year; they are not reported because an unchanged
    // structure puts none of them at risk.
    EXPECT_FALSE(same.hasUserData);
    // The missing stored hash was computed for the comparison; planning
    // writes nothing, applying stores the file's hash.
    EXPECT_FALSE(_repo.loadForms().value(0).contentHash);
    // No confirmation is needed, as this mode wipes nothing.
    _service.apply(same, {}, false, _year.year(), _year.directory());
    EXPECT_EQ(_repo.loadForms().value(0).contentHash, same.toHash);

    const FrsFormData changed = f11WithInsertedRow();
    // The hash comes from the form data alone, without an import, so the map can name its target
    // before the plan exists.
    const QString target = FormStructureHashService(_year.main()).computeFormHashFromFrs(changed);
    const FormFrsImportPlan withMap =
        _service.planFromData(changed, _year.year(), _year.directory(), {insertRowMap(currentHash(), target)});
    EXPECT_EQ(withMap.mode, FormFrsImportMode::migrate);
    EXPECT_TRUE(withMap.hasUserData);
    EXPECT_EQ(withMap.currentHash, currentHash());
    // A map as the journal builds it has no source hash.
    const FormFrsImportPlan generated =
        _service.planFromData(changed, _year.year(), _year.directory(), {insertRowMap(QString(), target)});
    // The map names the right target, but its empty source hash does not match the current one.
    // The plan therefore falls back to a wipe and carries no map.
    EXPECT_EQ(generated.mode, FormFrsImportMode::wipeRequired);
    EXPECT_FALSE(generated.map);
    // Without a year nothing is said of stored values.
    EXPECT_FALSE(_service.planFromData(changed, std::nullopt, {}).hasUserData);
}

// The workbooks come from the writer the roots install; with none the import
// is refused before anything is written or wiped.
TEST_F(FormFrsImportServiceTest, WithoutAWorkbookWriterAWipeIsRefusedAndKeepsEverything)
{
    // The writer is shared by the whole process, so it is kept here to be put back. Tests that run
    // later in the same process need it for their own backups.
    const FormWipeExcelBackupWriter installed = formWipeExcelBackupWriter();
    ASSERT_TRUE(installed);
    const FormFrsImportPlan plan = _service.planFromData(f11WithInsertedRow(), _year.year(), _year.directory());
    ASSERT_EQ(plan.mode, FormFrsImportMode::wipeRequired);
    const QString before = currentHash();
    installFormWipeExcelBackupWriter({});
    // Confirmation is given, so the missing writer is the only reason left to refuse. The message
    // is kept and checked later, so that the writer is back in place before an expectation can
    // fail.
    const QString message = messageOf([&] { _service.apply(plan, {}, true, _year.year(), _year.directory()); });
    installFormWipeExcelBackupWriter(installed);
    EXPECT_EQ(message, QStringLiteral("Резервная копия данных формы Ф11 в Excel недоступна"));
    EXPECT_EQ(currentHash(), before);
    EXPECT_TRUE(backupFiles().isEmpty());
    // Column 4, row 4 still holds its 10, so the wipe did not begin.
    EXPECT_EQ(_year.cell(_year.ids().orgNorthHospital, _year.ids().tableF11_1000, 4, 4), 10);
}

// Applies one plan twice, first without confirmation and then with it. The refused call must leave
// hash, values and backup folder as they were, so the plan is still good for the second.
TEST_F(FormFrsImportServiceTest, WipeNeedsConfirmationAndBacksUpEveryFileFirst)
{
    addReportLevelFile();
    const FormFrsImportPlan plan = _service.planFromData(f11WithInsertedRow(), _year.year(), _year.directory());
    ASSERT_EQ(plan.mode, FormFrsImportMode::wipeRequired);
    const QString before = currentHash();
    EXPECT_EQ(messageOf([&] { _service.apply(plan, {}, false, _year.year(), _year.directory()); }),
              QStringLiteral("Импорт формы Ф11 требует подтверждения затирания данных"));
    EXPECT_EQ(currentHash(), before);
    EXPECT_TRUE(backupFiles().isEmpty());
    EXPECT_EQ(_year.cell(_year.ids().orgNorthHospital, _year.ids().tableF11_1000, 4, 4), 10);

    const FormFrsImportResult result = _service.apply(plan, {}, true, _year.year(), _year.directory());
    EXPECT_EQ(result.mode, FormFrsImportMode::wipeRequired);
    // data0: two organisations and the summary report; data5: the same
    // organisation again and the summary report again, none replacing another.
    const QStringList files = backupFiles();
    ASSERT_EQ(result.excelBackupFiles, 5) << files.join(u',').toStdString();
    ASSERT_EQ(files.size(), 5);
    // The second part of a path is the stamp of the run. It is taken from the first file and
    // expected in all five, so the backups of one import have to share one folder.
    const QString stamp = files[0].section(u'/', 1, 1);
    const QString north = QString::number(_year.ids().orgNorthHospital);
    const QString south = QString::number(_year.ids().orgSouthHospital);
    const QString summary = QString::number(_year.ids().summaryReport);
    QStringList expected{QStringLiteral("Ф11/%1/data0/Ф11 - Больница Южная_%2.xlsx").arg(stamp, south),
                         QStringLiteral("Ф11/%1/data0/Ф11 - ЦРБ Северная_%2.xlsx").arg(stamp, north),
                         QStringLiteral("Ф11/%1/data0/summary/Ф11 - Свод по области_svod_%2.xlsx").arg(stamp, summary),
                         QStringLiteral("Ф11/%1/data5/Ф11 - ЦРБ Северная_%2.xlsx").arg(stamp, north),
                         QStringLiteral("Ф11/%1/data5/summary/Ф11 - Свод по области_svod_%2.xlsx").arg(stamp, summary),
                     };
    // backupFiles() returns its list sorted, so the expected names need the same order.
    expected.sort();
    EXPECT_EQ(files, expected);
    EXPECT_FALSE(_year.cell(_year.ids().orgNorthHospital, _year.ids().tableF11_1000, 4, 4));
    EXPECT_TRUE(_year.userData().rawQuery(QStringLiteral("SELECT 1 FROM summary_data")).isEmpty());
    // The check takes the directory of the year, so the values in data5 have to be gone too, not
    // only those in data0.
    EXPECT_FALSE(FormDataWipeBackup(_year.main()).hasAnyUserData(formId(), _year.year(), _year.directory()));
    EXPECT_EQ(currentHash(), plan.toHash);
    // Ф99's stored values are not the wiped form's.
    EXPECT_EQ(_repo.loadRows(_repo.loadTables(formId())[0].id).size(), 6);
}

// Lets a migrate fail in the last of three user-data files, then removes the obstacle and repeats
// it. The repeat shows that the failed attempt left nothing behind that would make the shift run
// twice or be skipped.
TEST_F(FormFrsImportServiceTest, AFailedMigrateChangesNoFileOfTheYear)
{
    addReportLevelFile();
    const FrsFormData changed = f11WithInsertedRow();
    const QString from = currentHash();
    const QString target = FormStructureHashService(_year.main()).computeFormHashFromFrs(changed);
    const QList<FormDataMigrationMap> maps{insertRowMap(from, target)};
    // A third file refuses every change of its values, after data0 and data5
    // took theirs: all of them and the structure go back together.
    {
        auto db = openUserFormDataDatabase(_dir.filePath(QStringLiteral("data9.db")), false);
        // The value sits at row 5, which the map moves to 6, so the import has to update it and
        // runs into the trigger.
        db->rawInsert(QStringLiteral("INSERT INTO \"data\" VALUES (?, ?, ?, 4, 5, 55)"),
                      {_year.ids().orgSouthHospital, _year.year(), _year.ids().tableF11_1000});
        // RAISE(ABORT) makes the updating statement fail with an error, which the import meets in
        // the middle of its work.
        db->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"data\" BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        db->close();
    }
    // Whole files are compared, schema included, so a leftover helper table or a leftover mark in
    // the main database would show up too.
    const auto contentsOf = [&](const QString &file) { return databaseContents(_dir.filePath(file)); };
    const QStringList files{QStringLiteral("main.db"), QStringLiteral("data0.db"), QStringLiteral("data5.db"),
                            QStringLiteral("data9.db")};
    QStringList before;
    for (const QString &f : files)
        before.append(contentsOf(f));
    // Planning lies between the two readings of the files, so a write made by planning alone would
    // also be noticed.
    const FormFrsImportPlan plan = _service.planFromData(changed, _year.year(), _year.directory(), maps);
    ASSERT_EQ(plan.mode, FormFrsImportMode::migrate);
    EXPECT_THROW(_service.apply(plan, {}, false, _year.year(), _year.directory()), std::exception);
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_EQ(contentsOf(files[i]).toStdString(), before[i].toStdString()) << files[i].toStdString();
    const qint64 north = _year.ids().orgNorthHospital, t1 = _year.ids().tableF11_1000;
    EXPECT_EQ(_year.cell(north, t1, 4, 5), 6);
    EXPECT_EQ(currentHash(), from);

    {
        auto db = openUserFormDataDatabase(_dir.filePath(QStringLiteral("data9.db")), false);
        db->execute(QStringLiteral("DROP TRIGGER refuse"));
        db->close();
    }
    // The plan is made again from the stored state. It is still a migrate, since the current hash
    // is the source hash that the map names.
    const FormFrsImportPlan again = _service.planFromData(changed, _year.year(), _year.directory(), maps);
    ASSERT_EQ(again.mode, FormFrsImportMode::migrate);
    const FormFrsImportResult result = _service.apply(again, {}, false, _year.year(), _year.directory());
    EXPECT_EQ(result.mode, FormFrsImportMode::migrate);
    // Shifted once, in every file.
    EXPECT_EQ(_year.cell(north, t1, 4, 6), 6);
    // Row 4 lies before the inserted row and keeps its 10. Row 5 is the new row and has no value
    // yet; its former 6 is now at row 6, not at 7.
    EXPECT_EQ(_year.cell(north, t1, 4, 4), 10);
    EXPECT_FALSE(_year.cell(north, t1, 4, 5));
    auto level = openUserFormDataDatabase(_dir.filePath(QStringLiteral("data5.db")), false);
    // In data5 the summary value moved from row 5 to 6, while the organisation's value at row 4
    // stayed.
    EXPECT_EQ(level->rawQuery(QStringLiteral("SELECT \"row\" FROM summary_data")).first().toInt("row"), 6);
    EXPECT_EQ(level->rawQuery(QStringLiteral("SELECT \"row\" FROM \"data\"")).first().toInt("row"), 4);
    // The import must not leave its own table behind in a user-data file.
    EXPECT_TRUE(level->rawQuery(QStringLiteral("SELECT 1 AS x FROM sqlite_master WHERE name = 'form_import_done'")).isEmpty());
    level->close();
    auto third = openUserFormDataDatabase(_dir.filePath(QStringLiteral("data9.db")), false);
    EXPECT_EQ(third->rawQuery(QStringLiteral("SELECT \"row\" FROM \"data\"")).first().toInt("row"), 6);
    third->close();
    EXPECT_EQ(currentHash(), target);
    // Nor may a migration mark stay in the main database after success.
    EXPECT_TRUE(_year.main().rawQuery(QStringLiteral("SELECT 1 FROM _schema_meta WHERE key LIKE 'form_import_migration:%'"))
                    .isEmpty());
    // No map is given this time. The stored hash now equals that of the file, so there is nothing
    // left to migrate.
    EXPECT_EQ(_service.planFromData(changed, _year.year(), _year.directory()).mode, FormFrsImportMode::structureOnly);
}

// The main database refuses its commit (a deferred constraint), the last of
// all: the user-data files have committed their shift. The values are put
// back, the structure and hash stay the old ones, and a retry shifts once.
TEST_F(FormFrsImportServiceTest, AFailedStructureCommitPutsTheValuesBack)
{
    addReportLevelFile();
    const FrsFormData changed = f11WithInsertedRow();
    const QString from = currentHash();
    const QString target = FormStructureHashService(_year.main()).computeFormHashFromFrs(changed);
    const QList<FormDataMigrationMap> maps{insertRowMap(from, target)};
    // Only the values are compared here, because undoing a committed shift writes to the files
    // again and may change the order of their rows.
    const QString data0Before = valuesOf(QStringLiteral("data0.db"));
    const QString data5Before = valuesOf(QStringLiteral("data5.db"));
    // A deferred foreign key is checked at COMMIT and not at the statement that breaks it.
    _year.main().execute(QStringLiteral("CREATE TABLE trap (f INTEGER REFERENCES forms(id) DEFERRABLE INITIALLY DEFERRED)"));
    // Fires when the import stores the new hash. The row it adds points to form -1, which does not
    // exist, so each statement succeeds and the commit is what fails.
    _year.main().execute(QStringLiteral("CREATE TRIGGER refuse AFTER UPDATE OF content_hash ON forms "
                                        "BEGIN INSERT INTO trap VALUES (-1); END"));
    const FormFrsImportPlan plan = _service.planFromData(changed, _year.year(), _year.directory(), maps);
    EXPECT_THROW(_service.apply(plan, {}, false, _year.year(), _year.directory()), std::exception);
    // Without the trigger the retry can store its hash. The trap table may stay: its row was
    // rolled back with the failed transaction.
    _year.main().execute(QStringLiteral("DROP TRIGGER refuse"));
    EXPECT_EQ(valuesOf(QStringLiteral("data0.db")), data0Before);
    EXPECT_EQ(valuesOf(QStringLiteral("data5.db")), data5Before);
    EXPECT_EQ(currentHash(), from);
    // With the values back in place the run is closed, so a later open must find no mark to act
    // on.
    EXPECT_EQ(undoMarkers(), 0);

    const qint64 north = _year.ids().orgNorthHospital, t1 = _year.ids().tableF11_1000;
    // Plans and applies in one step. A value of 6 at row 6 shows a single shift from row 5; a
    // shift left over from the failed attempt would have taken it to row 7.
    _service.apply(_service.planFromData(changed, _year.year(), _year.directory(), maps), {}, false, _year.year(),
                   _year.directory());
    EXPECT_EQ(_year.cell(north, t1, 4, 6), 6);
    EXPECT_EQ(_year.cell(north, t1, 4, 4), 10);
    EXPECT_FALSE(_year.cell(north, t1, 4, 5));
    EXPECT_EQ(currentHash(), target);
    // A successful import also removes the tables that held the rows for undoing it.
    EXPECT_FALSE(hasUndoTables(QStringLiteral("data0.db")));
}

// The process killed (SIGKILL) at each step of a wipe and of a migrate: the
// next open of the year leaves either the finished import or the form's
// values, structure and hash as before, never the values of one with the
// structure of the other, and a retried import backs up and wipes again.
TEST_F(FormFrsImportServiceTest, AKilledImportIsUndoneWholeAtTheNextOpen)
{
    addReportLevelFile();
    const FrsFormData changed = f11WithInsertedRow();
    const QString from = currentHash();
    const QString target = FormStructureHashService(_year.main()).computeFormHashFromFrs(changed);
    const QList<FormDataMigrationMap> maps{insertRowMap(from, target)};
    const QString mainPath = _year.mainPath();
    const QString data0Path = _dir.filePath(QStringLiteral("data0.db"));
    // SQLite connections must not be carried across a fork, and the files have to be complete
    // before they are read and copied. From here on the databases are reached by path, and the
    // year object serves only for its ids.
    _year.close();
    const QString mainBefore = databaseContents(mainPath);
    const QString data0Before = valuesOf(QStringLiteral("data0.db"));
    const QString data5Before = valuesOf(QStringLiteral("data5.db"));
    // Copies of the files as they are now, to start each case afresh.
    const QStringList files{QStringLiteral("main.db"), QStringLiteral("data0.db"), QStringLiteral("data5.db")};
    for (const QString &f : files)
        ASSERT_TRUE(QFile::copy(_dir.filePath(f), _dir.filePath(f + QStringLiteral(".orig"))));

    // Two kinds of import times four steps make eight cases, each starting from the same copies of
    // the files.
    for (const bool migrating : {false, true}) {
        for (const char *killAt : {"backup", "marker", "userData", "main"}) {
            SCOPED_TRACE(std::string(migrating ? "migrate" : "wipe") + " killed after " + killAt);
            for (const QString &f : files) {
                // A killed process can leave a write-ahead log behind. SQLite could apply it to
                // the fresh copy that takes the old name, so the side files go first.
                for (const QString &side : {QStringLiteral("-wal"), QStringLiteral("-shm")})
                    QFile::remove(_dir.filePath(f + side));
                QFile::remove(_dir.filePath(f));
                ASSERT_TRUE(QFile::copy(_dir.filePath(f + QStringLiteral(".orig")), _dir.filePath(f)));
            }
            // Backups of the case before would otherwise still lie there when the next one starts.
            QDir(_dir.filePath(QStringLiteral("form_import_backup"))).removeRecursively();
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                // The child opens its own connections and builds its own service on them.
                auto main = SqliteLocalDatabaseFactory(mainPath).open();
                LocalReportFormsRepository repo(main, _dir.path());
                FormFrsImportService service(*main, repo);
                // The service reports each step by name, and the child kills itself at the chosen
                // one. SIGKILL cannot be caught, so no destructor and no rollback code runs, much
                // as in a sudden loss of the process.
                service.setStepHook([&](const QString &step) {
                    if (step == QLatin1String(killAt))
                        ::raise(SIGKILL);
                });
                // The number 2025 has to be the year of the fixture, or the plan would find no
                // stored values. The maps alone decide between the two kinds: without them the
                // same change needs a wipe.
                const FormFrsImportPlan plan = service.planFromData(changed, 2025, _dir.path(), migrating ? maps : QList<FormDataMigrationMap>{});
                // If the hook never meets its step, the child gets past this call and leaves
                // through _exit. That skips the destructors, so the temporary directory of the
                // parent is not removed.
                service.apply(plan, {}, true, 2025, _dir.path());
                ::_exit(0);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            // A normal exit means that the kill did not happen, and then the checks below would
            // prove nothing about recovery.
            ASSERT_TRUE(WIFSIGNALED(status));

            // Opening the pair this way settles the interrupted run before the connections are
            // handed out, so the checks that follow see the state after recovery.
            YearSqliteDatabases pair = userdataundo::openYearPairSettled(mainPath, data0Path, YearPairConnections::openNew);
            const QString hash = *FormStructureHashService(*pair.main).readOrComputeFormHash(formId());
            EXPECT_TRUE(pair.main->rawQuery(QStringLiteral("SELECT 1 AS x FROM _schema_meta WHERE key LIKE 'user_data_undo:%' "
                                                           "OR key LIKE 'form_import_migration:%'"))
                            .isEmpty());
            // The step "main" comes after the main database has committed, so the import stands.
            // At the three earlier steps the run is unconfirmed and has to be undone.
            if (QLatin1String(killAt) == QLatin1String("main")) {
                EXPECT_EQ(hash, target);
                // The values differ from before in both kinds of import: a wipe has removed them
                // and a migrate has moved them.
                EXPECT_NE(valuesOf(QStringLiteral("data0.db")), data0Before);
            } else {
                EXPECT_EQ(hash, from);
                // The whole main database is compared, so the mark of the run has to be gone along
                // with the changes to the structure.
                EXPECT_EQ(databaseContents(mainPath).toStdString(), mainBefore.toStdString());
                EXPECT_EQ(valuesOf(QStringLiteral("data0.db")), data0Before);
                EXPECT_EQ(valuesOf(QStringLiteral("data5.db")), data5Before);
                EXPECT_FALSE(hasUndoTables(QStringLiteral("data0.db")));
                // After a wipe was undone, the form has its values again. The second plan must see
                // them and ask for a new backup rather than take the first as done.
                if (!migrating) {
                    // The retry is a whole import again: backup, then wipe.
                    LocalReportFormsRepository repo(pair.main, _dir.path());
                    FormFrsImportService service(*pair.main, repo);
                    const FormFrsImportPlan plan = service.planFromData(changed, 2025, _dir.path());
                    EXPECT_EQ(plan.mode, FormFrsImportMode::wipeRequired);
                    EXPECT_TRUE(plan.hasUserData);
                    EXPECT_GT(service.apply(plan, {}, true, 2025, _dir.path()).excelBackupFiles, 0);
                    // An empty text means that neither the values table nor the summary table of
                    // data0 has a row left.
                    EXPECT_TRUE(valuesOf(QStringLiteral("data0.db")).isEmpty());
                }
            }
            // Both connections must be closed before the next case deletes and replaces the files
            // under them.
            pair.closeBoth();
        }
    }
}

// A run whose lock is held is going on (another request, another process):
// neither an open of the year nor another import undoes it.
TEST_F(FormFrsImportServiceTest, ARunGoingOnIsNotUndone)
{
    const QString data0Before = valuesOf(QStringLiteral("data0.db"));
    // The name ties the run to the form by its id, and the token links its mark, its saved rows
    // and its lock file.
    const userdataundo::Run run{QStringLiteral("form_import:%1").arg(formId()), QStringLiteral("t-1"), QString()};
    // The lock is taken before the mark is written. A mark without a held lock counts as the trace
    // of a dead process, and recovery would undo the run. The pointer lets the lock be released in
    // the middle of the test.
    auto lock = std::make_unique<userdataundo::RunLock>(_dir.path(), run.token);
    userdataundo::begin(_year.main(), run);
    {
        auto db = openUserFormDataDatabase(_dir.filePath(QStringLiteral("data0.db")), false);
        // Saving and deleting share one transaction, so the file never holds the deletion without
        // the rows needed to undo it.
        db->transaction([&](LocalDatabase &tx) {
            // The rows have to be saved first; after the DELETE there would be nothing left to
            // copy.
            userdataundo::saveRows(tx, run.token, {_year.ids().tableF11_1000}, _year.year());
            tx.execute(QStringLiteral("DELETE FROM \"data\" WHERE table_id = ?"), {_year.ids().tableF11_1000});
        });
        db->close();
    }
    EXPECT_TRUE(userdataundo::recoverUnconfirmed(_year.main(), _dir.path()).isEmpty());
    // The form is unchanged, and with no run going on such a plan gives structureOnly. Here its
    // values are in the hands of an open run and the answer is wipeRequired. Planning must also
    // leave the mark and the deleted rows as they are.
    EXPECT_EQ(_service.planFromData(f11(), _year.year(), _year.directory()).mode, FormFrsImportMode::wipeRequired);
    EXPECT_EQ(undoMarkers(), 1);
    EXPECT_NE(valuesOf(QStringLiteral("data0.db")), data0Before);
    // Its process gone (the lock file left unlocked): the next open undoes it.
    lock.reset();
    // Puts an empty file in the place of the lock, held by nobody, as a killed process would leave
    // it.
    writeText(userdataundo::RunLock::pathOf(_dir.path(), run.token), "");
    // One run is reported as undone. With it go its mark and its lock file, and the deleted values
    // return.
    ASSERT_EQ(userdataundo::recoverUnconfirmed(_year.main(), _dir.path()).size(), 1);
    EXPECT_EQ(undoMarkers(), 0);
    EXPECT_FALSE(QFileInfo::exists(userdataundo::RunLock::pathOf(_dir.path(), run.token)));
    EXPECT_EQ(valuesOf(QStringLiteral("data0.db")), data0Before);
}

// What a map may ask for is bounded before anything is written or sized.
TEST_F(FormFrsImportServiceTest, MapsOutsideTheirBoundsAreRefusedBeforeAnyWrite)
{
    // Reads both databases as text at each call; it is called once before the cases and once after
    // them.
    const auto contents = [&] { return databaseContents(_dir.filePath(QStringLiteral("main.db"))) +
                                       databaseContents(_dir.filePath(QStringLiteral("data0.db"))); };
    const QString before = contents();
    // 2147483648 is one more than a signed 32-bit number can hold, so it has to be refused and not
    // wrap round to a negative count. The other cases are a negative count, a count given as text,
    // and a pivot and a move distance far outside their limits.
    const struct {
        const char *name;
        JsonValue op;
    } cases[] = {
        {"count of 2^31",
         JsonValue::object({{"axis", "row"}, {"operation", "insert"}, {"schemaPivot", 4}, {"count", 2147483648LL}})},
        {"negative count", JsonValue::object({{"axis", "row"}, {"operation", "insert"}, {"schemaPivot", 4}, {"count", -3}})},
        {"count as text", JsonValue::object({{"axis", "row"}, {"operation", "insert"}, {"schemaPivot", 4}, {"count", "2"}})},
        {"pivot beyond every line", JsonValue::object({{"axis", "row"}, {"operation", "delete"}, {"schemaPivot", 5000000}})},
        {"move far away",
         JsonValue::object({{"axis", "col"}, {"operation", "move"}, {"schemaPivot", 4}, {"moveDelta", -2000000}})},
    };
    for (const auto &c : cases) {
        // The refusal comes while the text is read, before an operation exists that could be
        // applied to a database or used to size a list.
        SCOPED_TRACE(c.name);
        // A list of the one operation: a map file holds its operations so.
        EXPECT_THROW(
            axis_mutation_codec::structureOpsFromText(QByteArray::fromStdString(JsonValue::array({c.op}).dump())),
            AppError);
    }
    EXPECT_EQ(contents(), before);
}

// A map of many operations is replayed in time that grows with their
// number, not doubling with each (50 once did not finish in minutes).
TEST_F(FormFrsImportServiceTest, LongMapsAreReplayedInPolynomialTime)
{
    QList<AxisMutationStructureOps> ops;
    // Inserts and removes take turns while the pivot runs through 4, 5 and 6: insert at 4, remove
    // at 5, insert at 6, remove at 4 and so on. Each pivot thus depends on a mixed history of
    // earlier operations.
    for (int i = 0; i < 400; ++i) {
        AxisMutationStructureOps op;
        op.schemaPivot = 4 + (i % 3);
        op.operation = i % 2 ? FormulaAxisMutationOp::remove : FormulaAxisMutationOp::insert;
        ops.append(op);
    }
    // Computes the pivots of the whole list in one call. A few of them, the first and the last
    // included, are then compared with the direct calculation from the operations before them.
    const QList<qint64> pivots = AxisMutationPivotAdjuster::adjustedPivots(ops);
    ASSERT_EQ(pivots.size(), 400);
    // Each pivot equals the one the definition gives: mapped through the
    // operations before it.
    for (qsizetype i : {qsizetype(0), qsizetype(1), qsizetype(57), qsizetype(399)})
        EXPECT_EQ(pivots[i], AxisMutationPivotAdjuster::adjustSchemaPivot(ops[i].axis, ops[i].schemaPivot, ops.mid(0, i)));
    // The same list also goes through the shift of real stored values, to show that this path
    // copes with its length too.
    auto db = openUserFormDataDatabase(_dir.filePath(QStringLiteral("data0.db")), false);
    db->transaction([&](LocalDatabase &tx) { FormUserDataAxisShift().shiftUserData(tx, ops, _year.ids().tableF11_1000); });
    db->close();
}

// The form name becomes part of a path, so names that are dots or path fragments must not lead out
// of the backup folder.
TEST_F(FormFrsImportServiceTest, BackupFolderStaysInsideTheYear)
{
    struct Case {
        QString formName;
        QString stem;
    };
    for (const Case &c : QList<Case>{{QStringLiteral("Ф11"), QStringLiteral("Ф11")},
                                     {QStringLiteral(".."), QStringLiteral("form_7")},
                                     {QStringLiteral(" . "), QStringLiteral("form_7")},
                                     {QStringLiteral("???"), QStringLiteral("form_7")},
                                     {QStringLiteral("../../etc"), QStringLiteral("etc")}}) {
        SCOPED_TRACE(c.formName.toStdString());
        const QString stem = FormFrsImportService::backupFolderStem(c.formName, 7);
        EXPECT_FALSE(stem.contains(u'/'));
        // For "../../etc" the exact stem is left open; what counts is that it has no slash and
        // that its folder passes the check below.
        if (c.stem != QStringLiteral("etc")) {
            EXPECT_EQ(stem, c.stem);
        }
        // The default folder built from each name has to pass the same check that a folder is held
        // to.
        EXPECT_NO_THROW(FormFrsImportService::checkBackupDirInsideYear(
            FormFrsImportService::defaultExcelBackupDir(c.formName, _year.directory(), 7), _year.directory()));
    }
    const FormFrsImportPlan plan = _service.planFromData(f11WithInsertedRow(), _year.year(), _year.directory());
    EXPECT_TRUE(messageOf([&] {
                    // The path begins with the backup folder, but ".." leads out of it again to a
                    // folder beside it. It has to be judged by where it ends, not by how its text
                    // starts.
                    _service.apply(plan, _dir.filePath(QStringLiteral("form_import_backup/../elsewhere")), true,
                                   _year.year(), _year.directory());
                }).startsWith(QStringLiteral("Папка бэкапа")));
    // The folder is refused before the wipe, although confirmation was given: the 10 is still
    // there.
    EXPECT_EQ(_year.cell(_year.ids().orgNorthHospital, _year.ids().tableF11_1000, 4, 4), 10);
}
