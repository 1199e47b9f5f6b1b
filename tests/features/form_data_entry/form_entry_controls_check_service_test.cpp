/*
 * Runs the controls check against a local and a remote store and pins down what it returns and
 * what it reports on the way. The fixture builds fresh stores for each test, and its request
 * helper routes progress into a list the tests compare afterwards. A run loads the tables one by
 * one, then evaluates the rules, and can be cancelled by an exception. The last test needs no
 * store: it checks the log text built for a control that could not be computed.
 */
#include "features/form_data_entry/data/form_entry_controls_check_service.h"
#include "form_data_entry_test_stores.h"

#include <gtest/gtest.h>

namespace {

class ControlsCheckServiceTest : public ::testing::TestWithParam<StoreKind> {
protected:
    void SetUp() override { _stores = std::make_unique<FormDataEntryTestStores>(GetParam()); }

    FormEntryControlsCheckService::Request request(QList<ReportControlRule> rules, QList<qint64> tableIds)
    {
        FormEntryControlsCheckService::Request r;
        r.formName = QStringLiteral("Ф11");
        r.rules = std::move(rules);
        r.tableIds = std::move(tableIds);
        r.year = 2025;
        r.hospitalId = _stores->year().ids().orgNorthHospital;
        // The callback captures the fixture, so the request must not be run after the test ends.
        // Entries pile up over successive runs until a test clears the list.
        r.onProgress = [this](const FormEntryControlsCheckProgress &p) { _progress.append(p); };
        return r;
    }

    static ReportControlRule interTable()
    {
        // «Коек не меньше врачей»: 10 >= 12.5 fails for ЦРБ Северная.
        return {1, QStringLiteral("Ф11"), std::nullopt, QStringLiteral("Т[1000]СТР1ГР3"), QStringLiteral("Т[2000]СТР1ГР2"),
                QStringLiteral(">="), QString(), QStringLiteral("Коек не меньше врачей")};
    }

    std::unique_ptr<FormDataEntryTestStores> _stores;
    QList<FormEntryControlsCheckProgress> _progress;
};

} // namespace

TEST_P(ControlsCheckServiceTest, LoadsTheTablesOfTheRulesAndReportsTheViolations)
{
    const auto &ids = _stores->year().ids();
    FormEntryControlsCheckService service(_stores->store(), ReportControlEvaluator());
    const auto violations = service.run(request({interTable()}, {ids.tableF11_1000, ids.tableF11_2000}));
    // The result also holds section header rows, so only the data rows are counted.
    const auto data = std::count_if(violations.begin(), violations.end(), [](const auto &v) { return !v.isSectionHeader; });
    EXPECT_EQ(data, 1);
    // Loading counts tables already done out of two, hence 0 and 1 but no 2 of 2; checking then
    // starts its own count out of one.
    const QList<FormEntryControlsCheckProgress> expected{{QStringLiteral("Загрузка данных таблиц…"), 0, 2},
                                                         {QStringLiteral("Загрузка данных таблиц…"), 1, 2},
                                                         {QStringLiteral("Проверка контролей…"), 0, 1},
                                                         {QStringLiteral("Готово"), 1, 1}};
    EXPECT_EQ(_progress, expected);

    // Without any loadable table, and without rules, nothing is checked.
    _progress.clear();
    EXPECT_TRUE(service.run(request({interTable()}, {99999})).isEmpty());
    // Must be read before the next run, which may append its own entries.
    EXPECT_EQ(_progress.last(), (FormEntryControlsCheckProgress{QStringLiteral("Готово"), 1, 1}));
    EXPECT_TRUE(service.run(request({}, {ids.tableF11_1000})).isEmpty());
}

TEST_P(ControlsCheckServiceTest, CancellationTakesEffectBetweenTables)
{
    const auto &ids = _stores->year().ids();
    FormEntryControlsCheckService service(_stores->store(), ReportControlEvaluator());
    auto r = request({interTable()}, {ids.tableF11_1000, ids.tableF11_2000});
    int asked = 0;
    // The first query returns false and the second true, so one table is announced before the run
    // throws, leaving a single progress entry.
    r.isCancelled = [&] { return ++asked == 2; };
    EXPECT_THROW(service.run(r), FormEntryControlsCheckCancelled);
    EXPECT_EQ(_progress.size(), 1);
}

// Test name suffixes must be unique within the suite, and every kind except local is named
// "remote" here.
INSTANTIATE_TEST_SUITE_P(Stores, ControlsCheckServiceTest, ::testing::Values(StoreKind::local, StoreKind::remote),
                         [](const auto &info) { return info.param == StoreKind::local ? "local" : "remote"; });

TEST(ControlsCheckFailureLog, NamesTheControlItsSidesAndItsComment)
{
    FormTableControlViolation v;
    v.controlId = 7;
    v.cycleLabel = QStringLiteral(" гр3 ");
    v.leftExpression = QStringLiteral("10");
    v.relation = QStringLiteral(">=");
    v.rightExpression = QStringLiteral("?");
    // The expected text keeps only the part before the tab.
    v.digits = QStringLiteral("10 >= ?\tгр3");
    v.reason = QStringLiteral(" нет данных ");
    v.comment = QStringLiteral("Коек");
    v.notComputed = true;
    EXPECT_EQ(formControlEvaluationFailureText(v),
              QStringLiteral("Сбой вычисления контроля: id=7 | гр3 | 10>=? | цифры=10 >= ? | нет данных | комментарий=Коек"));
}
