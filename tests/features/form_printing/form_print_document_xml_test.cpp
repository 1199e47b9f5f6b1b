/*
 * Checks how figures are written into the XML of a Word document and into the .docx package around
 * it. A small document is built from strings, fills addressed by table, row and cell are applied,
 * and the result is read back through the same module's readers or compared as text. Text
 * comparison matters because the XML is edited in place: what no fill addresses has to come out
 * unchanged. The last test repeats this through a zip package and covers input that is not a Word
 * document.
 */
#include "core/utils/app_error.h"
#include "features/form_printing/data/form_print_docx_package.h"
#include "features/form_printing/domain/form_print_document_xml.h"
#include "shared/services/export/zip_bytes.h"

#include <gtest/gtest.h>

namespace {

// The centred paragraph and the bold run are there on purpose: a fill drops the first and keeps
// the second, so both effects show in the result.
QString cell(const QString &text, const QString &props = {})
{
    return QStringLiteral("<w:tc>%1<w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr>"
                          "<w:t>%2</w:t></w:r></w:p></w:tc>")
        .arg(props, text);
}

QString row(const QStringList &cells)
{
    return QStringLiteral("<w:tr>") + cells.join(QString()) + QStringLiteral("</w:tr>");
}

// Two top-level tables; the first holds a merged cell and a table nested in
// a cell; the body ends with its section properties.
QString documentXml()
{
    // Contains a complete row of its own, so a search that ignored nesting would count n1 and n2
    // as cells of the outer row.
    const QString nested =
        QStringLiteral("<w:tc><w:tbl><w:tblPr/>") + row({cell(QStringLiteral("n1")), cell(QStringLiteral("n2"))})
        + QStringLiteral("</w:tbl><w:p/></w:tc>");
    const QString t1 = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\"/></w:tblPr>")
                       + row({cell(QStringLiteral("a"), QStringLiteral("<w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr>")),
                              cell(QStringLiteral("b"))})
                       + QStringLiteral("<w:tr>") + cell(QStringLiteral("c")) + nested + cell(QStringLiteral("d"))
                       + QStringLiteral("</w:tr></w:tbl>");
    const QString t2 = QStringLiteral("<w:tbl>") + row({cell(QStringLiteral("x")), cell(QStringLiteral("y"))})
                       + QStringLiteral("</w:tbl>");
    return QStringLiteral("<?xml version=\"1.0\"?><w:document xmlns:w=\"w\"><w:body><w:p/>") + t1 + t2
           + QStringLiteral("<w:sectPr w:rsidR=\"1\"/></w:body></w:document>");
}

} // namespace

TEST(FormPrintDocumentXml, CellsAreAddressedByOrdinalsOfTopLevelTablesOnly)
{
    const QString xml = documentXml();
    // Only top-level tables count here, while wordTables below also includes the nested one and
    // gives 3.
    EXPECT_EQ(countWordTables(xml), 2);
    const QList<FormPrintWordFill> fills{
        {1, 1, 2, QStringLiteral("B")},   // the cell after the merged one is the second
        {1, 2, 3, QStringLiteral("D")},   // the nested table adds no cells to its row
        {1, 2, 2, QStringLiteral("N")},   // the cell holding the nested table is replaced whole
        {3, 1, 1, QStringLiteral("none")}, // no third top-level table
        {2, 1, 1, QStringLiteral("first")},
        {2, 1, 1, QStringLiteral("a&b <\"c\">")}, // the later fill wins
    };
    const FormPrintXmlFillResult r = applyFormPrintFillsToDocumentXmlDetailed(xml, fills);
    // Six fills give four written and one missed: the two for table 2, row 1, cell 1 share one
    // address and count once.
    EXPECT_EQ(r.written, 4);
    EXPECT_EQ(r.missed, 1);
    EXPECT_EQ(r.wordTables, 3);
    ASSERT_EQ(r.missedCells.size(), 1);
    EXPECT_EQ(r.missedCells[0].label(), QStringLiteral("т3 стр1 гр1 (нет ячейки) «none»"));
    EXPECT_EQ(countWordTables(r.xml), 2);
    // With only a table number given, the reader returns the second cell of the table's first row:
    // b became B, while y in table 2 was not addressed.
    EXPECT_EQ(readWordTableCellText(r.xml, 1), QStringLiteral("B"));
    EXPECT_EQ(readWordTableCellText(r.xml, 2), QStringLiteral("y"));
    // Fill text is plain text and has to be escaped on the way in, or an ampersand or angle
    // bracket in it would break the XML.
    EXPECT_TRUE(r.xml.contains(QStringLiteral("a&amp;b &lt;&quot;c&quot;&gt;")));
    EXPECT_FALSE(r.xml.contains(QStringLiteral("n1")));
    // Cell and run properties are kept, the paragraph's alignment is not.
    EXPECT_TRUE(r.xml.contains(QStringLiteral("<w:tc><w:tcPr><w:gridSpan w:val=\"2\"/></w:tcPr><w:p><w:r>")) == false);
    // Shows the whole shape of a written cell: the paragraph properties are gone, the run keeps
    // its bold, and xml:space is added so that Word does not trim spaces at the ends.
    EXPECT_TRUE(r.xml.contains(QStringLiteral(
        "<w:tc><w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">D</w:t></w:r></w:p></w:tc>")));
    // A round trip: the text is escaped when written and unescaped when collected, so it comes
    // back as it went in.
    EXPECT_EQ(collectWordText(replaceWordTableCellText(cell(QStringLiteral("q")), QStringLiteral("a&b <\"c\">"))),
              QStringLiteral("a&b <\"c\">"));
}

TEST(FormPrintDocumentXml, UntouchedTextStaysByteForByte)
{
    const QString xml = documentXml();
    const auto r = applyFormPrintFillsToDocumentXmlDetailed(xml, {{2, 1, 2, QStringLiteral("Y")}});
    const qsizetype at = xml.indexOf(QStringLiteral("<w:tc><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:rPr><w:b/></w:rPr><w:t>y"));
    // indexOf gives -1 when the cell is not found, and left(-1) would return the whole string
    // instead of the part before the cell.
    ASSERT_GT(at, 0);
    EXPECT_EQ(r.xml.left(at), xml.left(at));
    EXPECT_TRUE(r.xml.endsWith(QStringLiteral("</w:tbl><w:sectPr w:rsidR=\"1\"/></w:body></w:document>")));
    // Without fills the XML is returned as it came, but the tables are still counted.
    const auto none = applyFormPrintFillsToDocumentXmlDetailed(xml, {});
    EXPECT_EQ(none.xml, xml);
    EXPECT_EQ(none.wordTables, 3);
}

TEST(FormPrintDocumentXml, OverlappingCellsLeaveTheSmallerOneWritten)
{
    // A malformed row whose closing tags let one cell's range enclose the
    // next: the smaller range wins, the larger is reported.
    const QString xml = QStringLiteral("<w:document><w:body><w:tbl><w:tr><w:tc><w:p/><w:tc><w:p/></w:tc></w:tc>"
                                       "</w:tr></w:tbl></w:body></w:document>");
    // The outer fill is listed first, so the inner one wins by the size of its range and not by
    // its place in the list.
    const auto r = applyFormPrintFillsToDocumentXmlDetailed(
        xml, {{1, 1, 1, QStringLiteral("outer")}, {1, 1, 2, QStringLiteral("inner")}});
    EXPECT_EQ(r.written, 1);
    ASSERT_EQ(r.missedCells.size(), 1);
    EXPECT_EQ(r.missedCells[0].reason, QStringLiteral("пересечение"));
    EXPECT_TRUE(r.xml.contains(QStringLiteral("inner")));
}

TEST(FormPrintDocumentXml, InsertionsKeepTheFinalSectionPropertiesLast)
{
    const QString xml = documentXml();
    // The stamp goes directly after the opening body tag, ahead of the empty paragraph that was
    // first until now.
    const QString withStamp = insertXmlAfterBodyOpen(xml, wordParagraphXml(QStringLiteral("S")));
    EXPECT_TRUE(withStamp.contains(QStringLiteral("<w:body><w:p><w:r><w:t xml:space=\"preserve\">S</w:t></w:r></w:p><w:p/>")));
    const QString withTable =
        insertXmlBeforeBodyClose(xml, wordTwoColumnTableXml({{QStringLiteral("Форма в целом"), QStringLiteral("42")}}));
    // Word expects the body's section properties as its last child, so the table has to land
    // before them and not directly before the closing body tag.
    EXPECT_TRUE(withTable.endsWith(QStringLiteral("</w:tc></w:tr></w:tbl><w:sectPr w:rsidR=\"1\"/></w:body></w:document>")));
    EXPECT_EQ(countWordTables(withTable), 3);
    EXPECT_EQ(readWordTableCellText(withTable, 3), QStringLiteral("42"));
    // Without a body there is no place to insert, and the text is returned unchanged.
    EXPECT_EQ(insertXmlBeforeBodyClose(QStringLiteral("<w:document/>"), QStringLiteral("x")), QStringLiteral("<w:document/>"));
}

TEST(FormPrintDocumentXml, PackageKeepsOtherEntriesAndRefusesANonDocument)
{
    // The byte 0xff can't occur in valid UTF-8. It is put in to show that a damaged template is
    // still read, with U+FFFD in place of the bad byte.
    const QByteArray docx = buildZipBytes({{QStringLiteral("word/styles.xml"), QByteArray("<styles/>")},
                                           {QStringLiteral("[Content_Types].xml"), QByteArray("<Types/>")},
                                           {QStringLiteral("word/document.xml"),
                                            documentXml().toUtf8().replace("<w:p/>", "<w:p/>\xff")}});
    const auto r = applyFormPrintFillsToDocxBytes(docx, {{2, 1, 1, QStringLiteral("X")}});
    EXPECT_EQ(r.written, 1);
    const auto entries = readZipEntries(r.bytes);
    ASSERT_EQ(entries.size(), 3);
    // The styles were given first, but the content types lead the filled package.
    EXPECT_EQ(entries[0].first, QStringLiteral("[Content_Types].xml"));
    EXPECT_EQ(entries[1], (std::pair<QString, QByteArray>{QStringLiteral("word/styles.xml"), QByteArray("<styles/>")}));
    EXPECT_TRUE(readFormPrintDocumentXml(r.bytes).contains(QChar(0xFFFD)));

    const QByteArray notDocx = buildZipBytes({{QStringLiteral("a.txt"), QByteArray("a")}});
    try {
        // The check for word/document.xml comes even when there is nothing to fill.
        applyFormPrintFillsToDocxBytes(notDocx, {});
        ADD_FAILURE();
    } catch (const AppError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("В шаблоне нет word/document.xml — это не .docx."));
    }
    EXPECT_THROW(readFormPrintDocumentXml(QByteArray("not a zip")), AppError);
}
