/*
 * Unpacks a .docx, hands its document part to a caller's function and packs the result into a new
 * archive. The QString rewrite and the fill both go through the UTF-8 byte rewrite, so the entry
 * order and the error for a missing part are settled in one place. Nothing is kept between calls.
 */
#include "features/form_printing/data/form_print_docx_package.h"

#include "core/utils/app_error.h"
#include "shared/services/export/zip_bytes.h"

namespace {

const QString kDocumentPart = QStringLiteral("word/document.xml");
const QString kContentTypes = QStringLiteral("[Content_Types].xml");

AppError noDocumentPart()
{
    return AppError(QStringLiteral("В шаблоне нет word/document.xml — это не .docx."),
                    AppError::Kind::InvalidArgument);
}

} // namespace

QString readFormPrintDocumentXml(const QByteArray &docxBytes)
{
    for (const auto &[name, bytes] : readZipEntries(docxBytes))
        if (name == kDocumentPart)
            return QString::fromUtf8(bytes);
    throw noDocumentPart();
}

QByteArray rewriteFormPrintDocumentXml(const QByteArray &docxBytes,
                                       const std::function<QString(const QString &)> &transform)
{
    // Converts on the way in and out, so invalid UTF-8 in the part comes back as replacement
    // characters.
    return rewriteFormPrintDocumentXmlUtf8(
        docxBytes, [&](const QByteArray &xml) { return transform(QString::fromUtf8(xml)).toUtf8(); });
}

QByteArray rewriteFormPrintDocumentXmlUtf8(const QByteArray &docxBytes,
                                           const std::function<QByteArray(const QByteArray &)> &transform)
{
    QList<std::pair<QString, QByteArray>> entries;
    bool haveDocument = false;
    for (auto &[name, bytes] : readZipEntries(docxBytes)) {
        // Folder entries carry no content and are dropped from the new package.
        if (name.endsWith(QLatin1Char('/')))
            continue;
        if (name == kDocumentPart) {
            haveDocument = true;
            entries.append({name, transform(bytes)});
        } else {
            entries.append({name, bytes});
        }
    }
    // Checked after the loop, since the part may stand anywhere in the archive.
    if (!haveDocument)
        throw noDocumentPart();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (entries[i].first == kContentTypes) {
            // The move shifts the entries before it by one: [a, b, types] becomes [types, a, b].
            if (i > 0)
                entries.move(i, 0);
            break;
        }
    }
    return buildZipBytes(entries);
}

FormPrintDocxFillResult applyFormPrintFillsToDocxBytes(const QByteArray &templateBytes,
                                                       const QList<FormPrintWordFill> &fills)
{
    FormPrintDocxFillResult result;
    // The transform can return only the XML, so the counts leave through the captured result.
    result.bytes = rewriteFormPrintDocumentXmlUtf8(templateBytes, [&](const QByteArray &xml) {
        FormPrintXmlFillBytesResult filled = applyFormPrintFillsToDocumentXmlUtf8(xml, fills);
        result.written = filled.written;
        result.missed = filled.missed;
        result.wordTables = filled.wordTables;
        result.missedCells = std::move(filled.missedCells);
        return std::move(filled.xml);
    });
    return result;
}
