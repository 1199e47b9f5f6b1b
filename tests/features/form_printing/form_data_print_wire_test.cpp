/*
 * Pins the JSON form of the print data without a server or a database: the exact text written, and
 * how answers are read back. Writers are compared as dumped strings, so member names and their
 * order are part of what is checked. Readers are fed damaged input to show which faults are
 * skipped, which fall back to a default and which throw.
 */
#include "features/form_printing/data/form_data_print_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

namespace {

Json j(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(FormDataPrintWire, FillPresence)
{
    const FillPresenceTableMeta meta{3, 2, "Ф30", "(1000)", 24};
    const Json written = fillPresenceTableMetaToJson(meta);
    // The raw string needs the ~ delimiter because the table name (1000) is followed by a quote,
    // which would end a plain raw string early.
    EXPECT_EQ(written.dump(), R"~({"tableId":3,"formId":2,"formName":"Ф30","tableName":"(1000)","dataCellCapacity":24})~");
    EXPECT_EQ(fillPresenceTableMetaFromJson(written), meta);
    // A number sent as text is not converted: "9" reads as 0.
    EXPECT_EQ(fillPresenceTableMetaFromJson(j(R"({"dataCellCapacity":"9"})")).dataCellCapacity, 0);

    // Hospital 5 keeps table 3 and table 7, whose 2.8 is cut to 2, and loses the non-numeric key x
    // and the text value "8":"1". Hospital 6 stays with an empty map once z is dropped. Key y is
    // no number and the value of 9 is no object, so both vanish.
    const FilledCellCountsByHospital counts =
        filledCellCountsByHospitalFromJson(j(R"({"5":{"3":4,"x":1,"7":2.8,"8":"1"},"6":{"z":1},"y":{"1":1},"9":3})"));
    EXPECT_EQ(counts, (FilledCellCountsByHospital{{5, {{3, 4}, {7, 2}}}, {6, {}}}));
    EXPECT_EQ(filledCellCountsByHospitalToJson(counts).dump(), R"({"5":{"3":4,"7":2},"6":{}})");
}

TEST(FormDataPrintWire, TitleCellsOfTheStructureAnswer)
{
    // Font size and vertical alignment are absent here and take their defaults, 10 and T.
    const TableTitleCell title = formTableTitleForExcelFromJson(j(R"({"rowIndex": 1, "alignHorizontal": " "})"));
    EXPECT_EQ(title.fontSize, 10);
    EXPECT_EQ(title.alignHorizontal, QStringLiteral(" ")); // a blank that is present stays blank
    EXPECT_EQ(title.alignVertical, QStringLiteral("T"));
}

TEST(FormDataPrintWire, WrittenShapes)
{
    const struct {
        const char *record;
        std::string written;
        std::string expected;
    } rows[] = {
        {"fill-presence table", fillPresenceTableMetaToJson({3, 2, "Ф30", "(1000)", 24}).dump(),
         R"~({"tableId":3,"formId":2,"formName":"Ф30","tableName":"(1000)","dataCellCapacity":24})~"},
        {"filled counts", filledCellCountsByHospitalToJson({{5, {{3, 4}}}, {6, {}}}).dump(), R"({"5":{"3":4},"6":{}})"},
        {"catalogue answer", fillPresenceCatalogAnswer({{3, 2, "Ф30", "(1000)", 24}}),
         R"~({"catalog":[{"tableId":3,"formId":2,"formName":"Ф30","tableName":"(1000)","dataCellCapacity":24}]})~"},
        {"counts answer", filledCellCountsAnswer({{5, {{3, 4}}}}), R"({"filledByHospital":{"5":{"3":4}}})"},
    };
    // The record name is added to the failure message to tell which row broke.
    for (const auto &r : rows)
        EXPECT_EQ(r.written, r.expected) << r.record;
}

TEST(FormDataPrintWire, AnswersReadBackAndSkipWhatIsNoObject)
{
    const QList<FillPresenceTableMeta> catalog = {{3, 2, "Ф30", "(1000)", 24}};
    EXPECT_EQ(fillPresenceCatalogFromAnswer(Json::parse(fillPresenceCatalogAnswer(catalog))), catalog);
    // A null list reads as empty, as does an absent filledByHospital below.
    EXPECT_TRUE(fillPresenceCatalogFromAnswer(j(R"({"catalog": null})")).isEmpty());
    EXPECT_EQ(filledCellCountsFromAnswer(j(R"({})")), FilledCellCountsByHospital());
    const QList<FormPrintTableMeta> tables =
        formPrintTablesFromAnswer(j(R"~({"tables": [7, {"id": 4, "tableName": "(1000)", "fixedRows": 2}]})~"));
    // The bare 7 is skipped, and the missing last flag reads as false.
    EXPECT_EQ(tables, (QList<FormPrintTableMeta>{{4, QStringLiteral("(1000)"), 2, false}}));
    // An object is not skipped like the 7 above: with only an id it is incomplete, and the whole
    // read throws.
    EXPECT_THROW(formPrintTablesFromAnswer(j(R"({"tables": [{"id": 4}]})")), AppError);
    // Titles are more lenient: "x" is dropped, while an object with just a rowIndex counts as a
    // title.
    EXPECT_EQ(tableTitlesForExcelFromAnswer(j(R"({"titles": ["x", {"rowIndex": 2}]})")).size(), 1);
}
