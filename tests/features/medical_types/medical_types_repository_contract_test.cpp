/*
 * Runs one set of GoogleTest cases against two implementations of the medical types repository,
 * one working directly on a local database and one talking over HTTP to a test server on the
 * loopback address. Each case calls the repository through its interface and uses raw SQL on the
 * database behind it to arrange rows or to count what was written. The fixture empties the type
 * and form tables before each case, so exact ids, sorts and counts can be compared. Where the two
 * stores may answer differently, the expected value is taken from a table of declared differences
 * instead of being relaxed for both.
 */
#include "features/medical_types/data/local_medical_types_repository.h"
#include "features/medical_types/data/remote_medical_types_repository.h"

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
    // The server stores a new or renamed type's name trimmed; the local store
    // stores it as given (the screen trims before it calls).
    bool namesAreTrimmed = false;
};

// What a test needs from a store: the repository under test and the database that repository ends
// up writing to. Both must refer to the same data, since tests change rows through one and read
// them back through the other.
class MedicalTypesStore {
public:
    virtual ~MedicalTypesStore() = default;
    virtual MedicalTypesRepository &repository() = 0;
    virtual LocalDatabase &mainDatabase() = 0;
};

// Member order matters here: the year is created inside the temporary directory and the repository
// is built on the year's main database. Destruction runs in reverse, so the directory is removed
// last, after everything that uses it.
class LocalStore final : public MedicalTypesStore {
public:
    LocalStore() : _year(FixtureYear::createEmpty(_dir.path())), _repository(_year.databases().main) {}
    MedicalTypesRepository &repository() override { return _repository; }
    LocalDatabase &mainDatabase() override { return _year.main(); }

private:
    QTemporaryDir _dir;
    FixtureYear _year;
    LocalMedicalTypesRepository _repository;
};

// The server is declared first because the client's URL needs its port, and the repository needs
// the client. Destruction in reverse order keeps the server alive until both are gone.
class RemoteStore final : public MedicalTypesStore {
public:
    RemoteStore() : _client(QStringLiteral("http://127.0.0.1:%1").arg(_server.port()), QString()), _repository(_client)
    {
        // Logging in happens in the constructor body, once all members exist, so the tests start
        // with a client that has already signed in.
        _client.loginValue(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    }
    MedicalTypesRepository &repository() override { return _repository; }
    // This is the server's own database, reached in the same process without HTTP, so raw SQL here
    // bypasses the client and the remote repository.
    LocalDatabase &mainDatabase() override { return *_server.context().databases().main; }

private:
    HttpTestServer _server;
    OrvantaApiClient _client;
    RemoteMedicalTypesRepository _repository;
};

struct MedicalTypesRepositoryContractDefinition {
    using Stores = StoresByKind<MedicalTypesStore, LocalStore, RemoteStore>;
    using Behaviour = Differences;
    // Tests read the entry for the store they run on through behaviour(). A new intended
    // difference needs a field in the struct and a value on both sides here.
    static inline const DeliberateDifferences<Differences> differences{
        .local = {.namesAreTrimmed = false},
        .remote = {.namesAreTrimmed = true},
    };
};

class MedicalTypesRepositoryContract : public StoreContractTest<MedicalTypesRepositoryContractDefinition> {
protected:
    // The base SetUp goes first because `stores` is used straight after it. Both tables are then
    // cleared, so the first root gets sort 0 and the form list holds just what a test adds,
    // whatever the store started with.
    void SetUp() override
    {
        StoreContractTest::SetUp();
        store = &stores->store();
        db().execute(QStringLiteral("DELETE FROM medical_types"));
        db().execute(QStringLiteral("DELETE FROM forms"));
    }
    MedicalTypesRepository &repo() { return store->repository(); }
    LocalDatabase &db() { return store->mainDatabase(); }

    // Inserts by SQL, bypassing the repository, and returns the new id. The title is derived from
    // the name: "Ф1" gets "Форма Ф1", which the picker test compares.
    qint64 addForm(const QString &name, int sort)
    {
        return db().rawInsert(QStringLiteral("INSERT INTO forms (form_name, title, sort) VALUES (?, ?, ?)"),
                              {name, QStringLiteral("Форма ") + name, sort});
    }
    // Reloads the whole tree and searches it depth first, so the result reflects what the
    // repository reports now. An id that is not in the tree gives a default-constructed record,
    // not a failure.
    MedicalTypeRecord record(qint64 id)
    {
        // A std::function rather than auto, because the lambda calls itself by name.
        const std::function<const MedicalTypeRecord *(const QList<MedicalTypeTreeNode> &)> find =
            [&](const QList<MedicalTypeTreeNode> &nodes) -> const MedicalTypeRecord * {
            for (const auto &n : nodes) {
                if (n.record.id == id)
                    return &n.record;
                if (auto *f = find(n.children))
                    return f;
            }
            return nullptr;
        };
        // The tree must stay in a local variable: the search returns a pointer into it, and the
        // record is copied out before it goes.
        const QList<MedicalTypeTreeNode> tree = repo().loadTree();
        const MedicalTypeRecord *r = find(tree);
        return r ? *r : MedicalTypeRecord{};
    }
    // Flattens a tree into one string per root, with children in parentheses in their loaded
    // order, so that one comparison checks both nesting and sorting.
    static QStringList names(const QList<MedicalTypeTreeNode> &nodes)
    {
        QStringList out;
        for (const auto &n : nodes)
            out << (n.children.isEmpty() ? n.record.type
                                         : n.record.type + QStringLiteral("(")
                                               + names(n.children).join(QLatin1Char(',')) + QStringLiteral(")"));
        return out;
    }

    // Borrowed from `stores` and set in SetUp; repo() and db() dereference it without a check.
    MedicalTypesStore *store = nullptr;
};

} // namespace

TEST_P(MedicalTypesRepositoryContract, TreeAndSortOfNewTypes)
{
    EXPECT_TRUE(repo().loadTree().isEmpty());
    const qint64 a = repo().insert(std::nullopt, QStringLiteral("Больницы"));
    const qint64 b = repo().insert(std::nullopt, QStringLiteral("Поликлиники"));
    EXPECT_EQ(record(a).sort, 0);
    EXPECT_EQ(record(b).sort, 1);
    const qint64 c1 = repo().insert(a, QStringLiteral("Детские"));
    // Leaves a gap in the sorts. With siblings at 5 and 0, the next child must get 6, the highest
    // sort plus one; counting the siblings would give 2.
    db().rawUpdate(QStringLiteral("UPDATE medical_types SET sort = 5 WHERE id = ?"), {c1});
    repo().insert(a, QStringLiteral("Взрослые"));
    db().rawUpdate(QStringLiteral("UPDATE medical_types SET sort = 0 WHERE type = 'Взрослые'"));
    const qint64 c3 = repo().insert(a, QStringLiteral("Третьи"));
    EXPECT_EQ(record(c3).sort, 6);
    EXPECT_FALSE(record(c3).inheritFormsFromParent);
    EXPECT_EQ(record(c3).parentId, a);
    // Equal sorts fall back on the id.
    db().rawUpdate(QStringLiteral("UPDATE medical_types SET sort = 0 WHERE id = ?"), {b});
    // The children have sorts 0, 5 and 6, so Взрослые precedes Детские although it was inserted
    // later. Both roots now have sort 0, and the older id comes first.
    EXPECT_EQ(names(repo().loadTree()),
              (QStringList{QStringLiteral("Больницы(Взрослые,Детские,Третьи)"), QStringLiteral("Поликлиники")}));

    repo().updateType(c3, QStringLiteral("Переименованные"));
    EXPECT_EQ(record(c3).type, QStringLiteral("Переименованные"));
    const qint64 padded = repo().insert(b, QStringLiteral("  С пробелами "));
    EXPECT_EQ(record(padded).type,
              behaviour().namesAreTrimmed ? QStringLiteral("С пробелами") : QStringLiteral("  С пробелами "));
    // Inserting under a parent that does not exist must throw; the kind of error is left open
    // here.
    EXPECT_ANY_THROW(repo().insert(999999, QStringLiteral("Сирота")));

    // An orphan (its parent gone behind the foreign keys' back) is unreachable.
    db().execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    db().rawInsert(
        QStringLiteral("INSERT INTO medical_types (type, sort, parent_id) VALUES ('Потерянный', 0, 888888)"));
    db().execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    EXPECT_FALSE(names(repo().loadTree()).join(QLatin1Char(' ')).contains(QStringLiteral("Потерянный")));
}

TEST_P(MedicalTypesRepositoryContract, FormsAndTheirLinks)
{
    const qint64 f2 = addForm(QStringLiteral("Ф2"), 2);
    const qint64 f1 = addForm(QStringLiteral("Ф1"), 1);
    const qint64 f3 = addForm(QStringLiteral("Ф3"), 1);
    // Forms come by sort, then id: f1 and f3 share sort 1 and f1 is older, while f2 with sort 2
    // comes last despite being added first.
    const QList<MedicalTypeFormListItem> forms = repo().loadAllFormsForPicker();
    ASSERT_EQ(forms.size(), 3);
    EXPECT_EQ(forms[0], (MedicalTypeFormListItem{f1, QStringLiteral("Ф1"), QStringLiteral("Форма Ф1"), 1}));
    EXPECT_EQ(forms[1].id, f3);
    EXPECT_EQ(forms[2].id, f2);

    const qint64 t = repo().insert(std::nullopt, QStringLiteral("Тип"));
    repo().setTypeFormLink(t, f1, true);
    // Linking twice and, below, removing a link that was never made are both accepted without
    // error.
    repo().setTypeFormLink(t, f1, true);
    repo().setTypeFormLink(t, f2, true);
    repo().setTypeFormLink(t, f3, false);
    EXPECT_EQ(repo().getFormIdsLinkedToType(t), (QSet<qint64>{f1, f2}));
    // The getter returns a set, which would hide a duplicate row, so the rows themselves are
    // counted: one for f1 and one for f2.
    EXPECT_EQ(db().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM medical_type_forms WHERE type_id = ?"), {t})
                  .first()
                  .toInt("n"),
              2);
    repo().setTypeFormLink(t, f2, false);
    EXPECT_EQ(repo().getFormIdsLinkedToType(t), QSet<qint64>{f1});
    EXPECT_TRUE(refusedAsNotFound([&] { repo().getFormIdsLinkedToType(999999); }));
    EXPECT_TRUE(refusedAsNotFound([&] { repo().setTypeFormLink(t, 999999, true); }));
}

TEST_P(MedicalTypesRepositoryContract, EffectiveFormsFollowTheInheritanceChain)
{
    const qint64 f1 = addForm(QStringLiteral("Ф1"), 1);
    const qint64 f2 = addForm(QStringLiteral("Ф2"), 2);
    const qint64 f3 = addForm(QStringLiteral("Ф3"), 3);
    const qint64 a = repo().insert(std::nullopt, QStringLiteral("A"));
    const qint64 b = repo().insert(a, QStringLiteral("B"));
    const qint64 c = repo().insert(b, QStringLiteral("C"));
    repo().setTypeFormLink(a, f1, true);
    repo().setTypeFormLink(a, f2, true);
    repo().setTypeFormLink(c, f3, true);
    repo().updateInheritFormsFromParent(b, true);
    repo().updateInheritFormsFromParent(c, true);
    EXPECT_TRUE(record(c).inheritFormsFromParent);
    // The chain goes from c through b to a, which does not inherit, so a's links count. The f3
    // link of c is left out of the effective set but stays stored, as the next check shows.
    EXPECT_EQ(repo().getEffectiveFormIdsForType(c), (QSet<qint64>{f1, f2}));
    EXPECT_EQ(repo().getFormIdsLinkedToType(c), QSet<qint64>{f3});

    // Switched off, the type's own links apply again.
    repo().updateInheritFormsFromParent(c, false);
    EXPECT_EQ(repo().getEffectiveFormIdsForType(c), QSet<qint64>{f3});
    // A root with the flag set uses its own links.
    repo().updateInheritFormsFromParent(a, true);
    EXPECT_EQ(repo().getEffectiveFormIdsForType(a), (QSet<qint64>{f1, f2}));
    EXPECT_TRUE(refusedAsNotFound([&] { repo().getEffectiveFormIdsForType(999999); }));

    // Two types that are each other's parent and both inherit: the loop ends
    // on the first type's own links.
    const qint64 x = repo().insert(std::nullopt, QStringLiteral("X"));
    const qint64 y = repo().insert(x, QStringLiteral("Y"));
    repo().updateInheritFormsFromParent(y, true);
    // Raw SQL closes the loop: y was created under x, and now x is placed under y with its flag
    // set.
    db().rawUpdate(QStringLiteral("UPDATE medical_types SET parent_id = ?, inherit_forms_from_parent = 1 WHERE id = ?"),
                   {y, x});
    repo().setTypeFormLink(x, f3, true);
    repo().setTypeFormLink(y, f1, true);
    // Starting at x, the walk reaches y and returns to x, so the answer is f3 and not y's f1.
    EXPECT_EQ(repo().getEffectiveFormIdsForType(x), QSet<qint64>{f3});
}

TEST_P(MedicalTypesRepositoryContract, DeleteTakesSubtypesAndLinksButNotForms)
{
    const qint64 f1 = addForm(QStringLiteral("Ф1"), 1);
    const qint64 a = repo().insert(std::nullopt, QStringLiteral("A"));
    const qint64 b = repo().insert(a, QStringLiteral("B"));
    repo().insert(b, QStringLiteral("C"));
    repo().setTypeFormLink(b, f1, true);
    // Only the root is deleted, yet its child, its grandchild and the child's form link must go
    // too, while the form itself remains.
    repo().deleteById(a);
    EXPECT_TRUE(repo().loadTree().isEmpty());
    EXPECT_EQ(db().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM medical_type_forms")).first().toInt("n"), 0);
    EXPECT_EQ(repo().loadAllFormsForPicker().size(), 1);
}

// A type that is gone (here: deleted a moment ago) is refused as not found by
// every call that names it, and none of them writes anything.
TEST_P(MedicalTypesRepositoryContract, AGoneTypeIsNotFoundAndNothingIsWritten)
{
    const qint64 form = addForm(QStringLiteral("Ф1"), 1);
    const qint64 kept = repo().insert(std::nullopt, QStringLiteral("Оставшийся"));
    repo().setTypeFormLink(kept, form, true);
    const qint64 gone = repo().insert(std::nullopt, QStringLiteral("Удалённый"));
    repo().deleteById(gone);
    // Each entry is a label and a deferred call, so one loop can check them all and a failure
    // names the call that caused it.
    const struct {
        const char *name;
        std::function<void()> call;
    } calls[] = {
        {"delete again", [&] { repo().deleteById(gone); }},
        {"rename", [&] { repo().updateType(gone, QStringLiteral("нет")); }},
        {"inherit switch", [&] { repo().updateInheritFormsFromParent(gone, true); }},
        {"own forms", [&] { repo().getFormIdsLinkedToType(gone); }},
        {"effective forms", [&] { repo().getEffectiveFormIdsForType(gone); }},
        {"link", [&] { repo().setTypeFormLink(gone, form, true); }},
        {"unlink", [&] { repo().setTypeFormLink(gone, form, false); }},
        {"link of a gone form", [&] { repo().setTypeFormLink(kept, 999999, true); }},
    };
    for (const auto &c : calls) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(refusedAsNotFound(c.call));
    }
    // The surviving type, its name and its single link are the state from before the refused
    // calls, which shows that none of them left a row behind.
    EXPECT_EQ(names(repo().loadTree()), QStringList{QStringLiteral("Оставшийся")});
    EXPECT_EQ(repo().getFormIdsLinkedToType(kept), QSet<qint64>{form});
    EXPECT_EQ(db().rawQuery(QStringLiteral("SELECT COUNT(*) AS n FROM medical_type_forms")).first().toInt("n"), 1);
}

// TEST_P bodies do not run until the suite is instantiated, so this line is what puts the cases
// above into the test run.
INSTANTIATE_STORE_CONTRACT(MedicalTypesRepositoryContract);
