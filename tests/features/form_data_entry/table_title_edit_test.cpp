// Title editing of the table fill screen as pure logic: which stored title
// cells a grid cell or a selection stands for, what a double tap asks for,
// what a merge keeps, and what the title editor shows and writes.
#include "features/form_data_entry/domain/form_table_title_targets.h"
#include "features/form_data_entry/domain/table_title_edit_form.h"

#include <gtest/gtest.h>

using worksheet::CellCoordinate;
using worksheet::CellRange;
using Kind = TitleEditCellAction::Kind;
using Slot = TitleDraftAxisSlot;

namespace {

// 3 header rows, 2 side-title columns, 6 by 7 in all; "Графы" is merged
// over header row 1, columns 3..6.
FormTableLayoutForEntry sampleLayout()
{
    FormTableLayoutForEntry l;
    l.tableId = 5;
    l.fixedRows = 3;
    l.fixedColumns = 2;
    l.totalColumns = 6;
    l.totalRows = 7;
    // Corners are 1-based and inclusive. A title that names no codes is stored with L across and T
    // down.
    const auto title = [&l](int r, int c, int r2, int c2, const QString &text, const QString &h = QStringLiteral("L"),
                            const QString &v = QStringLiteral("T"), FormTableTitleCellStyle style = {}) {
        l.setTitleText(r, c, text);
        l.setTitleHorizontalAlign(r, c, h);
        l.setTitleVerticalAlign(r, c, v);
        l.setTitleStyle(r, c, style);
        l.addTitleBlock(r, c, r2, c2);
    };
    title(1, 1, 3, 2, QStringLiteral("Наименование"));
    FormTableTitleCellStyle bold;
    bold.fontBold = true;
    bold.fontSize = 12;
    bold.indent = 14;
    // The outer spaces, the J codes and the indent of 14 go into the layout as given; the merge
    // test below relies on them to show which values are passed on and which are normalised.
    title(1, 3, 1, 6, QStringLiteral(" Графы "), QStringLiteral("J"), QStringLiteral("J"), bold);
    title(2, 3, 2, 3, QStringLiteral("Всего"), QStringLiteral("C"), QStringLiteral("B"));
    title(2, 4, 2, 4, QStringLiteral("из них"));
    return l;
}

TitleDraftSlots keptSlots(int rows, int columns)
{
    // Maps each grid place to the same stored place. It changes nothing, yet it still counts as a
    // draft, which is enough to rule out a merge.
    TitleDraftSlots d;
    for (int r = 1; r <= rows; ++r)
        d.rows.append({Slot::Kind::kept, r, 0, 0});
    for (int c = 1; c <= columns; ++c)
        d.columns.append({Slot::Kind::kept, c, 0, 0});
    return d;
}

// A draft that inserts one row before stored row 5 and deletes stored
// column 4: grid row 4 is the new row, grid column 3 the deleted one.
TitleDraftSlots sampleDraft()
{
    // Positions in the two lists are grid places counted from 0, stored indices count from 1. The
    // deleted column keeps its grid place and an inserted one takes grid column 4, so stored
    // column 5 moves from grid column 4 to 5. In the same way the inserted row pushes stored row 5
    // to grid row 5.
    TitleDraftSlots d;
    d.rows = {{Slot::Kind::kept, 1, 0, 0}, {Slot::Kind::kept, 2, 0, 0}, {Slot::Kind::kept, 3, 0, 0},
              {Slot::Kind::kept, 4, 0, 0}, {Slot::Kind::inserted, 0, 2, 0}, {Slot::Kind::kept, 5, 0, 0}};
    d.columns = {{Slot::Kind::kept, 1, 0, 0}, {Slot::Kind::kept, 2, 0, 0}, {Slot::Kind::kept, 3, 0, 0},
                 {Slot::Kind::deleted, 4, 0, 0}, {Slot::Kind::inserted, 0, 1, 0}, {Slot::Kind::kept, 5, 0, 0}};
    return d;
}

} // namespace

TEST(FormTableTitleTargetsTest, ResolvingGridCellsToStoredTitleCells)
{
    const FormTableLayoutForEntry layout = sampleLayout();
    // Cells are grid places counted from 0 and targets are stored places counted from 1, so
    // without a draft {0, 4} becomes {1, 5}. A cell is a title cell when its row is less than 3 or
    // its column less than 2, which makes {3, 2} the first data cell. With a draft the slot
    // supplies the stored index.
    const struct {
        const char *name;
        std::optional<TitleDraftSlots> draft;
        CellCoordinate cell;
        std::optional<TableTitleEditTarget> expected;
    } cases[] = {
        {"header cell", std::nullopt, {0, 4}, TableTitleEditTarget{1, 5}},
        {"side-title cell below the header", std::nullopt, {6, 1}, TableTitleEditTarget{7, 2}},
        {"data cell", std::nullopt, {3, 2}, std::nullopt},
        {"kept cells map to their stored place", sampleDraft(), {5, 1}, TableTitleEditTarget{5, 2}},
        {"kept header column after an insert", sampleDraft(), {0, 5}, TableTitleEditTarget{1, 5}},
        {"a deleted column has no stored title", sampleDraft(), {0, 3}, std::nullopt},
        {"an inserted row has no stored title", sampleDraft(), {4, 0}, std::nullopt},
        {"data cell with a draft", sampleDraft(), {5, 5}, std::nullopt},
    };
    for (const auto &c : cases) {
        const FormTableTitleTargets targets(layout, c.draft);
        EXPECT_EQ(targets.resolveEditableTitleTarget(c.cell), c.expected) << c.name;
    }
}

TEST(FormTableTitleTargetsTest, DoubleTapActions)
{
    // A tap inside the merged "Графы" returns the tapped cell {1, 5} and not the anchor {1, 3}.
    // The editor needs the tapped column, because the width is changed for that column alone.
    const FormTableLayoutForEntry layout = sampleLayout();
    const struct {
        const char *name;
        std::optional<TitleDraftSlots> draft;
        CellCoordinate cell;
        // A plain user gets no title editing, with or without a draft. The controls mode changes
        // the answer for a data cell, and then just while there is no draft.
        bool supervisor, controlsMode;
        // An empty expectation is the default action: the tap is ignored. An inserted row or
        // column has no stored target, so the action carries the operation index from its slot and
        // a title index counted from 1: grid cell {4, 1} lies in side column 2, grid cell {2, 4}
        // in header row 3.
        TitleEditCellAction expected;
    } cases[] = {
        {"supervisor on a title cell edits that one cell", std::nullopt, {0, 4}, true, false, {Kind::editTitle, {1, 5}}},
        {"plain user on a title cell", std::nullopt, {0, 4}, false, false, {}},
        {"data cell", std::nullopt, {4, 4}, true, false, {}},
        {"data cell in the controls mode opens its controls", std::nullopt, {4, 4}, false, true,
         {Kind::openCellControls, {}}},
        {"title cell in the controls mode is still a title", std::nullopt, {1, 0}, true, true, {Kind::editTitle, {2, 1}}},
        {"with a draft the controls mode plays no part", sampleDraft(), {5, 5}, true, true, {}},
        {"deleted column", sampleDraft(), {0, 3}, true, false, {}},
        {"side title of an inserted row", sampleDraft(), {4, 1}, true, false, {Kind::draftSideTitle, {}, 0, 2, 2}},
        {"side title of an inserted row, plain user", sampleDraft(), {4, 1}, false, false, {}},
        {"header of an inserted column", sampleDraft(), {2, 4}, true, false, {Kind::draftTopTitle, {}, 0, 1, 3}},
        {"data cell of an inserted row", sampleDraft(), {4, 5}, true, false, {}},
        {"kept title cell with a draft writes its stored place", sampleDraft(), {5, 0}, true, false,
         {Kind::editTitle, {5, 1}}},
    };
    for (const auto &c : cases) {
        const TitleEditCellAction a = FormTableTitleTargets(layout, c.draft).editCellAction(c.cell, c.supervisor, c.controlsMode);
        EXPECT_EQ(int(a.kind), int(c.expected.kind)) << c.name;
        EXPECT_EQ(a.target, c.expected.target) << c.name;
        EXPECT_EQ(a.slotPosition, c.expected.slotPosition) << c.name;
        EXPECT_EQ(a.operationIndex, c.expected.operationIndex) << c.name;
        EXPECT_EQ(a.titleIndex, c.expected.titleIndex) << c.name;
    }
}

TEST(FormTableTitleTargetsTest, ContextMenuTargetsAndMergeReadiness)
{
    const FormTableLayoutForEntry layout = sampleLayout();
    const struct {
        const char *name;
        std::optional<TitleDraftSlots> draft;
        CellCoordinate cell;
        // A selection counts just when it contains the clicked cell; otherwise the clicked cell
        // stands alone, so {0, 0} beside a selection that starts at column 2 gives {1, 1}. A
        // clicked data cell gives no targets even if the selection covers titles.
        std::optional<CellRange> selection;
        TableTitleEditTargets targets;
        // A merge needs a selection that holds the clicked cell, has more than one cell and lies
        // wholly in the titles, and no draft. Grid rows 2 and 3 at columns 2 to 4 give three
        // targets but no merge, because row 3 is data.
        bool mergeable;
    } cases[] = {
        {"single title cell, nothing selected", std::nullopt, {0, 2}, std::nullopt, {{1, 3}}, false},
        {"single title cell selected alone", std::nullopt, {0, 2}, CellRange(0, 2, 0, 2), {{1, 3}}, false},
        {"3 header cells and 2 data cells: the data cells are left out", std::nullopt, {2, 2}, CellRange(2, 2, 4, 2),
         {{3, 3}}, false},
        {"header row of three cells and two data rows", std::nullopt, {2, 3}, CellRange(2, 2, 3, 4),
         {{3, 3}, {3, 4}, {3, 5}}, false},
        {"one merged area of four cells gives four targets", std::nullopt, {0, 3}, CellRange(0, 2, 0, 5),
         {{1, 3}, {1, 4}, {1, 5}, {1, 6}}, true},
        {"a selection without the clicked cell", std::nullopt, {0, 0}, CellRange(0, 2, 0, 5), {{1, 1}}, false},
        {"data cell clicked", std::nullopt, {4, 4}, CellRange(0, 0, 4, 4), {}, false},
        {"with a draft, never a merge", keptSlots(7, 6), {0, 3}, CellRange(0, 2, 0, 5),
         {{1, 3}, {1, 4}, {1, 5}, {1, 6}}, false},
    };
    for (const auto &c : cases) {
        const FormTableTitleTargets targets(layout, c.draft);
        EXPECT_EQ(targets.titleTargetsForSelectionContaining(c.cell, c.selection), c.targets) << c.name;
        const auto merge = targets.titleMergeSelectionIfReady(c.cell, c.selection);
        EXPECT_EQ(merge.has_value(), c.mergeable) << c.name;
        // EXPECT does not stop the test, so after a mismatch above the optional may be empty and
        // has to be tested before it is read.
        if (merge && c.mergeable) {
            EXPECT_EQ(merge->targets, c.targets) << c.name;
        }
    }
}

TEST(FormTableTitleTargetsTest, MergeKeepsTheTitleUnderTheClickedCell)
{
    const FormTableTitleTargets targets(sampleLayout());
    // Clicked inside "Графы" (not its anchor): its text exactly as stored,
    // "J" read as "L" across and "C" down, the indent limited to 9.
    const TableTitleStyle merged = targets.mergedTitleStyle({1, 5});
    EXPECT_EQ(merged.text, QStringLiteral(" Графы "));
    EXPECT_EQ(merged.alignHorizontal, QStringLiteral("L"));
    EXPECT_EQ(merged.alignVertical, QStringLiteral("C"));
    EXPECT_TRUE(merged.fontBold);
    EXPECT_EQ(merged.fontSize, 12);
    EXPECT_EQ(merged.indent, 9);
    const TableTitleStyle other = targets.mergedTitleStyle({2, 3});
    EXPECT_EQ(other.text, QStringLiteral("Всего"));
    EXPECT_EQ(other.alignHorizontal, QStringLiteral("C"));
    EXPECT_EQ(other.alignVertical, QStringLiteral("B"));
    // No stored title: empty text, defaults.
    const TableTitleStyle none = targets.mergedTitleStyle({3, 6});
    EXPECT_EQ(none.text, QString());
    EXPECT_EQ(none.alignHorizontal, QStringLiteral("L"));
    EXPECT_EQ(none.alignVertical, QStringLiteral("T"));
}

TEST(FormTableTitleTargetsTest, StoredAlignmentCodes)
{
    // Each stored code is read twice, once across and once down. C counts in both directions; a
    // code with no meaning in one direction falls back to L or T there, so B gives L and B, and R
    // gives R and T. Empty and unknown codes give both fallbacks, and lower case is accepted.
    const struct {
        QString stored, across, down;
    } cases[] = {{"L", "L", "T"}, {"C", "C", "C"}, {"R", "R", "T"}, {"J", "L", "C"}, {"T", "L", "T"},
                 {"B", "L", "B"}, {"", "L", "T"},  {"x", "L", "T"}, {"c", "C", "C"}};
    for (const auto &c : cases) {
        EXPECT_EQ(FormTableTitleTargets::horizontalCodeFromStored(c.stored), c.across) << c.stored.toStdString();
        EXPECT_EQ(FormTableTitleTargets::verticalCodeFromStored(c.stored), c.down) << c.stored.toStdString();
    }
}

// --- The title editor -------------------------------------------------------------

TEST(TableTitleEditFormTest, OneTargetWithNothingStored)
{
    // Row 3, column 6 has no title and no stored sizes, so what the form shows are its own
    // defaults.
    TableTitleEditForm form(sampleLayout(), {{3, 6}});
    EXPECT_EQ(form.dialogTitle(), QStringLiteral("Корректировка заголовков таблицы"));
    EXPECT_EQ(form.text(), QString());
    EXPECT_EQ(form.fontSizeText(), QStringLiteral("10"));
    EXPECT_EQ(form.columnWidthText(), QStringLiteral("72"));
    EXPECT_EQ(form.lineCountText(), QStringLiteral("4")); // 52 / 14 rounded
    EXPECT_EQ(form.alignHorizontal(), QStringLiteral("L"));
    EXPECT_EQ(form.alignVertical(), QStringLiteral("T"));
    EXPECT_EQ(form.bold(), false);
    EXPECT_TRUE(form.textApplies() && form.fontApplies() && form.fontSizeApplies() && form.indentApplies()
                && form.lineCountApplies() && form.columnWidthApplies());
    // The outcome of apply() is either a message or the writes. std::get throws if it holds the
    // other one, which fails the test.
    const auto writes = std::get<TableTitleEditWrites>(form.apply());
    ASSERT_EQ(writes.titles.size(), 1);
    EXPECT_EQ(writes.titles[0].rowIndex, 3);
    EXPECT_EQ(writes.titles[0].colIndex, 6);
    EXPECT_EQ(writes.titles[0].style, TableTitleStyle{});
    EXPECT_EQ(writes.columnWidths, (QList<std::pair<int, double>>{{6, 72.0}}));
    // The height is rebuilt from whole lines, so 52 becomes 4 × 14 = 56 even without an edit.
    EXPECT_EQ(writes.rowHeights, (QList<std::pair<int, double>>{{3, 56.0}}));
}

TEST(TableTitleEditFormTest, RowHeightsAreWholeLines)
{
    // The line count is the stored height divided by the line height, rounded, unless a count is
    // typed. It is then multiplied back and held between 18 and 400: 30 gives 2 lines and so 28,
    // while 99 typed lines would give 1386.
    const struct {
        double storedHeight;
        QString typedLines;
        double written;
    } cases[] = {
        {30, {}, 28},   // 30 / 14 = 2.1 lines
        {52, "1", 18},  // 14 raised to 18
        {52, "99", 400}, // limited to 400
        {0, {}, 18},    // no height stored at all: one line
    };
    for (const auto &c : cases) {
        FormTableLayoutForEntry layout = sampleLayout();
        layout.rowHeightsByIndex.insert(2, c.storedHeight);
        TableTitleEditForm form(layout, {{2, 4}});
        // An empty entry leaves the derived count in place; handing it to the form would set an
        // empty line count, which apply() refuses.
        if (!c.typedLines.isEmpty())
            form.setLineCountText(c.typedLines);
        const auto writes = std::get<TableTitleEditWrites>(form.apply());
        ASSERT_EQ(writes.rowHeights.size(), 1) << c.storedHeight;
        EXPECT_EQ(writes.rowHeights[0].second, c.written) << c.storedHeight << " " << c.typedLines.toStdString();
    }
    // The line height is 1.35 times the font size, held between 14 and 40: 10 would give 13.5, 20
    // gives 27, 96 would give 129.6.
    EXPECT_EQ(TableTitleEditForm::lineHeightForFont(10), 14);
    EXPECT_EQ(TableTitleEditForm::lineHeightForFont(20), 27);
    EXPECT_EQ(TableTitleEditForm::lineHeightForFont(96), 40);
}

TEST(TableTitleEditFormTest, MixedValuesKeepEachCellsOwn)
{
    FormTableLayoutForEntry layout = sampleLayout();
    // "Всего" and "из них" differ; a third cell shares "из них"'s text.
    layout.setTitleText(2, 5, QStringLiteral("из них"));
    layout.addTitleBlock(2, 5, 2, 5);
    TableTitleEditForm form(layout, {{2, 3}, {2, 4}, {2, 5}});
    EXPECT_EQ(form.dialogTitle(), QStringLiteral("Корректировка заголовков таблицы (3)"));
    // One differing text is enough to switch the text off for the form, even though two of the
    // three agree.
    EXPECT_FALSE(form.textApplies());
    EXPECT_EQ(form.text(), QString());
    EXPECT_EQ(form.previewText(), QStringLiteral("(разные значения)"));
    EXPECT_FALSE(form.alignHorizontal().has_value());
    // None of the three is bold, so the toggle sets bold for all. That edits one value, and the
    // texts and alignments that differ must still be written back from each cell.
    form.toggleBold();
    const auto writes = std::get<TableTitleEditWrites>(form.apply());
    ASSERT_EQ(writes.titles.size(), 3);
    EXPECT_EQ(writes.titles[0].style.text, QStringLiteral("Всего"));
    EXPECT_EQ(writes.titles[0].style.alignHorizontal, QStringLiteral("C"));
    EXPECT_EQ(writes.titles[1].style.text, QStringLiteral("из них"));
    EXPECT_EQ(writes.titles[1].style.alignHorizontal, QStringLiteral("L"));
    for (const auto &t : writes.titles)
        EXPECT_TRUE(t.style.fontBold);
    // All three share the row, the row height and the column width: a
    // shared row height is written once.
    EXPECT_EQ(writes.rowHeights.size(), 1);
    EXPECT_EQ(writes.columnWidths.size(), 3);
}

TEST(TableTitleEditFormTest, OneWritePerMergedAreaRowAndColumn)
{
    const FormTableLayoutForEntry layout = sampleLayout();
    // Two cells of "Наименование" in one column: one title, one width.
    TableTitleEditForm sameArea(layout, {{1, 1}, {3, 1}});
    const auto a = std::get<TableTitleEditWrites>(sameArea.apply());
    ASSERT_EQ(a.titles.size(), 1);
    EXPECT_EQ(a.titles[0].rowIndex, 1);
    EXPECT_EQ(a.titles[0].colIndex, 1);
    EXPECT_EQ(a.columnWidths, (QList<std::pair<int, double>>{{1, 72.0}}));
    // Rows 1 and 3 share the title but are separate rows, so each gets a height; row 2 was not a
    // target and gets none.
    EXPECT_EQ(a.rowHeights.size(), 2);
    // One cell of a title merged over four columns: only its own column and
    // row change size.
    TableTitleEditForm single(layout, {{1, 4}});
    // A decimal comma is accepted and written as 80.5.
    single.setColumnWidthText(QStringLiteral("80,5"));
    single.setLineCountText(QStringLiteral("2"));
    const auto b = std::get<TableTitleEditWrites>(single.apply());
    ASSERT_EQ(b.titles.size(), 1);
    EXPECT_EQ(b.titles[0].colIndex, 3); // the anchor
    EXPECT_EQ(b.columnWidths, (QList<std::pair<int, double>>{{4, 80.5}}));
    ASSERT_EQ(b.rowHeights.size(), 1);
    EXPECT_EQ(b.rowHeights[0].first, 1);
    // The title has font size 12, so a line is 16.2 high and two lines are 32.4. The product is
    // not exact in binary, so it is compared with a tolerance.
    EXPECT_DOUBLE_EQ(b.rowHeights[0].second, 2 * 12 * 1.35);
}

TEST(TableTitleEditFormTest, ValidationInOrder)
{
    // The checks run in the order size, indent, lines, width and stop at the first failure: with
    // size 97 and indent 10 both wrong, the message is about the size. The limits themselves are
    // allowed, as the last case shows with 4, 9, 99 and 800, and spaces round the width are
    // ignored.
    const struct {
        const char *name;
        QString size, indent, lines, width;
        std::optional<QString> message;
    } cases[] = {
        {"all valid", "12", "3", "2", "80,5", std::nullopt},
        {"size too small", "3", "3", "2", "80", "Размер шрифта: целое число 4…96"},
        {"size not whole", "10.5", "3", "2", "80", "Размер шрифта: целое число 4…96"},
        {"size first of two failures", "97", "10", "2", "80", "Размер шрифта: целое число 4…96"},
        {"indent", "12", "10", "2", "80", "Отступ слева: целое 0…9"},
        {"lines zero", "12", "0", "0", "80", "Число строк: 1…99"},
        {"lines empty", "12", "0", "", "80", "Число строк: 1…99"},
        {"width too small", "12", "0", "1", "10", "Ширина столбца: число 15…800"},
        {"width too large", "12", "0", "1", "800,5", "Ширина столбца: число 15…800"},
        {"width edge", "4", "9", "99", " 800 ", std::nullopt},
    };
    for (const auto &c : cases) {
        TableTitleEditForm form(sampleLayout(), {{2, 3}});
        form.setFontSizeText(c.size);
        form.setIndentText(c.indent);
        form.setLineCountText(c.lines);
        form.setColumnWidthText(c.width);
        const auto outcome = form.apply();
        if (c.message)
            EXPECT_EQ(std::get<QString>(outcome), *c.message) << c.name;
        else
            EXPECT_TRUE(std::holds_alternative<TableTitleEditWrites>(outcome)) << c.name;
    }
}

TEST(TableTitleEditFormTest, StoredValuesOutsideTheRules)
{
    FormTableLayoutForEntry layout = sampleLayout();
    FormTableTitleCellStyle odd;
    odd.fontSize = 120;
    odd.orientation = 2;
    odd.fontName = QStringLiteral("PT Serif");
    layout.setTitleStyle(2, 4, odd);
    layout.setTitleHorizontalAlign(2, 4, QStringLiteral("J"));
    TableTitleEditForm form(layout, {{2, 4}});
    // A size of 120 fails until corrected.
    EXPECT_EQ(std::get<QString>(form.apply()), QStringLiteral("Размер шрифта: целое число 4…96"));
    form.setFontSizeText(QStringLiteral("14"));
    // The stored J is shown as L, and the same L is written below, so saving replaces the stored
    // code.
    EXPECT_EQ(form.alignHorizontal(), QStringLiteral("L"));
    EXPECT_EQ(form.vertical(), false);
    // A font outside the usual ones is a tenth entry, and the chosen one.
    EXPECT_EQ(form.fontMenuItems().size(), 10);
    EXPECT_EQ(form.fontMenuItems().last(), QStringLiteral("PT Serif"));
    EXPECT_EQ(form.fontDropdownValue(), QStringLiteral("PT Serif"));
    const auto writes = std::get<TableTitleEditWrites>(form.apply());
    EXPECT_EQ(writes.titles[0].style.alignHorizontal, QStringLiteral("L"));
    // Orientation 2 counts as not vertical, so it is written back as 0 and not kept.
    EXPECT_EQ(writes.titles[0].style.orientation, 0);
    EXPECT_EQ(writes.titles[0].style.fontSize, 14);
}

TEST(TableTitleEditFormTest, NothingToWriteAndTheChecks)
{
    // Two targets that differ in everything but untouched: nothing to write.
    FormTableLayoutForEntry layout = sampleLayout();
    layout.columnWidthsByIndex.insert(3, 90);
    layout.rowHeightsByIndex.insert(1, 30);
    FormTableTitleCellStyle other;
    other.fontItalic = true;
    other.orientation = 1;
    other.fontName = QStringLiteral("Arial");
    layout.setTitleStyle(2, 4, other);
    layout.setTitleHorizontalAlign(2, 4, QStringLiteral("R"));
    layout.setTitleVerticalAlign(2, 4, QStringLiteral("B"));
    // The targets differ in width (90 against the default 72), height (30 against 52), font,
    // alignment and text, so no value is common to both.
    TableTitleEditForm form(layout, {{1, 3}, {2, 4}});
    EXPECT_FALSE(form.fontSizeApplies());
    EXPECT_EQ(form.fontSizeText(), QString());
    // The size field is empty here and still raises no message: a mixed value that was not touched
    // is neither checked nor written.
    EXPECT_TRUE(std::get<TableTitleEditWrites>(form.apply()).isEmpty());
    // Mixed turns on, on turns off; mixed never comes back.
    EXPECT_FALSE(form.bold().has_value());
    form.toggleBold();
    EXPECT_EQ(form.bold(), true);
    form.toggleBold();
    EXPECT_EQ(form.bold(), false);
    // Bold is now false for both, which is a chosen value and no longer a mixed one, so the titles
    // are written.
    EXPECT_FALSE(std::get<TableTitleEditWrites>(form.apply()).titles.isEmpty());
}

TEST(TableTitleEditFormTest, Preview)
{
    TableTitleEditForm form(sampleLayout(), {{2, 3}});
    EXPECT_EQ(form.previewText(), QStringLiteral("Всего"));
    form.setText(QString());
    // An empty text is previewed as one space, which differs from the note shown for mixed values.
    EXPECT_EQ(form.previewText(), QStringLiteral(" "));
    // The preview height is lines times line height, held between 36 and 120: one line of 14 gives
    // 36, five lines of 27 would give 135.
    form.setLineCountText(QStringLiteral("1"));
    EXPECT_EQ(form.previewHeight(), 36);  // 14 raised to 36
    form.setLineCountText(QStringLiteral("5"));
    form.setFontSizeText(QStringLiteral("20"));
    EXPECT_EQ(form.previewHeight(), 120); // 5 × 27 limited
    // A count that is not a number is taken as one line here and raises nothing.
    form.setLineCountText(QStringLiteral("x"));
    EXPECT_EQ(form.previewHeight(), 36);  // one line of 27
    form.toggleVertical();
    form.setIndentText(QStringLiteral("3"));
    // The preview style follows the values as typed, before anything is applied.
    EXPECT_EQ(form.previewStyle().orientation, 1);
    EXPECT_EQ(form.previewStyle().indent, 3);
    EXPECT_EQ(form.previewStyle().fontSize, 20);
}
