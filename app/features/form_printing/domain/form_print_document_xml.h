#pragma once

#include "features/form_printing/domain/form_print_mapping.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>
#include <utility>

// Text operations on a Word document's main part ("word/document.xml"). They
// scan and splice the original text instead of re-serialising a tree, so
// everything they do not touch stays byte for byte as the template had it.

struct XmlTagRange {
    qsizetype start = 0; // index of "<w:"
    qsizetype end = 0;   // just after the closing tag (or "/>")
    bool operator==(const XmlTagRange &) const = default;
};

struct FormPrintMissedCell {
    int table = 0;
    int row = 0;
    int column = 0;
    QString reason; // «нет ячейки», «пересечение», «слишком большая»
    QString text;   // the value shortened for display

    QString label() const;
};

struct FormPrintXmlFillResult {
    QString xml;
    int written = 0;
    int missed = 0;
    int wordTables = 0; // every table element, nested ones included
    QList<FormPrintMissedCell> missedCells;
};

// Elements "<w:<tag>" (tbl, tr, tc) ordered by start, nested ones included.
QList<XmlTagRange> findXmlTagRanges(const QString &xml, const QString &tag);

// Writes the fills into the top-level tables (addresses "<t>:<r>:<c>" from 1;
// a merged cell counts once). Throws AppError when the result lost its
// closing document tag.
FormPrintXmlFillResult applyFormPrintFillsToDocumentXmlDetailed(const QString &xml,
                                                                const QList<FormPrintWordFill> &fills);

// The same fill on the part's UTF-8 text, as the package stores it.
struct FormPrintXmlFillBytesResult {
    QByteArray xml;
    int written = 0;
    int missed = 0;
    int wordTables = 0;
    QList<FormPrintMissedCell> missedCells;
};
FormPrintXmlFillBytesResult applyFormPrintFillsToDocumentXmlUtf8(const QByteArray &xml,
                                                                 const QList<FormPrintWordFill> &fills);

int countWordTables(const QString &xml);
// Row 1, cell 2 of top-level table t (from 1).
std::optional<QString> readWordTableCellText(const QString &xml, int t);
QString collectWordText(const QString &fragment);
QString replaceWordTableCellText(const QString &cellXml, const QString &text);
QString wordParagraphXml(const QString &text);
QString wordTwoColumnTableXml(const QList<std::pair<QString, QString>> &rows);
QString insertXmlAfterBodyOpen(const QString &xml, const QString &fragment);
QString insertXmlBeforeBodyClose(const QString &xml, const QString &fragment);
QString escapeWordXml(const QString &text);
