#pragma once

#include <QByteArray>
#include <QString>

// How much one conversion may read and write. The defaults lie far above
// any real methodology; the bounds exist for files made to blow up, such
// as tables padded to millions of empty cells or a part that inflates to
// gigabytes. Within them a conversion takes at most some hundreds of
// megabytes and a second or two.
struct DocxConversionLimits {
    // The text part of the largest documents is some tens of megabytes.
    static constexpr qint64 kMaxDocumentXmlBytes = qint64(128) * 1024 * 1024;
    // Rows × columns of one table once its short rows are padded: a large
    // statistical table holds some thousands.
    static constexpr qint64 kMaxTableCells = 1'000'000;
    // The same, summed over all tables of the document: four tables at the
    // bound of one. A document of a hundred large tables holds some hundred
    // thousand cells, and a part within its bound, at a hundred bytes and
    // more a cell as Word writes them, holds hardly more than a million of
    // them; beyond that the cells are padding.
    static constexpr qint64 kMaxDocumentTableCells = 4'000'000;
    // The Markdown as returned, in characters, may be as long as the
    // document part it comes from may be in bytes; without padding it is
    // much shorter.
    static constexpr qint64 kMaxMarkdownChars = kMaxDocumentXmlBytes;

    qint64 maxDocumentXmlBytes = kMaxDocumentXmlBytes;
    qint64 maxTableCells = kMaxTableCells;
    qint64 maxDocumentTableCells = kMaxDocumentTableCells;
    qint64 maxMarkdownChars = kMaxMarkdownChars;
};

// A Word document's text as compact Markdown for the AI review's prompt:
// headings (by paragraph style), list items ("- "), paragraphs and tables
// survive; formatting, images, fields, notes and page layout do not. The
// document part is read by textual patterns, never parsed: paragraphs and
// tables inside wrappers count like any other, and XML that would not parse
// gives what the patterns find, never a failure.
class DocxToMarkdownConverter {
public:
    explicit DocxToMarkdownConverter(DocxConversionLimits limits = {}) : _limits(limits) {}

    // Reads word/document.xml of the archive and nothing else; throws
    // AppError when it is not a zip, has no word/document.xml or that part
    // is larger than its bound, and as convertDocumentXmlToMarkdown does.
    QString convertFileToMarkdown(const QString &path) const;
    // Throws AppError as soon as a bound is crossed while the part is read:
    // at the cell that gives a table, once padded, more cells than its
    // bound or the tables so far more than the document's, before the
    // table's further rows are read or anything of it is padded; at the
    // line that would make the Markdown, as returned (trimmed, runs of
    // blank lines as one), longer than its bound.
    QString convertDocumentXmlToMarkdown(const QByteArray &documentXml) const;

    // 1..6, or 0 for no heading: HeadingN, "Заголовок N" / "Title N", Title, Название.
    static int headingLevelFromStyle(const QString &styleId);
    static bool looksLikeListStyle(const QString &styleId);

private:
    DocxConversionLimits _limits;
};
