/*
 * Tests the way from a .docx or .txt file to a Markdown document in a year folder. Small builders
 * at the top put together WordprocessingML, which the converter tests pass straight to the
 * converter and the service tests pack into a zip archive first. The limits on table cells,
 * Markdown length and XML size are tested mostly with small values given to the converter, and a
 * few cases run at the real defaults. Refusals arrive as AppError, and the tests compare their
 * full messages, so rewording one means changing it here as well.
 */
#include "core/utils/app_error.h"
#include "features/methodology_documents/data/methodology_conversion_service.h"
#include "features/methodology_documents/data/methodology_storage.h"
#include "features/methodology_documents/domain/docx_to_markdown_converter.h"
#include "features/methodology_documents/domain/txt_to_markdown_converter.h"
#include "shared/services/export/zip_bytes.h"
#include "support/gtest_qt_printers.h"
#include "support/test_files.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A document part around the given body XML.
QByteArray document(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
           + body + "<w:sectPr/></w:body></w:document>";
}

// The text goes into the XML as it is, so a caller writes entities such as &amp; itself. Paragraph
// properties are added only for a style or a list number, which leaves a plain paragraph without
// any w:pPr.
QByteArray para(const QByteArray &text, const QByteArray &style = {}, bool numbered = false)
{
    QByteArray pPr;
    if (!style.isEmpty() || numbered)
        pPr = "<w:pPr>" + (style.isEmpty() ? QByteArray() : "<w:pStyle w:val=\"" + style + "\"/>")
              + (numbered ? QByteArray("<w:numPr><w:ilvl w:val=\"0\"/><w:numId w:val=\"1\"/></w:numPr>") : QByteArray())
              + "</w:pPr>";
    return "<w:p>" + pPr + "<w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// An empty string still makes a cell holding a paragraph, unlike a missing cell, which the
// converter has to pad.
QByteArray row(const QList<QByteArray> &cells)
{
    QByteArray out = "<w:tr>";
    for (const QByteArray &cell : cells)
        out += "<w:tc><w:tcPr/>" + para(cell) + "</w:tc>";
    return out + "</w:tr>";
}

QString markdown(const QByteArray &body)
{
    return DocxToMarkdownConverter().convertDocumentXmlToMarkdown(document(body));
}

// A first row of `columns` empty cells over `oneCellRows` rows of one
// empty cell each: padded, it holds columns × (oneCellRows + 1) cells.
QByteArray raggedTable(int columns, int oneCellRows, const QByteArray &firstCell = {})
{
    // raggedTable(3, 1) writes three cells and then one, four in all, but padding takes it to 3 ×
    // 2 = 6. This gap is what the limits have to catch.
    QByteArray out = "<w:tbl><w:tr>";
    out += "<w:tc>" + (firstCell.isEmpty() ? QByteArray("<w:p/>") : para(firstCell)) + "</w:tc>";
    for (int i = 1; i < columns; ++i)
        out += "<w:tc><w:p/></w:tc>";
    out += "</w:tr>";
    for (int i = 0; i < oneCellRows; ++i)
        out += "<w:tr><w:tc><w:p/></w:tc></w:tr>";
    return out + "</w:tbl>";
}

// The Markdown of raggedTable(columns, oneCellRows) with an empty first cell.
QString raggedTableMarkdown(int columns, int oneCellRows)
{
    // Empty cells make all rows look alike, so one string serves for each of them. For two columns
    // the row is "|  |  |" and the separator "| --- | --- |", which follows the first row only.
    QString row = QStringLiteral("| ");
    QString separator = QStringLiteral("|");
    for (int i = 0; i < columns; ++i) {
        row += i ? QStringLiteral(" | ") : QString();
        separator += QStringLiteral(" --- |");
    }
    row += QStringLiteral(" |");
    QStringList lines{row, separator};
    for (int i = 0; i < oneCellRows; ++i)
        lines << row;
    return lines.join(QLatin1Char('\n'));
}

// When nothing is thrown, the fixed text is returned, so a missing refusal shows up as a plain
// mismatch of messages.
QString refusal(const DocxToMarkdownConverter &converter, const QByteArray &body)
{
    try {
        converter.convertDocumentXmlToMarkdown(document(body));
    } catch (const AppError &e) {
        return e.message();
    }
    return QStringLiteral("(no failure)");
}

TEST(DocxToMarkdown, HeadingsParagraphsListsAndTablesInOrder)
{
    // The two list items are recognised in different ways: the first by its numbering properties,
    // the second by its style name alone.
    const QByteArray body = para("Цель", "Heading2") + para("Обычный текст.") + para("Первый", {}, true)
                            + para("Второй", "ListParagraph") + "<w:tbl><w:tblPr/>" + row({"A", "B"}) + row({"1", "2"})
                            + row({"3", "4"}) + "</w:tbl>";
    // Paragraphs and headings are followed by an empty line. List items are not, so the items and
    // the table after them stand on consecutive lines.
    EXPECT_EQ(markdown(body), QStringLiteral("## Цель\n\nОбычный текст.\n\n- Первый\n- Второй\n| A | B |\n| --- | --- |\n"
                                             "| 1 | 2 |\n| 3 | 4 |"));
}

TEST(DocxToMarkdown, TextOfRunsAndEmptyLines)
{
    // Some results follow from reading by tags rather than by a tree. In the nested table case the
    // outer table ends at the first closing tag: "a" and "b" share one cell, while "c" falls
    // outside and becomes a paragraph. Entities are decoded once, so "&amp;lt;" gives "&lt;" and
    // not "<".
    const struct {
        const char *name;
        QByteArray body;
        const char *expected;
    } cases[] = {
        {"empty paragraphs never make two empty lines", para("Один") + "<w:p/>" + para("") + para("Два"), "Один\n\nДва"},
        {"entities decoded once", para("&amp;lt; &lt;b&gt;"), "&lt; <b>"},
        {"tab, no-break space and blanks", "<w:p><w:r><w:t>а</w:t><w:tab/><w:t>б\xC2\xA0  в</w:t></w:r></w:p>", "а б в"},
        {"a page break adds nothing, a plain break a blank",
         "<w:p><w:r><w:t>x</w:t><w:br w:type=\"page\"/><w:t>y</w:t><w:br/><w:t>z</w:t></w:r></w:p>", "xy z"},
        {"deleted text and field codes are dropped",
         "<w:p><w:del><w:r><w:delText>старое</w:delText></w:r></w:del><w:r><w:instrText>PAGE</w:instrText></w:r>"
         "<w:ins><w:r><w:t>новое</w:t></w:r></w:ins><w:hyperlink><w:r><w:t> ссылка</w:t></w:r></w:hyperlink></w:p>",
         "новое ссылка"},
        {"paragraphs inside a content control", "<w:sdt><w:sdtContent>" + para("Внутри") + "</w:sdtContent></w:sdt>", "Внутри"},
        {"only empty paragraphs", "<w:p/><w:p><w:r><w:t>  </w:t></w:r></w:p>", ""},
        {"short rows get empty cells and bars are escaped",
         "<w:tbl>" + row({"a|b", "c"}) + row({"1", "2", "3"}) + row({"x"}) + "</w:tbl>",
         "| a\\|b | c |  |\n| --- | --- | --- |\n| 1 | 2 | 3 |\n| x |  |  |"},
        {"a list item followed by a heading", para("пункт", {}, true) + para("Раздел", "Заголовок1"), "- пункт\n# Раздел"},
        {"a table without rows emits nothing", para("до") + "<w:tbl><w:tblPr/></w:tbl>" + para("после"), "до\n\nпосле"},
        {"a nested table ends the outer one at its own closing tags",
         "<w:tbl><w:tr><w:tc>" + para("a") + "<w:tbl>" + row({"b"}) + "</w:tbl></w:tc><w:tc>" + para("c")
             + "</w:tc></w:tr></w:tbl>" + para("после"),
         "| a b |\n| --- |\n\nc\n\nпосле"},
        {"a table that never closes is dropped, what follows is read", "<w:tbl><w:tblPr/><w:tr>" + para("дальше"),
         "дальше"},
        {"numeric character references stay as written", para("&#1040; &amp;#1040;"), "&#1040; &#1040;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(markdown(c.body), QString::fromUtf8(c.expected));
    }
    // Input without a complete body gives an empty string and no exception. Turning an empty
    // result into an error is left to the service.
    EXPECT_EQ(DocxToMarkdownConverter().convertDocumentXmlToMarkdown("<w:document><w:body>"), QString());
    EXPECT_EQ(DocxToMarkdownConverter().convertDocumentXmlToMarkdown("не xml"), QString());
}

TEST(DocxToMarkdown, HeadingLevelsFromStyles)
{
    // Level 0 means the style is no heading. Digits above 6 are cut to 6, the deepest Markdown
    // heading. A title without a digit, or with 0, counts as level 1, whereas Heading0 is no
    // heading at all.
    const struct {
        const char *style;
        int level;
    } cases[] = {{"Heading1", 1}, {"heading9", 6}, {"Heading0", 0}, {"Заголовок2", 2}, {"Title", 1}, {"MyTitle 3", 3},
                 {"Subtitle", 0}, {"1", 0},        {"", 0},          {"Название", 1},   {"Title0", 1}};
    for (const auto &c : cases)
        EXPECT_EQ(DocxToMarkdownConverter::headingLevelFromStyle(QString::fromUtf8(c.style)), c.level) << c.style;
    EXPECT_TRUE(DocxToMarkdownConverter::looksLikeListStyle(QStringLiteral("ListBullet2")));
    EXPECT_FALSE(DocxToMarkdownConverter::looksLikeListStyle(QString()));
}

// A deep document and a large one read without recursion.
TEST(DocxToMarkdown, DeepWrappersDoNotOverflowTheStack)
{
    // Each round opens two elements, so the paragraph lies 40 000 levels deep, where one call per
    // level would need as many stack frames.
    QByteArray body;
    for (int i = 0; i < 20000; ++i)
        body += "<w:sdt><w:sdtContent>";
    body += para("глубоко");
    for (int i = 0; i < 20000; ++i)
        body += "</w:sdtContent></w:sdt>";
    EXPECT_EQ(markdown(body), QStringLiteral("глубоко"));
}

// A table's short rows are padded to its widest row, so a small file of
// one wide row over many narrow ones would ask for rows × columns cells:
// the count is checked before any cell is added. At the bound the table
// converts with all its padding; one row more is refused, naming the table.
TEST(DocxToMarkdown, PaddedTableCellsAreBounded)
{
    // The sizes and messages below are worked out for this default, so a changed limit stops the
    // build here instead of failing in a confusing way later.
    static_assert(DocxConversionLimits::kMaxTableCells == 1'000'000);
    const DocxToMarkdownConverter converter;
    // 1000 columns × (999 + 1) rows is exactly 1 000 000 cells, which is still allowed.
    const QString atBound = converter.convertDocumentXmlToMarkdown(document(para("Перед") + raggedTable(1000, 999)));
    EXPECT_EQ(atBound.size(), qsizetype(QStringLiteral("Перед\n\n").size()) + raggedTableMarkdown(1000, 999).size());
    // Compared inside EXPECT_TRUE, so that a mismatch does not print two strings of about three
    // million characters each.
    EXPECT_TRUE(atBound == QStringLiteral("Перед\n\n") + raggedTableMarkdown(1000, 999)) << "padding as before";

    // One more row makes 1000 × 1001 = 1 001 000. The message groups digits with no-break spaces,
    // which is why they are written as escapes.
    EXPECT_EQ(refusal(converter, raggedTable(1000, 1000)),
              QStringLiteral("Таблица 1 документа слишком велика: при дополнении коротких строк уже в строках 1–1001 "
                             "получается ячеек: 1\u00A0001\u00A0000 (столбцов: 1\u00A0000), а предел — 1\u00A0000\u00A0000."));

    // The table is named by its place among the tables the document shows
    // (one without rows is none) and by the start of its first cell.
    const DocxToMarkdownConverter small({.maxTableCells = 6});
    EXPECT_EQ(small.convertDocumentXmlToMarkdown(document(raggedTable(3, 1))), raggedTableMarkdown(3, 1));
    const QByteArray title = "Показатели деятельности медицинской организации за год";
    // The table without rows is not counted, so the 2 × 2 table is the first and the 4 × 2 table,
    // with 8 cells against 6, the second. Its title is cut after 40 characters and closed with an
    // ellipsis.
    EXPECT_EQ(refusal(small, "<w:tbl/>" + raggedTable(2, 1) + para("между") + raggedTable(4, 1, title)),
              QStringLiteral("Таблица 2 документа («Показатели деятельности медицинской орга…») слишком велика: при "
                             "дополнении коротких строк уже в строках 1–2 получается ячеек: 8 (столбцов: 4), а предел — 6."));
}

// A table's cells are counted as its rows are read: the refusal comes at
// the row, and the cell, that crosses the bound, whatever follows it, and
// names how far the reading got.
TEST(DocxToMarkdown, TableCellsAreCountedAsTheRowsAreRead)
{
    const DocxToMarkdownConverter small({.maxTableCells = 6});
    // The running count is the widest row so far times the rows begun. The first case stops at 4 ×
    // 2 = 8 without counting the third row. The second stops inside its only row at 7 × 1, not at
    // 10. In the third a single narrow cell is enough, as its row counts with all four columns.
    const struct {
        const char *name;
        QByteArray body;
        const char *message;
    } cases[] = {
        {"the second of three wide rows",
         "<w:tbl>" + row({"Графа", "", "", ""}) + row({"", "", "", ""}) + row({"", "", "", ""}) + "</w:tbl>",
         "Таблица 1 документа («Графа») слишком велика: при дополнении коротких строк уже в строках 1–2 получается "
         "ячеек: 8 (столбцов: 4), а предел — 6."},
        {"the seventh cell of one row of ten", "<w:tbl>" + row({"Итого", "", "", "", "", "", "", "", "", ""}) + "</w:tbl>",
         "Таблица 1 документа («Итого») слишком велика: при дополнении коротких строк уже в строке 1 получается "
         "ячеек: 7 (столбцов: 7), а предел — 6."},
        {"a narrow row after a wide one counts as padded", raggedTable(4, 5),
         "Таблица 1 документа слишком велика: при дополнении коротких строк уже в строках 1–2 получается ячеек: 8 "
         "(столбцов: 4), а предел — 6."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal(small, c.body), QString::fromUtf8(c.message));
    }
}

// The padding of all tables together is bounded too: tables each within
// their own bound stop the conversion at the table that carries the
// document past its bound, named as the user finds it.
TEST(DocxToMarkdown, PaddedCellsOfTheWholeDocumentAreBounded)
{
    static_assert(DocxConversionLimits::kMaxDocumentTableCells == 4'000'000);
    const DocxToMarkdownConverter small({.maxTableCells = 6, .maxDocumentTableCells = 10});
    // The tables come to 3 × 2 and 2 × 2 padded cells, 10 together, which is just the limit.
    const QByteArray atBound = raggedTable(3, 1) + para("между") + raggedTable(2, 1);
    EXPECT_EQ(small.convertDocumentXmlToMarkdown(document(atBound)),
              raggedTableMarkdown(3, 1) + QStringLiteral("\n\nмежду\n\n") + raggedTableMarkdown(2, 1));
    // One more cell makes 11. The table without rows between them takes no number, so the refusal
    // names table 3.
    EXPECT_EQ(refusal(small, atBound + "<w:tbl/>" + raggedTable(1, 0, "Итого")),
              QStringLiteral("Документ слишком велик: при дополнении коротких строк в его таблицах получается больше "
                             "допустимых 10 ячеек (предел превышен на таблице 3 («Итого»))."));
    // Each table has 6 cells and fits its own limit, but together they have 12. The second has an
    // empty first cell, so the message gives its number without a title.
    EXPECT_EQ(refusal(small, raggedTable(3, 1) + raggedTable(3, 1)),
              QStringLiteral("Документ слишком велик: при дополнении коротких строк в его таблицах получается больше "
                             "допустимых 10 ячеек (предел превышен на таблице 2)."));
}

// The Markdown is bounded as it is written: a result exactly as long as
// the bound converts, one character more is refused, naming the table
// being written when it is one.
TEST(DocxToMarkdown, MarkdownLengthIsBounded)
{
    // The two defaults are tied together: the Markdown may have as many characters as the document
    // part may have bytes.
    static_assert(DocxConversionLimits::kMaxMarkdownChars == DocxConversionLimits::kMaxDocumentXmlBytes);
    const QByteArray body = para("Один") + para("Два", {}, true) + "<w:tbl>" + row({"Графа", "x"}) + row({"1", "2"})
                            + "</w:tbl>";
    // The text is 49 characters long, and the limits below are taken from its size, so it can be
    // changed without recalculating them.
    const QString full = QStringLiteral("Один\n\n- Два\n| Графа | x |\n| --- | --- |\n| 1 | 2 |");
    EXPECT_EQ(DocxToMarkdownConverter().convertDocumentXmlToMarkdown(document(body)), full);
    EXPECT_EQ(DocxToMarkdownConverter({.maxMarkdownChars = full.size()}).convertDocumentXmlToMarkdown(document(body)),
              full);
    // One character too few is noticed only in the last row, so the table is named.
    EXPECT_EQ(refusal(DocxToMarkdownConverter({.maxMarkdownChars = full.size() - 1}), body),
              QStringLiteral("Документ слишком велик: его Markdown длиннее допустимых %1 символов (предел превышен на "
                             "таблице 1 («Графа»)).")
                  .arg(full.size() - 1));
    // The paragraph and the list item alone take 11 characters, so a limit of 8 is passed before
    // the table begins and no table is named.
    EXPECT_EQ(refusal(DocxToMarkdownConverter({.maxMarkdownChars = 8}), body),
              QStringLiteral("Документ слишком велик: его Markdown длиннее допустимых 8 символов."));
    // The first table takes 22 characters and fits into 30. The second goes past the limit, and
    // having an empty first cell it is named by number alone.
    EXPECT_EQ(refusal(DocxToMarkdownConverter({.maxMarkdownChars = 30}),
                      "<w:tbl>" + row({"", "y"}) + "</w:tbl>" + raggedTable(2, 3)),
              QStringLiteral("Документ слишком велик: его Markdown длиннее допустимых 30 символов (предел превышен на "
                             "таблице 2)."));

    // What counts is the Markdown as it is returned: empty paragraphs,
    // however many, leave one empty line, and so do the blank lines of a
    // text.
    QByteArray blanks;
    for (int i = 0; i < 1000; ++i)
        blanks += "<w:p/>";
    // Runs of empty paragraphs stand before and after the table and at the end, and one text has
    // blank lines of its own. If any of them were counted before being collapsed, the limit of
    // exactly the final length would be passed.
    const QByteArray spaced = para("Один") + blanks + "<w:tbl>" + row({"x"}) + "</w:tbl>" + blanks
                              + "<w:p><w:r><w:t>Два\n \n\n\nтри</w:t></w:r></w:p>" + blanks;
    const QString written = QStringLiteral("Один\n\n| x |\n| --- |\n\nДва\n\nтри");
    EXPECT_EQ(DocxToMarkdownConverter({.maxMarkdownChars = written.size()}).convertDocumentXmlToMarkdown(document(spaced)),
              written);
    // The limit is crossed in the last paragraph. The table before it is finished by then, so the
    // message does not mention it.
    EXPECT_EQ(refusal(DocxToMarkdownConverter({.maxMarkdownChars = written.size() - 1}), spaced),
              QStringLiteral("Документ слишком велик: его Markdown длиннее допустимых %1 символов.").arg(written.size() - 1));
}

TEST(TxtToMarkdown, EncodingLineEndsAndBlankLines)
{
    const TxtToMarkdownConverter txt;
    // The UTF-8 byte order mark is dropped and does not become part of the text.
    EXPECT_EQ(txt.convertBytesToMarkdown("\xEF\xBB\xBF" "Текст"), QStringLiteral("Текст"));
    // These bytes are not valid UTF-8, since 0xCF must be followed by a continuation byte. They
    // are read as Latin-1 instead, one character for each byte.
    EXPECT_EQ(txt.convertBytesToMarkdown("\xCF\xF0\xE8"), QString::fromLatin1("\xCF\xF0\xE8"));
    // A lone CR, a CR LF pair and a lone LF each count as one line break.
    EXPECT_EQ(txt.convertBytesToMarkdown("a\rb\r\nc\nd"), QStringLiteral("a\nb\nc\nd"));
    // Blanks at the end of a line are cut, but the indent before "б" stays. Several empty lines
    // become one, those at the end vanish, and those at the start leave a single line break.
    EXPECT_EQ(txt.convertStringToMarkdown(QStringLiteral("\n\nа  \n\n \n\n  б\t\n\n\n")), QStringLiteral("\nа\n\n  б"));
    EXPECT_EQ(txt.convertStringToMarkdown(QStringLiteral(" \n\t\n")), QString());
}

// The service gets its own storage object over the same root as _storage, so the tests can look at
// its output through the latter. _root has to be declared before both, because their initialisers
// read its path. Sources live in another directory, so they never appear among the results.
class MethodologyConversionServiceTest : public ::testing::Test {
protected:
    QString source(const QString &name, const QByteArray &bytes)
    {
        const QString path = _sources.filePath(name);
        writeText(path, bytes);
        return path;
    }
    // Catches AppError only. Any other exception leaves the helper and fails the test.
    static QString failure(const std::function<void()> &call)
    {
        try {
            call();
        } catch (const AppError &e) {
            return e.message();
        }
        return QStringLiteral("(no failure)");
    }

    QTemporaryDir _root;
    QTemporaryDir _sources;
    MethodologyStorage _storage{_root.path()};
    MethodologyConversionService _service{MethodologyStorage(_root.path())};
};

TEST_F(MethodologyConversionServiceTest, ConvertsIntoFreeNamesOfTheYearFolder)
{
    const QByteArray docx = buildZipBytes({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                                           {QStringLiteral("word/document.xml"), document(para("Указания", "Heading1"))}});
    const auto first = _service.convertFile(source(QStringLiteral("Указания.docx"), docx), 2025);
    EXPECT_EQ(QFileInfo(first.outputPath).fileName(), QStringLiteral("Указания.md"));
    EXPECT_EQ(readText(first.outputPath), QByteArray("# Указания"));
    // The new name depends on the stem and not on the source's extension: a .docx and two text
    // files called "Указания" become three documents. The upper-case extension is accepted as
    // well.
    const auto second = _service.convertFile(source(QStringLiteral("Указания.TXT"), "текст\r\n"), 2025);
    EXPECT_EQ(QFileInfo(second.outputPath).fileName(), QStringLiteral("Указания (2).md"));
    const auto third = _service.convertFile(source(QStringLiteral("Указания.txt"), "ещё"), 2025);
    EXPECT_EQ(QFileInfo(third.outputPath).fileName(), QStringLiteral("Указания (3).md"));
    // Only the last extension is replaced, so the dot inside "1.2" stays in the name.
    EXPECT_EQ(QFileInfo(_service.convertFile(source(QStringLiteral("Приказ 1.2.txt"), "x"), 2025).outputPath).fileName(),
              QStringLiteral("Приказ 1.2.md"));

    // Listed by name lower-cased; other files and folders are not documents.
    writeText(_storage.directoryForYear(2025) + QStringLiteral("/b.md"), "b");
    writeText(_storage.directoryForYear(2025) + QStringLiteral("/c.MD"), "c");
    writeText(_storage.directoryForYear(2025) + QStringLiteral("/notes.txt"), "n");
    // A folder with a matching name must not be listed as a document.
    QDir().mkpath(_storage.directoryForYear(2025) + QStringLiteral("/x.md"));
    QStringList names;
    for (const MethodologyFile &file : _storage.listForYear(2025))
        names << file.name;
    // Lower-casing puts "c.MD" after "b.md". The numbered copies come before the plain name
    // because a space sorts before a dot.
    EXPECT_EQ(names, (QStringList{QStringLiteral("b.md"), QStringLiteral("c.MD"), QStringLiteral("Приказ 1.2.md"),
                                  QStringLiteral("Указания (2).md"), QStringLiteral("Указания (3).md"),
                                  QStringLiteral("Указания.md")}));
    EXPECT_TRUE(_storage.listForYear(2024).isEmpty());
    // Listing a year without documents returns an empty list and does not create its folder.
    EXPECT_FALSE(QFileInfo::exists(_storage.directoryForYear(2024)));
}

TEST_F(MethodologyConversionServiceTest, FailuresWriteNothing)
{
    EXPECT_EQ(failure([&] { _service.convertFile(_sources.filePath(QStringLiteral("нет.txt")), 2025); }),
              QStringLiteral("Файл не найден: ") + _sources.filePath(QStringLiteral("нет.txt")));
    EXPECT_EQ(failure([&] { _service.convertFile(source(QStringLiteral("Отчёт.doc"), "x"), 2025); }),
              QStringLiteral("Расширение «.doc» не поддерживается (только .docx, .txt)"));
    EXPECT_EQ(failure([&] { _service.convertFile(source(QStringLiteral("README"), "x"), 2025); }),
              QStringLiteral("Расширение «» не поддерживается (только .docx, .txt)"));
    // The file has bytes but no visible text. The converter returns an empty string for it, and
    // the service turns that into a failure instead of writing an empty document.
    EXPECT_EQ(failure([&] { _service.convertFile(source(QStringLiteral("пусто.txt"), " \n \r\n"), 2025); }),
              QStringLiteral("Конвертация завершилась без содержимого (пустой результат)"));
    const QByteArray noDocument = buildZipBytes({{QStringLiteral("word/styles.xml"), "<x/>"}});
    EXPECT_EQ(failure([&] { _service.convertFile(source(QStringLiteral("a.docx"), noDocument), 2025); }),
              QStringLiteral("Файл не содержит word/document.xml (это не .docx или повреждён)."));
    // Only the fact of a failure is checked, so the message for a file that is no archive can
    // change without touching this test.
    EXPECT_NE(failure([&] { _service.convertFile(source(QStringLiteral("b.docx"), "not a zip"), 2025); }),
              QStringLiteral("(no failure)"));
    // Not even the root folder may exist after all these attempts, so no folder is created before
    // a conversion has produced something to write.
    EXPECT_FALSE(QFileInfo::exists(_storage.rootDirectory()));
}

// Content controls, custom XML and text boxes wrap paragraphs, rows and
// cells; a document part that no XML parser accepts still holds them. What
// the patterns find is kept, in document order.
TEST_F(MethodologyConversionServiceTest, WrappedTextBoxAndMalformedContentIsKept)
{
    const QByteArray cellA = "<w:tc><w:tcPr/>" + para("A") + "</w:tc>";
    // In the last case the table is never closed, so it does not count as a table and its cell
    // text "1" comes out as a paragraph. The bare ampersand is kept as a character, though an XML
    // parser would reject the document for it.
    const struct {
        const char *name;
        QByteArray body;
        const char *expected;
    } cases[] = {
        {"content control around a cell's paragraph",
         "<w:tbl><w:tr><w:tc><w:sdt><w:sdtPr/><w:sdtContent>" + para("A")
             + "</w:sdtContent></w:sdt></w:tc><w:tc>" + para("B") + "</w:tc></w:tr></w:tbl>",
         "| A | B |\n| --- | --- |"},
        {"content control around a row",
         "<w:tbl>" + row({"Графа", "Значение"}) + "<w:sdt><w:sdtContent>" + row({"1", "2"})
             + "</w:sdtContent></w:sdt></w:tbl>",
         "| Графа | Значение |\n| --- | --- |\n| 1 | 2 |"},
        {"content control around a cell",
         "<w:tbl><w:tr>" + cellA + "<w:sdt><w:sdtContent><w:tc>" + para("B")
             + "</w:tc></w:sdtContent></w:sdt></w:tr></w:tbl>",
         "| A | B |\n| --- | --- |"},
        {"custom XML around a paragraph and a row",
         "<w:customXml w:element=\"intro\">" + para("Вступление") + "</w:customXml><w:tbl><w:customXml w:element=\"r\">"
             + row({"x", "y"}) + "</w:customXml></w:tbl>",
         "Вступление\n\n| x | y |\n| --- | --- |"},
        {"paragraphs of a text box",
         para("Перед") + "<w:p><w:r><w:pict><v:shape><v:textbox><w:txbxContent>" + para("В рамке", "Heading2")
             + para("Второй") + "</w:txbxContent></v:textbox></v:shape></w:pict></w:r></w:p>" + para("После"),
         "Перед\n\n## В рамке\n\nВторой\n\nПосле"},
        {"malformed XML: a bare ampersand, a run and a table never closed",
         para("Первый") + "<w:p><w:r><w:t>Второй & третий</w:t></w:p>" + "<w:tbl>" + row({"1"}) + "</w:tr>",
         "Первый\n\nВторой & третий\n\n1"},
    };
    // The counter gives each case a source file of its own, so no case overwrites another's file.
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray docx = buildZipBytes({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                                               {QStringLiteral("word/document.xml"), document(c.body)}});
        const QString path = source(QStringLiteral("документ %1.docx").arg(++n), docx);
        QByteArray written;
        // If the conversion fails, the message is reported here and "written" stays empty, so the
        // comparison below cannot pass by accident.
        EXPECT_EQ(failure([&] { written = readText(_service.convertFile(path, 2025).outputPath); }),
                  QStringLiteral("(no failure)"));
        EXPECT_EQ(QString::fromUtf8(written), QString::fromUtf8(c.expected));
    }
}

// The conversion inflates word/document.xml alone, within its bound: a
// picture of the document, however large or broken, is never read.
TEST_F(MethodologyConversionServiceTest, OnlyTheDocumentPartIsReadAndItIsBounded)
{
    // The picture stands before the document part in the archive, so a reader going through the
    // entries in order would meet the spoilt data first.
    const QByteArray zip = buildZipBytes({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                                          {QStringLiteral("word/media/image1.png"), QByteArray(300000, 'p')},
                                          {QStringLiteral("word/document.xml"), document(para("Указания", "Heading1"))}});
    // Spoil the picture's compressed data: reading it would fail.
    QByteArray spoilt = zip;
    // The first match is the name in the entry's local header. In the zip format the name begins
    // 30 bytes into that header, so a later entry must have it beyond offset 30.
    const qsizetype name = spoilt.indexOf("word/media/image1.png");
    ASSERT_GT(name, 30);
    // The name has 21 characters, so starting 40 bytes after its beginning leaves the header and
    // the name intact and alters only the data behind them.
    for (qsizetype i = name + 40; i < name + 200; ++i)
        spoilt[i] = char(spoilt.at(i) ^ 0x5a);
    // Reading all entries has to fail, otherwise the successful conversion below would prove
    // nothing.
    EXPECT_THROW(readZipEntries(spoilt), AppError) << "the picture is really spoilt";
    const QString path = source(QStringLiteral("Указания.docx"), spoilt);
    EXPECT_EQ(DocxToMarkdownConverter().convertFileToMarkdown(path), QStringLiteral("# Указания"));

    try {
        // The XML wrapper alone is longer than 100 bytes, so this limit refuses any document part
        // that document() builds.
        DocxToMarkdownConverter({.maxDocumentXmlBytes = 100}).convertFileToMarkdown(path);
        ADD_FAILURE() << "the document part is beyond its bound";
    } catch (const AppError &e) {
        // Only the beginning and end of the message are compared, because the size between them
        // changes with the text of document().
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Элемент архива «word/document.xml» занимает ")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().endsWith(QStringLiteral(" — больше допустимых 100 Б."))) << e.message().toStdString();
    }
}

// The ragged table of a first row of 10 000 empty cells over 10 000
// one-cell rows, a 3 KB file, would pad to a hundred million cells: the
// conversion is refused before padding, with the failure the service
// passes on, and nothing reaches the year folder.
TEST_F(MethodologyConversionServiceTest, ARaggedTableBeyondTheBoundIsRefusedAndNothingIsWritten)
{
    const QByteArray docx = buildZipBytes({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                                           {QStringLiteral("word/document.xml"),
                                            document(para("Указания", "Heading1") + raggedTable(10000, 10000))}});
    // The archive stays this small because the repeated tags compress well, so a limit on the file
    // size would not catch such a table.
    ASSERT_LT(docx.size(), 16 * 1024);
    // The count reaches 10 000 × 100 = 1 000 000 after row 100, which is still allowed, and 1 010
    // 000 with the first cell of row 101. The other 9 900 rows play no part in the refusal.
    EXPECT_EQ(failure([&] { _service.convertFile(source(QStringLiteral("Указания.docx"), docx), 2025); }),
              QStringLiteral("Таблица 1 документа слишком велика: при дополнении коротких строк уже в строках 1–101 "
                             "получается ячеек: 1\u00A0010\u00A0000 (столбцов: 10\u00A0000), а предел — "
                             "1\u00A0000\u00A0000."));
    // The heading before the table is valid content, yet it is not written either: a refused
    // document leaves no partial result.
    EXPECT_FALSE(QFileInfo::exists(_storage.rootDirectory()));
    EXPECT_TRUE(_storage.listForYear(2025).isEmpty());
}

// The cases of the bounds at their real sizes, each a .docx of some
// kilobytes: 43 ragged tables each at the bound of a table, whose padding
// together is past the document's bound, refused at the fifth; and two rows of half a million
// empty cells, refused at the first cell of the second row, whatever rows
// follow. Neither writes anything.
TEST_F(MethodologyConversionServiceTest, TablesPastTheBoundsAtTheirRealSizesWriteNothing)
{
    // Four tables of 1 000 000 cells fill the document limit of 4 000 000 exactly. The fifth goes
    // past it, and it alone has text in its first cell, so the message shows which table was
    // reached.
    QByteArray tables;
    for (int i = 0; i < 43; ++i)
        tables += raggedTable(1000, 999, i == 4 ? "Пятая" : "");
    // One such row fits the table limit with 500 001 cells. The first cell of a second row counts
    // as a whole padded row and brings the total to 1 000 002.
    QByteArray wideRow = "<w:tr>";
    for (int i = 0; i < 500'001; ++i)
        wideRow += "<w:tc></w:tc>";
    wideRow += "</w:tr>";
    const struct {
        const char *name;
        QByteArray body;
        QString message;
    } cases[] = {
        {"43 ragged tables", tables,
         QStringLiteral("Документ слишком велик: при дополнении коротких строк в его таблицах получается больше "
                        "допустимых 4\u00A0000\u00A0000 ячеек (предел превышен на таблице 5 («Пятая»)).")},
        {"two rows of 500 001 cells", "<w:tbl>" + wideRow + wideRow + row({"a"}) + "</w:tbl>",
         QStringLiteral("Таблица 1 документа слишком велика: при дополнении коротких строк уже в строках 1–2 получается "
                        "ячеек: 1\u00A0000\u00A0002 (столбцов: 500\u00A0001), а предел — 1\u00A0000\u00A0000.")},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray docx = buildZipBytes({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                                               {QStringLiteral("word/document.xml"), document(c.body)}});
        ASSERT_LT(docx.size(), 64 * 1024);
        // The number in the name keeps the two sources apart.
        EXPECT_EQ(failure([&] { _service.convertFile(source(QStringLiteral("Указания %1.docx").arg(++n), docx), 2025); }),
                  c.message);
    }
    // Checked once after the loop, so it covers both cases together.
    EXPECT_FALSE(QFileInfo::exists(_storage.rootDirectory()));
}

} // namespace
