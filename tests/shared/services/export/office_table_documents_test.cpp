/*
 * Builds Word and Excel documents in memory, reads them back and compares their content with what
 * was put in. Word bytes go through readDocx, which unpacks the main part, gathers paragraphs and
 * the first table, and also parses the other parts of the package. Excel bytes go through
 * XlsxWorkbookReader, whose own handling of cell references and bad input is tested last. The
 * control violation tests get their input lines from two small helpers, header and line.
 */
#include "shared/services/export/office_table_documents.h"

#include "shared/services/export/xlsx_workbook_reader.h"
#include "shared/services/export/zip_bytes.h"

#include <QRegularExpression>

#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace {

// The readable content of a written Word document: its paragraphs outside
// tables (with their style) and the rows of its first table.
struct DocxContent {
    QStringList paragraphs;
    // Runs parallel to the paragraphs, with an empty string where a paragraph names no style.
    QStringList paragraphStyles;
    QList<QStringList> tableRows;
    // Has the same shape as the table rows, so one pair of indexes serves both.
    QList<QList<bool>> boldCells;
};

// Walks the tree in document order and appends to the output, so text split over several runs
// comes out joined. Breaks and tabs are elements in Word, not characters, and are turned back into
// the characters they stand for.
void collectText(const pugi::xml_node &node, QString &out)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        const std::string name = c.name();
        if (name == "w:t")
            out += QString::fromUtf8(c.text().get());
        else if (name == "w:br")
            out += u'\n';
        else if (name == "w:tab")
            out += u'\t';
        else
            collectText(c, out);
    }
}

QString nodeText(const pugi::xml_node &node)
{
    QString out;
    collectText(node, out);
    return out;
}

DocxContent readDocx(const QByteArray &bytes)
{
    const QByteArray xml = readZipEntry(bytes, QStringLiteral("word/document.xml"));
    // These checks are EXPECT and not ASSERT because a fatal assertion can be used only in a
    // function that returns void. After a failure the reading goes on and gives empty content.
    EXPECT_FALSE(xml.isEmpty());
    pugi::xml_document doc;
    EXPECT_TRUE(doc.load_buffer(xml.constData(), size_t(xml.size())));
    DocxContent c;
    const pugi::xml_node body = doc.child("w:document").child("w:body");
    for (pugi::xml_node n = body.first_child(); n; n = n.next_sibling()) {
        if (std::string(n.name()) == "w:p") {
            c.paragraphs.append(nodeText(n));
            // pugixml returns an empty node for a missing child, so the chain needs no checks and
            // ends in an empty string.
            c.paragraphStyles.append(QString::fromUtf8(n.child("w:pPr").child("w:pStyle").attribute("w:val").value()));
        } else if (std::string(n.name()) == "w:tbl" && c.tableRows.isEmpty()) {
            // Once rows have been gathered, the condition above passes over later tables.
            for (pugi::xml_node tr = n.child("w:tr"); tr; tr = tr.next_sibling("w:tr")) {
                QStringList row;
                QList<bool> bold;
                for (pugi::xml_node tc = tr.child("w:tc"); tc; tc = tc.next_sibling("w:tc")) {
                    row.append(nodeText(tc));
                    // One bold run is enough for the whole cell to count as bold. The leading dot
                    // keeps the search inside this cell; without it the path would start at the
                    // document root.
                    bold.append(bool(tc.select_node(".//w:rPr/w:b")));
                }
                c.tableRows.append(row);
                c.boldCells.append(bold);
            }
        }
    }
    // Every part of the package must be well-formed XML.
    for (const auto &[name, content] : readZipEntries(bytes)) {
        pugi::xml_document part;
        EXPECT_TRUE(part.load_buffer(content.constData(), size_t(content.size()))) << name.toStdString();
    }
    return c;
}

ControlViolationReportLine header(const QString &title)
{
    ControlViolationReportLine l;
    l.isSectionHeader = true;
    l.comment = title;
    return l;
}

ControlViolationReportLine line(const QString &digits, bool notComputed, const QString &cycle, const QString &comment)
{
    ControlViolationReportLine l;
    l.digitsRaw = digits;
    l.notComputed = notComputed;
    l.cycleLabel = cycle;
    l.comment = comment;
    return l;
}

TEST(ControlViolationsDocx, SectionHeaderAndNotComputedLines)
{
    // The time carries 89 milliseconds, and the 89123 passed below is the whole fraction in
    // microseconds, not an addition to it. Together they print as .089123.
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7, 89));
    const auto result = buildControlViolationsDocxBytes(
        QStringLiteral("Контроли таблицы 1000"),
        {header(QStringLiteral("Внутритабличные")), line(QStringLiteral("5 > 3"), true, QStringLiteral("гр.3"), QStringLiteral("Стр.1") + QChar(0x01) + QStringLiteral("итог")),
         line(QStringLiteral("7"), true, QString(), QStringLiteral("Стр.2"))},
        at, 89123);
    // Stops the test here on failure, since the bytes are dereferenced below.
    ASSERT_TRUE(result.bytes.has_value());
    EXPECT_FALSE(result.failure.has_value());
    const DocxContent c = readDocx(*result.bytes);
    ASSERT_EQ(c.paragraphs.size(), 3);
    EXPECT_EQ(c.paragraphs[0], QStringLiteral("Контроли таблицы 1000"));
    EXPECT_EQ(c.paragraphStyles[0], QStringLiteral("Heading1"));
    EXPECT_EQ(c.paragraphs[1], QStringLiteral("Сформировано: 2026-03-04 05:06:07.089123"));
    EXPECT_EQ(c.paragraphs[2], QStringLiteral("Примечание: 2 записей не вычислены. В колонке «Цифры» префикс «не вычисл.» означает сбой расчёта (нет данных таблицы или ссылка вне диапазона), а не обязательно неверные цифры отчёта."));
    // A section header fills the last column and takes no number, so the lines after it start at
    // 1. The control character in the first comment disappears without leaving a blank.
    const QList<QStringList> expected = {
        {QStringLiteral("№"), QStringLiteral("Цифры"), QStringLiteral("Тек."), QStringLiteral("Контроль")},
        {QString(), QString(), QString(), QStringLiteral("Внутритабличные")},
        {QStringLiteral("1"), QStringLiteral("не вычисл.: 5 > 3"), QStringLiteral("гр.3"), QStringLiteral("Стр.1итог")},
        {QStringLiteral("2"), QStringLiteral("не вычисл.: 7"), QString(), QStringLiteral("Стр.2")},
    };
    EXPECT_EQ(c.tableRows, expected);
    EXPECT_EQ(c.boldCells[0], (QList<bool>{true, true, true, true}));
    // Row 2 is the first computed line, because row 1 holds the section header.
    EXPECT_EQ(c.boldCells[2], (QList<bool>{false, false, false, false}));
}

TEST(ControlViolationsDocx, NoNoteWithoutNotComputedAndHeadersOnly)
{
    const auto plain = buildControlViolationsDocxBytes(QStringLiteral("T"), {line(QStringLiteral("1"), false, QString(), QStringLiteral("c"))});
    ASSERT_TRUE(plain.bytes);
    const DocxContent c = readDocx(*plain.bytes);
    ASSERT_EQ(c.paragraphs.size(), 2);
    // No time is passed in, so just the shape can be checked. The last three digits are optional
    // because they are left out when the time falls on a whole millisecond.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Сформировано: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}(\\d{3})?$"))
                    .match(c.paragraphs[1]).hasMatch()) << c.paragraphs[1].toStdString();
    EXPECT_EQ(c.tableRows.at(1), (QStringList{QStringLiteral("1"), QStringLiteral("1"), QString(), QStringLiteral("c")}));

    const auto headersOnly = buildControlViolationsDocxBytes(QStringLiteral("T"), {header(QStringLiteral("A")), header(QStringLiteral("B"))});
    const DocxContent h = readDocx(*headersOnly.bytes);
    // The column headings and two section headers make three rows; no numbered line is needed for
    // a table.
    ASSERT_EQ(h.tableRows.size(), 3);
    EXPECT_EQ(h.tableRows[2], (QStringList{QString(), QString(), QString(), QStringLiteral("B")}));
}

TEST(ControlViolationsDocx, ReadsTheRecordsOfACheckResult)
{
    FormTableControlViolation v;
    v.controlId = 5;
    // The text after the tab does not reach the digits column; the cycle column is expected to
    // hold the label.
    v.digits = QStringLiteral("10 > 9\tгр.4");
    v.cycleLabel = QStringLiteral("гр.4");
    v.comment = QStringLiteral("Итог");
    const auto result = buildControlViolationsDocxBytes(QStringLiteral("T"), QList<FormTableControlViolation>{
        FormTableControlViolation::sectionHeader(QStringLiteral("Раздел")), v});
    ASSERT_TRUE(result.bytes);
    const DocxContent c = readDocx(*result.bytes);
    EXPECT_EQ(c.tableRows.at(1), (QStringList{QString(), QString(), QString(), QStringLiteral("Раздел")}));
    EXPECT_EQ(c.tableRows.at(2), (QStringList{QStringLiteral("1"), QStringLiteral("10 > 9"), QStringLiteral("гр.4"), QStringLiteral("Итог")}));
}

TEST(ControlViolationsDocx, BuildTimeFormat)
{
    const QDateTime at(QDate(2026, 12, 31), QTime(23, 59, 58, 7));
    // 7000 microseconds are exactly 7 milliseconds and print three digits; one more microsecond
    // brings out all six.
    EXPECT_EQ(formatDocumentBuildTime(at, 7000), QStringLiteral("2026-12-31 23:59:58.007"));
    EXPECT_EQ(formatDocumentBuildTime(at, 7001), QStringLiteral("2026-12-31 23:59:58.007001"));
}

TEST(ReadOnlyTableDocuments, NormalizedRowsCutAndFill)
{
    // The headers set the width, here 3: the row of five values is cut and the row of one is
    // filled with empty strings. The headers become row 0 and are cleaned as well.
    const QList<QStringList> grid = normalizedRows({QStringLiteral("A"), QStringLiteral("B") + QChar(0x02), QStringLiteral("C")},
                                                   {{"1", "2", "3", "4", "5"}, {"x"}});
    const QList<QStringList> expected = {{"A", "B", "C"}, {"1", "2", "3"}, {"x", "", ""}};
    EXPECT_EQ(grid, expected);
}

TEST(ReadOnlyTableDocuments, WordDocument)
{
    // The subtitle comes before the title in the arguments but after it in the document.
    const auto withSubtitle = buildReadOnlyTableDocxBytes({"A", "B"}, {{"x\ty", "q"}, {"1"}}, QStringLiteral("  подзаголовок "),
                                                          QStringLiteral("Разбивка") + QChar(0x01));
    ASSERT_TRUE(withSubtitle.bytes);
    const DocxContent c = readDocx(*withSubtitle.bytes);
    EXPECT_EQ(c.paragraphs, (QStringList{QStringLiteral("Разбивка"), QStringLiteral("подзаголовок")}));
    EXPECT_EQ(c.tableRows, (QList<QStringList>{{"A", "B"}, {"x\ty", "q"}, {"1", ""}}));
    EXPECT_EQ(c.boldCells[0], (QList<bool>{true, true}));

    // A blank subtitle adds no paragraph, and an empty title is replaced by a default one.
    const auto untitled = buildReadOnlyTableDocxBytes({"A"}, {}, QStringLiteral("   "), QString());
    const DocxContent u = readDocx(*untitled.bytes);
    EXPECT_EQ(u.paragraphs, QStringList{QStringLiteral("Таблица")});
}

TEST(ReadOnlyTableDocuments, ExcelWorkbook)
{
    // Longer than 31 characters, so the sheet name is cut before the bracket is reached, while the
    // title cell keeps the full text.
    const QString longTitle = QStringLiteral("Разбивка значения по учреждениям района [2026]");
    const auto bytes = buildReadOnlyTableXlsxBytes({"A", "B", "C"}, {{"1", "2", "3", "4", "5"}, {"x"}}, std::nullopt, longTitle);
    ASSERT_TRUE(bytes);
    const XlsxWorkbookReader book(*bytes);
    ASSERT_EQ(book.sheets().size(), 1);
    const auto &sheet = book.sheets().first();
    EXPECT_EQ(sheet.name, QStringLiteral("Разбивка значения по учреждения"));
    EXPECT_EQ(sheet.name.size(), 31);
    EXPECT_EQ(sheet.text(0, 0), longTitle);
    // Without a subtitle the headers follow the title directly. The title row is filled to the
    // table's width like the others.
    const QList<QStringList> expected = {
        {longTitle, "", ""}, {"A", "B", "C"}, {"1", "2", "3"}, {"x", "", ""}};
    EXPECT_EQ(sheet.rows(), expected);

    // An empty title still keeps its row, so the subtitle stays in row 1. The default name goes to
    // the sheet and not into the cell.
    const auto withSubtitle = buildReadOnlyTableXlsxBytes({"H"}, {{"v" + QString(QChar(0x01))}}, QStringLiteral(" sub "), QString());
    const XlsxWorkbookReader second(*withSubtitle);
    EXPECT_EQ(second.sheetNames(), QStringList{QStringLiteral("Таблица")});
    EXPECT_EQ(second.sheets().first().rows(), (QList<QStringList>{{""}, {"sub"}, {"H"}, {"v"}}));

    // A subtitle of blanks counts as none, which puts the header in row 1 instead of row 2.
    const auto blanksSubtitle = buildReadOnlyTableXlsxBytes({"H"}, {}, QStringLiteral("   "), QStringLiteral("T"));
    const XlsxWorkbookReader third(*blanksSubtitle);
    EXPECT_EQ(third.sheets().first().text(1, 0), QStringLiteral("H"));
}

TEST(XlsxWorkbookReader, CellReferencesAndBadInput)
{
    int r = -1;
    int c = -1;
    // Letters count in base 26 from A = 1: AB is 1 * 26 + 2 = 28, or 27 from zero. Row 12 becomes
    // 11 in the same way.
    EXPECT_TRUE(XlsxWorkbookReader::parseCellReference(QStringLiteral("AB12"), r, c));
    EXPECT_EQ(r, 11);
    EXPECT_EQ(c, 27);
    EXPECT_FALSE(XlsxWorkbookReader::parseCellReference(QStringLiteral("12"), r, c));
    // Rows in a reference start at 1, so row 0 does not exist.
    EXPECT_FALSE(XlsxWorkbookReader::parseCellReference(QStringLiteral("A0"), r, c));
    EXPECT_THROW(XlsxWorkbookReader(QByteArray("not a zip")), std::exception);
    // A readable zip without a workbook inside is refused by the constructor too.
    EXPECT_THROW(XlsxWorkbookReader(buildZipBytes({{QStringLiteral("a.txt"), "x"}})), std::exception);
}

} // namespace
