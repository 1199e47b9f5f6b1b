#include "features/summary_reports/data/local_summary_reports_repository.h"
#include "features/summary_reports/data/remote_summary_reports_repository.h"

#include "shared/api/orvanta_api_client.h"
#include "support/fixture_year.h"
#include "support/gtest_qt_printers.h"
#include "support/http_test_harness.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class SummaryReportsStore {
public:
    virtual ~SummaryReportsStore() = default;
    virtual SummaryReportsRepository &repository() = 0;
    virtual LocalDatabase &mainDatabase() = 0;
};

class LocalStore final : public SummaryReportsStore {
public:
    LocalStore()
        : _year(FixtureYear::createEmpty(_dir.path())),
          _repository(_year.databases().main, _year.databases().userFormData)
    {
    }
    SummaryReportsRepository &repository() override { return _repository; }
    LocalDatabase &mainDatabase() override { return _year.main(); }

private:
    QTemporaryDir _dir;
    FixtureYear _year;
    LocalSummaryReportsRepository _repository;
};

// The service manager sees every summary report, with or without "forAdmin".
class RemoteStore final : public SummaryReportsStore {
public:
    RemoteStore() : _client(QStringLiteral("http://127.0.0.1:%1").arg(_server.port()), QString()), _repository(_client)
    {
        _client.login(QStringLiteral("manager"), QStringLiteral("manager-secret"));
    }
    SummaryReportsRepository &repository() override { return _repository; }
    LocalDatabase &mainDatabase() override { return *_server.context().databases().main; }

private:
    HttpTestServer _server;
    OrvantaApiClient _client;
    RemoteSummaryReportsRepository _repository;
};

struct Implementation {
    const char *name;
    std::function<std::unique_ptr<SummaryReportsStore>()> make;
};

class SummaryReportsRepositoryContract : public ::testing::TestWithParam<Implementation> {
protected:
    void SetUp() override
    {
        store = GetParam().make();
        store->mainDatabase().execute(QStringLiteral("DELETE FROM summary_reports"));
    }
    std::unique_ptr<SummaryReportsStore> store;
};

} // namespace

TEST_P(SummaryReportsRepositoryContract, LoadAllReadsEveryReportBySortThenId)
{
    LocalDatabase &db = store->mainDatabase();
    EXPECT_TRUE(store->repository().loadAll().isEmpty());
    const qint64 b =
        db.rawInsert(QStringLiteral("INSERT INTO summary_reports (title, include_administration, sort, need_recalc, "
                                    "date_recalc, date_update, orvanta_1_id, use_for_calculated_forms) "
                                    "VALUES ('Б', '[3, 1.9]', 2, 0, 1700000000000, 1700000001000, 'EXT', 1)"));
    const qint64 a =
        db.rawInsert(QStringLiteral("INSERT INTO summary_reports (title, include_administration, sort, date_update) "
                                    "VALUES ('А', 'не JSON', 2, 5)"));
    const qint64 c =
        db.rawInsert(QStringLiteral("INSERT INTO summary_reports (title, include_administration, sort, date_update) "
                                    "VALUES ('В', '[1, \"x\"]', 1, 0)"));
    for (bool forUserAdmin : {false, true}) {
        const QList<SummaryReport> reports = store->repository().loadAll(forUserAdmin);
        ASSERT_EQ(reports.size(), 3);
        EXPECT_EQ(reports[0].id, c);
        EXPECT_EQ(reports[1].id, b);
        EXPECT_EQ(reports[2].id, a);
        EXPECT_TRUE(reports[0].includeAdministration.isEmpty()); // an element that is not a number
        EXPECT_EQ(reports[1].includeAdministration, (QList<qint64>{3, 1}));
        EXPECT_TRUE(reports[2].includeAdministration.isEmpty());
        EXPECT_EQ(reports[1].orvanta1Id, QStringLiteral("EXT"));
        EXPECT_FALSE(reports[1].needRecalc);
        EXPECT_TRUE(reports[2].needRecalc);
        EXPECT_EQ(reports[1].dateRecalc, QDateTime::fromMSecsSinceEpoch(1700000000000));
        EXPECT_FALSE(reports[2].dateRecalc);
        EXPECT_EQ(reports[1].dateUpdate, QDateTime::fromMSecsSinceEpoch(1700000001000));
        EXPECT_TRUE(reports[1].useForCalculatedForms);
        EXPECT_FALSE(reports[2].useForCalculatedForms);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stores, SummaryReportsRepositoryContract,
    ::testing::Values(Implementation{"Local", [] { return std::unique_ptr<SummaryReportsStore>(new LocalStore); }},
                      Implementation{"Remote", [] { return std::unique_ptr<SummaryReportsStore>(new RemoteStore); }}),
    [](const auto &info) { return std::string(info.param.name); });
