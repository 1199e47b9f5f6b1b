/*
 * Checks the small records and text rules shared across the program: quoted cell lines, control
 * records and violations, table title layouts, tree labels and the service login. Most tests run a
 * table of inputs against results worked out by hand. The layout tests are the largest part: they
 * set blocks, texts and styles on a FormTableLayoutForEntry and read them back cell by cell,
 * through title_maps or as a walk in key order, because what a cell shows depends on the blocks
 * laid over it.
 */
#include "shared/data/organisation_tree.h"
#include "shared/data/json.h"
#include "shared/data/control_record.h"
#include "shared/data/form_table_control_violation.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/data/legacy_quoted_cell_line.h"
#include "shared/data/medical_type_record.h"
#include "shared/data/service_login.h"

#include "core/utils/app_error.h"
#include "core/utils/crypto_utils.h"

#include "support/title_maps.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <vector>

TEST(LegacyCellLine, FormatAndParse)
{
    const QString line = formatLegacyQuotedCellLine({"12.5", "2024", "7", "1000", "4", "9"});
    EXPECT_EQ(line, R"("12.5","2024","7","1000","4","9")");
    EXPECT_EQ(parseLegacyQuotedCellLine(line), (QStringList{"12.5", "2024", "7", "1000", "4", "9"}));

    struct Case {
        QString line;
        bool accepted;
    };
    // A line needs six quoted fields. Blanks around the whole line, a carriage return and one
    // trailing comma are let through; a blank after a separating comma, a second trailing comma, a
    // semicolon or an unquoted field refuses the line.
    const Case cases[] = {
        {R"(  "1","2","3","4","5","6"  )", true},
        {"\"1\",\"2\",\"3\",\"4\",\"5\",\"6\"\r", true},
        {R"("1","2","3","4","5","6",)", true},
        {R"("1, 2","2","3","4","5","6")", true},
        {R"("","","","","","")", true},
        {R"("1","2","3","4","5")", false},
        {R"("1","2","3","4","5","6","7")", false},
        {R"("1", "2","3","4","5","6")", false},
        {R"("1","2","3","4","5","6)", false},
        {R"(1,"2","3","4","5","6")", false},
        {R"("1","2","3","4","5","6";)", false},
        {R"("1","2","3","4","5","6",,)", false},
        {"", false},
        {"   ", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(parseLegacyQuotedCellLine(c.line).has_value(), c.accepted) << c.line.toStdString();
    // A comma inside the quotes belongs to the field, so this line still has six fields and not
    // seven.
    EXPECT_EQ(parseLegacyQuotedCellLine(R"("1, 2","2","3","4","5","6")")->first(), "1, 2");
}

TEST(ControlRecords, OriginAndKind)
{
    using form_control_origin::fromDbValue;
    // Stored origins are matched without regard to case or surrounding blanks. Anything unknown,
    // empty or absent falls back to main, so reading a row never fails on its origin.
    EXPECT_EQ(fromDbValue(QString(" AI ")), FormControlOrigin::ai);
    EXPECT_EQ(fromDbValue(QString("Msk")), FormControlOrigin::msk);
    EXPECT_EQ(fromDbValue(QString("user")), FormControlOrigin::user);
    EXPECT_EQ(fromDbValue(QString("other")), FormControlOrigin::main);
    EXPECT_EQ(fromDbValue(QString("")), FormControlOrigin::main);
    EXPECT_EQ(fromDbValue(std::nullopt), FormControlOrigin::main);
    EXPECT_EQ(form_control_origin::label(FormControlOrigin::msk), "Росстат");

    ControlRecord r;
    // The kind is not stored but follows from which names are filled: none gives interForm, a form
    // alone interTable, a form and a table intraTable.
    EXPECT_EQ(r.kind(), FormControlKind::interForm);
    r.formName = "Ф11";
    EXPECT_EQ(r.kind(), FormControlKind::interTable);
    r.tableName = "(1000)";
    EXPECT_EQ(r.kind(), FormControlKind::intraTable);
    EXPECT_EQ(form_control_kind::fromName("interTable"), FormControlKind::interTable);
    EXPECT_EQ(form_control_list_filter::fromName("byTable"), FormControlListFilter::byTable);
    // Unlike the stored origin, a filter name must match in case.
    EXPECT_FALSE(form_control_list_filter::fromName("ByTable").has_value());
}

TEST(ControlRecords, CopyKeepsIdentity)
{
    ControlRecord stored;
    stored.id = 4;
    stored.formName = "Ф11";
    stored.leftExpression = "a";
    stored.origin = FormControlOrigin::user;
    stored.userName = "ivanov";
    ControlRecord::Changes changes;
    changes.relation = ">=";
    changes.origin = FormControlOrigin::ai;
    // Only fields set in Changes are replaced: the relation and the origin change, while the id,
    // the user name and the left side come over from the stored record.
    const ControlRecord changed = stored.copyWith(changes);
    EXPECT_EQ(changed.relation, ">=");
    EXPECT_EQ(changed.origin, FormControlOrigin::ai);
    EXPECT_EQ(changed.id, 4);
    EXPECT_EQ(changed.userName, "ivanov");
    EXPECT_EQ(changed.leftExpression, "a");
}

TEST(ControlViolations, DigitsAndHeaders)
{
    FormTableControlViolation v;
    v.digits = "5 <> 7\tстр. 3";
    v.notComputed = true;
    // The raw digits end at the tab, so "стр. 3" is left out; the display form adds the "not
    // computed" mark in front of that shortened text.
    EXPECT_EQ(v.digitsRaw(), "5 <> 7");
    EXPECT_EQ(v.digitsForDisplay(), "не вычисл.: 5 <> 7");
    v.notComputed = false;
    v.digits = "5 <> 7";
    EXPECT_EQ(v.digitsForDisplay(), "5 <> 7");

    // A header row travels in the same list type as real violations, with control id 0 and no
    // digits to show.
    const auto h = FormTableControlViolation::sectionHeader("Форма Ф11");
    EXPECT_TRUE(h.isSectionHeader);
    EXPECT_EQ(h.controlId, 0);
    EXPECT_EQ(h.comment, "Форма Ф11");
    EXPECT_EQ(h.digitsForDisplay(), "");

    v.leftCellKeys = {"3_4", "1_2"};
    v.reason = "не удалось вычислить сторону контроля";
    EXPECT_EQ(FormTableControlViolation::fromJson(v.toJson()), v);
    // Keys are written sorted, whatever order they were set in, so equal violations give the same
    // text. The round trip above still compares equal.
    EXPECT_EQ(v.toJson()["leftCellKeys"], Json::parse(R"(["1_2", "3_4"])"));
    // A number in the key list is refused, not turned into a text.
    EXPECT_THROW(FormTableControlViolation::fromJson(Json::parse(R"({"leftCellKeys": [1]})")), AppError);
}

// A stored merge end far away (a damaged file, a hostile request) once made
// every read of the table's layout walk billions of cells.
TEST(TableLayout, FarMergeEndsStopAtTheTable)
{
    struct Case {
        int endRow, endColumn;
        qsizetype covered;
    };
    // The block starts at 2_2 in a table of 10 by 20. A far end row is cut to 10, so rows 2 to 10
    // give 9 cells; a far end column is cut to 20, giving 19; both together give 9 * 19. An end
    // far above stops at row 0, which leaves rows 0, 1 and 2.
    for (const Case &c : {Case{2147483647, 2, 9}, Case{2, 2147483647, 19}, Case{-2147483647, 2, 3},
                          Case{2147483647, 2147483647, 9 * 19}}) {
        SCOPED_TRACE(std::to_string(c.endRow) + " " + std::to_string(c.endColumn));
        FormTableLayoutForEntry l;
        l.totalRows = 10;
        l.totalColumns = 20;
        l.fixedRows = 2;
        l.addTitleBlock(2, 2, c.endRow, c.endColumn);
        EXPECT_EQ(title_maps::anchors(l).size(), c.covered);
    }
    // Without a known extent a block still stays within a sane size.
    FormTableLayoutForEntry bare;
    // With no totals set there is no table edge to cut at, so a fixed cap has to hold: at most
    // 1001 cells, as many as rows 0 to 1000.
    bare.addTitleBlock(0, 0, 2147483647, 0);
    EXPECT_LE(title_maps::anchors(bare).size(), 1001);
}

TEST(TableLayout, MergedTitles)
{
    FormTableLayoutForEntry l;
    // A block anchored at 2_3 whose end lies above and to the left of it.
    l.addTitleBlock(2, 3, 1, 2);
    l.setTitleText(2, 3, "\xEF\xBB\xBF Заголовок\u00A0 ");
    // A text may be set on a covered cell. It is kept and titleAt still returns it, but
    // displayTitleAt gives an empty text.
    l.setTitleText(1, 2, "скрытый");
    l.setTitleHorizontalAlign(2, 3, "C");
    FormTableTitleCellStyle bold;
    bold.fontBold = true;
    l.setTitleStyle(2, 3, bold);

    EXPECT_EQ(l.titleAnchorKey(1, 2), "2_3");
    // A cell in no block is its own anchor.
    EXPECT_EQ(l.titleAnchorKey(5, 5), "5_5");
    EXPECT_EQ(l.titleAnchorIndices(1, 3), std::make_pair(2, 3));
    EXPECT_EQ(title_maps::covers(l), (QSet<QString>{"1_2", "1_3", "2_2"}));
    EXPECT_EQ(l.titleAt(2, 3), QString::fromUtf8(" Заголовок").trimmed());
    EXPECT_EQ(l.displayTitleAt(1, 2), "");
    EXPECT_EQ(l.titleAt(1, 2), "скрытый");
    // Alignment and style are looked up at the anchor, so 1_2 answers with the "C" set on 2_3,
    // whereas its text is its own. Where nothing was set the answers are "L", "T" and a default
    // style.
    EXPECT_EQ(l.titleHorizontalAlignCode(1, 2), "C");
    EXPECT_EQ(l.titleHorizontalAlignCode(4, 4), "L");
    EXPECT_EQ(l.titleVerticalAlignCode(1, 2), "T");
    EXPECT_TRUE(l.titleStyleFor(2, 2).fontBold);
    EXPECT_EQ(l.titleStyleFor(4, 4), FormTableTitleCellStyle{});
    // Byte order marks go, a no-break space becomes a plain one, and the ends are trimmed.
    EXPECT_EQ(FormTableLayoutForEntry::normalizeTitleText("\uFEFFa\u00A0b\uFEFF "), "a b");

}

// Blocks set over one another: each cell follows the latest block that takes
// it, and a cell once covered stays covered, also as a later block's anchor.
TEST(TableLayout, OverlappingBlocksAndTheirCovers)
{
    FormTableLayoutForEntry l;
    l.totalRows = 6;
    l.totalColumns = 6;
    l.fixedRows = 3;
    l.fixedColumns = 3;
    l.addTitleBlock(3, 3, 1, 1); // the end above and to the left
    l.addTitleBlock(2, 2, 3, 3); // inside the first
    // By now the first block has claimed all of rows 1 to 3 and columns 1 to 3, and the second has
    // taken 2_2 to 3_3 from it. This one takes 1_3 from the first and adds 1_4, which lies outside
    // both.
    l.addTitleBlock(1, 3, 1, 4); // its anchor a cover of the first
    l.setTitleText(2, 2, "внутри");
    l.setTitleText(1, 2, " над покрытой ");
    l.setTitleHorizontalAlign(3, 3, "R");
    l.setTitleHorizontalAlign(2, 2, "C");
    l.setTitleVerticalAlign(1, 3, "B");

    // Anchors are not followed in a chain: 1_1 still points at 3_3 although 3_3 itself now belongs
    // to 2_2.
    EXPECT_EQ(title_maps::anchors(l),
              (QMap<QString, QString>{{"1_1", "3_3"}, {"1_2", "3_3"}, {"1_3", "1_3"}, {"1_4", "1_3"}, {"2_1", "3_3"},
                                      {"2_2", "2_2"}, {"2_3", "2_2"}, {"3_1", "3_3"}, {"3_2", "2_2"}, {"3_3", "2_2"}}));
    // Covers are only ever added here. 2_2 and 1_3 are anchors of their own blocks, yet stay
    // covered by the first one, and 3_3 is covered by the second.
    EXPECT_EQ(title_maps::covers(l), (QSet<QString>{"1_1", "1_2", "1_3", "1_4", "2_1", "2_2", "2_3", "3_1", "3_2", "3_3"}));
    struct Case {
        int row, column;
        std::pair<int, int> anchor;
        const char *title, *shown, *horizontal, *vertical;
    };
    // 1_1 reads "R" from its anchor 3_3, while 3_3 reads "C", since its own anchor is now 2_2. The
    // text "внутри" is stored on 2_2 but not shown, because that cell is covered. 1_4 takes "B"
    // from 1_3 and the default "L".
    for (const Case &c : {Case{1, 1, {3, 3}, "", "", "R", "T"}, Case{3, 3, {2, 2}, "", "", "C", "T"},
                          Case{1, 2, {3, 3}, "над покрытой", "", "R", "T"}, Case{2, 2, {2, 2}, "внутри", "", "C", "T"},
                          Case{1, 4, {1, 3}, "", "", "L", "B"}, Case{5, 5, {5, 5}, "", "", "L", "T"}}) {
        SCOPED_TRACE(std::to_string(c.row) + "_" + std::to_string(c.column));
        EXPECT_EQ(l.titleAnchorIndices(c.row, c.column), c.anchor);
        EXPECT_EQ(l.titleAnchorKey(c.row, c.column), FormTableLayoutForEntry::titleKey(c.anchor.first, c.anchor.second));
        EXPECT_EQ(l.titleAt(c.row, c.column), QString::fromUtf8(c.title));
        EXPECT_EQ(l.displayTitleAt(c.row, c.column), QString::fromUtf8(c.shown));
        EXPECT_EQ(l.titleHorizontalAlignCode(c.row, c.column), c.horizontal);
        EXPECT_EQ(l.titleVerticalAlignCode(c.row, c.column), c.vertical);
    }
    // The stored text keeps its blanks; titleAt trims them on reading.
    EXPECT_EQ(l.storedTitleText(1, 2), " над покрытой ");
    EXPECT_TRUE(l.isTitleCover(2, 2));
    EXPECT_FALSE(l.isTitleCover(5, 5));
}

// Rows and columns at or below zero are cells like any other.
TEST(TableLayout, ZeroAndNegativeIndices)
{
    FormTableLayoutForEntry l;
    // The end row -1 is cut to 0, so the block takes 0_0 and 0_1 and nothing in row -1. Single
    // cells with negative indices can still be set, as the next lines do.
    l.addTitleBlock(0, 0, -1, 1);
    l.setTitleText(0, 0, "ноль");
    l.setTitleText(-2, -3, "минус");
    l.setTitleStyle(0, 0, FormTableTitleCellStyle{"Arial", 9, true, false, 0, 0});
    EXPECT_EQ(title_maps::anchors(l), (QMap<QString, QString>{{"0_0", "0_0"}, {"0_1", "0_0"}}));
    EXPECT_EQ(l.titleAnchorKey(0, 1), "0_0");
    EXPECT_EQ(l.titleAt(-2, -3), "минус");
    EXPECT_EQ(l.titleAt(-3, -2), "");
    EXPECT_EQ(l.titleAt(0, 0), "ноль");
    EXPECT_TRUE(l.titleStyleFor(0, 1).fontBold);
    // The smallest int is written as a difference because 2147483648 does not fit an int literal's
    // type before the minus is applied.
    EXPECT_EQ(l.titleAnchorKey(-2147483647 - 1, 2147483647), "-2147483648_2147483647");
}

TEST(TableLayout, KeysAsTexts)
{
    using L = FormTableLayoutForEntry;
    for (const char *good : {"0_0", "1_2", "-1_0", "12_305", "2147483647_-2147483648"}) {
        const auto at = L::titleKeyIndices(QString::fromLatin1(good));
        ASSERT_TRUE(at) << good;
        // Reading a key and writing it back must give the same text, and both overloads must agree
        // on the indices.
        EXPECT_EQ(L::titleKey(at->first, at->second), good);
        EXPECT_EQ(L::titleKeyIndices(std::string_view(good)), at);
    }
    // Only the exact spelling titleKey writes is a key. Were "01_2" or "-0_1" accepted, one cell
    // would have several keys. Numbers one past either end of int are refused, not wrapped.
    for (const char *odd : {"", "_", "1", "1_", "_1", "01_2", "1_02", "+1_2", " 1_2", "1_2 ", "-0_1", "1_-0", "1_2_3",
                            "a_b", "1-2", "2147483648_1", "1_-2147483649", "99999999999_1", "1._2"}) {
        EXPECT_FALSE(L::titleKeyIndices(QString::fromLatin1(odd))) << odd;
        EXPECT_FALSE(L::titleKeyIndices(std::string_view(odd))) << odd;
    }
    // The order of the keys as texts, not as numbers.
    EXPECT_TRUE(L::titleKeyLess(10, 1, 1, 1));
    // A digit sorts before the underscore, so "10_1" comes before "1_1"; "1_1" is a prefix of
    // "1_10" and comes first; the minus sorts before any digit; and "1_10" precedes "1_2" because
    // 1 is less than 2.
    EXPECT_TRUE(L::titleKeyLess(1, 1, 1, 10));
    EXPECT_TRUE(L::titleKeyLess(-1, 5, 0, 0));
    EXPECT_TRUE(L::titleKeyLess(1, 10, 1, 2));
    EXPECT_FALSE(L::titleKeyLess(2, 2, 2, 2));

    // A walk in key order gives the cells as their keys sort as texts.
    FormTableLayoutForEntry l;
    QStringList expected;
    // Values that share leading digits, such as 1, 10, 100 and 101, are where text order and
    // number order part. Fifteen values in both places make 225 cells.
    const int values[] = {0, 1, 2, 9, 10, 11, 19, 100, 101, -1, -10, -2, 2147483647, -2147483647 - 1, 1000000000};
    for (const int r : values)
        for (const int c : values) {
            // An empty text is enough to create a cell, so the walk must visit it.
            l.setTitleText(r, c, QString());
            expected << L::titleKey(r, c);
        }
    expected.sort();
    QStringList walked;
    l.forEachTitleCellInKeyOrder([&walked](const FormTableTitleCell &c) { walked << L::titleKey(c.row, c.column); });
    EXPECT_EQ(walked, expected);
}

// Layouts are equal by what they hold, whatever order it was set in; a part
// set to its default is still a part.
TEST(TableLayout, EqualityByContent)
{
    // No step overwrites what another sets, so running them backwards must build an equal layout.
    // The steps hold l by reference and therefore have to run before it is returned.
    const auto build = [](bool reversed) {
        FormTableLayoutForEntry l;
        std::vector<std::function<void()>> steps{
            [&l] { l.setTitleText(1, 1, "А"); },
            [&l] { l.setTitleText(2, 1, ""); },
            [&l] { l.setTitleHorizontalAlign(1, 1, "C"); },
            [&l] { l.setTitleVerticalAlign(2, 1, "B"); },
            [&l] { l.setTitleStyle(1, 1, FormTableTitleCellStyle{"Arial", 8, false, true, 1, 2}); },
            [&l] { l.setTitleStyle(2, 1, FormTableTitleCellStyle{"Times", 8, false, false, 0, 0}); },
            [&l] { l.setTitleAnchor(3, 1, 2, 1); },
            [&l] { l.markTitleCover(3, 1); },
        };
        if (reversed)
            std::reverse(steps.begin(), steps.end());
        for (const auto &step : steps)
            step();
        return l;
    };
    const FormTableLayoutForEntry a = build(false);
    EXPECT_EQ(a, build(true));
    // The steps touch 1_1, 2_1 and 3_1; several parts set on one cell still count as one cell.
    EXPECT_EQ(a.titleCellCount(), 3);
    // Every change must make the copy differ, also those that store a default: "L" on a cell
    // without a horizontal alignment, or a cell named as its own anchor, reads the same as before
    // but is now held.
    const std::vector<std::function<void(FormTableLayoutForEntry &)>> changes{
        [](FormTableLayoutForEntry &l) { l.setTitleText(5, 5, ""); },
        [](FormTableLayoutForEntry &l) { l.setTitleHorizontalAlign(2, 1, "L"); },
        [](FormTableLayoutForEntry &l) { l.setTitleVerticalAlign(2, 1, "T"); },
        [](FormTableLayoutForEntry &l) { l.setTitleStyle(2, 1, FormTableTitleCellStyle{}); },
        [](FormTableLayoutForEntry &l) { l.setTitleAnchor(1, 1, 1, 1); },
        [](FormTableLayoutForEntry &l) { l.setTitleAnchor(3, 1, 2, 2); },
        [](FormTableLayoutForEntry &l) { l.markTitleCover(2, 1); },
        [](FormTableLayoutForEntry &l) { l.setTitleText(1, 1, "Б"); },
        [](FormTableLayoutForEntry &l) { l.totalRows = 4; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        FormTableLayoutForEntry b = a;
        changes[i](b);
        EXPECT_NE(a, b) << i;
        // Asked both ways round, so a comparison that only looks for the left side's cells in the
        // right one would be caught.
        EXPECT_NE(b, a) << i;
    }
    // Setting a part again with the same value changes nothing.
    FormTableLayoutForEntry same = a;
    same.setTitleStyle(1, 1, FormTableTitleCellStyle{"Arial", 8, false, true, 1, 2});
    same.setTitleHorizontalAlign(1, 1, "C");
    EXPECT_EQ(same, a);
}

TEST(TreeRecords, SummaryNodesAndDropdownLabels)
{
    AdministrationTreeNode node{{1, "Район", std::nullopt, 0, false, 0, ""}, {}};
    node.children << AdministrationTreeNode{{2, "ЦРБ", 1, 3, false, 0, "x"}, {}};
    // The conversion goes down through the children and keeps the nesting.
    const OrganisationTreeNode s = OrganisationTreeNode::fromTreeNode(node);
    EXPECT_EQ(s.id, 1);
    EXPECT_EQ(s.title, "Район");
    ASSERT_EQ(s.children.size(), 1);
    EXPECT_EQ(s.children[0].id, 2);
    EXPECT_EQ(s.children[0].title, "ЦРБ");

    // The depth sets the prefix: 2 gives two dashes and a blank, 0 gives the bare title.
    EXPECT_EQ(MedicalTypeDropdownRow::labelFor("Детские", 2), "-- Детские");
    EXPECT_EQ(MedicalTypeDropdownRow::labelFor("Больницы", 0), "Больницы");
}

TEST(ServiceLogin, ReservedLoginAndManagerPassword)
{
    // Case and outer blanks do not matter, but the whole name must match: "manager1" is free to
    // use.
    EXPECT_TRUE(isReservedServiceLogin("  Manager "));
    EXPECT_FALSE(isReservedServiceLogin("manager1"));
    EXPECT_FALSE(isReservedServiceLogin("ivanov"));

    // An empty or blank stored password matches nothing, not even the same blank input.
    EXPECT_FALSE(managerPasswordMatches("", ""));
    EXPECT_FALSE(managerPasswordMatches("x", ""));
    EXPECT_FALSE(managerPasswordMatches("   ", "   "));
    const QString hash = crypto::hashSecret(" пароль ", 1000);
    // Blanks are part of the password: the hash was made with them, so the trimmed word does not
    // match.
    EXPECT_TRUE(managerPasswordMatches(" пароль ", hash));
    EXPECT_FALSE(managerPasswordMatches("пароль", hash));
    // A stored value that is not a hash is compared as plain text, with case kept.
    EXPECT_TRUE(managerPasswordMatches("clear", "clear"));
    EXPECT_FALSE(managerPasswordMatches("Clear", "clear"));
}
