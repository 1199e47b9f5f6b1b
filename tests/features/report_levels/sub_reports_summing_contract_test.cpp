/*
 * Checks the summing of levels both on local files and through a server reached over HTTP. A test
 * writes cells straight into the level files with put, calls sum, and reads the files back with
 * cells. The remote form is therefore judged by what the server left on disk and not by its
 * answer. Each backend names the year directory to look in and the config to pass along, and these
 * must fit together.
 */
#include "features/report_levels/data/local_sub_reports_summing.h"
#include "features/report_levels/data/remote_sub_reports_summing.h"

#include "core/database/local_database.h"
#include "core/database/user_form_data_database.h"
#include "core/utils/app_error.h"
#include "shared/api/orvanta_api_client.h"
#include "shared/data/json_holder.h"
#include "shared/services/config/app_runtime_config.h"
#include "support/fixture_year.h"
#include "support/http_test_harness.h"
#include "support/store_contract.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The summing of levels on this machine's files and through the server.
// The one deliberate difference: the server sums only into an active level
// (404 otherwise), while the local summing takes any level id it is given.

namespace {

class Backend {
public:
    virtual ~Backend() = default;
    virtual SubReportsSumming &summing() = 0;
    // The year directory the summing works in.
    virtual QString yearDir() const = 0;
    virtual AppRuntimeConfig config() const = 0;
};

class LocalBackend : public Backend {
public:
    LocalBackend() : _summing(_root.path()) {}
    SubReportsSumming &summing() override { return _summing; }
    QString yearDir() const override { return _root.filePath(QStringLiteral("database/2025")); }
    AppRuntimeConfig config() const override
    {
        AppRuntimeConfig c;
        // The year and the database path must lead to the directory that yearDir() returns, since
        // the tests put their files there.
        c.year = 2025;
        c.databases = {{QStringLiteral("Основная база"), _root.filePath(QStringLiteral("database"))}};
        return c;
    }

private:
    QTemporaryDir _root;
    LocalSubReportsSumming _summing;
};

class RemoteBackend : public Backend {
public:
    RemoteBackend()
        : _server(options()), _client(QStringLiteral("http://127.0.0.1:%1").arg(_server.port()), _root.path()),
          _summing(_client)
    {
        _server.addUser(QStringLiteral("boss"), QStringLiteral("pw"), AppUserType::supervisor);
        _client.loginValue(QStringLiteral("boss"), QStringLiteral("pw"));
        // Levels 1, 2 and 3 exist on the server.
        for (const char *title : {"Первый", "Второй", "Итог"})
            _client.postValue(QStringLiteral("/sub-reports"), JsonValue::object({{"title", title}}).holder());
    }
    SubReportsSumming &summing() override { return _summing; }
    QString yearDir() const override { return _server.appRoot() + QStringLiteral("/database/2025"); }
    // The server works in the year under its own root, so the client side has no paths to give and
    // passes a default config.
    AppRuntimeConfig config() const override { return {}; }

private:
    static HttpTestServer::Options options()
    {
        HttpTestServer::Options o;
        o.prepareRoot = [](const QString &root) {
            FixtureYear year = FixtureYear::createEmpty(QDir(root).filePath(QStringLiteral("database/2025")));
            year.close();
        };
        return o;
    }
    QTemporaryDir _root;
    HttpTestServer _server;
    OrvantaApiClient _client;
    RemoteSubReportsSumming _summing;
};

struct SubReportsSummingContractDefinition {
    using Stores = StoresByKind<Backend, LocalBackend, RemoteBackend>;
    // The two forms do not differ on purpose anywhere.
    using Behaviour = NoDeliberateDifferences;
    static inline const DeliberateDifferences<Behaviour> differences{};
};

class SubReportsSummingContract : public StoreContractTest<SubReportsSummingContractDefinition> {
protected:
    void SetUp() override
    {
        StoreContractTest::SetUp();
        backend = &stores->store();
        // The local backend starts from an empty temporary directory, and SQLite does not create
        // missing directories. Where the directory already exists, this changes nothing.
        QDir().mkpath(backend->yearDir());
    }
    QString file(qint64 level) const { return backend->yearDir() + QStringLiteral("/data%1.db").arg(level); }
    // Year, table, column and row are fixed, so the hospital alone tells cells apart. Two levels
    // with the same hospital therefore share a cell and are added together.
    void put(qint64 level, qint64 hospital, double value)
    {
        auto db = openUserFormDataDatabase(file(level), false);
        db->execute(QStringLiteral("INSERT INTO \"data\" VALUES (?, 2025, 10, 3, 1, ?)"), {hospital, value});
        db->close();
    }
    QList<QPair<qint64, double>> cells(qint64 level)
    {
        QList<QPair<qint64, double>> out;
        auto db = openUserFormDataDatabase(file(level), false);
        // Sorting by the first column, the hospital, gives a fixed order that can be compared with
        // a list.
        for (const SqlRow &r : db->rawQuery(QStringLiteral("SELECT hospital_id, data FROM \"data\" ORDER BY 1")))
            out.append({r.toInt("hospital_id"), r.value("data").toDouble()});
        db->close();
        return out;
    }
    void sum(const QList<qint64> &sources, qint64 target)
    {
        backend->summing().sumIntoTarget(backend->config(), sources, target);
    }

    Backend *backend = nullptr;
};

} // namespace

TEST_P(SubReportsSummingContract, SumsTheSourcesIntoTheTarget)
{
    put(1, 100, 1.25);
    put(1, 200, 5);
    put(2, 100, 2.5);
    put(2, 200, -5);
    put(3, 300, 99);
    // Level 1 is named twice but counts once: counted twice, hospital 100 would get 5.0 and not
    // 3.75. Hospital 200 comes to 0 and keeps its row, and hospital 300 disappears with the
    // target's former figures.
    sum({1, 2, 1}, 3);
    EXPECT_EQ(cells(3), (QList<QPair<qint64, double>>{{100, 1.25 + 2.5}, {200, 0.0}}));
    // The target held a cell before the sum, so exactly one backup is expected.
    EXPECT_EQ(QDir(backend->yearDir()).entryList({QStringLiteral("data3.db.*.bak")}).size(), 1);
}

TEST_P(SubReportsSummingContract, WrongIdsAreRefused)
{
    put(3, 300, 99);
    EXPECT_THROW(sum({}, 3), AppError);
    // Level 1 has no file, but the refusal comes from the target being among its own sources. Both
    // forms must report it as an AppError, and the target's cell must stay at 99.
    EXPECT_THROW(sum({1, 3}, 3), AppError);
    EXPECT_EQ(cells(3), (QList<QPair<qint64, double>>{{300, 99.0}}));
}

INSTANTIATE_STORE_CONTRACT(SubReportsSummingContract);
