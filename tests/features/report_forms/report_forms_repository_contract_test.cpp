/*
 * Runs one set of cases against two implementations of ReportFormsRepository: the local one on a
 * fixture database, and the remote one through an API client and a running test server. The cases
 * reach the store through repo() and are written once, so both stores must give the same results
 * and the same error messages. Where they may differ, a case asks behaviour() for the expected
 * outcome instead of testing the store kind. The cases go from forms and tables through deleted
 * ids to structure files and calculated formulas.
 */
#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "features/report_forms/data/local_report_forms_repository.h"
#include "features/report_forms/data/remote_report_forms_repository.h"
#include "features/report_forms/domain/form_structure_hash.h"
#include "features/report_forms/domain/frs_file_service.h"
#include "report_forms_test_data.h"
#include "shared/api/orvanta_api_client.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"
#include "support/store_contract.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

// The two stores: the local one on an empty fixture year, the remote one
// through a real server.
class ReportFormsTestStores {
public:
    // Fills only the members its kind needs and leaves the others null. Both branches end in
    // _repo, so store() works the same for either.
    explicit ReportFormsTestStores(StoreKind kind)
    {
        if (kind == StoreKind::local) {
            _year = std::make_unique<FixtureYear>(FixtureYear::createEmpty(_dir.path()));
            _repo = std::make_unique<LocalReportFormsRepository>(_year->databases().main, _dir.path());
        } else {
            _server = std::make_unique<HttpTestServer>();
            _client = std::make_unique<OrvantaApiClient>(QStringLiteral("http://127.0.0.1:%1").arg(_server->port()),
                                                         QString());
            // The login has to come before the cases, because they write through routes that
            // answer 401 without a token and 403 to an ordinary user.
            _client->loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
            _repo = std::make_unique<RemoteReportFormsRepository>(*_client);
        }
    }
    ~ReportFormsTestStores()
    {
        // Users go before what they use: the repository before the client or the database it was
        // given, and the client before the server it talks to. Resetting a pointer that the store
        // kind left null does nothing.
        _repo.reset();
        _client.reset();
        _server.reset();
        _year.reset();
    }

    ReportFormsRepository &store() { return *_repo; }

private:
    // Declared first and therefore destroyed last, so the directory still exists while the
    // databases of the fixture year are being released.
    QTemporaryDir _dir;
    std::unique_ptr<FixtureYear> _year;
    std::unique_ptr<HttpTestServer> _server;
    std::unique_ptr<OrvantaApiClient> _client;
    std::unique_ptr<ReportFormsRepository> _repo;
};

// The traits that StoreContractTest takes: how to build the stores, and the points on which they
// may differ.
struct ReportFormsContract {
    using Stores = ReportFormsTestStores;
    struct Behaviour {
        // deleteTablesByNames: the remote store filters the listed tables
        // itself, without regard to case; the local one compares the names
        // exactly, as the unique index does.
        bool tableNamesIgnoreCase;
        // Whole-form writes (importForm) exist only locally; no case of this
        // suite calls them.
        bool writesWholeForms;
    };
    // Both stores need a value for every flag here. A flag left out of a designated initialiser
    // becomes false without an error.
    static inline const DeliberateDifferences<Behaviour> differences{
        .local = {.tableNamesIgnoreCase = false, .writesWholeForms = true},
        .remote = {.tableNamesIgnoreCase = true, .writesWholeForms = false},
    };
};

// A missing form reads the same in both: the server answers with the
// store's own message.
QString missingForm(qint64 id)
{
    return QStringLiteral("Форма с id=%1 не найдена").arg(id);
}

class ReportFormsRepositoryContractTest : public StoreContractTest<ReportFormsContract> {
protected:
    ReportFormsRepository &repo() { return stores->store(); }

    // Catches AppError alone, so any other exception escapes and fails the test. When the call
    // succeeds, the fixed text "(no failure)" comes back, which equals none of the expected
    // messages and so shows up as a mismatch.
    static QString messageOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const AppError &e) {
            return e.message();
        }
        return QStringLiteral("(no failure)");
    }

    // Returns the full path, because planFrsImportFromFile takes a path and not the bytes.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = _files.filePath(name);
        writeText(path, bytes);
        return path;
    }

    // Kept apart from the directory of the stores, so the input files of a test never mix with
    // their data.
    QTemporaryDir _files;
};

} // namespace

TEST_P(ReportFormsRepositoryContractTest, FormsAreStoredUpperCasedAndOrdered)
{
    // Two of the names are given in lower case to show that the store raises them itself. No
    // position is passed: the sort values 0, 1 and so on follow the order of insertion.
    const qint64 a = repo().insertForm(false, QStringLiteral("ф1"), QStringLiteral("Первая"));
    const qint64 b = repo().insertForm(true, QStringLiteral("Ф2"), QStringLiteral("Вторая"));
    const qint64 c = repo().insertForm(false, QStringLiteral("ф3"), QStringLiteral("Третья"));
    QList<FormRecord> forms = repo().loadForms();
    ASSERT_EQ(forms.size(), 3);
    EXPECT_EQ(forms[0].formName, QStringLiteral("Ф1"));
    EXPECT_EQ(forms[0].sort, 0);
    EXPECT_EQ(forms[1].sort, 1);
    EXPECT_TRUE(forms[1].calculated);
    // The lookup ignores case as well: "ф2" finds the form stored as "Ф2". An unknown name gives
    // an empty result and not an error.
    EXPECT_EQ(repo().formIdByName(QStringLiteral("ф2")), b);
    EXPECT_FALSE(repo().formIdByName(QStringLiteral("Ф9")));

    // updateForm takes the name, raised to upper case, but not the sort or the hash: after 7 and
    // "abc" are passed in, the form still has sort 0 and no hash. Order changes go through
    // reorderForms.
    FormRecord changed = forms[0];
    changed.formName = QStringLiteral("ф1а");
    changed.sort = 7;
    changed.contentHash = QStringLiteral("abc");
    repo().updateForm(changed);
    forms = repo().loadForms();
    EXPECT_EQ(forms[0].formName, QStringLiteral("Ф1А"));
    EXPECT_EQ(forms[0].sort, 0);
    EXPECT_FALSE(forms[0].contentHash);

    struct Case {
        const char *name;
        QList<qint64> ids;
        QString message;
    };
    // Each list gets past a simpler check. {a, a, b} has the right length but a repeat, {a, b} has
    // no repeat but is too short, and {a, b, 9999} has three different ids and fails only when
    // they are compared with the stored forms.
    for (const Case &k : QList<Case>{
             {"repeated id", {a, a, b}, QStringLiteral("orderedIds must list each form once")},
             {"missing id", {a, b}, QStringLiteral("orderedIds must list each form once")},
             {"foreign id", {a, b, 9999}, QStringLiteral("orderedIds must match existing forms")},
         }) {
        SCOPED_TRACE(k.name);
        try {
            repo().reorderForms(k.ids);
            // Reached only when reorderForms did not throw.
            ADD_FAILURE() << "accepted";
        } catch (const AppError &e) {
            EXPECT_EQ(e.message(), k.message);
            EXPECT_EQ(e.kind(), AppError::Kind::InvalidArgument);
        }
    }
    // The refused lists must have left the old order in place.
    EXPECT_EQ(repo().loadForms()[0].id, a);
    repo().reorderForms({c, a, b});
    forms = repo().loadForms();
    EXPECT_EQ(forms[0].id, c);
    EXPECT_EQ(forms[2].id, b);
    EXPECT_EQ(forms[2].sort, 2);
}

TEST_P(ReportFormsRepositoryContractTest, TablesAndTheirStructure)
{
    const qint64 form = repo().insertForm(false, QStringLiteral("Ф1"), QStringLiteral("Форма"));
    // The table with position 1 goes in first and so is created before the other. It still loads
    // second, which shows that tables are ordered by the given position and not by insertion.
    const qint64 t2 = repo().insertTable(true, form, 1, QStringLiteral("(b)"), QStringLiteral("Вторая"), 1, 2);
    const qint64 t1 = repo().insertTable(false, form, 0, QStringLiteral("(A)"), QStringLiteral("Первая"));
    QList<FormTableRecord> tables = repo().loadTables(form);
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0].id, t1);
    EXPECT_EQ(tables[1], (FormTableRecord{t2, form, QStringLiteral("(b)"), QStringLiteral("Вторая"), 1, 2, true, 1}));

    FormTableRecord edited = tables[1];
    edited.title = QStringLiteral("Изменена");
    edited.scan = 2;
    repo().updateTable(edited);
    EXPECT_EQ(repo().loadTables(form)[1], edited);

    // Row 3 is written before row 1, and loadRows must still return them by index.
    repo().upsertRow({t1, 3, 15.0, true, CustomRowType::miac, QStringLiteral("свой")});
    repo().upsertRow({t1, 1, 20.0, false, std::nullopt, QString()});
    repo().upsertColumn({t1, 2, 40.5, false, std::nullopt, QString()});
    TableTitleCell title;
    title.tableId = t1;
    title.rowIndex = 1;
    title.colIndex = 1;
    title.mergeToRow = 1;
    title.mergeToCol = 2;
    title.text = QStringLiteral("Шапка\nв две строки");
    title.fontBold = true;
    repo().upsertTitle(title);
    // The first title spans columns 1 to 2, so the second starts at 3. Its merge end has to move
    // along with its column, or it would still end at 2, before its own start.
    TableTitleCell second = title;
    second.colIndex = second.mergeToCol = 3;
    repo().upsertTitle(second);
    const QList<TableRowRecord> rows = repo().loadRows(t1);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].rowIndex, 1);
    EXPECT_EQ(rows[1], (TableRowRecord{t1, 3, 15.0, true, CustomRowType::miac, QStringLiteral("свой")}));
    EXPECT_EQ(repo().loadColumns(t1).value(0).width, 40.5);
    EXPECT_EQ(repo().loadTitles(t1), (QList<TableTitleCell>{title, second}));
    // A title is addressed by its top left cell, here row 1 and column 3, so the wide title in the
    // same row stays.
    repo().deleteTitle(t1, 1, 3);
    EXPECT_EQ(repo().loadTitles(t1), QList<TableTitleCell>{title});

    repo().deleteTable(t1);
    EXPECT_EQ(repo().loadTables(form).size(), 1);

    repo().insertTable(false, form, 0, QStringLiteral("(1000)"), QStringLiteral("Т"));
    // Two near misses against the stored "(b)" and "(1000)". The remote store drops "(b)" because
    // it ignores case, which leaves one table; the local one matches neither and keeps two. The
    // trailing blank in "(1000) " is not trimmed by either store.
    repo().deleteTablesByNames(form, {QStringLiteral("(B)"), QStringLiteral("(1000) ")});
    EXPECT_EQ(repo().loadTables(form).size(), behaviour().tableNamesIgnoreCase ? 1 : 2);
    repo().deleteTablesByNames(form, {QStringLiteral("(1000)")});
    EXPECT_EQ(repo().loadTables(form).size(), behaviour().tableNamesIgnoreCase ? 0 : 1);

    // In the local run table "(b)" is still there at this point, so deleting a form must also work
    // while it has tables.
    repo().deleteForm(form);
    EXPECT_TRUE(repo().loadForms().isEmpty());
}

// A form or table that is gone (here: deleted a moment ago) is refused as not
// found by every call that names it, and none of them writes anything.
TEST_P(ReportFormsRepositoryContractTest, GoneFormsAndTablesAreNotFoundAndNothingIsWritten)
{
    const qint64 kept = repo().insertForm(false, QStringLiteral("Ф1"), QStringLiteral("Оставшаяся"));
    const qint64 keptTable = repo().insertTable(false, kept, 0, QStringLiteral("(1000)"), QStringLiteral("Т"));
    const qint64 goneForm = repo().insertForm(false, QStringLiteral("Ф2"), QStringLiteral("Удалённая"));
    // The table is created under the form that stays. Calls that name it later therefore fail
    // because the table is gone, not because its form is.
    const qint64 goneTable = repo().insertTable(false, kept, 0, QStringLiteral("(2000)"), QStringLiteral("Т2"));
    repo().deleteForm(goneForm);
    repo().deleteTable(goneTable);
    TableTitleCell title;
    title.tableId = goneTable;
    title.rowIndex = title.colIndex = title.mergeToRow = title.mergeToCol = 1;
    FormRecord form{goneForm, QStringLiteral("Ф2"), QStringLiteral("Т"), 0, false, {}};
    FormTableRecord table{goneTable, kept, QStringLiteral("(2000)"), QStringLiteral("Т"), 0, 0, false, 0};
    // The lambdas hold references to the records above and to the ids, so they have to run inside
    // this test, as the loop below does.
    const struct {
        const char *name;
        std::function<void()> call;
    } calls[] = {
        {"form: delete again", [&] { repo().deleteForm(goneForm); }},
        {"form: update", [&] { repo().updateForm(form); }},
        {"form: tables", [&] { repo().loadTables(goneForm); }},
        {"form: new table", [&] { repo().insertTable(false, goneForm, 0, QStringLiteral("(3000)"), QStringLiteral("Т3")); }},
        {"form: structure hash", [&] { repo().computeFormStructureHash(goneForm); }},
        {"table: delete again", [&] { repo().deleteTable(goneTable); }},
        {"table: update", [&] { repo().updateTable(table); }},
        {"table: rows", [&] { repo().loadRows(goneTable); }},
        {"table: columns", [&] { repo().loadColumns(goneTable); }},
        {"table: titles", [&] { repo().loadTitles(goneTable); }},
        {"table: write a row", [&] { repo().upsertRow({goneTable, 1, 10.0, false, std::nullopt, QString()}); }},
        {"table: write a title", [&] { repo().upsertTitle(title); }},
        {"table: delete a title", [&] { repo().deleteTitle(goneTable, 1, 1); }},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(refusedAsNotFound(c.call));
    }
    // One form and one table are left, with their old title and id. An update or insert that had
    // quietly recreated a deleted record would show up here as a second entry.
    ASSERT_EQ(repo().loadForms().size(), 1);
    EXPECT_EQ(repo().loadForms()[0].title, QStringLiteral("Оставшаяся"));
    ASSERT_EQ(repo().loadTables(kept).size(), 1);
    EXPECT_EQ(repo().loadTables(kept)[0].id, keptTable);
}

TEST_P(ReportFormsRepositoryContractTest, StructureFileImportExportAndHash)
{
    const FrsFormData sample = sampleFrsForm();
    const QString path = writeFile(QStringLiteral("f30.frs"), encodeCp1251Bytes(FrsFileService().buildFileContent(sample)));
    const FormFrsImportPlan plan = repo().planFrsImportFromFile(path);
    EXPECT_EQ(plan.mode, FormFrsImportMode::createNew);
    EXPECT_EQ(plan.formName, QStringLiteral("Ф30"));
    // The hash in the plan comes from the encoded file, the other from the sample in memory. They
    // are equal only if encoding and parsing lose nothing that the hash covers.
    EXPECT_EQ(plan.toHash, hashFormStructureFromFrs(sample));
    // With no form of that name stored yet, there is no id to replace.
    EXPECT_FALSE(plan.formId);
    const FormFrsImportResult created = repo().applyFrsImport(plan, {}, false, std::nullopt, {});
    EXPECT_EQ(created.mode, FormFrsImportMode::createNew);
    EXPECT_EQ(created.excelBackupFiles, 0);
    ASSERT_GT(created.formId, 0);

    // Import followed by export must give back the same text and the same data, so the database
    // may not drop or reorder anything the file holds.
    EXPECT_EQ(repo().exportFormFileContent(created.formId), FrsFileService().buildFileContent(sample));
    EXPECT_EQ(repo().exportForm(created.formId), sample);
    // The database path and the file path give the same hash.
    EXPECT_EQ(repo().computeFormStructureHash(created.formId), plan.toHash);
    EXPECT_EQ(repo().loadForms().value(0).contentHash, plan.toHash);

    // Four changes at once: a new title, a new font size, a header text that differs in case and
    // outer blanks, and a missing last table. The same form with the table put back is planned as
    // structureOnly further down, so only the missing table makes a wipe necessary.
    FrsFormData restyled = sample;
    restyled.title = QStringLiteral("Новое название");
    restyled.tables[0].titles[0].fontSize = 14;
    restyled.tables[0].titles[5].text = QStringLiteral("  ВРАЧИ ");
    restyled.tables.removeLast();
    const QString again = writeFile(QStringLiteral("f30b.frs"), encodeCp1251Bytes(FrsFileService().buildFileContent(restyled)));
    const FormFrsImportPlan same = repo().planFrsImportFromFile(again);
    ASSERT_EQ(same.mode, FormFrsImportMode::wipeRequired); // a table fewer
    EXPECT_EQ(messageOf([&] { repo().applyFrsImport(same, {}, false, std::nullopt, {}); }),
              QStringLiteral("Импорт формы Ф30 требует подтверждения затирания данных"));
    // The refusal has to come before the first write: the stored form still equals the sample,
    // including its old title.
    EXPECT_EQ(repo().exportForm(created.formId), sample);

    restyled.tables.append(sample.tables.last());
    const QString third = writeFile(QStringLiteral("f30c.frs"), encodeCp1251Bytes(FrsFileService().buildFileContent(restyled)));
    const FormFrsImportPlan structureOnly = repo().planFrsImportFromFile(third);
    EXPECT_EQ(structureOnly.mode, FormFrsImportMode::structureOnly);
    EXPECT_EQ(structureOnly.currentHash, plan.toHash);
    const FormFrsImportResult replaced = repo().applyFrsImport(structureOnly, {}, false, std::nullopt, {});
    // The form is replaced in place and keeps its id, so whatever refers to the form by id stays
    // valid.
    EXPECT_EQ(replaced.formId, created.formId);
    EXPECT_TRUE(replaced.orphanedTables.isEmpty());
    // structureOnly still takes over the title and the styling from the file, although neither
    // asks for a wipe.
    EXPECT_EQ(repo().loadForms().value(0).title, QStringLiteral("Новое название"));
    EXPECT_EQ(repo().loadTitles(repo().loadTables(created.formId)[0].id).value(0).fontSize, 14);
}

TEST_P(ReportFormsRepositoryContractTest, CalculatedFormulasFile)
{
    const qint64 form = repo().insertForm(true, QStringLiteral("Ф99"), QStringLiteral("Рассчитываемая"));
    repo().insertTable(false, form, 0, QStringLiteral("(1000)"), QStringLiteral("Т"));
    repo().insertTable(false, form, 0, QStringLiteral("(2000)"), QStringLiteral("Т2"));
    // The fields are separated by tabs and start with the form and the table. The text mixes a
    // lower case form name, a negative row, a blank line, lines for another form and for a table
    // that does not exist, "sum" as a flag, a first key that returns at the end, and a last line
    // without a line break. The golden file pins what is exported after all that.
    const QString text = QStringLiteral(
        "ф99\t(1000)\t1\t3\tTrue\tФ11Т1000С1Г3+Ф11Т1000С2Г3\t\t1\tFalse\tFalse\t*\r\n"
        "Ф99\t(1000)\t-1\t4\tFalse\tФ11Т1000С1Г4\tТИП=1\u0002\u0001ИЛИ ТИП=2\t2\tTrue\t1\t1\t2\r\n"
        "\r\n"
        "Ф11\t(1000)\t1\t3\tTrue\tx\t\t1\tFalse\tFalse\t*\r\n"
        "Ф99\t(9999)\t1\t3\tTrue\tx\t\t1\tFalse\tFalse\t*\r\n"
        "Ф99\t(2000)\t2\t2\tsum\tФ11Т2000С1Г2\t\t1\t0\t\t \n"
        "Ф99\t(1000)\t1\t3\ttrue\tФ11Т1000С1Г3\t\t1\tFalse\tFalse\t*");
    repo().importCalculatedFormulasFromLegacyText(form, text);
    const QString exported = repo().buildCalculatedFormulasExportString(form);
    expectGolden(QStringLiteral("form_f99.cnd"), encodeCp1251Bytes(exported));

    EXPECT_EQ(messageOf([&] {
                  repo().importCalculatedFormulasFromLegacyText(form, QStringLiteral("Ф99\t(1000)\t1\t3\tTrue\tf\t\t1\t0\t0\t*\n"
                                                                                     "нечитаемая строка\n"));
              }),
              QStringLiteral("Строка 2: неверный формат условия расчёта"));
    // The good line before the bad one must not have been stored: an import is taken whole or not
    // at all.
    EXPECT_EQ(repo().buildCalculatedFormulasExportString(form), exported);
    // The routes for the hash and the formula export answer an unknown form with a plain "Not
    // found". The remote store must still report the message with the id here, just like the local
    // one.
    EXPECT_EQ(messageOf([&] { repo().buildCalculatedFormulasExportString(987654); }), missingForm(987654));
    EXPECT_EQ(messageOf([&] { repo().computeFormStructureHash(987654); }), missingForm(987654));
    EXPECT_EQ(messageOf([&] { repo().insertTable(false, 987654, 0, QStringLiteral("(1000)"), QStringLiteral("Т")); }),
              missingForm(987654));

    // A text of blank lines alone is not an error. The import replaces the formulas of the form,
    // so this one clears them and the export becomes empty.
    repo().importCalculatedFormulasFromLegacyText(form, QStringLiteral("\r\n  \r\n"));
    EXPECT_EQ(repo().buildCalculatedFormulasExportString(form), QString());
}

// The TEST_P cases run only through an instantiation, which supplies the store kind they are given
// as parameter.
INSTANTIATE_STORE_CONTRACT(ReportFormsRepositoryContractTest);
