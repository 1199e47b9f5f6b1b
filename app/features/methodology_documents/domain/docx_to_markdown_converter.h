#pragma once

#include <QByteArray>
#include <QString>

// A Word document's text as compact Markdown for the AI review's prompt:
// headings (by paragraph style), list items ("- "), paragraphs and tables
// survive; formatting, images, fields, notes and page layout do not. The
// document part is read by textual patterns, never parsed: paragraphs and
// tables inside wrappers count like any other, and XML that would not parse
// gives what the patterns find, never a failure.
class DocxToMarkdownConverter {
public:
    // The text part of the largest documents is some tens of megabytes.
    static constexpr qint64 kMaxDocumentXmlBytes = qint64(128) * 1024 * 1024;

    // Reads word/document.xml of the archive and nothing else; throws
    // AppError when it is not a zip, has no word/document.xml or that part
    // is larger than the bound.
    QString convertFileToMarkdown(const QString &path, qint64 maxDocumentXmlBytes = kMaxDocumentXmlBytes) const;
    QString convertDocumentXmlToMarkdown(const QByteArray &documentXml) const;

    // 1..6, or 0 for no heading: HeadingN, "Заголовок N" / "Title N", Title, Название.
    static int headingLevelFromStyle(const QString &styleId);
    static bool looksLikeListStyle(const QString &styleId);
};
