/*
 * Checks the text format of report forms in both directions: buildFileContent turns form data into
 * text, and parseContent or parseFile turns text back into form data. The golden file, replacement
 * and size cases write and then read, so they pin both what survives the trip and what is
 * normalised on the way. The reading rules feed hand-written text to the parser alone, which
 * reaches odd line ends, unreadable numbers and short lines. The last case pins the refusals by
 * their exact messages, so a change of wording breaks it too.
 */
#include "features/report_forms/domain/frs_file_service.h"

#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "report_forms_test_data.h"

#include <gtest/gtest.h>

TEST(FrsFileServiceTest, GoldenFileIsWrittenAndReadBackFieldForField)
{
    const FrsFormData form = sampleFrsForm();
    const QString text = FrsFileService().buildFileContent(form);
    expectGolden(QStringLiteral("form_f30.frs"), encodeCp1251Bytes(text));
    // Reads the golden file rather than the text built above, so decoding from CP1251 is covered
    // as well, and the whole sample has to come back equal.
    EXPECT_EQ(FrsFileService().parseFile(goldenPath(QStringLiteral("form_f30.frs"))), form);
}

TEST(FrsFileServiceTest, FieldSeparatorsAndColonsAreReplacedOnWriting)
{
    FrsFormData form;
    form.formName = QStringLiteral("Ф1");
    // "#" separates the fields of a line, so a title may not carry it: it becomes "№", the colon
    // is dropped, and "Отчёт #2: итоги" comes back as "Отчёт №2 итоги".
    form.title = QStringLiteral("Отчёт #2: итоги");
    FrsTableData t;
    t.name = QStringLiteral("(1#2)");
    // A line break inside a title would end the line early. The break and the runs of blanks each
    // come back as one space.
    t.title = QStringLiteral("Таблица\r\nраз  #  два");
    TableTitleCell h;
    h.rowIndex = 1;
    h.colIndex = 1;
    h.mergeToRow = 1;
    h.mergeToCol = 1;
    h.fontName = QStringLiteral("Arial#Cyr:");
    h.text = QStringLiteral("а#б:в");
    t.titles = {h};
    // The second cell covers the empty results: a font name of a lone colon has nothing left once
    // the colon goes and comes back as "Arial Cyr", and an empty text comes back as one space.
    TableTitleCell empty = h;
    empty.colIndex = empty.mergeToCol = 2;
    empty.fontName = QStringLiteral(":");
    empty.text = QString();
    t.titles.append(empty);
    form.tables = {t};

    const FrsFormData back = FrsFileService().parseContent(FrsFileService().buildFileContent(form));
    EXPECT_EQ(back.title, QStringLiteral("Отчёт №2 итоги"));
    ASSERT_EQ(back.tables.size(), 1);
    EXPECT_EQ(back.tables[0].name, QStringLiteral("(1№2)"));
    EXPECT_EQ(back.tables[0].title, QStringLiteral("Таблица раз № два"));
    ASSERT_EQ(back.tables[0].titles.size(), 2);
    EXPECT_EQ(back.tables[0].titles[0].fontName, QStringLiteral("Arial№Cyr"));
    // The title text is the rest of the line: "#" survives, the colon goes.
    EXPECT_EQ(back.tables[0].titles[0].text, QStringLiteral("а#бв"));
    EXPECT_EQ(back.tables[0].titles[1].fontName, QStringLiteral("Arial Cyr"));
    EXPECT_EQ(back.tables[0].titles[1].text, QStringLiteral(" "));
}

TEST(FrsFileServiceTest, ReadingRules)
{
    // Each case brings its own check, so it asserts just the fields its text is about; the name
    // goes into the trace of a failure.
    struct Case {
        const char *name;
        QString text;
        std::function<void(const FrsFormData &)> check;
    };
    const QList<Case> cases = {
        {"only exactly Нет is not calculated, lower case too", QStringLiteral("ф1#T#нет\r\n"),
         [](const FrsFormData &f) {
             EXPECT_EQ(f.formName, QStringLiteral("Ф1"));
             EXPECT_TRUE(f.calculated);
         }},
        {"Нет", QStringLiteral("Ф1#T#Нет"), [](const FrsFormData &f) { EXPECT_FALSE(f.calculated); }},
        {"Да", QStringLiteral("Ф1#T#Да#лишнее"), [](const FrsFormData &f) { EXPECT_TRUE(f.calculated); }},
        {"seven fields give scan 0, eight the scan",
         QStringLiteral("Ф1#T#Нет\n(1)#A#0#0#1#2#True\n(2)#B#0#0#x#3#true#5\n"),
         [](const FrsFormData &f) {
             // The first table line ends at the seventh field, so its scan is 0. In the second,
             // "x" is no number and gives 0 fixed columns, and "true" in lower case does not count
             // as True.
             ASSERT_EQ(f.tables.size(), 2);
             EXPECT_EQ(f.tables[0].scan, 0);
             EXPECT_TRUE(f.tables[0].floatType);
             EXPECT_EQ(f.tables[0].fixedColumns, 1);
             EXPECT_EQ(f.tables[1].scan, 5);
             EXPECT_EQ(f.tables[1].fixedColumns, 0);
             EXPECT_FALSE(f.tables[1].floatType);
         }},
        {"codes, merge ends, custom fields and skipped lines",
         QStringLiteral("Ф1#T#Нет\rстр1#5\r(1)#A#0#0#1#1#False#0\rстр5#20\rстрx#1\rгр2#12.5#1#miac#примечание\r"
                        "заг1#1#1#1#x#y#Arial#z#True#False#C#текст\rзаг2#1#2#1#2#1#Arial#8#False#True##т\r"
                        "заг3#1#3#1#3#1#Arial#8#False#False#BR19#а#б\u0001в\u0002\r(2)#B#0\rстр1#1\r"),
         [](const FrsFormData &f) {
             // One table is left because "(2)#B#0" has too few fields. The row line before the
             // first table, the one with index "x" and the one after the short table line add
             // nothing either, which leaves only row 5. The text also ends its lines with a bare
             // carriage return, while the other cases use a line feed or both.
             ASSERT_EQ(f.tables.size(), 1);
             const FrsTableData &t = f.tables[0];
             ASSERT_EQ(t.rows.size(), 1);
             EXPECT_EQ(t.rows[0].index, 5);
             EXPECT_EQ(t.rows[0].size, 20.0);
             ASSERT_EQ(t.columns.size(), 1);
             EXPECT_TRUE(t.columns[0].isCustom);
             EXPECT_EQ(t.columns[0].customType, QStringLiteral("miac"));
             EXPECT_EQ(t.columns[0].comment, QStringLiteral("примечание"));
             ASSERT_EQ(t.titles.size(), 3);
             // With "x" and "y" among the position fields the merge ends come out as 1 and 1, the
             // cell's own place, and the unreadable size "z" becomes 10.
             EXPECT_EQ(t.titles[0].mergeToCol, 1);
             EXPECT_EQ(t.titles[0].mergeToRow, 1);
             EXPECT_EQ(t.titles[0].fontSize, 10);
             EXPECT_EQ(t.titles[0].alignVertical, QStringLiteral("C"));
             EXPECT_EQ(t.titles[0].alignHorizontal, QStringLiteral("L"));
             EXPECT_EQ(t.titles[1].alignVertical, QStringLiteral("T"));
             EXPECT_TRUE(t.titles[1].fontItalic);
             // The alignment code is read by position: "BR19" gives vertical B, horizontal R,
             // orientation 1 and indent 9. A shorter code leaves defaults, so "C" alone still has
             // horizontal L, and an empty code gives vertical T.
             EXPECT_EQ(t.titles[2].alignVertical, QStringLiteral("B"));
             EXPECT_EQ(t.titles[2].alignHorizontal, QStringLiteral("R"));
             EXPECT_EQ(t.titles[2].orientation, 1);
             EXPECT_EQ(t.titles[2].indent, 9);
             // Line breaks inside a title text travel as control characters: U+0001 is read as a
             // line feed and U+0002 as a carriage return.
             EXPECT_EQ(t.titles[2].text, QStringLiteral("а#б\nв\r"));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.check(FrsFileService().parseContent(c.text));
    }
}

TEST(FrsFileServiceTest, SizesAreWrittenWithoutAFinalPointZero)
{
    FrsFormData form;
    form.formName = QStringLiteral("Ф1");
    FrsTableData t;
    t.name = QStringLiteral("(1)");
    t.rows = {{5, 20.0, true, QStringLiteral("user"), QStringLiteral("c")}};
    t.columns = {{2, 12.5, false, {}, {}}};
    form.tables = {t};
    const QString text = FrsFileService().buildFileContent(form);
    // The line break right after the size shows that nothing follows it, neither the custom mark,
    // the type nor the comment set on the row above.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nстр5#20\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nгр2#12.5\r\n")));
    const FrsFormData back = FrsFileService().parseContent(text);
    // Custom marks are not carried by the file.
    EXPECT_FALSE(back.tables[0].rows[0].isCustom);
    EXPECT_EQ(back.tables[0].rows[0].customType, QString());
}

TEST(FrsFileServiceTest, Failures)
{
    // Gives the message of the refusal, or a null string when the text is accepted, so comparing
    // with QString() below means "parsed without error".
    auto message = [](const QString &text) {
        try {
            FrsFileService().parseContent(text, QStringLiteral("f.frs"));
        } catch (const AppError &e) {
            EXPECT_EQ(e.kind(), AppError::Kind::InvalidArgument);
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message(QString()), QStringLiteral("Файл пуст: f.frs"));
    EXPECT_EQ(message(QStringLiteral("Ф1#Т")), QStringLiteral("Некорректная первая строка формы: Ф1#Т"));
    // Sizes beyond any form's are refused before anything is built from them.
    EXPECT_EQ(message(QStringLiteral("Ф1#Т#Нет\r\n(1000)#Т#0#0#100000000#2#False\r\n")),
              QStringLiteral("Таблица (1000): фиксированных столбцов = 100000000 вне пределов 0…1000"));
    // 2147483648 is one more than a 32-bit int holds. The message has to quote it unchanged, so
    // the range check must see the number before any narrowing.
    EXPECT_EQ(message(QStringLiteral("Ф1#Т#Нет\r\n(1000)#Т#0#0#2#2147483648#False\r\n")),
              QStringLiteral("Таблица (1000): фиксированных строк = 2147483648 вне пределов 0…1000"));
    // A title text longer than any title: each row it names would carry it.
    const QString head = QStringLiteral("Ф1#Т#Нет\r\n(1000)#Т#0#0#1#0#False\r\nстр4#24.25\r\n");
    const auto titleLine = [](qsizetype length) {
        return QStringLiteral("заг1#4#1#4#1#4#Arial#10#False#False#TL00#") + QString(length, u'ж') + QStringLiteral("\r\n");
    };
    EXPECT_EQ(message(head + titleLine(FrsFileService::kMaxTitleLength + 1)),
              QStringLiteral("Таблица (1000): текст заголовка в строке 4, графе 1: 8001 символов, больше 8000"));
    // The limit is inclusive: 8000 characters pass, 8001 are refused.
    EXPECT_EQ(message(head + titleLine(FrsFileService::kMaxTitleLength)), QString());
    // The title of the form itself has the same limit as a cell text, and the message names the
    // form by its first field.
    EXPECT_EQ(message(QStringLiteral("Ф1#") + QString(9000, u'т') + QStringLiteral("#Нет\r\n")),
              QStringLiteral("Название формы Ф1: 9000 символов, больше 8000"));
}
