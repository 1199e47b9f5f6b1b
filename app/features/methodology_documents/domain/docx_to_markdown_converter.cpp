#include "features/methodology_documents/domain/docx_to_markdown_converter.h"

#include "core/utils/app_error.h"
#include "shared/services/export/zip_bytes.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <optional>

namespace {

// The document part is read as text, by patterns, not as an XML tree: a
// paragraph or table inside any wrapper (content controls, custom XML, text
// boxes) is found like any other, and a part that no XML parser would accept
// still gives what its patterns find.

// How the tag of an element ends: `<w:p>` may close itself or hold content
// up to its closing tag; `<w:tr>`, `<w:tc>` and `<w:t>` always hold content
// (a `<w:t/>` runs to the next `</w:t>`); `<w:tab/>` and `<w:br/>` count only
// without attributes.
enum class TagEnd { ContentOrSelfClosing, Content, Bare };

struct ElementPattern {
    QRegularExpression start; // `<w:(name|…)\b`, the name in capture 1
    TagEnd (*end)(QStringView name);
};

struct Element {
    QStringView name;
    QStringView content; // empty for a self-closing or bare element
};

// The elements that a pattern such as `<w:(p|tbl)\b[^>]*?(/>|>([\s\S]*?)</w:\1>)`
// finds in a text, left to right, each search starting where the previous
// element ended. Start tags come from a regular expression; the end of a
// start tag and the closing tag are searched for as plain text and
// remembered, so a text full of tags that never close is still read in one
// pass rather than once per tag.
class ElementScan {
public:
    ElementScan(QStringView text, const ElementPattern &pattern) : _text(text), _pattern(pattern) {}

    std::optional<Element> next()
    {
        qsizetype from = _from;
        while (from < _text.size()) {
            const QRegularExpressionMatch m = _pattern.start.match(
                _text, from, QRegularExpression::NormalMatch, QRegularExpression::DontCheckSubjectStringMatchOption);
            if (!m.hasMatch())
                break;
            if (const auto element = elementAt(m.capturedView(1), m.capturedEnd(0)))
                return element;
            from = m.capturedStart(0) + 1;
        }
        _from = _text.size();
        return std::nullopt;
    }

private:
    std::optional<Element> elementAt(QStringView name, qsizetype nameEnd)
    {
        const TagEnd end = _pattern.end(name);
        if (end == TagEnd::Bare) {
            qsizetype i = nameEnd;
            while (i < _text.size() && isXmlBlank(_text[i]))
                ++i;
            if (!_text.mid(i).startsWith(u"/>"))
                return std::nullopt;
            _from = i + 2;
            return Element{name, {}};
        }
        const qsizetype tagEnd = find(QStringLiteral(">"), nameEnd);
        if (tagEnd < 0)
            return std::nullopt;
        if (end == TagEnd::ContentOrSelfClosing && tagEnd > nameEnd && _text[tagEnd - 1] == u'/') {
            _from = tagEnd + 1;
            return Element{name, {}};
        }
        const QString closing = QStringLiteral("</w:") + name.toString() + QLatin1Char('>');
        const qsizetype close = find(closing, tagEnd + 1);
        if (close < 0)
            return std::nullopt;
        _from = close + closing.size();
        return Element{name, _text.sliced(tagEnd + 1, close - tagEnd - 1)};
    }

    // `\s` of the patterns: ASCII blanks only.
    static bool isXmlBlank(QChar c)
    {
        return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
    }

    // The first occurrence at or after `from`; a search is repeated only
    // when `from` has passed the occurrence it found.
    qsizetype find(const QString &needle, qsizetype from)
    {
        Found &found = _found[needle];
        if (found.searchedFrom < 0 || from < found.searchedFrom || (found.at >= 0 && found.at < from)) {
            found.searchedFrom = from;
            found.at = _text.indexOf(needle, from);
        }
        return found.at;
    }

    struct Found {
        qsizetype searchedFrom = -1;
        qsizetype at = -1;
    };

    QStringView _text;
    const ElementPattern &_pattern;
    qsizetype _from = 0;
    QHash<QString, Found> _found;
};

TagEnd paragraphEnd(QStringView)
{
    return TagEnd::ContentOrSelfClosing;
}

TagEnd contentEnd(QStringView)
{
    return TagEnd::Content;
}

TagEnd runEnd(QStringView name)
{
    return name == u"t" ? TagEnd::Content : TagEnd::Bare;
}

const ElementPattern &blockPattern()
{
    static const ElementPattern p{QRegularExpression(QStringLiteral("<w:(p|tbl)\\b")), paragraphEnd};
    return p;
}

const ElementPattern &paragraphPattern()
{
    static const ElementPattern p{QRegularExpression(QStringLiteral("<w:(p)\\b")), paragraphEnd};
    return p;
}

const ElementPattern &rowPattern()
{
    static const ElementPattern p{QRegularExpression(QStringLiteral("<w:(tr)\\b")), contentEnd};
    return p;
}

const ElementPattern &cellPattern()
{
    static const ElementPattern p{QRegularExpression(QStringLiteral("<w:(tc)\\b")), contentEnd};
    return p;
}

const ElementPattern &runPattern()
{
    static const ElementPattern p{QRegularExpression(QStringLiteral("<w:(t|tab|br)\\b")), runEnd};
    return p;
}

QString normalizeSpaces(QString text)
{
    static const QRegularExpression tabs(QStringLiteral("[\\t\\x{00A0}]+"));
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    text.replace(tabs, QStringLiteral(" "));
    text.replace(blanks, QStringLiteral(" "));
    return text;
}

QString decodeEntities(QStringView text)
{
    QString out = text.toString();
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&apos;"), QLatin1String("'"));
    // Last, so that "&amp;lt;" stays "&lt;".
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}

// The text elements of a paragraph wherever they sit (runs, hyperlinks,
// inserted text, field results, a text box inside it), a blank for a bare
// tab or line break; deleted text and field instructions are other elements.
QString runsText(QStringView paragraph)
{
    QString out;
    ElementScan scan(paragraph, runPattern());
    while (const auto e = scan.next()) {
        if (e->name == u"t")
            out += decodeEntities(e->content);
        else
            out += QLatin1Char(' ');
    }
    return normalizeSpaces(out);
}

QString styleOf(QStringView paragraph)
{
    static const QRegularExpression style(QStringLiteral("<w:pStyle\\s+w:val=\"([^\"]+)\""));
    return style
        .match(paragraph, 0, QRegularExpression::NormalMatch, QRegularExpression::DontCheckSubjectStringMatchOption)
        .captured(1);
}

QString escapePipes(QString text)
{
    text.replace(QLatin1Char('|'), QStringLiteral("\\|"));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// 1 000 000, the groups kept together by no-break spaces.
QString grouped(qint64 n)
{
    QString digits = QString::number(n);
    for (qsizetype i = digits.size() - 3; i > (n < 0 ? 1 : 0); i -= 3)
        digits.insert(i, QChar(0x00A0));
    return digits;
}

// A table as the user finds it in the document: its place among the
// document's tables ("Таблица 3 документа", "таблице 3") followed by the
// start of its first cell.
QString tableLabel(const QString &place, const QString &firstCell)
{
    constexpr qsizetype kShownChars = 40;
    if (firstCell.isEmpty())
        return place;
    QString shown = firstCell;
    if (shown.size() > kShownChars) {
        qsizetype cut = kShownChars;
        if (shown.at(cut - 1).isHighSurrogate())
            --cut;
        shown = shown.first(cut).trimmed() + QChar(0x2026);
    }
    return place + QStringLiteral(" («%1»)").arg(shown);
}

AppError tooLarge(const QString &message)
{
    return AppError(message, AppError::Kind::InvalidArgument);
}

class Emitter {
public:
    explicit Emitter(const DocxConversionLimits &limits) : _limits(limits) {}

    void paragraph(QStringView p)
    {
        const QString text = runsText(p).trimmed();
        if (text.isEmpty()) {
            line({});
            return;
        }
        const QString style = styleOf(p);
        if (const int level = DocxToMarkdownConverter::headingLevelFromStyle(style); level > 0) {
            line(QString(level, QLatin1Char('#')) + QLatin1Char(' ') + text);
            line({});
        } else if (p.contains(u"<w:numPr") || DocxToMarkdownConverter::looksLikeListStyle(style)) {
            line(QStringLiteral("- ") + text);
        } else {
            line(text);
            line({});
        }
    }

    void table(QStringView tbl)
    {
        QList<QStringList> rows;
        ElementScan rowScan(tbl, rowPattern());
        while (const auto tr = rowScan.next()) {
            QStringList cells;
            ElementScan cellScan(tr->content, cellPattern());
            while (const auto tc = cellScan.next()) {
                QStringList parts;
                ElementScan paragraphScan(tc->content, paragraphPattern());
                while (const auto p = paragraphScan.next())
                    if (const QString t = runsText(p->content).trimmed(); !t.isEmpty())
                        parts << t;
                cells << normalizeSpaces(parts.join(QLatin1Char(' ')));
            }
            if (!cells.isEmpty())
                rows << cells;
        }
        if (rows.isEmpty())
            return;
        ++_tables;
        qsizetype columns = 0;
        for (const QStringList &row : rows)
            columns = std::max(columns, row.size());
        // Counted before a single cell is added: a first row of many empty
        // cells over many one-cell rows is a small file whose padding
        // would not fit in memory.
        _tableFirstCell = rows.first().first();
        if (const qint64 cells = qint64(rows.size()) * columns; cells > _limits.maxTableCells)
            throw tooLarge(
                QStringLiteral("%1 слишком велика: при дополнении коротких строк в ней получается ячеек: %2 "
                               "(строк: %3, столбцов: %4), а предел — %5.")
                    .arg(tableLabel(QStringLiteral("Таблица %1 документа").arg(_tables), _tableFirstCell),
                         grouped(cells), grouped(rows.size()), grouped(columns), grouped(_limits.maxTableCells)));
        _inTable = true;
        for (QStringList &row : rows)
            while (row.size() < columns)
                row << QString();
        const auto emitRow = [&](const QStringList &row) {
            QStringList escaped;
            for (const QString &cell : row)
                escaped << escapePipes(cell);
            line(QStringLiteral("| ") + escaped.join(QStringLiteral(" | ")) + QStringLiteral(" |"));
        };
        emitRow(rows.first());
        QStringList separators;
        for (qsizetype i = 0; i < columns; ++i)
            separators << QStringLiteral(" --- ");
        line(QLatin1Char('|') + separators.join(QLatin1Char('|')) + QLatin1Char('|'));
        for (qsizetype i = 1; i < rows.size(); ++i)
            emitRow(rows[i]);
        line({});
        _inTable = false;
    }

    // Paragraphs and tables in document order; the text between them
    // (wrappers, bookmarks, section properties) is dropped.
    void blocks(QStringView body)
    {
        ElementScan scan(body, blockPattern());
        while (const auto e = scan.next()) {
            if (e->name == u"p")
                paragraph(e->content);
            else
                table(e->content);
        }
    }

    QString result() const
    {
        // Trim, then never two empty lines in a row.
        const QStringList lines = _buffer.trimmed().split(QLatin1Char('\n'));
        QStringList kept;
        bool previousBlank = false;
        for (const QString &l : lines) {
            const bool blank = l.trimmed().isEmpty();
            if (blank) {
                if (!kept.isEmpty() && !previousBlank)
                    kept << QString();
            } else {
                kept << l;
            }
            previousBlank = blank;
        }
        return kept.join(QLatin1Char('\n'));
    }

private:
    // Checked before the text grows past the bound: what is written so far
    // and the new line without its line end, so that a result exactly as
    // long as the bound passes. Repeated blank lines, collapsed only at
    // the end, still count.
    void line(const QString &text)
    {
        if (!text.isEmpty() && _buffer.size() + text.size() > _limits.maxMarkdownChars) {
            QString message = QStringLiteral("Документ слишком велик: его Markdown длиннее допустимых %1 символов")
                                  .arg(grouped(_limits.maxMarkdownChars));
            if (_inTable)
                message += QStringLiteral(" (предел превышен на %1)")
                               .arg(tableLabel(QStringLiteral("таблице %1").arg(_tables), _tableFirstCell));
            throw tooLarge(message + QLatin1Char('.'));
        }
        _buffer += text + QLatin1Char('\n');
    }

    const DocxConversionLimits &_limits;
    QString _buffer;
    int _tables = 0; // tables written so far, the current one included: those the user sees
    bool _inTable = false;
    QString _tableFirstCell;
};

} // namespace

QString DocxToMarkdownConverter::convertFileToMarkdown(const QString &path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Не удалось прочитать %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // Only the text part is inflated: pictures and other media of a
    // document never reach memory.
    const QByteArray document = readZipEntry(bytes, QStringLiteral("word/document.xml"),
                                             ZipReadLimits{.maxEntryBytes = _limits.maxDocumentXmlBytes});
    if (document.isNull())
        throw AppError(QStringLiteral("Файл не содержит word/document.xml (это не .docx или повреждён)."),
                       AppError::Kind::InvalidArgument);
    return convertDocumentXmlToMarkdown(document);
}

QString DocxToMarkdownConverter::convertDocumentXmlToMarkdown(const QByteArray &documentXml) const
{
    // Malformed UTF-8 becomes U+FFFD, so the text the patterns run over is
    // always valid UTF-16.
    const QString xml = QString::fromUtf8(documentXml);
    const qsizetype bodyTag = xml.indexOf(QLatin1String("<w:body"));
    if (bodyTag < 0)
        return {};
    const qsizetype bodyStart = xml.indexOf(QLatin1Char('>'), bodyTag);
    if (bodyStart < 0)
        return {};
    const qsizetype bodyEnd = xml.indexOf(QLatin1String("</w:body>"), bodyStart + 1);
    if (bodyEnd < 0)
        return {};
    Emitter emitter(_limits);
    emitter.blocks(QStringView(xml).sliced(bodyStart + 1, bodyEnd - bodyStart - 1));
    return emitter.result();
}

int DocxToMarkdownConverter::headingLevelFromStyle(const QString &styleId)
{
    if (styleId.isEmpty())
        return 0;
    const QString id = styleId.toLower();
    static const QRegularExpression heading(QStringLiteral("^heading(\\d+)$"));
    if (const auto m = heading.match(id); m.hasMatch()) {
        bool ok = false;
        const qlonglong n = m.captured(1).toLongLong(&ok);
        if (ok && n > 0)
            return int(std::min<qlonglong>(n, 6));
    }
    static const QRegularExpression numbered(QStringLiteral("(?:заголовок|title)\\s*(\\d+)"));
    if (const auto m = numbered.match(id); m.hasMatch()) {
        bool ok = false;
        const qlonglong n = m.captured(1).toLongLong(&ok);
        if (ok)
            return int(std::clamp<qlonglong>(n, 1, 6));
    }
    if (id == QLatin1String("title") || id == QStringLiteral("название"))
        return 1;
    return 0;
}

bool DocxToMarkdownConverter::looksLikeListStyle(const QString &styleId)
{
    const QString id = styleId.toLower();
    return id.contains(QLatin1String("listparagraph")) || id.contains(QLatin1String("listbullet"));
}
