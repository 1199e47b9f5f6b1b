#pragma once

#include "features/form_printing/domain/form_print_document_xml.h"

#include <QByteArray>
#include <QString>
#include <functional>

struct FormPrintDocxFillResult {
    QByteArray bytes;
    int written = 0;
    int missed = 0;
    int wordTables = 0;
    QList<FormPrintMissedCell> missedCells;
};

// The text of "word/document.xml" (invalid UTF-8 replaced). Throws AppError
// when the bytes are no ZIP package or hold no document part.
QString readFormPrintDocumentXml(const QByteArray &docxBytes);

// A new package with the document part transformed; "[Content_Types].xml"
// first, the other entries in their order and with their bytes.
QByteArray rewriteFormPrintDocumentXml(const QByteArray &docxBytes,
                                       const std::function<QString(const QString &)> &transform);
// The same on the part's UTF-8 bytes, unconverted.
QByteArray rewriteFormPrintDocumentXmlUtf8(const QByteArray &docxBytes,
                                           const std::function<QByteArray(const QByteArray &)> &transform);

FormPrintDocxFillResult applyFormPrintFillsToDocxBytes(const QByteArray &templateBytes,
                                                       const QList<FormPrintWordFill> &fills);
