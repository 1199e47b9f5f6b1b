#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// A small Word (DOCX) writer: headings, paragraphs and bordered text tables,
// in the document's default styles. Every document the program produces goes
// through it. Texts must already be free of characters XML forbids
// (sanitizeOfficeOpenXmlText); the writer refuses them rather than write a
// package Word cannot open.
class DocxDocumentWriter {
public:
    DocxDocumentWriter();
    ~DocxDocumentWriter();
    DocxDocumentWriter(const DocxDocumentWriter &) = delete;
    DocxDocumentWriter &operator=(const DocxDocumentWriter &) = delete;

    // level 1..3
    void addHeading(const QString &text, int level = 1);
    void addParagraph(const QString &text);
    // A table with single 0.5 pt borders around every cell, automatic widths,
    // texts left-aligned and vertically centred; the first row is bold and
    // repeats as header row when headerRow is set. Rows may differ in length:
    // short rows are filled with empty cells.
    void addTable(const QList<QStringList> &rows, bool headerRow = true);

    // The whole package. Throws AppError on a forbidden character or a ZIP failure.
    QByteArray toBytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};
