/*
 * Pins the JSON form in which form data entry crosses between server and client: what the writers
 * put out, often to the character, and what the readers accept, skip or refuse with AppError. Many
 * cases write a value, compare the text and read it back for equality. Cells travel either as flat
 * runs of column, first row, count and values, or as a list of objects with column, row and value.
 * A fill context can be read from parsed JSON or straight from its text, and both ways must agree.
 */
#include "features/form_data_entry/data/form_data_entry_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>
#include "support/title_maps.h"

namespace {

Json j(const char *text)
{
    return Json::parse(text);
}

} // namespace

TEST(FormDataEntryWire, LayoutReadsLenientlyWhereAllowed)
{
    const FormTableLayoutForEntry l = formTableLayoutForEntryFromJson(j(R"({
        "tableId": 3.7, "fixedRows": "12", "fixedColumns": 2,
        "columnWidthsByIndex": {"1": 40, "x": 5, "2": "wide", "3": 12.5},
        "titleTextByRowCol": {"1_1": "Итого", "1_2": null},
        "mergedTitleCoverKeys": ["1_2", 5, "1_3"],
        "titleVerticalAlignByAnchor": {"1_1": null},
        "titleStyleByAnchor": {"1_1": {"fontSize": 12.9, "fontBold": true}, "1_2": "bold"}
    })"));
    // Numbers lose their fraction, so 3.7 is read as 3, while a number given as text counts as
    // absent: "12" leaves fixedRows at 0.
    EXPECT_EQ(l.tableId, 3);
    EXPECT_EQ(l.fixedRows, 0);
    EXPECT_EQ(l.fixedColumns, 2);
    // A width needs a whole number as its key and a number as its value. "x": 5 and "2": "wide"
    // are dropped without failing the rest.
    EXPECT_EQ(l.columnWidthsByIndex, (QMap<int, double>{{1, 40.0}, {3, 12.5}}));
    // A null title is kept as an empty text, whereas a cover that is not a text, such as 5, is
    // skipped.
    EXPECT_EQ(title_maps::texts(l), (QMap<QString, QString>{{"1_1", "Итого"}, {"1_2", ""}}));
    EXPECT_EQ(title_maps::covers(l), (QSet<QString>{"1_2", "1_3"}));
    // An absent map stays empty. Only a null entry inside a map gets the default, which is T for
    // vertical and L for horizontal alignment.
    EXPECT_TRUE(title_maps::horizontalAligns(l).isEmpty());
    EXPECT_EQ(title_maps::verticalAligns(l).value("1_1"), "T");
    // The style given as the text "bold" is no object and is dropped. In the other one, the size
    // 12.9 becomes 12.
    ASSERT_EQ(title_maps::styles(l).size(), 1);
    EXPECT_EQ(title_maps::styles(l).value("1_1").fontSize, 12);
    EXPECT_TRUE(title_maps::styles(l).value("1_1").fontBold);

    EXPECT_EQ(title_maps::horizontalAligns(
                  formTableLayoutForEntryFromJson(j(R"({"titleHorizontalAlignByAnchor":{"1_1":null}})")))
                  .value("1_1"),
              "L");
    // Leniency ends here: a number as an alignment, a list in place of a map, or a text in place
    // of a flag or a list fails the whole layout.
    for (const char *bad : {R"({"titleHorizontalAlignByAnchor":{"1_1":3}})", R"({"titleTextByRowCol":[]})",
                            R"({"floatType":"yes"})", R"({"mergedTitleCoverKeys":"1_1"})"})
        EXPECT_THROW(formTableLayoutForEntryFromJson(j(bad)), AppError) << bad;
}

TEST(FormDataEntryWire, LayoutRoundTrip)
{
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
    l.setTitleText(1, 1, "Наименование");
    // Cell 2_1 is covered by the block that starts at 1_1, so its anchor names 1_1, while 1_1 is
    // its own anchor.
    l.markTitleCover(2, 1);
    l.setTitleAnchor(1, 1, 1, 1);
    l.setTitleAnchor(2, 1, 1, 1);
    l.setTitleHorizontalAlign(1, 1, "C");
    l.setTitleVerticalAlign(1, 1, "B");
    FormTableTitleCellStyle style;
    style.fontName = "Times";
    style.fontItalic = true;
    style.indent = 2;
    l.setTitleStyle(1, 1, style);
    const Json written = formTableLayoutForEntryToJson(l);
    // Walking the object gives its members in written order, so this pins the order as well as the
    // names.
    QStringList keys;
    for (auto it = written.begin(); it != written.end(); ++it)
        keys << QString::fromStdString(it.key());
    EXPECT_EQ(keys, (QStringList{"tableId", "fixedColumns", "fixedRows", "floatType", "scan", "isCalculatedForm",
                                 "totalColumns", "totalRows", "columnWidthsByIndex", "rowHeightsByIndex",
                                 "titleTextByRowCol", "mergedTitleCoverKeys", "titleAnchorByKey",
                                 "titleHorizontalAlignByAnchor", "titleVerticalAlignByAnchor", "titleStyleByAnchor"}));
    // Widths are written as reals even when whole: 30 goes out as 30.0.
    EXPECT_EQ(written["columnWidthsByIndex"].dump(), R"({"1":30.0,"2":12.0})");
    EXPECT_EQ(formTableLayoutForEntryFromJson(written), l);
}

TEST(FormDataEntryWire, CellValueLists)
{
    const CellValueMap read = cellValuesFromJsonList(j(R"([
        {"column": 4.9, "row": 6, "value": 2},
        {"column": "4", "row": 7, "value": 1},
        {"column": 5, "row": 7, "value": "1"},
        {"column": 5, "row": null, "value": 1},
        7,
        {"column": 8, "row": 1, "value": 1.5},
        {"column": 8, "row": 1, "value": 2.5}
    ])"));
    // Two cells remain. Column 4.9 becomes 4, giving 4_6. Elements with a text or null where a
    // number belongs are skipped, and so is the bare 7. For 8_1 the later value 2.5 replaces 1.5.
    EXPECT_EQ(read, (CellValueMap{{"4_6", 2.0}, {"8_1", 2.5}}));
    // An object in place of the list reads as no cells and does not fail.
    EXPECT_TRUE(cellValuesFromJsonList(j(R"({"column":1})")).isEmpty());

    // Keys that do not consist of exactly two numbers are left out of the list: x_6, _6 and 3_4_5
    // vanish and 4_6 remains.
    const CellValueMap map{{"4_6", 2.0}, {"x_6", 1.0}, {"_6", 1.0}, {"3_4_5", 1.0}};
    EXPECT_EQ(cellValuesMapToJsonList(map).dump(), R"([{"column":4,"row":6,"value":2.0}])");
}

TEST(FormDataEntryWire, ChangesBody)
{
    // No changes member means no changes, but a member that is not a list is an error.
    EXPECT_TRUE(cellChangesFromJsonBody(j("{}")).isEmpty());
    EXPECT_THROW(cellChangesFromJsonBody(j(R"({"changes":{}})")), AppError);
    // Cell 3, 4 is changed twice. Unlike the cell value list, a change list keeps both entries in
    // their order.
    const QList<CellValueChange> changes{{3, 4, 1.5}, {3, 4, 0.0}, {2, 9, -7.0}};
    const Json body = cellChangesToJsonBody(changes);
    EXPECT_EQ(body.dump(),
              R"({"changes":[{"column":3,"row":4,"value":1.5},{"column":3,"row":4,"value":0.0},{"column":2,"row":9,"value":-7.0}]})");
    EXPECT_EQ(cellChangesFromJsonBody(body), changes);
    // The bare 1 and the change whose value is true are skipped, as a boolean is not taken for a
    // number.
    EXPECT_EQ(cellChangesFromJsonBody(j(R"({"changes":[1,{"column":1,"row":2,"value":true},{"column":1,"row":2,"value":3}]})")),
              (QList<CellValueChange>{{1, 2, 3.0}}));
}

TEST(FormDataEntryWire, FormulaBundlesRoundTripAndMalformedAnswersFail)
{
    // The cell 4, 6 appears twice, with another cell in between. The writer does not merge the
    // two: they go out as separate runs, and the reader settles which value counts.
    const TableFormulaCellsEntry read{QStringLiteral("Ф11|1000"), TableFormulaLayout{2, 7, 9, true},
                                      {{4, 6, 2.5}, {5, 6, 3.0}, {4, 6, 7.0}}};
    // The quote in this key has to be escaped on the wire. A table without cells still gets its
    // entry, with an empty list of runs.
    const TableFormulaCellsEntry other{QStringLiteral("Ф\"2|1"), TableFormulaLayout{1, 2, 2, false}, {}};
    const std::string wire = tableFormulaCellsEntriesJsonText({read, other});
    // Each run is column, first row, count and then the values. No cell here lies directly below
    // the one before it, so there are three runs of one value, and 3.0 is written as 3.
    EXPECT_EQ(wire, R"({"bundles":[{"bundleKey":"Ф11|1000","fixedRows":2,"totalColumns":7,"totalRows":9,)"
                    R"("floatType":true,"cellRuns":[4,6,1,2.5,5,6,1,3,4,6,1,7]},)"
                    R"({"bundleKey":"Ф\"2|1","fixedRows":1,"totalColumns":2,"totalRows":2,"floatType":false,"cellRuns":[]}]})");
    TableFormulaBundleEntry entry;
    entry.bundleKey = read.bundleKey;
    entry.bundle.layout = read.layout;
    // A later triple of the same cell wins, as a later row would locally.
    entry.bundle.values = {{QStringLiteral("4_6"), 7.0}, {QStringLiteral("5_6"), 3.0}};
    TableFormulaBundleEntry empty;
    empty.bundleKey = other.bundleKey;
    empty.bundle.layout = other.layout;
    EXPECT_EQ(tableFormulaBundleEntriesFromJson(Json::parse(wire)), (QList<TableFormulaBundleEntry>{entry, empty}));
    EXPECT_EQ(tableFormulaCellsEntriesJsonText({}), R"({"bundles":[]})");
    EXPECT_TRUE(tableFormulaBundleEntriesFromJson(j(R"({"bundles":[]})")).isEmpty());
    EXPECT_EQ(formulaBundlesRequestBody({3, 4}, 7).dump(), R"({"hospitalId":7,"tableIds":[3,4]})");
    // Without a hospital the member is left out altogether and not sent as null.
    EXPECT_EQ(formulaBundlesRequestBody({3}, std::nullopt).dump(), R"({"tableIds":[3]})");

    // Part of a table's figures would make the check report wrong lines.
    const char *malformed[] = {
        R"({})",
        R"({"bundles":[1]})",
        R"({"bundles":[{"bundleKey":"A|1","fixedRows":1,"totalColumns":2,"totalRows":2,"cellRuns":[4,6,2,1]}]})",
        R"({"bundles":[{"bundleKey":"A|1","fixedRows":1,"totalColumns":2,"totalRows":2,"cellRuns":[4,"6",1,1]}]})",
        R"({"bundles":[{"bundleKey":"A|1","fixedRows":1,"totalColumns":2,"totalRows":2,"cellRuns":[4.5,6,1,1]}]})",
        R"({"bundles":[{"bundleKey":"A|1","fixedRows":1,"totalColumns":2,"totalRows":2,"cellRuns":[4,6,1,null]}]})",
        R"({"bundles":[{"bundleKey":"A|1","fixedRows":1,"totalColumns":2,"totalRows":2,"cells":[4,6,1]}]})",
        R"({"bundles":[{"bundleKey":"A|1","fixedRows":1,"totalColumns":2,"cellRuns":[]}]})",
        R"({"bundles":[{"fixedRows":1,"totalColumns":2,"totalRows":2,"cellRuns":[]}]})",
    };
    // Each text stands for a broken answer. In [4,6,2,1], for instance, the run promises two
    // values and holds one.
    for (const char *text : malformed)
        EXPECT_THROW(tableFormulaBundleEntriesFromJson(j(text)), AppError) << text;
}

TEST(FormDataEntryWire, FillContextAndNavigation)
{
    // An empty object is a valid context: it gets the default title, a default layout and no
    // cells.
    const FormTableFillContext bare = formTableFillContextFromJson(j("{}"));
    EXPECT_EQ(bare.screenTitle, "Таблица");
    EXPECT_EQ(bare.layout, FormTableLayoutForEntry());
    const Json written = Json::parse(formTableFillContextJsonText(bare));
    // The runs are written even when there are none, while optional members such as formId and
    // hospitalTitle are left out when unset.
    EXPECT_EQ(written["cellRuns"], Json::array());
    EXPECT_EQ(written["screenTitle"], "Таблица");
    EXPECT_FALSE(written.contains("formId"));
    EXPECT_FALSE(written.contains("hospitalTitle"));

    FormTableFillContext full;
    full.layout.tableId = 3;
    full.cellValues = {{3, 4, 12.0}};
    full.navItems = {{3, "Ф30", "(1000)", "Штаты"}, {4, "Ф30", "(2000)", ""}};
    full.screenTitle = "Ф30 (1000)";
    full.formId = 2;
    full.formName = "Ф30";
    full.tableName = "(1000)";
    full.hospitalTitle = "ЦРБ";
    EXPECT_EQ(formTableFillContextFromJson(Json::parse(formTableFillContextJsonText(full))), full);
    EXPECT_EQ(formTableFillContextFromJson(j(R"({"formId":2.6,"navItems":[1,{"tableId":"3"}]})")).formId, 2);
    // The bare 1 is skipped, but an object is kept even if its members are unusable: the text "3"
    // gives table id 0, and the missing names become empty.
    EXPECT_EQ(formTableFillContextFromJson(j(R"({"navItems":[1,{"tableId":"3"}]})")).navItems,
              (QList<FormDataTableNavItem>{{0, "", "", ""}}));
    // A member of the wrong type fails the read, although the same member may be absent.
    EXPECT_THROW(formTableFillContextFromJson(j(R"({"layout":[]})")), AppError);
    EXPECT_THROW(formTableFillContextFromJson(j(R"({"screenTitle":5})")), AppError);

    EXPECT_EQ(formDataTableNavItemToJson({3, "Ф30", "(1000)", "Штаты"}).dump(),
              R"~({"tableId":3,"formName":"Ф30","tableName":"(1000)","tableTitle":"Штаты"})~");
}

namespace {

// Wraps the runs as the only member of a fill context, so they pass through the same reader as a
// real one.
StoredCells cellsOfRuns(const std::string &runs)
{
    return formTableFillContextFromJson(Json::parse(R"({"cellRuns":)" + runs + "}")).cellValues;
}

} // namespace

// The cells are written as text by hand: every value must read back as the
// very same double, and what no reader can take must fail the read.
TEST(FormDataEntryWire, CellRunsKeepEveryValueExactly)
{
    // Each text is short but still leads back to the same double: 1/3 needs sixteen digits. Whole
    // values go without a fraction, except negative zero, which is written as -0.0 and so keeps
    // its sign.
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {2.0, "2"},
        {-7.0, "-7"},
        {0.0, "0"},
        {-0.0, "-0.0"},
        {2.5, "2.5"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.3333333333333333"},
        {-123456.789, "-123456.789"},
        {9007199254740991.0, "9007199254740991"},
        {9007199254740992.0, "9007199254740992"},
        {1e20, "1e+20"},
        {-1.5e-300, "-1.5e-300"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
    };
    for (const auto &c : cases) {
        std::string text;
        appendCellRunsJson(text, {{4, 6, c.value}});
        EXPECT_EQ(text, std::string("[4,6,1,") + c.text + "]") << c.text;
        const StoredCells read = cellsOfRuns(text);
        ASSERT_EQ(read.size(), 1) << c.text;
        // The bits are compared because -0.0 == 0.0 holds for doubles, so a lost sign would pass
        // an ordinary comparison.
        EXPECT_EQ(std::bit_cast<quint64>(read[0].value), std::bit_cast<quint64>(c.value)) << c.text;
    }
}

// A run goes on while the next cell is the one below in the same column;
// the list read back is the list written, in its order.
TEST(FormDataEntryWire, CellRunsFollowTheCellsOrder)
{
    // The largest row number tests the step to the next row: rows 9223372036854775806 and
    // 9223372036854775807 form one run of two, and looking for a row after the last must not
    // overflow.
    constexpr qint64 kLast = std::numeric_limits<qint64>::max();
    // In the case of two columns, [4,4,2,1,2,5,4,2,3,4] reads as column 4 from row 4 with two
    // values, 1 and 2, then column 5 from row 4 with 3 and 4. A gap, a step upwards, a change of
    // column or a repeated cell starts a new run.
    const struct {
        const char *name;
        StoredCells cells;
        const char *text;
    } cases[] = {
        {"none", {}, "[]"},
        {"one column", {{4, 4, 1}, {4, 5, 2}, {4, 6, 3}}, "[4,4,3,1,2,3]"},
        {"two columns", {{4, 4, 1}, {4, 5, 2}, {5, 4, 3}, {5, 5, 4}}, "[4,4,2,1,2,5,4,2,3,4]"},
        {"a gap", {{4, 4, 1}, {4, 6, 2}}, "[4,4,1,1,4,6,1,2]"},
        {"rows going up", {{4, 6, 1}, {4, 5, 2}}, "[4,6,1,1,4,5,1,2]"},
        {"by row", {{4, 4, 1}, {5, 4, 2}}, "[4,4,1,1,5,4,1,2]"},
        {"a repeated cell", {{4, 4, 1}, {4, 4, 2}}, "[4,4,1,1,4,4,1,2]"},
        {"the last row", {{4, kLast - 1, 1}, {4, kLast, 2}, {5, 1, 3}},
         "[4,9223372036854775806,2,1,2,5,1,1,3]"},
        {"large addresses", {{4000000000, -2, 1.5}, {4000000000, -1, -6.25}}, "[4000000000,-2,2,1.5,-6.25]"},
    };
    for (const auto &c : cases) {
        // The writer appends to what is already there. The leading x must survive, and it is cut
        // off again before reading.
        std::string text = "x";
        appendCellRunsJson(text, c.cells);
        EXPECT_EQ(text, std::string("x") + c.text) << c.name;
        EXPECT_EQ(cellsOfRuns(text.substr(1)), c.cells) << c.name;
    }
}

TEST(FormDataEntryWire, MalformedCellRunsFailTheRead)
{
    // Not finite: written as null, refused by both readers.
    for (const double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()}) {
        std::string text;
        // The writer itself does not fail: the run still counts two cells, with null in the place
        // of the bad one. The refusal comes on reading.
        appendCellRunsJson(text, {{4, 6, 1.0}, {4, 7, bad}});
        EXPECT_EQ(text, "[4,6,2,1,null]");
        EXPECT_THROW(cellsOfRuns(text), AppError);
        const TableFormulaCellsEntry entry{QStringLiteral("A|1"), TableFormulaLayout{1, 2, 2, false}, {{4, 6, bad}}};
        EXPECT_THROW(tableFormulaBundleEntriesFromJson(Json::parse(tableFormulaCellsEntriesJsonText({entry}))),
                     AppError);
    }
    // A table shown with part of its values would be saved back without them.
    for (const char *text : {"[4,6,1]", "[4,6,2,1]", "[4,6,1,1,5]", "[4,\"6\",1,1]", "[4.5,6,1,1]", "[4,6,1.0,1]",
                             "[4,6,0]", "[4,6,0,1]", "[4,6,-1,1]", "[4,6,1,true]", "[[4,6,1,1]]", "{}", "5",
                             "[4,9223372036854775807,2,1,2]", R"([{"column":4,"row":6,"value":1}])"})
        EXPECT_THROW(cellsOfRuns(text), AppError) << text;
    // Runs that are absent altogether are not malformed: they mean no cells.
    EXPECT_EQ(formTableFillContextFromJson(j("{}")).cellValues, StoredCells());
}

// The client reads the runs our server writes last with a scanner of its
// own: whatever the text, it must give what the JSON reader gives.
TEST(FormDataEntryWire, FillContextTextReadsAsItsJson)
{
    FormTableFillContext context;
    context.layout.tableId = 3;
    // This title holds text that looks like the ending with the runs. Its quotes are escaped when
    // written, and a scanner must not take it for the real member.
    context.layout.setTitleText(1, 1, R"(Итого ,"cellRuns":[1,2,1,5]})");
    context.navItems = {{3, "Ф30", "(1000)", "]}"}};
    context.screenTitle = "Ф30 (1000)";
    context.formId = 2;
    context.cellValues = {{4, 4, 1.0}, {4, 5, 0.1}, {4, 6, -2.5e-7}, {5, 4, 1e20}, {6, 9, -0.0}};
    const std::string written = formTableFillContextJsonText(context);
    // Keeps everything before the last runs member, so the cases below can attach endings of their
    // own to a realistic beginning.
    const std::string head = written.substr(0, written.rfind(R"(,"cellRuns":)"));

    const std::string texts[] = {
        written,
        written + " \n",
        formTableFillContextJsonText(FormTableFillContext()),
        head + R"(,"cellRuns":[]})",
        // Numbers the scanner leaves to the library.
        head + R"(,"cellRuns":[4,4,2,12345678901234567890,-1E+2]})",
        head + R"(,"cellRuns":[4, 4, 1, 7]})",
        // Not ours: the runs elsewhere, twice, or inside a text.
        R"({"cellRuns":[4,4,1,7],"screenTitle":"x"})",
        R"({"cellRuns":[1,1,1,1],"screenTitle":"x","cellRuns":[4,4,1,7]})",
        R"({"screenTitle":"a,\"cellRuns\":[4,4,1,7]}"})",
        R"({"layout":{"cellRuns":[4,4,1,7]}})",
        R"({"cellRuns":[4,4,1,7]})",
        // A member repeated in a title map: the later value in the earlier place.
        R"({"layout":{"titleTextByRowCol":{"1_1":"a","1_2":"b","1_1":"c"},"titleAnchorByKey":{"1_2":"1_1","1_2":"1_2"}},)"
        R"("cellRuns":[4,4,1,7]})",
        R"({"layout":{"titleStyleByAnchor":{"1_1":{"fontBold":true},"1_1":{"fontSize":14}}}})",
        "",
    };
    for (const std::string &text : texts) {
        const QByteArray bytes = QByteArray::fromStdString(text);
        // An empty text cannot be parsed as JSON, so it is compared with an empty object: it must
        // read as the default context.
        const Json json = text.empty() ? Json::object() : Json::parse(text);
        EXPECT_EQ(formTableFillContextFromJsonText(bytes), formTableFillContextFromJson(json)) << text;
    }
    // Agreement between the two readers is not enough, as both could lose the same thing, so the
    // text is also checked against the context it was written from.
    EXPECT_EQ(formTableFillContextFromJsonText(QByteArray::fromStdString(written)), context);

    // Failures stay failures: malformed runs, and texts that are no JSON
    // object although their end looks like ours.
    const std::string failing[] = {
        head + R"(,"cellRuns":[4,4,2,1]})",
        head + R"(,"cellRuns":[4,4,1,null]})",
        head + R"(,"cellRuns":[4.0,4,1,1]})",
        head + R"(,"cellRuns":[4,4,1,01]})",
        head + R"(,"cellRuns":[4,4,1,1.]})",
        head + R"(,"cellRuns":[4,4,1,-]})",
        head + R"(,"cellRuns":[4,4,1,1e400]})",
        head + R"(,"cellRuns":[4,4,1,1,]})",
        R"({"a":[1,"cellRuns":[4,4,1,7]})",
        R"([1,"cellRuns":[4,4,1,7]})",
        R"(,"cellRuns":[4,4,1,7]})",
        "not json",
        // A malformed layout fails wherever the runs are.
        R"({"layout":{"titleTextByRowCol":{"1_1":"a",}},"cellRuns":[4,4,1,7]})",
        R"({"layout":{"titleTextByRowCol":{"1_1":3}},"cellRuns":[4,4,1,7]})",
        R"({"layout":{"titleTextByRowCol":{"1_1":3}}})",
        R"({"layout":{"titleAnchorByKey":["1_1"]},"cellRuns":[4,4,1,7]})",
    };
    // Syntax errors must come out as AppError just like wrong shapes do. 01, 1. and a lone minus
    // are no JSON numbers, and 1e400 is beyond the range of a double.
    for (const std::string &text : failing)
        EXPECT_THROW(formTableFillContextFromJsonText(QByteArray::fromStdString(text)), AppError) << text;
}

// A table of thousands of titles, merged blocks and covers crosses the wire
// whole, written and read member by member without a look-up per key.
TEST(FormDataEntryWire, LargeLayoutCrossesWhole)
{
    FormTableFillContext context;
    FormTableLayoutForEntry &l = context.layout;
    l.tableId = 9;
    l.fixedRows = 3;
    l.fixedColumns = 2;
    l.totalRows = 1000;
    l.totalColumns = 100;
    for (int r = 1; r <= l.totalRows; ++r)
        for (int c = 1; c <= l.totalColumns; ++c) {
            // Titles fill the first 3 rows and the first 2 columns, and the cells inside are
            // skipped. That makes 3 * 100 + 997 * 2 = 2294 titles.
            if (r > l.fixedRows && c > l.fixedColumns)
                continue;
            const QString key = FormTableLayoutForEntry::titleKey(r, c);
            l.setTitleText(r, c, QStringLiteral("Заголовок %1").arg(key));
            l.setTitleHorizontalAlign(r, c, r % 2 ? QStringLiteral("C") : QStringLiteral("L"));
            l.setTitleVerticalAlign(r, c, QStringLiteral("T"));
            l.setTitleStyle(r, c, FormTableTitleCellStyle{QStringLiteral("Arial"), 8 + r % 5, r % 3 == 0, false, 0, 0});
            // Blocks of two rows by two columns start in row 1 at columns 3, 7 and so on up to 99.
            // The loop reaches their other cells later and finds them anchored already, so it
            // makes no single-cell block over them.
            if (r == 1 && c % 4 == 3)
                l.addTitleBlock(r, c, r + 1, c + 1);
            else if (!title_maps::anchors(l).contains(key))
                l.addTitleBlock(r, c, r, c);
        }
    context.cellValues = {{3, 4, 1.5}, {3, 5, 2.0}};
    // There are 25 blocks of four cells. Each has one anchor and three covers, hence 75.
    ASSERT_EQ(title_maps::covers(l).size(), 75);
    const std::string text = formTableFillContextJsonText(context);
    EXPECT_EQ(formTableFillContextFromJsonText(QByteArray::fromStdString(text)), context);
    EXPECT_EQ(formTableFillContextFromJson(Json::parse(text)), context);
    // The layout is also taken through its JSON value, apart from the context around it.
    EXPECT_EQ(formTableLayoutForEntryFromJson(formTableLayoutForEntryToJson(l)), l);
}

// The fill context's layout is written straight as text: it must be the
// text of the layout's value, escapes and member order included.
TEST(FormDataEntryWire, LayoutTextIsItsValue)
{
    FormTableLayoutForEntry l;
    l.tableId = 4;
    l.totalRows = 3;
    l.totalColumns = 2;
    l.columnWidthsByIndex = {{1, 12.5}, {2, 100.0}};
    l.rowHeightsByIndex = {{1, 0.1}};
    // Mixes what a text writer can get wrong: quotes, a backslash, short and numeric control
    // escapes, and the character 0x7F. 0xD800 is the first half of a surrogate pair, and the emoji
    // after it does not complete it, so it has no valid UTF-8 form.
    const QString odd = QStringLiteral("«\"кавычки\"» \\ \b\f\n\r\t") + QChar(0x01) + QChar(0x1F) + QChar(0x7F)
                        + QChar(0xD800) + QStringLiteral("😀 end");
    l.setTitleText(1, 1, odd);
    l.setTitleText(10, 1, "");
    l.setTitleText(2, 1, "Всего");
    l.setTitleHorizontalAlign(1, 1, "C");
    l.setTitleVerticalAlign(1, 1, odd);
    l.setTitleStyle(1, 1, FormTableTitleCellStyle{odd, -3, true, false, 90, 2});
    // A style with default values is still an entry of its own and has to be written like any
    // other.
    l.setTitleStyle(2, 1, {});
    l.addTitleBlock(2, 1, 3, 2);
    for (const FormTableLayoutForEntry &layout : {l, FormTableLayoutForEntry()}) {
        FormTableFillContext context;
        context.layout = layout;
        context.screenTitle = odd;
        context.cellValues = {{3, 2, 1.0}};
        const Json read = Json::parse(formTableFillContextJsonText(context));
        ASSERT_TRUE(read.contains("layout"));
        EXPECT_EQ(read.at("layout"), formTableLayoutForEntryToJson(layout));
        // The dumps are compared too, which pins the order of the members and the way each number
        // is written.
        EXPECT_EQ(read.at("layout").dump(), formTableLayoutForEntryToJson(layout).dump());
        EXPECT_EQ(read.begin().key(), "layout");
        // The two readers are compared with each other, not with the original context, so nothing
        // is claimed about the unpaired surrogate coming back unchanged.
        EXPECT_EQ(formTableFillContextFromJsonText(QByteArray::fromStdString(formTableFillContextJsonText(context))),
                  formTableFillContextFromJson(read));
    }
}

// Only keys and anchors written as titleKey writes them name a cell: any
// other text means nothing to a reader of the layout and is dropped, and
// what is kept crosses back and forth unchanged.
TEST(FormDataEntryWire, LayoutKeysThatNameNoCellAreDropped)
{
    const FormTableLayoutForEntry l = formTableLayoutForEntryFromJson(j(R"({
        "titleTextByRowCol": {"-1_0": "минус", "0_0": "ноль", "2147483647_-2147483648": "край", "12_3": "a",
                              "01_2": "x", "1_2_3": "x", "a_b": "x", "1_": "x", "_1": "x", " 1_2": "x", "+1_2": "x",
                              "-0_1": "x", "2147483648_1": "x", "1_2 ": "x", "1-2": "x", "": "x"},
        "mergedTitleCoverKeys": ["12_4", "012_4", "12_4_", "x"],
        "titleAnchorByKey": {"12_3": "12_3", "12_4": "12_3", "5_5": "x", "6_6": "06_6", "7_7": "", "x_1": "12_3"},
        "titleHorizontalAlignByAnchor": {"12_3": "C", "12_03": "R"},
        "titleVerticalAlignByAnchor": {"12_3": null, "y": "B"},
        "titleStyleByAnchor": {"12_3": {"fontBold": true}, "1_": {"fontItalic": true}}
    })"));
    // Both parts must be ints written the plain way, so negative numbers and the limits of int are
    // kept. 01_2, +1_2 and -0_1 could be read as numbers but are not how titleKey writes them, and
    // 2147483648 does not fit an int.
    EXPECT_EQ(title_maps::texts(l), (QMap<QString, QString>{{"-1_0", "минус"},
                                                            {"0_0", "ноль"},
                                                            {"2147483647_-2147483648", "край"},
                                                            {"12_3", "a"}}));
    EXPECT_EQ(title_maps::covers(l), (QSet<QString>{"12_4"}));
    // An anchor entry needs a valid cell on both sides. 6_6 is dropped because its anchor is
    // written 06_6, and x_1 because its own key names no cell.
    EXPECT_EQ(title_maps::anchors(l), (QMap<QString, QString>{{"12_3", "12_3"}, {"12_4", "12_3"}}));
    EXPECT_EQ(title_maps::horizontalAligns(l), (QMap<QString, QString>{{"12_3", "C"}}));
    EXPECT_EQ(title_maps::verticalAligns(l), (QMap<QString, QString>{{"12_3", "T"}}));
    ASSERT_EQ(title_maps::styles(l).size(), 1);
    // Cell 12_4 has no style of its own. It belongs to the block anchored at 12_3, and the lookup
    // takes the bold style from there.
    EXPECT_TRUE(l.titleStyleFor(12, 4).fontBold);
    // The entry for 5_5 was dropped, and a cell without an anchor entry answers with its own key.
    EXPECT_EQ(l.titleAnchorKey(5, 5), "5_5");
    // The five are -1_0, 0_0, the cell at the limits, 12_3 and 12_4. The last has no title text
    // but counts through its cover and anchor.
    EXPECT_EQ(l.titleCellCount(), 5);

    const Json written = formTableLayoutForEntryToJson(l);
    EXPECT_EQ(formTableLayoutForEntryFromJson(written), l);
    EXPECT_EQ(formTableLayoutForEntryFromJson(Json::parse(written.dump())), l);
}

// Every title member lists its cells in the order of their keys as texts,
// the order the peers have always received.
TEST(FormDataEntryWire, LayoutTitleMembersInKeyTextOrder)
{
    FormTableLayoutForEntry l;
    l.totalRows = 12;
    l.totalColumns = 12;
    // The cells are added out of order, so the order below comes from the layout or its writer and
    // not from the calls.
    const std::pair<int, int> cells[] = {{2, 1}, {1, 10}, {10, 1}, {1, 1}, {-1, 3}};
    for (const auto &[r, c] : cells) {
        l.setTitleText(r, c, FormTableLayoutForEntry::titleKey(r, c));
        l.setTitleVerticalAlign(r, c, "B");
    }
    l.addTitleBlock(10, 1, 11, 1);
    l.addTitleBlock(1, 1, 1, 2);
    const Json written = formTableLayoutForEntryToJson(l);
    // As text, the minus sign sorts before the digits and the digits before the underscore. So
    // -1_3 comes first, and 10_1 precedes 1_1 because its second character, 0, is compared with an
    // underscore.
    EXPECT_EQ(written.at("titleTextByRowCol").dump(),
              R"({"-1_3":"-1_3","10_1":"10_1","1_1":"1_1","1_10":"1_10","2_1":"2_1"})");
    EXPECT_EQ(written.at("mergedTitleCoverKeys").dump(), R"(["11_1","1_2"])");
    EXPECT_EQ(written.at("titleAnchorByKey").dump(), R"({"10_1":"10_1","11_1":"10_1","1_1":"1_1","1_2":"1_1"})");
    EXPECT_EQ(written.at("titleVerticalAlignByAnchor").dump(), R"({"-1_3":"B","10_1":"B","1_1":"B","1_10":"B","2_1":"B"})");
    FormTableFillContext context;
    context.layout = l;
    const Json read = Json::parse(formTableFillContextJsonText(context));
    // The fill context writes its layout by another path, so the same order is checked there as
    // well.
    EXPECT_EQ(read.at("layout").dump(), written.dump());
    EXPECT_EQ(formTableFillContextFromJsonText(QByteArray::fromStdString(formTableFillContextJsonText(context))).layout, l);
}


TEST(FormDataEntryWire, CatalogueItemsOfOtherGroups)
{
    const OrganisationTreeNode node = formDataAdminNodeFromJson(j(R"({"record": {"id": 2.9, "title": "Район",
        "medicalType": null}, "children": [{"record": {"id": 3, "title": "ЦРБ", "medicalType": 4}}, 7]})"));
    // The id 2.9 is cut to 2 and a null medical type becomes 0. Among the children the bare 7 is
    // skipped, but a node without its record fails the read.
    EXPECT_EQ(node.id, 2);
    EXPECT_EQ(node.medicalType, 0);
    ASSERT_EQ(node.children.size(), 1);
    EXPECT_EQ(node.children[0].medicalType, 4);
    EXPECT_THROW(formDataAdminNodeFromJson(j(R"({"children": []})")), AppError);

    const FormTableHighlightControl control =
        formTableHighlightControlFromJson(j(R"({"id": "x", "leftExpression": "СТР1"})"), FormTableHighlightControlKind::interForm);
    // An id that is no number becomes 0 and a missing relation becomes "=". The kind comes from
    // the argument, not from the JSON.
    EXPECT_EQ(control.id, 0);
    EXPECT_EQ(control.relation, QStringLiteral("="));
    EXPECT_EQ(control.kind, FormTableHighlightControlKind::interForm);

    // A sort of 2.5 becomes 2 and the missing flag is read as false. A missing form name has no
    // such default and fails below.
    EXPECT_EQ(formDataFormSummaryFromJson(j(R"({"id": 5, "formName": "Ф1", "title": "Т", "sort": 2.5})")),
              (FormDataFormSummary{5, QStringLiteral("Ф1"), QStringLiteral("Т"), 2, false}));
    EXPECT_THROW(formDataFormSummaryFromJson(j(R"({"id": 5, "title": "Т"})")), AppError);

    TableTitleStyle style;
    style.text = QStringLiteral("Итого");
    style.fontBold = true;
    const Json wire = tableTitleWireObject(1, 2, 3, 4, style);
    EXPECT_EQ(wire["mergeToCol"], 4);
    EXPECT_EQ(wire["fontBold"], true);
    // The style sets no alignment, yet the object carries one, L.
    EXPECT_EQ(wire["alignHorizontal"], "L");
}

// Every record the routes answer, written as a client of the routes reads it:
// key names, which keys are always there, integers as integers and reals as
// reals (a whole value as 12.0), in the order of the record.
TEST(FormDataEntryWire, EachRecordIsWrittenInItsWireShape)
{
    FormTableTitleCellStyle style;
    style.fontName = "Arial";
    style.fontBold = true;
    FormTableFillContext bare;
    FormTableFillContext full;
    full.layout.tableId = 3;
    full.cellValues = {{4, 6, 2.0}, {4, 7, 1.5}, {5, 6, -3.0}};
    full.navItems = {{3, "Ф30", "(1000)", "Штаты"}};
    full.screenTitle = "Ф30 (1000)";
    full.formId = 2;
    full.formName = "Ф30";
    full.tableName = "(1000)";
    full.hospitalTitle = "ЦРБ";
    // Takes the layout out and leaves the other members in their order. The text is parsed and
    // dumped again on the way, which is why the raw text gets a check of its own below.
    const auto withoutLayout = [](const std::string &text) {
        Json j = Json::parse(text);
        j.erase("layout");
        return j.dump();
    };
    // The cell value list follows the text order of its keys, so 10_2 goes out before 4_6. The
    // cells of a fill context keep the order in which they are stored.
    const struct {
        const char *record;
        std::string written;
        std::string expected;
    } rows[] = {
        {"title cell style", formTableTitleCellStyleToJson(style).dump(),
         R"({"fontName":"Arial","fontSize":10,"fontBold":true,"fontItalic":false,"orientation":0,"indent":0})"},
        {"navigation item", formDataTableNavItemToJson({3, "Ф30", "(1000)", ""}).dump(),
         R"~({"tableId":3,"formName":"Ф30","tableName":"(1000)","tableTitle":""})~"},
        {"cell value list", cellValuesMapToJsonList({{"4_6", 2.0}, {"10_2", 1.25}}).dump(),
         R"([{"column":10,"row":2,"value":1.25},{"column":4,"row":6,"value":2.0}])"},
        {"changes body", cellChangesToJsonBody({{3, 4, 1.0}}).dump(), R"({"changes":[{"column":3,"row":4,"value":1.0}]})"},
        // The fill context in its default form; the layout has its own test.
        {"fill context without its optional keys",
         withoutLayout(formTableFillContextJsonText(bare, FillContextCells::values)),
         R"({"navItems":[],"screenTitle":"Таблица","cellValues":[]})"},
        {"fill context", withoutLayout(formTableFillContextJsonText(full, FillContextCells::values)),
         R"~({"navItems":[{"tableId":3,"formName":"Ф30","tableName":"(1000)","tableTitle":"Штаты"}],)~"
         R"~("screenTitle":"Ф30 (1000)","formId":2,"formName":"Ф30","tableName":"(1000)","hospitalTitle":"ЦРБ",)~"
         R"~("cellValues":[{"column":4,"row":6,"value":2.0},{"column":4,"row":7,"value":1.5},{"column":5,"row":6,"value":-3.0}]})~"},
    };
    for (const auto &r : rows)
        EXPECT_EQ(r.written, r.expected) << r.record;

    // The default text keeps every real a real, as the library writes it.
    const std::string text = formTableFillContextJsonText(full, FillContextCells::values);
    EXPECT_NE(text.find(R"({"column":4,"row":6,"value":2.0})"), std::string::npos) << text;
    // The object form of the cells must lead back to the same context through either reader, just
    // as the runs do.
    EXPECT_EQ(formTableFillContextFromJson(Json::parse(text)), full);
    EXPECT_EQ(formTableFillContextFromJsonText(QByteArray::fromStdString(text)), full);
    // Both layouts of the text are the same layout object.
    EXPECT_EQ(Json::parse(text)["layout"], formTableLayoutForEntryToJson(full.layout));
}

// A client may send the cells of a fill context as the cell value list: read
// by its rules (malformed elements skipped, column 4.9 is column 4, a later
// element of a cell wins), the cells then in column and row order.
TEST(FormDataEntryWire, FillContextReadsTheCellValueList)
{
    const char *text = R"({"cellValues":[{"column":5,"row":1,"value":1},{"column":4.9,"row":6,"value":2},
        {"column":"4","row":7,"value":1},{"column":4,"row":7,"value":"1"},7,
        {"column":4,"row":2,"value":1.5},{"column":4,"row":2,"value":2.5}]})";
    // Column 5 comes first in the text but last here. 4.9 with row 6 gives 4, 6, and for 4, 2 the
    // later 2.5 replaces 1.5. Both elements for row 7 have a text where a number belongs, so that
    // row is missing.
    const StoredCells expected{{4, 2, 2.5}, {4, 6, 2.0}, {5, 1, 1.0}};
    EXPECT_EQ(formTableFillContextFromJson(j(text)).cellValues, expected);
    EXPECT_EQ(formTableFillContextFromJsonText(QByteArray(text)).cellValues, expected);
    // In a fill context an object in place of the list is an error, whereas cellValuesFromJsonList
    // reads one as no cells.
    EXPECT_THROW(formTableFillContextFromJson(j(R"({"cellValues":{}})")), AppError);
}
