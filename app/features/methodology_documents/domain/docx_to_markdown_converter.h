#pragma once

#include <QByteArray>
#include <QString>

// A Word document's text as compact Markdown for the AI review's prompt:
// headings (by paragraph style), list items ("- "), paragraphs and tables
// survive; formatting, images, fields, notes and page layout do not. The
// document part is read with an XML parser; XML it cannot read gives the
// empty text, never a failure.
class DocxToMarkdownConverter {
public:
    // Reads the archive; throws AppError when it is not a zip or has no
    // word/document.xml.
    QString convertFileToMarkdown(const QString &path) const;
    QString convertDocumentXmlToMarkdown(const QByteArray &documentXml) const;

    // 1..6, or 0 for no heading: HeadingN, "Заголовок N" / "Title N", Title, Название.
    static int headingLevelFromStyle(const QString &styleId);
    static bool looksLikeListStyle(const QString &styleId);
};
