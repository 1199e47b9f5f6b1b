/*
 * Runs one set of expectations against two implementations of the calculated forms repository, one
 * reading the database directly and one asking a test server over HTTP. Both are hidden behind a
 * small interface that also exposes the database underneath, so a test writes its rows with SQL
 * and reads them back through the repository. The fixture clears the forms, tables and summary
 * reports first, which makes exact lists and counts possible.
 */
#include "features/calculated_forms/data/local_calculated_forms_repository.h"
#include "features/calculated_forms/data/remote_calculated_forms_repository.h"

#include "core/utils/app_error.h"
#include "shared/api/orvanta_api_client.h"
#include "support/fixture_year.h"
#include "support/gtest_qt_printers.h"
#include "support/http_test_harness.h"
#include "support/store_contract.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class Store {
public:
    virtual ~Store() = default;
    virtual CalculatedFormsRepository &repository() = 0;
    // Must be the database the repository finally reads from; in the remote case that is the
    // server's own, not a copy on the client's side.
    virtual LocalDatabase &mainDatabase() = 0;
};

class LocalStore final : public Store {
public:
    // The initialisers depend on the member order below: the directory gives the path, the year is
    // created in it, and the repository takes the year's database.
    LocalStore() : _year(FixtureYear::createEmpty(_dir.path())), _repository(_year.databases().main) {}
    CalculatedFormsRepository &repository() override { return _repository; }
    LocalDatabase &mainDatabase() override { return _year.main(); }

private:
    QTemporaryDir _dir;
    FixtureYear _year;
    LocalCalculatedFormsRepository _repository;
};

// The service manager: the server lists every flagged summary report.
class RemoteStore final : public Store {
public:
    // The port is known once the server member exists, so _server has to stay declared before
    // _client, and _client before _repository.
    RemoteStore() : _client(QStringLiteral("http://127.0.0.1:%1").arg(_server.port()), QString()), _repository(_client)
    {
        // Logging in here means each test starts with a session and needs no step that only one
        // kind of store would have.
        _client.loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    }
    CalculatedFormsRepository &repository() override { return _repository; }
    LocalDatabase &mainDatabase() override { return *_server.context().databases().main; }

private:
    HttpTestServer _server;
    OrvantaApiClient _client;
    RemoteCalculatedFormsRepository _repository;
};

struct CalculatedFormsRepositoryContractDefinition {
    using Stores = StoresByKind<Store, LocalStore, RemoteStore>;
    // The two stores do not differ on purpose anywhere.
    using Behaviour = NoDeliberateDifferences;
    // An empty set of differences, so both stores are held to the same results.
    static inline const DeliberateDifferences<Behaviour> differences{};
};

class CalculatedFormsRepositoryContract : public StoreContractTest<CalculatedFormsRepositoryContractDefinition> {
protected:
    void SetUp() override
    {
        // The base class comes first because it creates stores, from which the next line takes its
        // pointer.
        StoreContractTest::SetUp();
        store = &stores->store();
        // Clears the rows the tests list, so that exact sizes can be expected. Tables are deleted
        // before the forms they refer to.
        db().execute(QStringLiteral("DELETE FROM summary_reports"));
        db().execute(QStringLiteral("DELETE FROM form_tables"));
        db().execute(QStringLiteral("DELETE FROM forms"));
    }
    LocalDatabase &db() { return store->mainDatabase(); }
    // The title is derived from the name, so "Ф47а" gets "Ф47а заголовок", and the new row's id is
    // returned.
    qint64 addForm(const QString &name, int sort, bool calculated)
    {
        return db().rawInsert(QStringLiteral("INSERT INTO forms (form_name, title, sort, calculated) VALUES (?, ?, ?, ?)"),
                              {name, name + QStringLiteral(" заголовок"), sort, calculated ? 1 : 0});
    }
    // The id is chosen by the caller, which lets a test insert rows in an order that differs from
    // their ids.
    qint64 addTable(qint64 id, qint64 form, const QString &name)
    {
        return db().rawInsert(QStringLiteral("INSERT INTO form_tables (id, form_id, table_name, title, fixed_columns, "
                                             "fixed_rows, float_type, scan) VALUES (?, ?, ?, 'т', 1, 1, 0, 0)"),
                              {id, form, name});
    }
    Store *store = nullptr;
};

} // namespace

TEST_P(CalculatedFormsRepositoryContract, ListsTheCalculatedFormsTheirReportsAndTables)
{
    const qint64 late = addForm(QStringLiteral("Ф47б"), 5, true);
    // With sort 0 this form would head the list if forms that are not calculated were let through.
    addForm(QStringLiteral("Ф11"), 0, false);
    const qint64 early = addForm(QStringLiteral("Ф47а"), 1, true);
    const qint64 same = addForm(QStringLiteral("Ф47в"), 5, true);
    const QList<CalculatedFormsFormRow> forms = store->repository().loadCalculatedForms();
    ASSERT_EQ(forms.size(), 3);
    EXPECT_EQ(forms[0], (CalculatedFormsFormRow{early, QStringLiteral("Ф47а"), QStringLiteral("Ф47а заголовок"), 1}));
    // Two forms share sort 5; the one that was inserted first is expected first.
    EXPECT_EQ(forms[1].id, late);
    EXPECT_EQ(forms[2].id, same);

    const auto report = [&](const QString &title, int sort, bool flagged) {
        return db().rawInsert(QStringLiteral("INSERT INTO summary_reports (title, sort, date_update, "
                                             "use_for_calculated_forms) VALUES (?, ?, 0, ?)"),
                              {title, sort, flagged ? 1 : 0});
    };
    // Inserted before the report with sort 1, so the expected order cannot come from insertion.
    const qint64 second = report(QStringLiteral("Второй"), 2, true);
    report(QStringLiteral("Без ф47"), 0, false);
    const qint64 first = report(QStringLiteral("Первый"), 1, true);
    EXPECT_EQ(store->repository().loadSummaryReportsForCalculatedForms(),
              (QList<CalculatedFormsSummaryRow>{{first, QStringLiteral("Первый")}, {second, QStringLiteral("Второй")}}));

    // Inserted as b, A, a but expected as a, A, b. Plain byte order would put the capital A first,
    // so this also rules out a case-sensitive sort.
    addTable(3, early, QStringLiteral("b"));
    addTable(2, early, QStringLiteral("A"));
    addTable(1, early, QStringLiteral("a"));
    addTable(4, late, QStringLiteral("c"));
    EXPECT_EQ(store->repository().loadTablesForForm(early),
              (QList<CalculatedFormsTableRow>{{1, QStringLiteral("a"), QStringLiteral("т")},
                                              {2, QStringLiteral("A"), QStringLiteral("т")},
                                              {3, QStringLiteral("b"), QStringLiteral("т")}}));
    // A form that does not exist is refused, not answered with an empty list, and the refusal must
    // look the same through the server.
    EXPECT_TRUE(refusedAsNotFound([&] { store->repository().loadTablesForForm(999); }));
}

INSTANTIATE_STORE_CONTRACT(CalculatedFormsRepositoryContract);
