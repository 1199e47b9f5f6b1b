// The local store's fill context reads its cells from the user data file on a
// thread of its own beside the layout: the answers and the errors must be
// those of the reads made one after the other, also when the caller holds
// the user data file itself.
#include "features/form_data_entry/data/local_form_data_entry_repository.h"

#include "core/utils/app_error.h"
#include "support/fixture_year.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kYear = 2025;

class LocalFillContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(_dir.isValid());
        _year.emplace(FixtureYear::create(QDir(_dir.path()).filePath(QStringLiteral("2025")), kYear));
        _store.emplace(_year->main(), _year->userData());
    }

    const FixtureYear::Ids &ids() const { return _year->ids(); }

    // The message of the error a call throws ("" when it throws none).
    static std::string errorOf(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const AppError &e) {
            return e.message().toStdString();
        }
        return {};
    }

    QTemporaryDir _dir;
    std::optional<FixtureYear> _year;
    std::optional<LocalFormDataEntryRepository> _store;
};

TEST_F(LocalFillContextTest, ReadsWithinTheCallersOwnTransactionOnEitherFile)
{
    const qint64 hospital = ids().orgNorthHospital;
    const qint64 table = ids().tableF11_1000;
    const qint64 summaryReport = ids().summaryReport;
    const auto before = _store->loadTableFillContext(hospital, table, kYear);
    ASSERT_TRUE(before);
    // The caller holds a file in a transaction: neither read may wait for it
    // (the call would never return) or read past what the caller wrote.
    struct Case {
        const char *name;
        LocalDatabase &file;
        std::function<void(LocalDatabase &)> write;
        std::function<void(const FormTableFillContext &organisation, const FormTableFillContext &summary)> check;
    };
    const std::vector<Case> cases = {
        {"the user data file", _year->userData(),
         [&](LocalDatabase &tx) {
             tx.execute(QStringLiteral("INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", "
                                       "data) VALUES (?, ?, ?, 41, 41, 77)"),
                        {hospital, kYear, table});
             tx.execute(QStringLiteral("INSERT INTO summary_data (summary_report_id, report_id, year, table_id, "
                                       "\"column\", \"row\", data) VALUES (?, 0, ?, ?, 41, 41, 78)"),
                        {summaryReport, kYear, table});
         },
         [&](const FormTableFillContext &organisation, const FormTableFillContext &summary) {
             EXPECT_EQ(organisation.cellValues.size(), before->cellValues.size() + 1);
             EXPECT_TRUE(organisation.cellValues.contains(StoredCell{41, 41, 77}));
             EXPECT_TRUE(summary.cellValues.contains(StoredCell{41, 41, 78}));
         }},
        {"the main file", _year->main(),
         [&](LocalDatabase &tx) {
             tx.execute(QStringLiteral("UPDATE form_tables SET title = 'Новое название', fixed_rows = 3 WHERE id = ?"),
                        {table});
         },
         [&](const FormTableFillContext &organisation, const FormTableFillContext &summary) {
             EXPECT_TRUE(organisation.screenTitle.endsWith(QStringLiteral("Новое название")));
             EXPECT_EQ(organisation.layout.fixedRows, 3);
             EXPECT_EQ(summary.layout.fixedRows, 3);
             EXPECT_EQ(organisation.cellValues, before->cellValues);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool checked = false;
        EXPECT_THROW(c.file.transaction([&](LocalDatabase &tx) {
            c.write(tx);
            const auto organisation = _store->loadTableFillContext(hospital, table, kYear);
            const auto summary = _store->loadSummaryTableFillContext(summaryReport, table, kYear);
            ASSERT_TRUE(organisation && summary);
            c.check(*organisation, *summary);
            checked = true;
            throw AppError::state(QStringLiteral("откат"));
        }),
                     AppError);
        EXPECT_TRUE(checked);
        EXPECT_EQ(_store->loadTableFillContext(hospital, table, kYear), before);
    }
}

TEST_F(LocalFillContextTest, FailuresAreReportedAsInTheOrderLayoutThenCells)
{
    const qint64 hospital = ids().orgNorthHospital;
    const qint64 table = ids().tableF11_1000;
    const qint64 summary = ids().summaryReport;
    const std::string badCellsText = "Столбец data: ожидалось число";
    const auto organisation = [&](qint64 t) { return _store->loadTableFillContext(hospital, t, kYear); };
    const auto summaryContext = [&](qint64 t) { return _store->loadSummaryTableFillContext(summary, t, kYear); };
    // A text where a number is stored, for the organisation and the summary.
    _year->userData().execute(QStringLiteral("UPDATE \"data\" SET data = 'x' WHERE hospital_id = ? AND table_id = ?"),
                              {hospital, table});
    _year->userData().execute(QStringLiteral("UPDATE summary_data SET data = 'x' WHERE summary_report_id = ?"),
                              {summary});
    _year->userData().execute(QStringLiteral("INSERT INTO \"data\" (hospital_id, year, table_id, \"column\", \"row\", "
                                             "data) VALUES (?, ?, 999999, 3, 3, 'x')"),
                              {hospital, kYear});

    EXPECT_EQ(errorOf([&] { organisation(table); }), badCellsText);
    EXPECT_EQ(errorOf([&] { summaryContext(table); }), badCellsText);
    // No table: no context, whatever its cells hold.
    EXPECT_FALSE(organisation(999999));
    EXPECT_FALSE(summaryContext(999999));

    // A layout that cannot be read is what both report, before the cells.
    _year->main().execute(QStringLiteral("UPDATE form_tables SET fixed_rows = 'много' WHERE id = ?"), {table});
    const std::string layoutText = errorOf([&] { _store->loadTableLayout(table); });
    ASSERT_FALSE(layoutText.empty());
    EXPECT_EQ(errorOf([&] { organisation(table); }), layoutText);
    EXPECT_EQ(errorOf([&] { summaryContext(table); }), layoutText);
}

} // namespace
