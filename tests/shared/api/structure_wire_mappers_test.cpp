/*
 * Fixes the JSON form of structure records, layouts, cell values and fill counts, for reading and
 * writing. Many results are compared as dumped text, so key order and number format are part of
 * what is checked. Readers also get missing, null and mistyped values, and the outcome depends on
 * the field: some entries are skipped or take a default, while others throw AppError.
 */
#include "shared/api/structure_wire_mappers.h"

#include "core/utils/app_error.h"
#include "shared/api/wire_json.h"

#include <gtest/gtest.h>

namespace {

Json j(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(WireJson, LenientIntegers)
{
    // Fractions are cut toward zero, so -3.9 gives -3 and not -4. Only JSON numbers count: the
    // string "5" and true give no value, but 1e3 gives 1000.
    const struct {
        const char *value;
        std::optional<qint64> expected;
    } cases[] = {
        {"null", std::nullopt}, {"7", 7},          {"3.9", 3},           {"-3.9", -3},
        {"\"5\"", std::nullopt}, {"true", std::nullopt}, {"[1]", std::nullopt}, {"1e3", 1000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(wire::readJsonInt(j(c.value)), c.expected) << c.value;
}

TEST(StructureWire, FormRecord)
{
    // A blank contentHash reads as absent, so writing the record leaves the key out. The missing
    // sort and calculated become 0 and false.
    FormRecord read = formRecordFromJson(j(R"({"id":4,"formName":"Ф30","title":"Кадры","contentHash":"   "})"));
    EXPECT_EQ(read, (FormRecord{4, "Ф30", "Кадры", 0, false, std::nullopt}));
    EXPECT_EQ(formRecordToJson(read), j(R"({"id":4,"formName":"Ф30","title":"Кадры","sort":0,"calculated":false})"));

    const FormRecord full{5, "Ф11", "Т", 3, true, QStringLiteral("ab12")};
    const Json written = formRecordToJson(full);
    EXPECT_EQ(written.dump(), R"({"id":5,"formName":"Ф11","title":"Т","sort":3,"calculated":true,"contentHash":"ab12"})");
    EXPECT_EQ(formRecordFromJson(written), full);
    // A hash given as a number is accepted and kept as its text.
    EXPECT_EQ(formRecordFromJson(j(R"({"id":1,"formName":"A","title":"","contentHash":12})")).contentHash, "12");

    // These fields are strict: a fractional id, a missing id or formName, a string for sort and a
    // number for calculated each throw instead of being converted.
    for (const char *bad : {R"({"id":4.5,"formName":"A","title":""})", R"({"formName":"A","title":""})",
                            R"({"id":4,"formName":"A","title":"","sort":"1"})",
                            R"({"id":4,"formName":"A","title":"","calculated":1})", R"({"id":4,"title":""})"})
        EXPECT_THROW(formRecordFromJson(j(bad)), AppError) << bad;
}

TEST(StructureWire, TableRecords)
{
    const FormTableRecord table{8, 4, "(1000)", "Штаты", 2, 3, true, 1};
    const Json written = formTableRecordToJson(table);
    EXPECT_EQ(written.dump(), R"~({"id":8,"formId":4,"tableName":"(1000)","title":"Штаты","fixedColumns":2,"fixedRows":3,"floatType":true,"scan":1})~");
    // Only the two ids, the name and the title are given in the next input; the other fields fall
    // back to 0 or false.
    EXPECT_EQ(formTableRecordFromJson(written), table);
    EXPECT_EQ(formTableRecordFromJson(j(R"({"id":8,"formId":4,"tableName":"T","title":""})")),
              (FormTableRecord{8, 4, "T", "", 0, 0, false, 0}));
    EXPECT_THROW(formTableRecordFromJson(j(R"({"id":8,"formId":4,"tableName":"T","title":"","scan":"2"})")), AppError);

    // A height stored as a double keeps its ".0" in the text, and the custom type is written by
    // name.
    EXPECT_EQ(tableRowRecordToJson({8, 3, 12.0, true, CustomRowType::miac, "к"}).dump(),
              R"({"tableId":8,"rowIndex":3,"height":12.0,"isCustom":true,"customType":"miac","comment":"к"})");
    // An unset customType is written as null, unlike an unset contentHash, whose key is left out.
    EXPECT_EQ(tableColumnRecordToJson({8, 2, 40.5, false, std::nullopt, ""}).dump(),
              R"({"tableId":8,"colIndex":2,"width":40.5,"isCustom":false,"customType":null,"comment":""})");

    // Font size, alignments and indent are left alone here, so the dump also pins their defaults:
    // 10, "T", "L" and 0.
    TableTitleRecord title;
    title.tableId = 8;
    title.rowIndex = 1;
    title.colIndex = 2;
    title.mergeToRow = 2;
    title.mergeToCol = 4;
    title.fontName = "Arial";
    title.fontBold = true;
    title.orientation = 90;
    title.text = "Всего";
    const Json titleJson = tableTitleRecordToJson(title);
    EXPECT_EQ(titleJson.dump(),
              R"({"tableId":8,"rowIndex":1,"colIndex":2,"mergeToRow":2,"mergeToCol":4,"fontName":"Arial","fontSize":10,"fontBold":true,"fontItalic":false,"alignVertical":"T","alignHorizontal":"L","orientation":90,"indent":0,"text":"Всего"})");
    EXPECT_EQ(tableTitleRecordFromJson(titleJson), title);
}

TEST(StructureWire, LayoutReadsLenientlyWhereAllowed)
{
    // Mixes usable and unusable values in one object to show that a bad entry costs only itself,
    // not the whole layout.
    const FormTableLayoutForEntry l = formTableLayoutForEntryFromJson(j(R"({
        "tableId": 3.7, "fixedRows": "12", "fixedColumns": 2,
        "columnWidthsByIndex": {"1": 40, "x": 5, "2": "wide", "3": 12.5},
        "titleTextByRowCol": {"1_1": "Итого", "1_2": null},
        "mergedTitleCoverKeys": ["1_2", 5, "1_3"],
        "titleVerticalAlignByAnchor": {"1_1": null},
        "titleStyleByAnchor": {"1_1": {"fontSize": 12.9, "fontBold": true}, "1_2": "bold"}
    })"));
    // 3.7 is cut to 3, while the string "12" for fixedRows isn't converted and leaves 0.
    EXPECT_EQ(l.tableId, 3);
    EXPECT_EQ(l.fixedRows, 0);
    EXPECT_EQ(l.fixedColumns, 2);
    // Key "x" is no index and "wide" is no width, so both entries are dropped.
    EXPECT_EQ(l.columnWidthsByIndex, (QMap<int, double>{{1, 40.0}, {3, 12.5}}));
    // A null text keeps its key with an empty string instead of dropping the entry.
    EXPECT_EQ(l.titleTextByRowCol, (QMap<QString, QString>{{"1_1", "Итого"}, {"1_2", ""}}));
    // The bare number 5 in the list is skipped.
    EXPECT_EQ(l.mergedTitleCoverKeys, (QSet<QString>{"1_2", "1_3"}));
    // A missing map reads as empty; a null inside a map, as in the next check, takes the default
    // alignment instead.
    EXPECT_TRUE(l.titleHorizontalAlignByAnchor.isEmpty());
    EXPECT_EQ(l.titleVerticalAlignByAnchor.value("1_1"), "T");
    // The style given as the string "bold" is no object and is left out, so one entry remains; its
    // size 12.9 is cut to 12.
    ASSERT_EQ(l.titleStyleByAnchor.size(), 1);
    EXPECT_EQ(l.titleStyleByAnchor.value("1_1").fontSize, 12);
    EXPECT_TRUE(l.titleStyleByAnchor.value("1_1").fontBold);

    EXPECT_EQ(formTableLayoutForEntryFromJson(j(R"({"titleHorizontalAlignByAnchor":{"1_1":null}})"))
                  .titleHorizontalAlignByAnchor.value("1_1"),
              "L");
    // Leniency ends here: a number as alignment, a wrong container type or a string for a flag
    // throws.
    for (const char *bad : {R"({"titleHorizontalAlignByAnchor":{"1_1":3}})", R"({"titleTextByRowCol":[]})",
                            R"({"floatType":"yes"})", R"({"mergedTitleCoverKeys":"1_1"})"})
        EXPECT_THROW(formTableLayoutForEntryFromJson(j(bad)), AppError) << bad;
}

TEST(StructureWire, LayoutRoundTrip)
{
    // Each written field gets a value other than zero, false or empty, so one lost on the way
    // shows up in the final comparison.
    FormTableLayoutForEntry l;
    l.tableId = 9;
    l.fixedColumns = 1;
    l.fixedRows = 2;
    l.floatType = true;
    l.scan = 4;
    l.isCalculatedForm = true;
    l.totalColumns = 5;
    l.totalRows = 7;
    l.columnWidthsByIndex = {{1, 30.0}, {2, 12.0}};
    l.rowHeightsByIndex = {{3, 18.0}};
    l.titleTextByRowCol = {{"1_1", "Наименование"}};
    l.mergedTitleCoverKeys = {"2_1"};
    // The covered cell "2_1" points to its anchor "1_1", and the alignment and style maps below
    // are keyed by that anchor.
    l.titleAnchorByKey = {{"1_1", "1_1"}, {"2_1", "1_1"}};
    l.titleHorizontalAlignByAnchor = {{"1_1", "C"}};
    l.titleVerticalAlignByAnchor = {{"1_1", "B"}};
    FormTableTitleCellStyle style;
    style.fontName = "Times";
    style.fontItalic = true;
    style.indent = 2;
    l.titleStyleByAnchor = {{"1_1", style}};
    const Json written = formTableLayoutForEntryToJson(l);
    // Collects the keys in iteration order, so the comparison fails on a changed order as well as
    // on a missing key.
    QStringList keys;
    for (auto it = written.begin(); it != written.end(); ++it)
        keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"tableId", "fixedColumns", "fixedRows", "floatType", "scan", "isCalculatedForm",
                                 "totalColumns", "totalRows", "columnWidthsByIndex", "rowHeightsByIndex",
                                 "titleTextByRowCol", "mergedTitleCoverKeys", "titleAnchorByKey",
                                 "titleHorizontalAlignByAnchor", "titleVerticalAlignByAnchor", "titleStyleByAnchor"}));
    // JSON object keys are strings, so the integer index 1 is written as "1".
    EXPECT_EQ(written["columnWidthsByIndex"].dump(), R"({"1":30.0,"2":12.0})");
    EXPECT_EQ(formTableLayoutForEntryFromJson(written), l);
}

TEST(StructureWire, CellValueLists)
{
    // Column and row are cut to integers and joined as "4_6" for 4.9 and 6. Entries with a string
    // or null where a number belongs are skipped, as is the bare 7. Of two entries for one cell
    // the later wins, so "8_1" ends as 2.5.
    const CellValueMap read = cellValuesFromJsonList(j(R"([
        {"column": 4.9, "row": 6, "value": 2},
        {"column": "4", "row": 7, "value": 1},
        {"column": 5, "row": 7, "value": "1"},
        {"column": 5, "row": null, "value": 1},
        7,
        {"column": 8, "row": 1, "value": 1.5},
        {"column": 8, "row": 1, "value": 2.5}
    ])"));
    EXPECT_EQ(read, (CellValueMap{{"4_6", 2.0}, {"8_1", 2.5}}));
    // An object in place of the list gives an empty map, not an error.
    EXPECT_TRUE(cellValuesFromJsonList(j(R"({"column":1})")).isEmpty());

    // Only a key of two numbers joined by one underscore can be written; "x_6", "_6" and "3_4_5"
    // are left out.
    const CellValueMap map{{"4_6", 2.0}, {"x_6", 1.0}, {"_6", 1.0}, {"3_4_5", 1.0}};
    EXPECT_EQ(cellValuesMapToJsonList(map).dump(), R"([{"column":4,"row":6,"value":2.0}])");
}

TEST(StructureWire, ChangesBody)
{
    // A missing list means no changes, but a "changes" value of another type throws.
    EXPECT_TRUE(cellChangesFromJsonBody(j("{}")).isEmpty());
    EXPECT_THROW(cellChangesFromJsonBody(j(R"({"changes":{}})")), AppError);
    // Changes are a sequence, not a map: both entries for column 3, row 4 survive in order, and
    // the zero is kept as a value.
    const QList<CellValueChange> changes{{3, 4, 1.5}, {3, 4, 0.0}, {2, 9, -7.0}};
    const Json body = cellChangesToJsonBody(changes);
    EXPECT_EQ(body.dump(),
              R"({"changes":[{"column":3,"row":4,"value":1.5},{"column":3,"row":4,"value":0.0},{"column":2,"row":9,"value":-7.0}]})");
    EXPECT_EQ(cellChangesFromJsonBody(body), changes);
    // The bare 1 and the entry whose value is true are skipped, leaving one change.
    EXPECT_EQ(cellChangesFromJsonBody(j(R"({"changes":[1,{"column":1,"row":2,"value":true},{"column":1,"row":2,"value":3}]})")),
              (QList<CellValueChange>{{1, 2, 3.0}}));
}

TEST(StructureWire, FillContextAndNavigation)
{
    // An empty object still gives a usable context, with the default title and a default layout.
    const FormTableFillContext bare = formTableFillContextFromJson(j("{}"));
    EXPECT_EQ(bare.screenTitle, "Таблица");
    EXPECT_EQ(bare.layout, FormTableLayoutForEntry());
    const Json written = formTableFillContextToJson(bare);
    EXPECT_EQ(written["screenTitle"], "Таблица");
    // Optional fields that aren't set are left out, not written as null.
    EXPECT_FALSE(written.contains("formId"));
    EXPECT_FALSE(written.contains("hospitalTitle"));

    FormTableFillContext full;
    full.layout.tableId = 3;
    full.cellValues = {{"3_4", 12.0}};
    full.navItems = {{3, "Ф30", "(1000)", "Штаты"}, {4, "Ф30", "(2000)", ""}};
    full.screenTitle = "Ф30 (1000)";
    full.formId = 2;
    full.formName = "Ф30";
    full.tableName = "(1000)";
    full.hospitalTitle = "ЦРБ";
    EXPECT_EQ(formTableFillContextFromJson(formTableFillContextToJson(full)), full);
    EXPECT_EQ(formTableFillContextFromJson(j(R"({"formId":2.6,"navItems":[1,{"tableId":"3"}]})")).formId, 2);
    // The bare 1 is dropped, but the object stays: its string id isn't converted and becomes 0,
    // and the missing texts become empty.
    EXPECT_EQ(formTableFillContextFromJson(j(R"({"navItems":[1,{"tableId":"3"}]})")).navItems,
              (QList<FormDataTableNavItem>{{0, "", "", ""}}));
    // A layout or title of the wrong type throws instead of taking the default.
    EXPECT_THROW(formTableFillContextFromJson(j(R"({"layout":[]})")), AppError);
    EXPECT_THROW(formTableFillContextFromJson(j(R"({"screenTitle":5})")), AppError);

    EXPECT_EQ(formDataTableNavItemToJson({3, "Ф30", "(1000)", "Штаты"}).dump(),
              R"~({"tableId":3,"formName":"Ф30","tableName":"(1000)","tableTitle":"Штаты"})~");
}

TEST(StructureWire, FillPresence)
{
    const FillPresenceTableMeta meta{3, 2, "Ф30", "(1000)", 24};
    const Json written = fillPresenceTableMetaToJson(meta);
    EXPECT_EQ(written.dump(), R"~({"tableId":3,"formId":2,"formName":"Ф30","tableName":"(1000)","dataCellCapacity":24})~");
    EXPECT_EQ(fillPresenceTableMetaFromJson(written), meta);
    // A capacity given as a string reads as 0.
    EXPECT_EQ(fillPresenceTableMetaFromJson(j(R"({"dataCellCapacity":"9"})")).dataCellCapacity, 0);

    // Bad keys and non-numeric counts are dropped at both levels, and 2.8 is cut to 2. Entry "6"
    // stays with an empty map although its only count is dropped, while "y" and the "9" that holds
    // no object vanish.
    const FilledCellCountsByHospital counts =
        filledCellCountsByHospitalFromJson(j(R"({"5":{"3":4,"x":1,"7":2.8,"8":"1"},"6":{"z":1},"y":{"1":1},"9":3})"));
    EXPECT_EQ(counts, (FilledCellCountsByHospital{{5, {{3, 4}, {7, 2}}}, {6, {}}}));
    EXPECT_EQ(filledCellCountsByHospitalToJson(counts).dump(), R"({"5":{"3":4,"7":2},"6":{}})");
}
