/*
 * Checks how summary reports, report levels, request bodies and breakdown tables map to and from
 * JSON. Short literals go through the readers and the resulting fields are compared; in the other
 * direction filled values are written and the dumped text is compared whole, which fixes key names
 * and key order too. Round trips then join both directions. The tests share only the parsing
 * helper, so they can run in any order.
 */
#include "features/summary_reports/data/summary_reports_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "features/report_levels/data/report_levels_wire.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

Json j(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(SummaryReportsWire, SummaryReportsAndLevels)
{
    // A report is read leniently: an id that is text gives 0, and 3.0 is taken as the whole number
    // 3. Absent keys leave defaults, with needRecalc true and dateUpdate at the epoch.
    const SummaryReport bare = summaryReportFromJson(j(R"({"id":"x","includeAdministration":[3.0, 4]})"));
    EXPECT_EQ(bare.id, 0);
    EXPECT_EQ(bare.includeAdministration, (QList<qint64>{3, 4}));
    EXPECT_TRUE(bare.needRecalc);
    EXPECT_EQ(bare.dateUpdate.toMSecsSinceEpoch(), 0);
    EXPECT_FALSE(bare.dateRecalc);
    // An unset recalculation date leaves its key out instead of writing null.
    EXPECT_FALSE(summaryReportToJson(bare).contains("dateRecalc"));
    // The leniency shown for id stops at the list: a number written as text inside it fails the
    // read and is not skipped.
    EXPECT_THROW(summaryReportFromJson(j(R"({"includeAdministration":["3"]})")), AppError);

    SummaryReport full;
    full.id = 4;
    full.title = "Свод";
    full.orvanta1Id = "S1";
    full.includeAdministration = {9, 2};
    full.sort = 1;
    full.needRecalc = false;
    full.dateRecalc = QDateTime::fromMSecsSinceEpoch(1700000000123);
    full.dateUpdate = QDateTime::fromMSecsSinceEpoch(1700000000456);
    full.useForCalculatedForms = true;
    const Json written = summaryReportToJson(full);
    // Comparing the text catches a changed key order or a sorted id list: 9 stays before 2. Dates
    // are milliseconds since the epoch, so the trailing 123 and 456 survive the round trip.
    EXPECT_EQ(written.dump(),
              R"({"id":4,"title":"Свод","orvanta1Id":"S1","includeAdministration":[9,2],"sort":1,"needRecalc":false,"dateRecalc":1700000000123,"dateUpdate":1700000000456,"useForCalculatedForms":true})");
    EXPECT_EQ(summaryReportFromJson(written), full);

    const SubReport level{2, "Городской", 5};
    EXPECT_EQ(subReportToJson(level).dump(), R"({"id":2,"title":"Городской","sort":5})");
    EXPECT_EQ(subReportFromJson(subReportToJson(level)), level);
    // A level has no default for sort: without that key the read fails.
    EXPECT_THROW(subReportFromJson(j(R"({"id":2,"title":"x"})")), AppError);
}

// The readers of request bodies fail as format errors naming the key, which
// the server answers with 400 and that text.
TEST(SummaryReportsWire, IllTypedRequestValuesAreFormatErrorsNamingTheKey)
{
    using namespace summary_reports_wire;
    const struct {
        std::function<void(const Json &)> read;
        const char *body;
        const char *key;
        const char *message;
    } cases[] = {
        {[](const Json &b) { patchRequestFromJson(b); }, R"({"includeAdministration":"x"})", "includeAdministration",
         "ожидается список"},
        {[](const Json &b) { patchRequestFromJson(b); }, R"({"includeAdministration":[1,"2"]})",
         "includeAdministration", "ожидается число"},
        {[](const Json &b) { patchRequestFromJson(b); }, R"({"useForCalculatedForms":"yes"})", "useForCalculatedForms",
         "ожидается логическое значение"},
        {[](const Json &b) { patchRequestFromJson(b); }, R"({"title":1})", "title", "ожидается строка"},
        {[](const Json &b) { titleFromJson(b); }, R"({"title":false})", "title", "ожидается строка"},
        {[](const Json &b) { idsFromJson(b); }, R"({"ids":"x"})", "ids", "ожидается список"},
        {[](const Json &b) { idsFromJson(b); }, R"({"ids":[1,{}]})", "ids", "ожидается число"},
        {[](const Json &b) { importRequestFromJson(b); }, R"({"isRps":"no"})", "isRps", "ожидается логическое значение"},
        {[](const Json &b) { importRequestFromJson(b); }, R"({"year":"2025"})", "year", "ожидается число"},
        {[](const Json &b) { importRequestFromJson(b); }, R"({"text":[]})", "text", "ожидается строка"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.body);
        try {
            // The body is parsed inside the try as well, but only AppError is caught, so a
            // malformed literal fails the test with a parse exception and cannot pass as a format
            // error.
            c.read(j(c.body));
            ADD_FAILURE() << "read without failure";
        } catch (const AppError &e) {
            EXPECT_EQ(e.kind(), AppError::Kind::InvalidArgument);
            EXPECT_EQ(e.argumentName().toStdString(), c.key);
            EXPECT_EQ(e.message().toStdString(), c.message);
        }
    }
    // Nulls and absent keys take their defaults.
    const ImportRequest defaults = importRequestFromJson(j(R"({"isRps":null,"year":null})"));
    EXPECT_TRUE(defaults.isRps);
    EXPECT_FALSE(defaults.year);
    // Fractions are cut, not rounded: 4.9 becomes 4.
    EXPECT_EQ(idsFromJson(j(R"({"ids":[3,4.9]})")), (QList<qint64>{3, 4}));
}

TEST(SummaryReportsWire, BreakdownTableRoundTripDefaultsAndShape)
{
    FormTableSummaryBreakdownTable t;
    t.title = QStringLiteral("Ф11 — (1000)");
    t.columnHeaders = {QStringLiteral("Подразделение"), QStringLiteral("3")};
    t.dataRows = {{QStringLiteral("ЦРБ"), QStringLiteral("10")}, {QStringLiteral("Всего"), QStringLiteral("10")}};
    EXPECT_EQ(summary_reports_wire::breakdownFromAnswer(summary_reports_wire::breakdownAnswer(t)), t);
    EXPECT_EQ(summary_reports_wire::breakdownFromAnswer(Json::object()), FormTableSummaryBreakdownTable{});
    // Numbers in headers and cells become text, 1 as "1" and 2.5 as "2.5", while a row that is not
    // a list is an error.
    const FormTableSummaryBreakdownTable numbers =
        summary_reports_wire::breakdownFromAnswer(j(R"({"columnHeaders": [1, "x"], "dataRows": [["a", 2.5]]})"));
    EXPECT_EQ(numbers.columnHeaders, (QStringList{QStringLiteral("1"), QStringLiteral("x")}));
    EXPECT_EQ(numbers.dataRows[0][1], QStringLiteral("2.5"));
    EXPECT_THROW(summary_reports_wire::breakdownFromAnswer(j(R"({"dataRows": ["a"]})")), AppError);

    FormTableSummaryBreakdownTable breakdown;
    breakdown.title = "Ф11 — (1000)";
    breakdown.columnHeaders = {"Подразделение", "3"};
    breakdown.dataRows = {{"ЦРБ", "10"}};
    // The ~ delimiter is needed because the title holds a closing parenthesis followed by a quote,
    // which would end a plain raw string early.
    EXPECT_EQ(summary_reports_wire::breakdownAnswer(breakdown).dump(),
              R"~({"title":"Ф11 — (1000)","columnHeaders":["Подразделение","3"],"dataRows":[["ЦРБ","10"]]})~");
}
