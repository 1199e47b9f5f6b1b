/*
 * Checks the pure text functions behind the control sections, without a database: each test passes
 * values in and compares the returned text. The functions build on each other, since a decoding is
 * first cut into header, row and column lines, and these slices then become an operand with
 * glossary labels. The glossary passed to the labelled operands keeps its numbering from one call
 * to the next, so the order of those calls decides the expected labels. Many comparisons are
 * exact, down to line breaks and dashes.
 */
#include "features/ai_review/domain/control_ai_prompt_sections.h"

#include <gtest/gtest.h>

namespace {

using namespace control_ai_sections;

// Leaves the id unset, which is why the section text below starts with "id=new".
ControlRecord intra(const QString &left, const QString &right, const QString &cycl)
{
    ControlRecord r;
    r.formName = QStringLiteral("Ф11");
    r.tableName = QStringLiteral("(1000)");
    r.leftExpression = left;
    r.rightExpression = right;
    r.cycl = cycl;
    return r;
}

TEST(ControlAiPromptSections, TableMarkerCore)
{
    // Nested brackets and blanks around the number are removed and one pair of square brackets is
    // put back. When nothing is left inside, as in the last two cases, the input comes back with
    // just its outer blanks trimmed.
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("((1000))"), QStringLiteral("[1000]")},
        {QStringLiteral(" [ (2000) ] "), QStringLiteral("[2000]")},
        {QStringLiteral("1000"), QStringLiteral("[1000]")},
        {QStringLiteral("()"), QStringLiteral("()")},
        {QStringLiteral(" [] "), QStringLiteral("[]")},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(tableInnerForPrepare(in), out) << in.toStdString();
}

TEST(ControlAiPromptSections, CycleHintOnlyForRowCycleOverColumns)
{
    // The hint needs three things together: an intra-table control, a cycle over rows and a column
    // in the expressions. Each of the next two cases breaks one of them.
    EXPECT_TRUE(needsCycleHint(FormControlKind::intraTable,
                               intra(QStringLiteral("ГР4"), QStringLiteral("ГР[7..9]"), QStringLiteral("СТР[1..27]"))));
    EXPECT_FALSE(needsCycleHint(FormControlKind::intraTable,
                                intra(QStringLiteral("ГР4"), QStringLiteral("ГР[7..9]"), QStringLiteral("ГР[1..3]"))));
    EXPECT_FALSE(needsCycleHint(FormControlKind::interTable,
                                intra(QStringLiteral("ГР4"), QStringLiteral("ГР7"), QStringLiteral("СТР[1..27]"))));
    // Lower-case spelling counts too, and a column on one side is enough: the left side here names
    // a row.
    EXPECT_TRUE(needsCycleHint(FormControlKind::intraTable,
                               intra(QStringLiteral("стр1"), QStringLiteral("гр2"), QStringLiteral("стр[1..2]"))));
}

TEST(ControlAiPromptSections, ControlSectionText)
{
    ControlSectionInput in;
    in.record = intra(QStringLiteral("ГР4"), QStringLiteral("ГР[7..9]"), QStringLiteral("СТР[1..27]"));
    in.record.comment = QStringLiteral("гр.4 = гр.7-9");
    in.record.relation = QStringLiteral(">=");
    in.formTitle = QStringLiteral("Сведения");
    // No error text is set, so the section falls back to the word "ошибка" in the brackets.
    in.valid = false;
    in.leftDecoding = QStringLiteral("L");
    in.rightDecoding = QStringLiteral("R");
    in.cyclDecoding = QStringLiteral("(нет операндов)");
    EXPECT_EQ(controlSection(in),
              QStringLiteral("## Контроль id=new\n- Тип: intraTable\n- Форма (имя в БД): Ф11 («Сведения»)\n"
                             "- Таблица (имя в БД): (1000)\n- Комментарий: гр.4 = гр.7-9\n- Знак: >=\n"
                             "- Структурно валиден (ControlValidator): нет (ошибка)\n- Левая часть:\nL\n"
                             "- Правая часть:\nR\n- Цикл:\n(нет операндов)\n"
                             "  (При цикле по СТР: **ГР** сравниваются **в каждой строке** цикла, не как суммы "
                             "[Ст…] по столбцам.)\n"));
    // Another kind drops the cycle hint although the cycle is still over rows. The names cleared
    // below are written as a dash, so the lines themselves stay in place.
    in.kind = FormControlKind::interForm;
    in.record.id = 42;
    in.record.formName.reset();
    in.formTitle.reset();
    in.record.tableName.reset();
    in.valid = true;
    const QString s = controlSection(in);
    SCOPED_TRACE(s.toStdString());
    EXPECT_TRUE(s.startsWith(QStringLiteral("## Контроль id=42\n- Тип: interForm\n- Форма (имя в БД): —\n"
                                            "- Таблица (имя в БД): —\n")));
    EXPECT_TRUE(s.contains(QStringLiteral("(ControlValidator): да\n")));
    EXPECT_TRUE(s.endsWith(QStringLiteral("- Цикл:\n(нет операндов)\n")));
}

TEST(ControlAiPromptSections, UncoveredSection)
{
    EXPECT_EQ(uncoveredSection({}),
              QStringLiteral("## Непокрытые ячейки области данных\n"
                             "(все ячейки упоминаются в выбранных контролях или нет области данных)"));
    // Keys are sorted as text and not as numbers: "10_c2" comes before "4_c10" because 1 sorts
    // before 4, and "4_c10" before "4_c3" for the same reason.
    EXPECT_EQ(uncoveredSection({QStringLiteral("4_c3"), QStringLiteral("10_c2"), QStringLiteral("4_c10")}),
              QStringLiteral("## Непокрытые ячейки области данных (ключи gridRow_cN)\n- 10_c2\n- 4_c10\n- 4_c3"));
    // Zero padding makes text order equal to number order here, so the key at the limit can be
    // predicted.
    QStringList many;
    for (int i = 0; i < 503; ++i)
        many << QStringLiteral("%1_c1").arg(i, 4, 10, QLatin1Char('0'));
    const QStringList lines = uncoveredSection(many).split(QLatin1Char('\n'));
    // One heading, 500 keys and one closing line for the 3 keys over the limit. With the heading
    // at index 0, index 500 holds key 0499.
    ASSERT_EQ(lines.size(), 1 + 500 + 1);
    EXPECT_EQ(lines[500], QStringLiteral("- 0499_c1"));
    EXPECT_EQ(lines.last(), QStringLiteral("… и ещё 3"));
}

TEST(ControlAiPromptSections, CellCatalogLineWritesDashForMissingTitles)
{
    // The arguments are data row, data column, grid row and grid column. The data row and the grid
    // row differ, 2 and 5, so swapping them would show.
    EXPECT_EQ(cellCatalogLine(2, 4, 5, 4, QStringLiteral("Всего"), QString()),
              QStringLiteral("стр.2 гр.4 (полная сетка макета: строка 5, колонка 4) — строка: Всего; графа: —"));
}

TEST(ControlAiPromptSections, SlicingAndLabelledOperands)
{
    // Includes lines the slicing has to drop: notes in brackets, a line that starts with neither
    // prefix, blank lines and trailing blanks. "стр. 2" with a space after the prefix still counts
    // as a row.
    const QString decoding = QStringLiteral("Форма Ф11, таблица (1000)\n\nСтроки:\n(логический индекс стр.N)\n"
                                            "стр.1 -> Всего -> 1.0  \nпрочее\nстр. 2 -> Из них -> 1.1\n"
                                            "Графы:\nгр.4 -> Число\n(Подпись из шапки)\nгр.5");
    const AxisSlices s = sliceDecodedAxes(decoding);
    EXPECT_EQ(s.headerLines, QStringList{QStringLiteral("Форма Ф11, таблица (1000)")});
    EXPECT_EQ(s.rowLines, (QStringList{QStringLiteral("стр.1 -> Всего -> 1.0"), QStringLiteral("стр. 2 -> Из них -> 1.1")}));
    EXPECT_EQ(s.columnLines, (QStringList{QStringLiteral("гр.4 -> Число"), QStringLiteral("гр.5")}));
    EXPECT_TRUE(decodingHasAxisHeader(decoding));
    EXPECT_FALSE(decodingHasAxisHeader(QStringLiteral("стр.1")));

    // The column heading ends the header by itself when there is no row heading.
    const AxisSlices onlyCols = sliceDecodedAxes(QStringLiteral("h\nГрафы:\nгр.3"));
    EXPECT_EQ(onlyCols.headerLines, QStringList{QStringLiteral("h")});
    EXPECT_TRUE(onlyCols.rowLines.isEmpty());
    EXPECT_EQ(onlyCols.columnLines, QStringList{QStringLiteral("гр.3")});

    EXPECT_TRUE(operandMayProduceAxisSlices(QStringLiteral("Ф11Т[1000]"), QStringLiteral("Ф11Т[1000]")));
    // A decoding that merely repeats the operand, blanks aside, offers nothing to slice. The case
    // above has equal texts too but names a table, and that is enough to try.
    EXPECT_FALSE(operandMayProduceAxisSlices(QStringLiteral("ABC"), QStringLiteral(" ABC ")));
    EXPECT_TRUE(operandMayProduceAxisSlices(QStringLiteral("ABC"), QStringLiteral("x")));

    ControlAiAxisGlossary g;
    g.begin();
    // An intra-table operand leaves out the context line. Its two rows and two columns take the
    // first labels of each axis.
    const QString a = labelledOperand(g, FormControlKind::intraTable, QStringLiteral("Ф11"), QStringLiteral("(1000)"),
                                      QStringLiteral("СТР[1..2]ГР4"), s);
    EXPECT_EQ(a, QStringLiteral("- операнд: СТР[1..2]ГР4\n  строки области: [Ст1], [Ст2], см. справочник.\n"
                                "  графы: [Гр1], [Гр2], см. справочник."));
    // The first row line is used again under another kind and without a table name, so it counts
    // as a different row and gets [Ст3] instead of [Ст1]. The header is now written out as
    // context, and the empty column list becomes a dash.
    const QString b = labelledOperand(g, FormControlKind::interTable, QStringLiteral("Ф11"), QString(),
                                      QStringLiteral("Т[1000]СТР1"), {s.headerLines, {s.rowLines[0]}, {}});
    EXPECT_EQ(b, QStringLiteral("- операнд: Т[1000]СТР1\n  контекст расшифровки: Форма Ф11, таблица (1000)\n\n"
                                "  строки области: [Ст3], см. справочник.\n  графы: —, см. справочник."));

    // Each line of the decoding is indented, not just the first, so the text stays inside its list
    // item.
    EXPECT_EQ(plainOperand(QStringLiteral("X"), QStringLiteral("a\nb")),
              QStringLiteral("- операнд: X\n  расшифровка:\n  a\n  b"));
}

} // namespace
