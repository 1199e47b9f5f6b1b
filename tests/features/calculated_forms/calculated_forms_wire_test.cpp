/*
 * Parses small hand-written JSON answers and compares the rows read from them, covering wrong
 * types, missing fields and entries that are no objects.
 */
#include "features/calculated_forms/data/calculated_forms_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "support/gtest_qt_printers.h"

#include <gtest/gtest.h>

// The answers of the report forms and summary reports routes as the remote
// store reads them.
TEST(CalculatedFormsWire, EntriesReadByTheirRules)
{
    // The text id "12" reads as 0, while 12.0 reads as 12. Entries with the flag false or absent
    // and the bare 7 are dropped, and sort 1 comes before sort 2.
    const Json forms = Json::parse(R"({"forms":[
        {"id":12.0,"formName":"Ф47","title":null,"sort":2,"calculated":true},
        {"id":"12","formName":"Б","sort":1,"calculated":true},
        {"id":5,"formName":"В","calculated":false},
        {"id":6,"formName":"Г"},
        7]})");
    EXPECT_EQ(calculated_forms_wire::calculatedFormsFromAnswer(forms),
              (QList<CalculatedFormsFormRow>{{0, QStringLiteral("Б"), QString(), 1}, {12, QStringLiteral("Ф47"), QString(), 2}}));
    EXPECT_THROW(calculated_forms_wire::calculatedFormsFromAnswer(Json::parse(R"({"forms":[{"calculated":1}]})")), AppError);
    EXPECT_TRUE(calculated_forms_wire::calculatedFormsFromAnswer(Json::object()).isEmpty());
    EXPECT_EQ(calculated_forms_wire::summaryReportsFromAnswer(Json::parse(R"({"reports":[{"id":3.9},"x"]})")),
              (QList<CalculatedFormsSummaryRow>{{3, QString()}}));
    // The delimiter j is needed because the table name contains a parenthesis followed by a quote,
    // which would end a plain raw string.
    EXPECT_EQ(calculated_forms_wire::tablesFromAnswer(Json::parse(R"j({"tables":[{"id":1,"tableName":"(1000)","title":"Т"}]})j")),
              (QList<CalculatedFormsTableRow>{{1, QStringLiteral("(1000)"), QStringLiteral("Т")}}));
}
