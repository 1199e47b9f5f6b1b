/*
 * Runs one set of tests against two implementations of AdministrationRepository, one working on a
 * local database and one talking to a test server over HTTP. Each store class also exposes the
 * main database behind its repository, so a test can plant rows the repository would refuse and
 * read back what was really stored. The fixture empties the tables before each test and offers
 * short helpers for sort values, tree shapes and import errors. Where the two stores may differ,
 * the test asks behaviour() instead of checking which store it has.
 */
#include "features/administration/data/local_administration_repository.h"
#include "features/administration/data/remote_administration_repository.h"

#include "core/utils/app_error.h"
#include "shared/api/orvanta_api_client.h"
#include "support/fixture_year.h"
#include "support/gtest_qt_printers.h"
#include "support/http_test_harness.h"
#include "support/store_contract.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Where the two stores differ on purpose, and nowhere else.
struct Differences {
    // The server stores the trimmed title of a new node; the local store
    // stores it as given (the screen trims before it calls).
    bool insertTrimsTitle = false;
};

// One implementation under test, with the main database that holds its rows.
class AdministrationStore {
public:
    virtual ~AdministrationStore() = default;
    virtual AdministrationRepository &repository() = 0;
    virtual LocalDatabase &mainDatabase() = 0;
};

class LocalStore final : public AdministrationStore {
public:
    // The year is created inside the temporary directory and the repository uses the year's main
    // database, so the members must stay declared in this order. In reverse, on destruction, the
    // directory goes last, after the database in it.
    LocalStore() : _year(FixtureYear::createEmpty(_dir.path())), _repository(_year.databases().main) {}
    AdministrationRepository &repository() override { return _repository; }
    LocalDatabase &mainDatabase() override { return _year.main(); }

private:
    QTemporaryDir _dir;
    FixtureYear _year;
    LocalAdministrationRepository _repository;
};

class RemoteStore final : public AdministrationStore {
public:
    // The client needs the port of a server that already exists, so the server must be declared
    // before it. The login follows in the body, before a test can reach the repository, so that
    // its calls run as the manager.
    RemoteStore() : _client(QStringLiteral("http://127.0.0.1:%1").arg(_server.port()), QString()), _repository(_client)
    {
        _client.loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    }
    AdministrationRepository &repository() override { return _repository; }
    // The manager works on the server's own year: the same main database.
    LocalDatabase &mainDatabase() override { return *_server.context().databases().main; }

private:
    HttpTestServer _server;
    OrvantaApiClient _client;
    RemoteAdministrationRepository _repository;
};

struct AdministrationRepositoryContractDefinition {
    using Stores = StoresByKind<AdministrationStore, LocalStore, RemoteStore>;
    using Behaviour = Differences;
    // A new permitted difference needs a field in Differences and a value for both stores here;
    // behaviour() then hands a test the set for the store it runs on.
    static inline const DeliberateDifferences<Differences> differences{
        .local = {.insertTrimsTitle = false},
        .remote = {.insertTrimsTitle = true},
    };
};

class AdministrationRepositoryContract : public StoreContractTest<AdministrationRepositoryContractDefinition> {
protected:
    void SetUp() override
    {
        // The base class has to run first, because the store is taken from what it sets up. The
        // pointer kept here does not own the store.
        StoreContractTest::SetUp();
        store = &stores->store();
        // Only what a test puts in: the chain seeds institution types.
        db().execute(QStringLiteral("DELETE FROM administration"));
        // With this table empty, type numbers such as 15 or 259 in the tests name no row in it,
        // and both stores are expected to accept them as plain numbers.
        db().execute(QStringLiteral("DELETE FROM medical_types"));
    }

    AdministrationRepository &repo() { return store->repository(); }
    LocalDatabase &db() { return store->mainDatabase(); }

    // The lookup result is dereferenced without a check, so the id must belong to a stored node.
    qint64 sortOf(qint64 id) { return repo().getById(id)->sort; }

    // Writes a tree as compact text, calling itself for the children: a node with two leaves
    // becomes "Северный(ЦРБ,Поликлиника)", and a leaf is its bare title. One string comparison
    // thus covers nesting and order together.
    static QStringList titles(const QList<AdministrationTreeNode> &nodes)
    {
        QStringList out;
        for (const auto &n : nodes) {
            QString t = n.record.title;
            if (!n.children.isEmpty())
                t += QStringLiteral("(") + titles(n.children).join(QLatin1Char(',')) + QStringLiteral(")");
            out << t;
        }
        return out;
    }

    // Returns the error text of a refused import, or an empty string when the import went through.
    // The AppError handler must stay ahead of the general one so that its own message is used.
    QString importFailure(const QList<AdministrationImportNode> &nodes)
    {
        try {
            repo().insertImportedTree(nodes);
        } catch (const AppError &e) {
            return e.message();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }

    AdministrationStore *store = nullptr;
};

// The parent is given as a position in the batch, not as a database id, since ids do not exist
// before the insert. No parent index makes the node a root.
AdministrationImportNode importNode(const QString &title, std::optional<qint64> parentIndex, qint64 type = 0)
{
    AdministrationImportNode n;
    n.title = title;
    n.parentIndex = parentIndex;
    n.medicalType = type;
    n.orvanta1Id = title + QStringLiteral("-ext");
    return n;
}

} // namespace

TEST_P(AdministrationRepositoryContract, EmptyTablesGiveNothing)
{
    EXPECT_TRUE(repo().loadTree().isEmpty());
    EXPECT_TRUE(repo().loadMedicalTypeOptions().isEmpty());
    EXPECT_FALSE(repo().getById(12345));
}

TEST_P(AdministrationRepositoryContract, InsertPlacesNodesAfterTheirSiblings)
{
    const qint64 north = repo().insert(std::nullopt, QStringLiteral("Северный"));
    const qint64 south = repo().insert(std::nullopt, QStringLiteral("Южный"), 0, false, QStringLiteral("S"));
    const qint64 hospital = repo().insert(north, QStringLiteral("ЦРБ"), 15, true, QStringLiteral("1.2.3"));
    const qint64 clinic = repo().insert(north, QStringLiteral("Поликлиника"));
    // Sort values count from 0 separately under each parent, and the roots form a group of their
    // own, so both Северный and its first child have 0.
    EXPECT_EQ(sortOf(north), 0);
    EXPECT_EQ(sortOf(south), 1);
    EXPECT_EQ(sortOf(hospital), 0);
    EXPECT_EQ(sortOf(clinic), 1);

    // Comparing the whole record also covers the parent, the type, the flag and the external id.
    // The values follow the field order id, title, parent, type, country, sort, external id.
    const AdministrationRecord stored = *repo().getById(hospital);
    EXPECT_EQ(stored,
              (AdministrationRecord{hospital, QStringLiteral("ЦРБ"), north, 15, true, 0, QStringLiteral("1.2.3")}));
    const qint64 padded = repo().insert(south, QStringLiteral("  с пробелами "));
    const QString storedTitle =
        behaviour().insertTrimsTitle ? QStringLiteral("с пробелами") : QStringLiteral("  с пробелами ");
    EXPECT_EQ(repo().getById(padded)->title, storedTitle);

    EXPECT_EQ(titles(repo().loadTree()), (QStringList{QStringLiteral("Северный(ЦРБ,Поликлиника)"),
                                                      QStringLiteral("Южный(") + storedTitle + QStringLiteral(")")}));

    // A parent that names no node fails on the foreign key.
    EXPECT_ANY_THROW(repo().insert(999999, QStringLiteral("Сирота")));
}

TEST_P(AdministrationRepositoryContract, TreeOrderIsSortThenIdAndOrphansAreUnreachable)
{
    const qint64 a = repo().insert(std::nullopt, QStringLiteral("A"));
    const qint64 b = repo().insert(std::nullopt, QStringLiteral("B"));
    const qint64 c = repo().insert(std::nullopt, QStringLiteral("C"));
    // A and B now tie on 5 and fall back to id order, while C moves ahead with 1 although it was
    // added last.
    db().rawUpdate(QStringLiteral("UPDATE administration SET sort = 5 WHERE id IN (?, ?)"), {a, b});
    db().rawUpdate(QStringLiteral("UPDATE administration SET sort = 1 WHERE id = ?"), {c});
    // A row whose parent is missing (foreign keys off for the damage).
    db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // The orphan has sort 0, so if it were treated as a root it would come first in the list
    // below.
    db().rawInsert(QStringLiteral(
        "INSERT INTO administration (title, parent_id, medical_type, sort) VALUES ('Потерянный', 777777, 0, 0)"));
    // SQLite does not recheck existing rows when the setting is turned back on, so the damaged row
    // stays in place for the read.
    db().execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    EXPECT_EQ(titles(repo().loadTree()), (QStringList{QStringLiteral("C"), QStringLiteral("A"), QStringLiteral("B")}));
}

TEST_P(AdministrationRepositoryContract, UpdateWritesEverythingButTheParent)
{
    const qint64 north = repo().insert(std::nullopt, QStringLiteral("Северный"));
    const qint64 south = repo().insert(std::nullopt, QStringLiteral("Южный"));
    const qint64 org = repo().insert(north, QStringLiteral("ЦРБ"));
    // The record names Южный as the new parent, yet the stored one must remain Северный. The other
    // fields, sort included, are taken over.
    repo().update({org, QStringLiteral("ЦРБ Северная"), south, 7, true, 9, QStringLiteral("OID-1")});
    EXPECT_EQ(*repo().getById(org),
              (AdministrationRecord{org, QStringLiteral("ЦРБ Северная"), north, 7, true, 9, QStringLiteral("OID-1")}));

    // A stored flag of 2 reads as true and is written back as 1.
    db().rawUpdate(QStringLiteral("UPDATE administration SET country = 2 WHERE id = ?"), {org});
    AdministrationRecord r = *repo().getById(org);
    EXPECT_TRUE(r.country);
    repo().update(r);
    EXPECT_EQ(db().rawQuery(QStringLiteral("SELECT country FROM administration WHERE id = ?"), {org})
                  .first()
                  .toInt("country"),
              1);

    // Updating an unknown id must be refused and must not create the row, which the lookup
    // afterwards confirms.
    AdministrationRecord unknown = r;
    unknown.id = 999999;
    EXPECT_TRUE(refusedAsNotFound([&] { repo().update(unknown); }));
    EXPECT_FALSE(repo().getById(999999));
}

TEST_P(AdministrationRepositoryContract, DeleteRemovesTheSubtreeAndItsAssignments)
{
    const qint64 region = repo().insert(std::nullopt, QStringLiteral("Область"));
    const qint64 district = repo().insert(region, QStringLiteral("Район"));
    const qint64 org = repo().insert(district, QStringLiteral("ЦРБ"));
    const qint64 other = repo().insert(std::nullopt, QStringLiteral("Другая"));
    const qint64 user = db().rawInsert(
        QStringLiteral("INSERT INTO users (login, user_type, deleted) VALUES ('назначенный', 'user', 0)"));
    // One assignment hangs on a node two levels below the one to be deleted, the other on a
    // separate root, so the test shows both what is removed and what stays.
    for (qint64 node : {org, other})
        db().rawInsert(QStringLiteral("INSERT INTO user_administration (user_id, administration_id) VALUES (?, ?)"),
                       {user, node});

    repo().deleteById(region);
    EXPECT_FALSE(repo().getById(district));
    EXPECT_FALSE(repo().getById(org));
    EXPECT_EQ(titles(repo().loadTree()), QStringList{QStringLiteral("Другая")});
    const SqlRows left =
        db().rawQuery(QStringLiteral("SELECT administration_id FROM user_administration WHERE user_id = ?"), {user});
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().toInt("administration_id"), other);

    // A node that is gone already is not found, and nothing else goes.
    EXPECT_TRUE(refusedAsNotFound([&] { repo().deleteById(district); }));
    EXPECT_EQ(titles(repo().loadTree()), QStringList{QStringLiteral("Другая")});

    // With its last children gone, a parent's next child starts at 0 again.
    const qint64 a = repo().insert(other, QStringLiteral("a"));
    const qint64 b = repo().insert(other, QStringLiteral("b"));
    repo().deleteById(b);
    // Child a has 0 and b had 1 before it was deleted, so c gets 1 again: the place freed at the
    // end is reused.
    EXPECT_EQ(sortOf(repo().insert(other, QStringLiteral("c"))), sortOf(a) + 1);
    repo().deleteById(a);
    // Removes c, the one child left, past the repository, so the next sort value has to come from
    // the rows actually present.
    db().rawDelete(QStringLiteral("DELETE FROM administration WHERE parent_id = ?"), {other});
    EXPECT_EQ(sortOf(repo().insert(other, QStringLiteral("d"))), 0);
}

TEST_P(AdministrationRepositoryContract, MedicalTypeOptionsWalkTheTypeTree)
{
    const auto addType = [this](const QString &name, int sort, std::optional<qint64> parent) {
        // An empty QVariant is bound as SQL NULL, which marks a type without a parent.
        return db().rawInsert(QStringLiteral("INSERT INTO medical_types (type, sort, parent_id) VALUES (?, ?, ?)"),
                              {name, sort, parent ? QVariant(*parent) : QVariant()});
    };
    const qint64 a = addType(QStringLiteral("A"), 1, std::nullopt);
    const qint64 b = addType(QStringLiteral("B"), 2, a);
    const qint64 c = addType(QStringLiteral("C"), 1, a);
    const qint64 d = addType(QStringLiteral("D"), 0, std::nullopt);
    const qint64 e = addType(QStringLiteral("E"), 0, c);
    // Each parent is followed at once by its subtree, with siblings ordered by sort: D (0) before
    // A (1), then C (1) with its child E before B (2), though B was added before C. The title gets
    // one dash per level, and the flag is true for types without children, here D, E and B.
    const QList<MedicalTypeDropdownRow> expected = {
        {d, QStringLiteral("D"), true},    {a, QStringLiteral("A"), false},  {c, QStringLiteral("- C"), false},
        {e, QStringLiteral("-- E"), true}, {b, QStringLiteral("- B"), true},
    };
    EXPECT_EQ(repo().loadMedicalTypeOptions(), expected);
}

TEST_P(AdministrationRepositoryContract, ImportedBatchesLandWholeOrNotAtAll)
{
    // An empty batch has no root whose id could be returned, so it is refused with this exact text
    // in both stores.
    EXPECT_EQ(importFailure({}), QStringLiteral("insertImportedTree: пустой список узлов"));

    const qint64 existing = repo().insert(std::nullopt, QStringLiteral("Существующий"));
    // Positions in the batch are 0 to 4: the two districts and the last organisation point to 0,
    // the region, and МО points to 1, Район 1. Parents stand before their children, as the import
    // requires.
    const QList<AdministrationImportNode> batch = {
        importNode(QStringLiteral("Регион"), std::nullopt), importNode(QStringLiteral("Район 1"), 0, 259),
        importNode(QStringLiteral("Район 2"), 0, 259), importNode(QStringLiteral("МО"), 1, 15),
        importNode(QStringLiteral("МО без района"), 0, 15)};
    const qint64 first = repo().insertImportedTree(batch);
    // The same batch is accepted twice. Neither titles nor external ids have to be unique, and the
    // second root is placed after the first.
    const qint64 second = repo().insertImportedTree(batch);
    EXPECT_NE(first, second);
    EXPECT_EQ(sortOf(existing), 0);
    EXPECT_EQ(sortOf(first), 1);
    EXPECT_EQ(sortOf(second), 2);

    const QList<AdministrationTreeNode> tree = repo().loadTree();
    ASSERT_EQ(tree.size(), 3);
    const AdministrationTreeNode &region = tree[1];
    EXPECT_EQ(region.record.id, first);
    EXPECT_EQ(titles({region}), QStringList{QStringLiteral("Регион(Район 1(МО),Район 2,МО без района)")});
    ASSERT_EQ(region.children.size(), 3);
    // Children are numbered among their siblings and not by batch position: the organisation at
    // position 4 gets sort 2.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(region.children[i].record.sort, i);
    const AdministrationRecord &org = region.children[0].children[0].record;
    EXPECT_EQ(org.medicalType, 15);
    EXPECT_EQ(org.orvanta1Id, QStringLiteral("МО-ext"));
    EXPECT_FALSE(org.country);

    // A parent index that names no earlier node undoes the whole batch.
    const qint64 before = db().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM administration")).first().toInt("n");
    // The first node of this batch is valid by itself, so the unchanged row count below shows that
    // its insert was undone. Index 5 lies outside the two-node list, and in the next batch index 0
    // is the node itself, which is not an earlier one.
    EXPECT_FALSE(
        importFailure({importNode(QStringLiteral("Корень"), std::nullopt), importNode(QStringLiteral("Ребёнок"), 5)})
            .isEmpty());
    EXPECT_FALSE(importFailure({importNode(QStringLiteral("Сам себе"), 0)}).isEmpty());
    EXPECT_EQ(db().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM administration")).first().toInt("n"), before);
}

INSTANTIATE_STORE_CONTRACT(AdministrationRepositoryContract);
