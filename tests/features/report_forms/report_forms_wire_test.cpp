/*
 * Pins the JSON that form, table, row, column and title records are written as and read back from.
 * The record tests compare dumped text, so a change in key order or number format fails them too.
 * The round-trip test feeds request and answer builders straight into their readers, with no
 * server between them. The last test gives the readers ill-typed bodies and checks the AppError
 * that comes back. The tests share nothing but a small parsing helper.
 */
#include "features/report_forms/data/report_forms_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

Json j(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(ReportFormsWire, FormRecord)
{
    // A hash of blanks reads as no hash, and the missing sort and calculated become 0 and false.
    FormRecord read = formRecordFromJson(j(R"({"id":4,"formName":"Ф30","title":"Кадры","contentHash":"   "})"));
    EXPECT_EQ(read, (FormRecord{4, "Ф30", "Кадры", 0, false, std::nullopt}));
    // Writing is not the mirror of reading here: the defaults are written out, while an absent
    // hash leaves no key at all, not even a null.
    EXPECT_EQ(formRecordToJson(read), j(R"({"id":4,"formName":"Ф30","title":"Кадры","sort":0,"calculated":false})"));

    const FormRecord full{5, "Ф11", "Т", 3, true, QStringLiteral("ab12")};
    const Json written = formRecordToJson(full);
    EXPECT_EQ(written.dump(), R"({"id":5,"formName":"Ф11","title":"Т","sort":3,"calculated":true,"contentHash":"ab12"})");
    EXPECT_EQ(formRecordFromJson(written), full);
    // A number is taken for the hash and turned into its text, so 12 becomes "12". The sort field
    // below gets no such leniency.
    EXPECT_EQ(formRecordFromJson(j(R"({"id":1,"formName":"A","title":"","contentHash":12})")).contentHash, "12");

    // Each text breaks one rule: a fractional id, no id, sort as text, calculated as a number, no
    // formName. The text is streamed into the failure so that the offending case can be told
    // apart.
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
    // Only the ids and the two texts are given; the fixed counts, floatType and scan fall back to
    // 0 and false.
    EXPECT_EQ(formTableRecordFromJson(j(R"({"id":8,"formId":4,"tableName":"T","title":""})")),
              (FormTableRecord{8, 4, "T", "", 0, 0, false, 0}));
    // Digits inside a text are not converted to a number.
    EXPECT_THROW(formTableRecordFromJson(j(R"({"id":8,"formId":4,"tableName":"T","title":"","scan":"2"})")), AppError);

    // The custom type travels by its name, and a whole height keeps its decimal point: 12.0, not
    // 12.
    EXPECT_EQ(tableRowRecordToJson({8, 3, 12.0, true, CustomRowType::miac, "к"}).dump(),
              R"({"tableId":8,"rowIndex":3,"height":12.0,"isCustom":true,"customType":"miac","comment":"к"})");
    // A missing custom type is written as null, unlike a form's missing content hash, whose key is
    // dropped.
    EXPECT_EQ(tableColumnRecordToJson({8, 2, 40.5, false, std::nullopt, ""}).dump(),
              R"({"tableId":8,"colIndex":2,"width":40.5,"isCustom":false,"customType":null,"comment":""})");

    // Fields left unset here show their defaults in the expected text: font size 10, not italic,
    // alignment T and L, indent 0.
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

// What the remote store sends, the server's routes read back as it was
// meant; what the routes answer, the remote store reads back whole.
TEST(ReportFormsWire, RequestBodiesAndAnswersRoundTrip)
{
    using namespace report_forms_wire;
    // The blanks must be gone after both steps. The test sees only the pair, so it does not tell
    // which side trims.
    const InsertFormRequest form = insertFormFromBody(insertFormBody(true, " Ф30 ", "Кадры "));
    EXPECT_EQ(form.formName, "Ф30");
    EXPECT_EQ(form.title, "Кадры");
    EXPECT_TRUE(form.calculated);

    EXPECT_EQ(orderedIdsFromBody(orderBody({3, 1, 2})), (QList<qint64>{3, 1, 2}));
    // Fractional ids in an order are cut to whole numbers, 2.9 to 2, whereas a form record with id
    // 4.5 is refused.
    EXPECT_EQ(orderedIdsFromBody(j(R"({"orderedIds":[2.9,1]})")), (QList<qint64>{2, 1}));

    // The three numbers differ so that swapped arguments show up: 2 must land in scan, 1 in
    // fixedColumns and 3 in fixedRows.
    const InsertTableRequest table = insertTableFromBody(insertTableBody(true, 2, "(1000)", "Штаты", 1, 3));
    EXPECT_EQ(table.tableName, "(1000)");
    EXPECT_EQ(table.title, "Штаты");
    EXPECT_EQ(table.fixedColumns, 1);
    EXPECT_EQ(table.fixedRows, 3);
    EXPECT_TRUE(table.floatType);
    EXPECT_EQ(table.scan, 2);

    // A change names only what it changes; the rest stays the stored value.
    const FormRecord storedForm{5, "Ф11", "Т", 3, false, QStringLiteral("ab")};
    EXPECT_EQ(mergedFormFromBody(storedForm, j(R"({"title":"Новая"})")),
              (FormRecord{5, "Ф11", "Новая", 3, false, QStringLiteral("ab")}));
    const FormTableRecord storedTable{8, 4, "(1000)", "Штаты", 2, 3, true, 1};
    // Differs from the stored table in every field but the two ids. The 0 and the false matter: a
    // merge that took them for missing values would keep 3 and true.
    const FormTableRecord changed{8, 4, "(2000)", "Кадры", 1, 0, false, 4};
    EXPECT_EQ(formIdOfTableBody(formTableRecordToJson(changed)), 4);
    EXPECT_EQ(mergedTableFromBody(storedTable, formTableRecordToJson(changed)), changed);
    EXPECT_EQ(mergedTableFromBody(storedTable, j("{}")), storedTable);

    const TableRowRecord row{8, 3, 12.0, true, CustomRowType::miac, "к"};
    // With no stored rows to fall back on, the row is built from the body and the table id passed
    // last.
    EXPECT_EQ(rowFromBody(tableRowRecordToJson(row), {}, 8), row);
    const TableColumnRecord column{8, 2, 40.5, false, std::nullopt, "з"};
    EXPECT_EQ(columnFromBody(tableColumnRecordToJson(column), {}, 8), column);
    // A line written again by its index keeps what the body leaves out.
    EXPECT_EQ(rowFromBody(j(R"({"rowIndex":3,"height":20})"), {row}, 8),
              (TableRowRecord{8, 3, 20.0, true, CustomRowType::miac, "к"}));

    TableTitleCell title;
    title.tableId = 8;
    title.rowIndex = 1;
    title.colIndex = 2;
    title.mergeToRow = 2;
    title.mergeToCol = 4;
    title.fontName = "Arial";
    title.fontSize = 12;
    title.fontItalic = true;
    title.alignHorizontal = "C";
    title.indent = 2;
    title.text = "Всего";
    EXPECT_EQ(titleFromBody(tableTitleRecordToJson(title), 8), title);

    // One answer carries all three lists, and each reader below must pick out its own.
    const Json structure = structureAnswer({row}, {column}, {title});
    EXPECT_EQ(rowsFromStructure(structure), QList<TableRowRecord>{row});
    EXPECT_EQ(columnsFromStructure(structure), QList<TableColumnRecord>{column});
    EXPECT_EQ(titlesFromStructure(structure), QList<TableTitleCell>{title});
    EXPECT_EQ(formsFromAnswer(formsAnswer({storedForm})), QList<FormRecord>{storedForm});
    EXPECT_EQ(tablesFromAnswer(tablesAnswer({storedTable, changed})), (QList<FormTableRecord>{storedTable, changed}));
    EXPECT_EQ(contentHashFromAnswer(contentHashAnswer("  ab12 ")), "ab12");
    EXPECT_EQ(contentFromBody(contentBody("Ф11\tтекст")), "Ф11\tтекст");
    EXPECT_EQ(okAnswer(), j(R"({"ok":true})"));

    FormDataMigrationMap map;
    map.formName = "Ф30";
    // The plan body takes a list of maps and the apply body at most one, yet both are read into
    // the same request type, so the single map of an apply arrives as maps[0].
    const FrsImportRequest plan = importFrsPlanFromBody(importFrsPlanBody("файл", {map, map}));
    EXPECT_EQ(plan.content, "файл");
    EXPECT_EQ(plan.maps.size(), 2);
    const FrsImportRequest apply = importFrsApplyFromBody(importFrsApplyBody("файл", map, true));
    EXPECT_EQ(apply.content, "файл");
    // Stops the test before maps[0] is read from an empty list.
    ASSERT_EQ(apply.maps.size(), 1);
    EXPECT_EQ(apply.maps[0].formName, "Ф30");
    EXPECT_TRUE(apply.wipeConfirmed);
    EXPECT_FALSE(importFrsApplyFromBody(importFrsApplyBody("файл", std::nullopt, false)).wipeConfirmed);
}

TEST(ReportFormsWire, IllTypedRequestBodiesAreRefusedWithTheKeyNamed)
{
    using namespace report_forms_wire;
    // The read is held as a function so that it runs inside the try below. The message is only the
    // start of the expected text: either the bare key or a whole sentence.
    const struct {
        const char *name;
        std::function<void()> read;
        const char *message;
    } cases[] = {
        {"form name", [] { insertFormFromBody(j(R"({"formName":5,"title":"Т"})")); }, "formName"},
        {"order missing", [] { orderedIdsFromBody(j("{}")); }, "orderedIds is required"},
        {"order of texts", [] { orderedIdsFromBody(j(R"({"orderedIds":["1"]})")); },
         "orderedIds must be a list of integers"},
        {"table scan", [] { insertTableFromBody(j(R"({"tableName":"T","title":"Т","scan":"1"})")); }, "scan"},
        {"row index", [] { rowFromBody(j(R"({"rowIndex":1.5})"), {}, 1); }, "rowIndex"},
        {"column width", [] { columnFromBody(j(R"({"colIndex":1,"width":"5"})"), {}, 1); }, "width"},
        {"title without its column", [] { titleFromBody(j(R"({"rowIndex":1})"), 1); }, "colIndex"},
        {"content", [] { contentFromBody(j(R"({"content":5})")); }, "content"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.read();
            // Reached only when the reader accepted the body; an AppError jumps past it.
            ADD_FAILURE() << "not refused";
        } catch (const AppError &e) {
            EXPECT_EQ(e.kind(), AppError::Kind::InvalidArgument);
            // The key may be named in the error's argument or only in its message, so the message
            // is used when there is no argument name.
            const QString named = e.argumentName().isEmpty() ? e.message() : e.argumentName();
            EXPECT_TRUE(named.startsWith(QString::fromUtf8(c.message))) << named.toStdString();
        }
    }
}
