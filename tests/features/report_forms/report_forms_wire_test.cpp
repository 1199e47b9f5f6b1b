#include "features/report_forms/data/report_forms_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

namespace {

Json j(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(ReportFormsWire, FormRecord)
{
    FormRecord read = formRecordFromJson(j(R"({"id":4,"formName":"Ф30","title":"Кадры","contentHash":"   "})"));
    EXPECT_EQ(read, (FormRecord{4, "Ф30", "Кадры", 0, false, std::nullopt}));
    EXPECT_EQ(formRecordToJson(read), j(R"({"id":4,"formName":"Ф30","title":"Кадры","sort":0,"calculated":false})"));

    const FormRecord full{5, "Ф11", "Т", 3, true, QStringLiteral("ab12")};
    const Json written = formRecordToJson(full);
    EXPECT_EQ(written.dump(), R"({"id":5,"formName":"Ф11","title":"Т","sort":3,"calculated":true,"contentHash":"ab12"})");
    EXPECT_EQ(formRecordFromJson(written), full);
    EXPECT_EQ(formRecordFromJson(j(R"({"id":1,"formName":"A","title":"","contentHash":12})")).contentHash, "12");

    for (const char *bad : {R"({"id":4.5,"formName":"A","title":""})", R"({"formName":"A","title":""})",
                            R"({"id":4,"formName":"A","title":"","sort":"1"})",
                            R"({"id":4,"formName":"A","title":"","calculated":1})", R"({"id":4,"title":""})"})
        EXPECT_THROW(formRecordFromJson(j(bad)), AppError) << bad;
}

TEST(ReportFormsWire, TableRecords)
{
    const FormTableRecord table{8, 4, "(1000)", "Штаты", 2, 3, true, 1};
    const Json written = formTableRecordToJson(table);
    EXPECT_EQ(written.dump(), R"~({"id":8,"formId":4,"tableName":"(1000)","title":"Штаты","fixedColumns":2,"fixedRows":3,"floatType":true,"scan":1})~");
    EXPECT_EQ(formTableRecordFromJson(written), table);
    EXPECT_EQ(formTableRecordFromJson(j(R"({"id":8,"formId":4,"tableName":"T","title":""})")),
              (FormTableRecord{8, 4, "T", "", 0, 0, false, 0}));
    EXPECT_THROW(formTableRecordFromJson(j(R"({"id":8,"formId":4,"tableName":"T","title":"","scan":"2"})")), AppError);

    EXPECT_EQ(tableRowRecordToJson({8, 3, 12.0, true, CustomRowType::miac, "к"}).dump(),
              R"({"tableId":8,"rowIndex":3,"height":12.0,"isCustom":true,"customType":"miac","comment":"к"})");
    EXPECT_EQ(tableColumnRecordToJson({8, 2, 40.5, false, std::nullopt, ""}).dump(),
              R"({"tableId":8,"colIndex":2,"width":40.5,"isCustom":false,"customType":null,"comment":""})");

    TableTitleCell title;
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
