/*
 * Runs each test against two backends, which pair the store under test with direct access to the
 * main database behind it. SetUp builds the stores for the current parameter and picks the
 * backend, and the tests then act through store(). They go to database() for what the store cannot
 * show or do, such as reading a deleted row or forcing a sort value. Where the two stores differ
 * on purpose, a test asks behaviour() or refusedAsNotFound and does not check which backend it
 * has.
 */
#include "features/report_levels/data/local_sub_reports_repository.h"
#include "features/report_levels/data/remote_sub_reports_repository.h"

#include "core/database/local_database.h"
#include "shared/api/orvanta_api_client.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"
#include "support/store_contract.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// One suite over both stores: the local one on a fixture year and the remote
// one through a real server (signed in as a supervisor) whose working year is
// the same fixture.
//
// Deliberate differences between the two, and only these:
// - deleteById exists only locally: remotely it fails, and the server undoes
//   a failed creation itself;
// - creating or renaming to a title in use fails locally at the unique index,
//   remotely with the server's 409; both are failures to the caller;
// - moving an id that names no active level changes nothing either way, but
//   remotely the call then fails with the server's 404.

namespace {

QString q(const char *s) { return QString::fromUtf8(s); }

class Backend {
public:
    virtual ~Backend() = default;
    virtual SubReportsRepository &store() = 0;
    // The same year's main database, for checks and set-ups the store cannot make.
    virtual LocalDatabase &database() = 0;
};

class LocalBackend : public Backend {
public:
    LocalBackend() : _year(FixtureYear::createEmpty(_dir.filePath(QStringLiteral("year")))), _store(_year.main()) {}
    SubReportsRepository &store() override { return _store; }
    LocalDatabase &database() override { return _year.main(); }

private:
    // Members are built in this order and destroyed in reverse. The year is created inside _dir
    // and the store works on the year's main database, so the store must go first at the end and
    // the directory last.
    QTemporaryDir _dir;
    FixtureYear _year;
    LocalSubReportsRepository _store;
};

class RemoteBackend : public Backend {
public:
    RemoteBackend()
        : _server(options()), _client(QStringLiteral("http://127.0.0.1:%1").arg(_server.port()), _root.path()),
          _store(_client)
    {
        // The account must exist before the login, and the login must come before the first store
        // call, which goes through this client.
        _server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
        _client.loginValue(QStringLiteral("boss"), QStringLiteral("pw"));
    }
    SubReportsRepository &store() override { return _store; }
    // The server runs in this process, so its database can be reached directly, without a request
    // and without the server's checks.
    LocalDatabase &database() override { return *_server.context().databases().main; }

private:
    static HttpTestServer::Options options()
    {
        HttpTestServer::Options o;
        // The year is created under the server's own root and closed again, so that the fixture
        // holds no connection to files the server is going to use.
        o.prepareRoot = [](const QString &root) {
            FixtureYear year = FixtureYear::createEmpty(QDir(root).filePath(QStringLiteral("database/2025")));
            year.close();
        };
        return o;
    }
    QTemporaryDir _root;
    // The server has to be declared before the client, whose address needs the port the server
    // got, and the client before the store built on it.
    HttpTestServer _server;
    OrvantaApiClient _client;
    RemoteSubReportsRepository _store;
};

struct SubReportsRepositoryContractDefinition {
    using Stores = StoresByKind<Backend, LocalBackend, RemoteBackend>;
    struct Behaviour {
        // Deleting a level's row outright is local only: the server offers
        // marking it deleted, and the remote store refuses deleteById.
        bool deletesRows;
    };
    static inline const DeliberateDifferences<Behaviour> differences{
        .local = {.deletesRows = true},
        .remote = {.deletesRows = false},
    };
};

class SubReportsRepositoryContract : public StoreContractTest<SubReportsRepositoryContractDefinition> {
protected:
    // The base class makes the stores, so it must run before the backend is taken from them.
    // Calling this again replaces both, which the move test uses to start each case afresh.
    void SetUp() override
    {
        StoreContractTest::SetUp();
        backend = &stores->store();
    }
    SubReportsRepository &store() { return backend->store(); }

    // Keeps the list's order, so one comparison checks both which levels are active and how they
    // are sorted.
    QStringList titles() const
    {
        QStringList out;
        for (const SubReport &r : backend->store().listActiveOrderedBySort())
            out.append(r.title);
        return out;
    }
    // Three levels «А», «Б», «В» in this order.
    QList<qint64> three()
    {
        // A braced list evaluates its elements from left to right, so the inserts happen in this
        // order. In an empty store the levels get the sort values 0, 1 and 2.
        return {store().insertActive(q("А")), store().insertActive(q("Б")), store().insertActive(q("В"))};
    }
    // Writes past the store, which gives new levels increasing sort values, so that ties and
    // negative values can be tested.
    void setSort(qint64 id, qint64 sort)
    {
        backend->database().rawUpdate(QStringLiteral("UPDATE sub_reports SET sort = ? WHERE id = ?"), {sort, id});
    }

    Backend *backend = nullptr;
};

} // namespace

TEST_P(SubReportsRepositoryContract, InsertTrimsAndPlacesAfterTheLastActiveLevel)
{
    EXPECT_TRUE(store().listActiveOrderedBySort().isEmpty());
    const qint64 a = store().insertActive(q("  Городской  "));
    const qint64 b = store().insertActive(q("Районный"));
    EXPECT_NE(a, b);
    const QList<SubReport> list = store().listActiveOrderedBySort();
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], (SubReport{a, q("Городской"), 0}));
    EXPECT_EQ(list[1], (SubReport{b, q("Районный"), 1}));

    // A deleted level no longer counts for the next sort value.
    store().markDeleted(b);
    // With b deleted the highest active sort is 0, so the new level gets 1, the value b was given
    // before.
    const qint64 c = store().insertActive(q("Сельский"));
    EXPECT_EQ(store().listActiveOrderedBySort().last(), (SubReport{c, q("Сельский"), 1}));
}

TEST_P(SubReportsRepositoryContract, ListOrdersBySortThenTitleIgnoringLatinCaseThenId)
{
    const qint64 b = store().insertActive(QStringLiteral("b"));
    const qint64 bigA = store().insertActive(QStringLiteral("A"));
    const qint64 a = store().insertActive(QStringLiteral("a"));
    const qint64 first = store().insertActive(QStringLiteral("z"));
    // With sort 5 shared by all three, the title decides and b comes last although it was inserted
    // first. "A" and "a" are equal without case, so the lower id puts "A" ahead. The level "z"
    // leads only because of its sort -1.
    for (qint64 id : {b, bigA, a})
        setSort(id, 5);
    setSort(first, -1);
    QList<qint64> ids;
    for (const SubReport &r : store().listActiveOrderedBySort())
        ids.append(r.id);
    EXPECT_EQ(ids, (QList<qint64>{first, bigA, a, b}));
}

TEST_P(SubReportsRepositoryContract, TitlesOfActiveLevelsOnly)
{
    const qint64 a = store().insertActive(q("Городской"));
    const qint64 b = store().insertActive(q("Районный"));
    store().markDeleted(b);
    EXPECT_EQ(store().loadActiveTitleById(a), q("Городской"));
    EXPECT_EQ(store().loadActiveTitleById(b), std::nullopt);
    // The sum lies above both ids, so it names no level. An unknown id and a deleted level give
    // the same empty answer.
    EXPECT_EQ(store().loadActiveTitleById(a + b + 100), std::nullopt);
}

TEST_P(SubReportsRepositoryContract, TitleChecksCompareTrimmedTitlesExactly)
{
    const qint64 a = store().insertActive(q("Городской"));
    const qint64 gone = store().insertActive(q("Старый"));
    store().markDeleted(gone);
    EXPECT_TRUE(store().existsActiveWithTitle(q("  Городской ")));
    EXPECT_FALSE(store().existsActiveWithTitle(q("городской")));
    EXPECT_FALSE(store().existsActiveWithTitle(q("Старый")));
    // Leaving out the level's own id lets it keep its present title. With another id left out, the
    // same title counts as taken.
    EXPECT_FALSE(store().existsActiveWithTitleExcludingId(q("Городской"), a));
    EXPECT_TRUE(store().existsActiveWithTitleExcludingId(q("Городской "), a + 1000));
}

TEST_P(SubReportsRepositoryContract, RenameTrimsAndSparesDeletedLevels)
{
    const qint64 a = store().insertActive(q("Городской"));
    const qint64 gone = store().insertActive(q("Старый"));
    store().markDeleted(gone);
    store().updateActiveTitle(a, q("  Областной "));
    EXPECT_EQ(store().loadActiveTitleById(a), q("Областной"));
    // A deleted level is not found for a rename.
    EXPECT_TRUE(refusedAsNotFound([&] { store().updateActiveTitle(gone, q("Новый")); }));
    // The store does not give out titles of deleted levels, so the row is read directly to show
    // that the refused rename changed nothing.
    const SqlRows rows = backend->database().rawQuery(QStringLiteral("SELECT title FROM sub_reports WHERE id = ?"),
                                                      {gone});
    EXPECT_EQ(rows.first().toString("title"), q("Старый"));
}

TEST_P(SubReportsRepositoryContract, ATitleInUseIsRefusedAndADeletedOneIsFree)
{
    const qint64 a = store().insertActive(q("Городской"));
    const qint64 b = store().insertActive(q("Районный"));
    // The two stores fail with different errors, so only the failure itself is checked. The titles
    // afterwards show that neither call left a trace.
    EXPECT_ANY_THROW(store().insertActive(q("Городской")));
    EXPECT_ANY_THROW(store().updateActiveTitle(b, q("Городской")));
    EXPECT_EQ(titles(), (QStringList{q("Городской"), q("Районный")}));
    store().markDeleted(a);
    const qint64 again = store().insertActive(q("Городской"));
    EXPECT_NE(again, a);
    // The new level is placed after the last active one and does not take over the deleted level's
    // first place.
    EXPECT_EQ(titles(), (QStringList{q("Районный"), q("Городской")}));
}

TEST_P(SubReportsRepositoryContract, MarkDeletedKeepsTheRow)
{
    const qint64 a = store().insertActive(q("Городской"));
    store().markDeleted(a);
    EXPECT_TRUE(titles().isEmpty());
    // The list leaves deleted levels out, so only a direct query can tell a marked row from a
    // removed one.
    const SqlRows rows =
        backend->database().rawQuery(QStringLiteral("SELECT deleted FROM sub_reports WHERE id = ?"), {a});
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().toInt("deleted"), 1);
    // Marked once, the level is not found for a second mark.
    EXPECT_TRUE(refusedAsNotFound([&] { store().markDeleted(a); }));
}

TEST_P(SubReportsRepositoryContract, MovesSwapNeighboursInListOrder)
{
    const struct {
        const char *name;
        int index; // into the three levels; 3: an id that is not listed
        bool up;
        QStringList expected;
    } cases[] = {
        {"first up", 0, true, {q("А"), q("Б"), q("В")}},
        {"last down", 2, false, {q("А"), q("Б"), q("В")}},
        {"unknown up", 3, true, {q("А"), q("Б"), q("В")}},
        {"unknown down", 3, false, {q("А"), q("Б"), q("В")}},
        {"middle up", 1, true, {q("Б"), q("А"), q("В")}},
        {"middle down", 1, false, {q("А"), q("В"), q("Б")}},
        {"last up", 2, true, {q("А"), q("В"), q("Б")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs fresh stores, or it would start from the order the previous move left.
        // The ids must be taken after this call, because they belong to the new store.
        SetUp();
        QList<qint64> ids = three();
        ids.append(ids.last() + 100);
        auto move = [&] {
            if (c.up)
                store().moveUp(ids[c.index]);
            else
                store().moveDown(ids[c.index]);
        };
        // An unlisted id is refused as not found, while moving the first level up or the last one
        // down is an ordinary call that changes nothing.
        if (c.index == 3)
            EXPECT_TRUE(refusedAsNotFound(move));
        else
            move();
        EXPECT_EQ(titles(), c.expected);
    }
}

TEST_P(SubReportsRepositoryContract, EqualSortValuesSwapToTheSameValues)
{
    const QList<qint64> ids = three();
    setSort(ids[0], 7);
    setSort(ids[1], 7);
    setSort(ids[2], 8);
    // Both neighbours hold 7, so the swap gives each the value it had, and the title still puts
    // «А» before «Б». The query below would reveal a value under 7 left in the table by the swap.
    store().moveDown(ids[0]);
    EXPECT_EQ(titles(), (QStringList{q("А"), q("Б"), q("В")}));
    const SqlRows rows = backend->database().rawQuery(QStringLiteral("SELECT MIN(sort) AS s FROM sub_reports"));
    EXPECT_EQ(rows.first().toInt("s"), 7) << "no parked value may stay behind";
}

TEST_P(SubReportsRepositoryContract, MovesSkipDeletedLevels)
{
    const QList<qint64> ids = three();
    store().markDeleted(ids[1]);
    // The sort values are 0, 1 and 2 with the middle level deleted, so «В» must trade places with
    // «А». Trading with the deleted level would leave the visible order as it was.
    store().moveUp(ids[2]);
    EXPECT_EQ(titles(), (QStringList{q("В"), q("А")}));
}

TEST_P(SubReportsRepositoryContract, DeleteByIdRemovesTheRowOnlyLocally)
{
    const qint64 a = store().insertActive(q("Городской"));
    // The refused call must leave the level listed, and the rest of the test applies only to a
    // store that removes rows.
    if (!behaviour().deletesRows) {
        EXPECT_ANY_THROW(store().deleteById(a));
        EXPECT_EQ(titles(), QStringList{q("Городской")});
        return;
    }
    store().deleteById(a);
    // The query has no condition on the deleted mark, so a row that was only marked would still be
    // found.
    EXPECT_TRUE(backend->database().rawQuery(QStringLiteral("SELECT 1 FROM sub_reports")).isEmpty());
}

INSTANTIATE_STORE_CONTRACT(SubReportsRepositoryContract);
