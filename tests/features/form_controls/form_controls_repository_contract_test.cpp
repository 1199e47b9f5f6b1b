/*
 * Runs the same expectations against the local and the remote store of form controls, so that
 * callers can use either through FormControlsRepository. Each backend builds the same fixture
 * year, adds a calculated form and two inter-form controls, and exposes the store together with
 * the database beneath it. The parameterised tests then read, write, search and import through the
 * interface alone. Plain tests at the end cover what needs no pair of stores: the remote sort
 * order, the inference of kinds and a server that cannot be reached.
 */
#include "features/form_controls/data/controls_ovt_file_importer.h"
#include "features/form_controls/data/local_form_controls_repository.h"
#include "features/form_controls/data/remote_form_controls_repository.h"

#include "core/utils/app_error.h"
#include "shared/api/orvanta_api_client.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"
#include "support/store_contract.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// One suite over both stores: the local one on a fixture year and the remote
// one through a real server whose working year is the same fixture.
//
// Deliberate differences between the two, and only these:
// - order of comment lists: locally SQLite's NOCASE (Latin letters folded),
//   remotely every letter lower-cased (RemoteFormControlsRepository::
//   sortByComment); the fixture's comments sort alike both ways;
// - a read of one control by id answers none remotely only for the server's
//   404; other failures of the call reach the caller, as they do locally.

namespace {

QString q(const char *s) { return QString::fromUtf8(s); }

// The ids are assigned when the year is built, so the tests compare with these values and not with
// fixed numbers.
struct Seeded {
    qint64 formF1 = 0;          // calculated, name «Ф1»
    qint64 controlReadsF1 = 0;  // inter-form over Ф11 and Ф1
    qint64 controlOnlyF11 = 0;  // inter-form over Ф11 alone
    FixtureYear::Ids ids;
};

Seeded seed(FixtureYear &year)
{
    Seeded s;
    s.ids = year.ids();
    s.formF1 = year.addForm(q("Ф1"), q("Расчётная"), 9, true);
    // The calculated form is named inside parentheses and next to a number, so a store has to find
    // form names within a larger expression.
    s.controlReadsF1 = year.addControl(std::nullopt, std::nullopt, q("Ф11Т[1000]СТР1ГР3"), q("="),
                                       q("(Ф1Т[1000]СТР1ГР2+1)"), QString(), q("С расчётной формой"));
    // This control differs in that it names no calculated form, which is why it remains in the
    // check lists where its neighbour is left out.
    s.controlOnlyF11 = year.addControl(std::nullopt, std::nullopt, q("Ф11Т[1000]СТР1ГР3"), q(">="),
                                       q("Ф11Т[2000]СТР1ГР2"), QString(), q("Только Ф11"));
    return s;
}

// What a test needs from either kind of store. The derived classes fill in seeded while they are
// constructed, so the ids are ready before the first call.
class Backend {
public:
    virtual ~Backend() = default;
    virtual FormControlsRepository &store() = 0;
    // The same year's main database, for checks the store cannot make.
    virtual LocalDatabase &database() = 0;
    Seeded seeded;
};

class LocalBackend : public Backend {
public:
    // The members are initialised in the order of their declaration: directory, year, then the
    // store on the year's database. Reordering them would use one before it exists.
    LocalBackend() : _year(FixtureYear::create(_dir.filePath(QStringLiteral("year")))), _store(_year.main())
    {
        seeded = seed(_year);
    }
    FormControlsRepository &store() override { return _store; }
    LocalDatabase &database() override { return _year.main(); }

private:
    QTemporaryDir _dir;
    FixtureYear _year;
    LocalFormControlsRepository _store;
};

class RemoteBackend : public Backend {
public:
    // The client needs the server's port and the store needs the client, so the declaration order
    // of the members matters here too. The base member seeded already exists when its reference is
    // handed to options().
    RemoteBackend() : _server(options(seeded)), _client(QStringLiteral("http://127.0.0.1:%1").arg(_server.port()), _root.path()), _store(_client)
    {
        _client.loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    }
    FormControlsRepository &store() override { return _store; }
    // Gives the server's own database, so a test can look past the HTTP layer at what is really
    // stored.
    LocalDatabase &database() override { return *_server.context().databases().main; }

private:
    static HttpTestServer::Options options(Seeded &seeded)
    {
        HttpTestServer::Options o;
        // The hook keeps a reference to the caller's Seeded, which must live until it has run. It
        // is the only way the ids get out, because the year is a local of the hook.
        o.prepareRoot = [&seeded](const QString &root) {
            FixtureYear year = FixtureYear::create(QDir(root).filePath(QStringLiteral("database/2025")));
            seeded = seed(year);
            // Closed before the hook returns, so that the fixture no longer holds the database
            // when the server opens it.
            year.close();
        };
        return o;
    }
    QTemporaryDir _root;
    HttpTestServer _server;
    OrvantaApiClient _client;
    RemoteFormControlsRepository _store;
};

struct FormControlsRepositoryContractDefinition {
    using Stores = StoresByKind<Backend, LocalBackend, RemoteBackend>;
    // The two stores do not differ on purpose anywhere.
    using Behaviour = NoDeliberateDifferences;
    static inline const DeliberateDifferences<Behaviour> differences{};
};

class FormControlsRepositoryContract : public StoreContractTest<FormControlsRepositoryContractDefinition> {
protected:
    void SetUp() override
    {
        // The base class creates the stores, so it has to run before the pointer to the backend is
        // taken.
        StoreContractTest::SetUp();
        backend = &stores->store();
    }
    FormControlsRepository &store() { return backend->store(); }
    const FixtureYear::Ids &ids() { return backend->seeded.ids; }
    // Keeps the order of the list, so comparisons of ids check the sorting as well. A record
    // without an id shows up as 0 and fails them.
    static QList<qint64> idsOf(const QList<ControlRecord> &list)
    {
        QList<qint64> out;
        for (const auto &c : list)
            out.append(c.id.value_or(0));
        return out;
    }

    // Points into the object held by the base class and does not own it.
    Backend *backend = nullptr;
};

// Leaves form, table and id unset and the relation at its default "=". A test adds the names its
// kind of control needs.
ControlRecord draft(const char *left, const char *right, const char *comment)
{
    ControlRecord r;
    r.leftExpression = q(left);
    r.rightExpression = q(right);
    r.comment = q(comment);
    return r;
}

} // namespace

TEST_P(FormControlsRepositoryContract, CatalogueReads)
{
    const QList<FormControlsFormRow> forms = store().loadForms();
    QStringList names;
    for (const auto &f : forms)
        names.append(f.formName);
    // The order is that of the catalogue, not of the alphabet: Ф99 stands before Ф1.
    EXPECT_EQ(names, (QStringList{q("Ф11"), q("Ф99"), q("Ф1")}));
    EXPECT_FALSE(forms[0].calculated);
    EXPECT_TRUE(forms[1].calculated);

    const auto tables = store().loadTablesForForm(ids().formF11);
    ASSERT_EQ(tables.size(), 2);
    EXPECT_EQ(tables[0].tableName, q("(1000)"));
    EXPECT_EQ(tables[1].tableName, q("(2000)"));
    EXPECT_EQ(tables[0].formId, ids().formF11);
    // An unknown form is refused as not found, not answered with an empty list, and both stores
    // must do so alike.
    EXPECT_TRUE(refusedAsNotFound([&] { store().loadTablesForForm(999999); }));

    const ControlValidationContext ctx = store().loadControlValidationContext();
    // The expected value is read locally from the same database. For the remote backend this shows
    // that the whole context survives the trip over HTTP.
    EXPECT_EQ(ctx, LocalFormControlsRepository(backend->database()).loadControlValidationContext());
    EXPECT_EQ(ctx.formIdByUpperName.value(q("Ф11")), ids().formF11);
    // Five grid rows less two header rows leave three data rows, and columns go up to 5. The
    // import test below relies on this.
    EXPECT_EQ(ctx.tableLayoutByFormIdAndTableName.value(ControlValidationContext::tableKey(ids().formF11, q("(1000)"))),
              (ControlTableLayout{2, 2, 5, 5}));
    EXPECT_EQ(store().loadCalculatedFormNames(), (QStringList{q("Ф99"), q("Ф1")}));
}

TEST_P(FormControlsRepositoryContract, ListsByKindAndFilter)
{
    using F = FormControlListFilter;
    using K = FormControlKind;
    // An intra-table list needs both a form and a table, even with the filter "all"; without
    // either it is empty, not unlimited.
    EXPECT_TRUE(store().loadControls(F::all, K::intraTable).isEmpty());
    EXPECT_TRUE(store().loadControls(F::all, K::intraTable, q("Ф11"), q("")).isEmpty());
    // The form is matched without regard to case. The table has to be written with parentheses:
    // [1000] two lines further on finds nothing.
    EXPECT_EQ(idsOf(store().loadControls(F::byForm, K::intraTable, q("ф11"), q("(1000)"))),
              (QList<qint64>{ids().controlIntraTable, ids().controlIntraTableCycle}));
    EXPECT_TRUE(store().loadControls(F::all, K::intraTable, q("Ф11"), q("[1000]")).isEmpty());

    EXPECT_EQ(idsOf(store().loadControls(F::all, K::interTable, q("Ф11"))), QList<qint64>{ids().controlInterTable});
    // For inter-table controls the table is searched for in the expressions, and spaces around and
    // inside its name do not matter.
    EXPECT_EQ(idsOf(store().loadControls(F::byTable, K::interTable, q("Ф11"), q(" ( 2000 ) "))),
              QList<qint64>{ids().controlInterTable});
    EXPECT_TRUE(store().loadControls(F::byTable, K::interTable, q("Ф11"), q("(3000)")).isEmpty());
    // Filtering by table without naming one gives an empty list. The same holds for a missing form
    // in the next check.
    EXPECT_TRUE(store().loadControls(F::byTable, K::interTable, q("Ф11")).isEmpty());
    EXPECT_TRUE(store().loadControls(F::all, K::interTable).isEmpty());

    const Seeded &s = backend->seeded;
    // The list is ordered by comment, so «С расчётной формой» comes before «Только Ф11», whatever
    // the ids are.
    EXPECT_EQ(idsOf(store().loadControls(F::all, K::interForm)),
              (QList<qint64>{s.controlReadsF1, s.controlOnlyF11, ids().controlInterForm}));
    EXPECT_EQ(idsOf(store().loadControls(F::byForm, K::interForm, q("Ф99"))), QList<qint64>{ids().controlInterForm});
    EXPECT_EQ(idsOf(store().loadControls(F::byTable, K::interForm, q("Ф11"), q("(2000)"))),
              QList<qint64>{s.controlOnlyF11});
    EXPECT_TRUE(store().loadControls(F::byForm, K::interForm).isEmpty());

    // Origins and the comment condition.
    const auto all4 = QList<FormControlOrigin>{FormControlOrigin::main, FormControlOrigin::msk, FormControlOrigin::ai,
                                               FormControlOrigin::user};
    EXPECT_EQ(store().loadControls(F::all, K::interForm, {}, {}, all4).size(), 3);
    // An empty list of origins lets nothing through, whereas no list at all means no condition on
    // the origin.
    EXPECT_TRUE(store().loadControls(F::all, K::interForm, {}, {}, QList<FormControlOrigin>{}).isEmpty());
    EXPECT_TRUE(store().loadControls(F::all, K::interForm, {}, {}, QList<FormControlOrigin>{FormControlOrigin::ai}).isEmpty());
    // The comment condition is trimmed before use. Once trimmed to nothing, as in the last check,
    // it no longer limits the list.
    EXPECT_EQ(idsOf(store().loadControls(F::all, K::interForm, {}, {}, std::nullopt, q("  Только "))),
              QList<qint64>{s.controlOnlyF11});
    EXPECT_EQ(store().loadControls(F::all, K::interForm, {}, {}, std::nullopt, q("   ")).size(), 3);
}

TEST_P(FormControlsRepositoryContract, WritesBindNamesByKind)
{
    ControlRecord r = draft("СТР1", "СТР2", "Новый");
    r.formName = q("ф11");
    r.tableName = q("(1000)");
    r.origin = FormControlOrigin::user;
    r.userName = q("Статистик");
    const qint64 id = store().insertControl(r, FormControlKind::intraTable);
    auto stored = store().loadSavedControlRecordById(id);
    ASSERT_TRUE(stored);
    // The record was written with «ф11» and comes back with the name as the catalogue has it.
    EXPECT_EQ(stored->formName, q("Ф11"));
    EXPECT_EQ(stored->tableName, q("(1000)"));
    EXPECT_EQ(stored->origin, FormControlOrigin::user);
    EXPECT_EQ(stored->userName, q("Статистик"));

    ControlRecord changed = *stored;
    changed.comment = q("Изменён");
    // The kind passed in decides which names are stored. The record still carries Ф11 and (1000),
    // but saved as inter-form it loses both.
    store().updateControl(changed, FormControlKind::interForm);
    stored = store().loadSavedControlRecordById(id);
    EXPECT_FALSE(stored->formName);
    EXPECT_FALSE(stored->tableName);
    EXPECT_EQ(stored->comment, q("Изменён"));

    try {
        store().updateControl(draft("a", "b", "c"), FormControlKind::intraTable);
        // Without this line the test would pass when no exception is thrown.
        ADD_FAILURE() << "no error";
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), q("updateControl: id is null"));
    }

    // An id that does not exist neither fails the call nor keeps the other one from being deleted.
    store().deleteControls({id, 999999});
    EXPECT_FALSE(store().loadSavedControlRecordById(id));
}

TEST_P(FormControlsRepositoryContract, CommentSearchAndFormWideOperations)
{
    // A blank search finds nothing; it does not match every comment.
    EXPECT_TRUE(store().searchControlsByCommentSubstring(q("  ")).isEmpty());
    EXPECT_EQ(idsOf(store().searchControlsByCommentSubstring(q("Ф11"))),
              (QList<qint64>{backend->seeded.controlOnlyF11, ids().controlInterForm}));
    const ControlRecord percent = draft("СТР1", "СТР2", "100% и a_b");
    store().insertControl(percent, FormControlKind::interForm);
    // The characters % and _ are searched for literally. As LIKE wildcards, "0%_" would match
    // «100% и a_b», so the empty answer below shows that they are escaped.
    EXPECT_EQ(store().searchControlsByCommentSubstring(q("0% и a_")).size(), 1);
    EXPECT_TRUE(store().searchControlsByCommentSubstring(q("0%_")).isEmpty());

    const auto belonging = store().loadAllControlsForForm(q("ф99"));
    EXPECT_EQ(idsOf(belonging), QList<qint64>{ids().controlInterForm});
    EXPECT_TRUE(store().loadAllControlsForForm(q("")).isEmpty());
    // An empty name must not act as a wildcard here, or the call would delete every control.
    EXPECT_EQ(store().deleteAllControlsForForm(q("")), 0);
    // Six controls belong to Ф11: four of the fixture and the two from seed(). Inter-form controls
    // belong through their expressions, since they have no form field. The one left after the
    // deletion is «100% и a_b», which names no form.
    EXPECT_EQ(store().loadAllControlsForForm(q("Ф11")).size(), 6);
    EXPECT_EQ(store().deleteAllControlsForForm(q("Ф11")), 6);
    EXPECT_EQ(store().loadEntireControlsTable().size(), 1);
}

TEST_P(FormControlsRepositoryContract, BulkImportAndReplace)
{
    // With nothing to import and the replace flag off, the stored controls are left alone.
    EXPECT_EQ(store().importControlRecords({}, false), 0);
    EXPECT_EQ(store().loadEntireControlsTable().size(), 6);

    // No kind is passed to the import; it follows from the fields. The first record has a form and
    // a table, the second a form only, which makes it inter-table.
    ControlRecord a = draft("СТР1", "СТР2", "a");
    a.formName = q("ф11");
    a.tableName = q("(1000)");
    ControlRecord b = draft("Т[1000]СТР1", "Т[2000]СТР1", "b");
    b.formName = q("Ф11");
    EXPECT_EQ(store().importControlRecords({a, b}, false), 2);
    EXPECT_EQ(store().loadEntireControlsTable().size(), 8);

    const QList<ControlRecord> all = store().loadEntireControlsTable();
    QList<qint64> marked;
    for (const auto &c : all)
        if (c.comment == q("a") || c.comment == q("b"))
            marked.append(*c.id);
    // The replacement comes before the scope and the text searched for comes last. So СТР1 turns
    // into СТР9 on the left side of both records, and the result is the number of controls
    // changed.
    EXPECT_EQ(store().replaceInControls(marked, q("СТР9"), ControlReplaceScope::leftOnly, q("СТР1")), 2);
    EXPECT_EQ(store().replaceInControls(marked, q("x"), ControlReplaceScope::commentOnly, q("нет такого")), 0);
    // An empty search text changes nothing, even in the widest scope.
    EXPECT_EQ(store().replaceInControls(marked, q("x"), ControlReplaceScope::everywhere, q("")), 0);
    // The unknown id is skipped. Of the two marked records only the one with the comment "a"
    // matches, hence 1.
    EXPECT_EQ(store().replaceInControls(marked + QList<qint64>{999999}, q("z"), ControlReplaceScope::commentOnly, q("a")), 1);
    for (qint64 id : marked) {
        const auto c = store().loadSavedControlRecordById(id);
        EXPECT_TRUE(c->leftExpression.startsWith(q("СТР9")) || c->leftExpression.startsWith(q("Т[1000]СТР9")));
        EXPECT_EQ(c->relation, q("="));
    }

    // With the flag on, an empty list clears the whole table. Sparing the old controls when every
    // line of a file was rejected is the importer's task, not the store's.
    EXPECT_EQ(store().importControlRecords({}, true), 0);
    EXPECT_TRUE(store().loadEntireControlsTable().isEmpty());
}

TEST_P(FormControlsRepositoryContract, CheckListsLeaveCalculatedFormsOut)
{
    // «Ф1» is calculated: the control naming it goes, the ones of «Ф11»
    // stay; «Ф99» (calculated too) takes its control with it.
    EXPECT_EQ(idsOf(store().loadInterFormControlsForFrmListCheck(q("Ф11"))),
              QList<qint64>{backend->seeded.controlOnlyF11});
    const auto continuous =
        store().loadContinuousControlRecords({{q("Ф11"), {q("(1000)"), q("(2000)")}}});
    // The order runs from intra-table to inter-table and then inter-form controls.
    EXPECT_EQ(idsOf(continuous), (QList<qint64>{ids().controlIntraTable, ids().controlIntraTableCycle,
                                                ids().controlInterTable, backend->seeded.controlOnlyF11}));
}

TEST_P(FormControlsRepositoryContract, ExchangeFileImportThroughTheStore)
{
    // The importer works on the interface, so for the remote backend both validation and writing
    // pass through the server.
    ControlsOvtFileImporter importer(store());
    const ControlsImportResult r = importer.importFromText(
        q("\"Ф11\",\"(1000)\",\"СТР1ГР3\",\"=\",\"СТР2ГР3\",\"\",\"принят\"\n"
          "\"Ф11\",\"(1000)\",\"СТР9ГР3\",\"=\",\"СТР2ГР3\",\"\",\"отклонён\"\n"),
        ControlsImportMode::replace);
    EXPECT_FALSE(r.error);
    // Row 2 is within the three data rows of table (1000), row 9 is not. One accepted line is
    // enough for the replacement to go ahead, so the table ends with a single control.
    EXPECT_EQ(r.inserted, 1);
    EXPECT_EQ(r.rejected, 1);
    EXPECT_EQ(store().loadEntireControlsTable().size(), 1);
}

// Runs the tests above once for each kind of store.
INSTANTIATE_STORE_CONTRACT(FormControlsRepositoryContract);

TEST(RemoteFormControlsOrderTest, CommentsSortByEveryLetterLowerCased)
{
    QList<ControlRecord> list;
    for (const char *c : {"бета", "Альфа", "альфа", "Beta", "alpha"}) {
        ControlRecord r;
        r.comment = q(c);
        r.id = list.size() + 1;
        list.append(r);
    }
    // Sorting by character code would put "Beta" before "alpha"; lower-cased, "alpha" comes first.
    // «Альфа» and «альфа» compare equal and stay in the order they had, and Latin letters precede
    // Cyrillic ones.
    RemoteFormControlsRepository::sortByComment(list);
    QStringList out;
    for (const auto &r : list)
        out.append(r.comment);
    EXPECT_EQ(out, (QStringList{q("alpha"), q("Beta"), q("Альфа"), q("альфа"), q("бета")}));
}

TEST(FormControlsKindTest, InferredKinds)
{
    ControlRecord r;
    r.formName = q("  ");
    r.tableName = q("(1000)");
    // A form name of spaces counts as missing, and without a form the table name is ignored: the
    // control is taken for an inter-form one.
    EXPECT_EQ(FormControlsRepository::inferImportKind(r), FormControlKind::interForm);
    r.formName = q("Ф11");
    EXPECT_EQ(FormControlsRepository::inferImportKind(r), FormControlKind::intraTable);
    r.tableName = q(" ");
    EXPECT_EQ(FormControlsRepository::inferImportKind(r), FormControlKind::interTable);

    using K = FormControlKind;
    // The kind passed last differs from the result in three of the four checks, so the expressions
    // can overrule it. Only with the table written as т(1000) does it come back unchanged. A form
    // prefix gives inter-form even in lower case.
    EXPECT_EQ(FormControlsRepository::inferSaveKind(q(""), true, q("СТР1"), q("СТР2+СТР3"), K::interForm), K::intraTable);
    EXPECT_EQ(FormControlsRepository::inferSaveKind(q(""), false, q("Т[1000]СТР1ГР4"), q("1"), K::intraTable), K::interTable);
    EXPECT_EQ(FormControlsRepository::inferSaveKind(q(""), false, q("т(1000)СТР1ГР4"), q("1"), K::interForm), K::interForm);
    EXPECT_EQ(FormControlsRepository::inferSaveKind(q(""), true, q("ф11т[1000]СТР1"), q("1"), K::intraTable), K::interForm);
}

TEST(RemoteFormControlsFailureTest, ALostServerIsAFailureNotAnEmptyAnswer)
{
    QTemporaryDir root;
    // Nothing listens on port 1.
    OrvantaApiClient client(QStringLiteral("http://127.0.0.1:1"), root.path());
    RemoteFormControlsRepository store(client);
    // An empty list here would look like "nothing found", so a failed connection has to reach the
    // caller as an exception.
    EXPECT_THROW(store.searchControlsByCommentSubstring(q("строк")), std::exception);
    EXPECT_THROW(store.loadSavedControlRecordById(1), std::exception);
    // A blank search needs no request, so it is answered even though the server is out of reach.
    EXPECT_TRUE(store.searchControlsByCommentSubstring(q("  ")).isEmpty());
}
