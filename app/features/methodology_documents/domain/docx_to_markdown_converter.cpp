#include "features/methodology_documents/domain/docx_to_markdown_converter.h"

#include "core/utils/app_error.h"
#include "shared/services/export/zip_bytes.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

// The document part is read as text, by patterns, not as an XML tree: a
// paragraph or table inside any wrapper (content controls, custom XML, text
// boxes) is found like any other, and a part that no XML parser would accept
// still gives what its patterns find. The patterns are ASCII, and no byte of
// a UTF-8 sequence beyond ASCII is ASCII, so they run over the part's bytes
// as they are; only the texts they take are decoded, each on its own, which
// gives what decoding the whole part first would (a malformed sequence ends
// at the ASCII byte after it, and becomes U+FFFD either way).

// How the tag of an element ends: `<w:p>` may close itself or hold content
// up to its closing tag; `<w:tr>`, `<w:tc>` and `<w:t>` always hold content
// (a `<w:t/>` runs to the next `</w:t>`); `<w:tab/>` and `<w:br/>` count only
// without attributes.
enum class TagEnd { ContentOrSelfClosing, Content, Bare };

// The elements a pattern `<w:(name|…)\b` starts: a name, its closing tag
// and how its tag ends.
struct ElementName {
    QByteArray name;
    QByteArray closing; // `</w:name>`
    TagEnd end;
};

struct ElementPattern {
    ElementPattern(std::initializer_list<std::pair<const char *, TagEnd>> elements)
    {
        for (const auto &[name, end] : elements)
            names.append({QByteArray(name), "</w:" + QByteArray(name) + '>', end});
    }
    QList<ElementName> names;
};

struct Element {
    qsizetype which;         // the name's place in the pattern
    QByteArrayView content; // empty for a self-closing or bare element
};

// `\s` of the patterns: ASCII blanks only.
bool isXmlBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// `\w` of the patterns, which `\b` looks at: ASCII letters, digits and the
// underscore.
bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The first `c` at or after `from`, or -1. Between tags the next one is
// mostly a few bytes on, where a plain loop beats the call of a library
// search; farther on, in long text, the library's search is the faster.
qsizetype indexOfByte(QByteArrayView text, char c, qsizetype from)
{
    const qsizetype near = std::min(text.size(), from + 32);
    for (qsizetype i = from; i < near; ++i)
        if (text[i] == c)
            return i;
    return near < text.size() ? text.indexOf(c, near) : -1;
}

// Whether `text` holds `s` at `at`, compared in place: the strings are a
// few bytes, shorter than what a library call costs.
bool holdsAt(QByteArrayView text, qsizetype at, QByteArrayView s)
{
    if (at + s.size() > text.size())
        return false;
    for (qsizetype i = 0; i < s.size(); ++i)
        if (text[at + i] != s[i])
            return false;
    return true;
}

// A tag at or after `from`, found by its `<`: in text between tags that is
// rare, and a search for one byte is the fastest there is.
qsizetype indexOfTag(QByteArrayView text, QByteArrayView tag, qsizetype from = 0)
{
    for (qsizetype at = indexOfByte(text, '<', from); at >= 0; at = indexOfByte(text, '<', at + 1))
        if (holdsAt(text, at, tag))
            return at;
    return -1;
}

// The elements that a pattern such as `<w:(p|tbl)\b[^>]*?(/>|>([\s\S]*?)</w:\1>)`
// finds in a text, left to right, each search starting where the previous
// element ended. A start tag is `<w:` and one of the names followed by no
// word character; the end of a start tag and the closing tag are searched
// for as plain text and remembered, so a text full of tags that never
// close is still read in one pass rather than once per tag.
class ElementScan {
public:
    ElementScan(QByteArrayView text, const ElementPattern &pattern) : _text(text), _pattern(pattern) {}

    std::optional<Element> next()
    {
        qsizetype from = _from;
        while (from < _text.size()) {
            const qsizetype start = indexOfByte(_text, '<', from);
            if (start < 0)
                break;
            qsizetype nameEnd = 0;
            if (const qsizetype which = nameAt(start + 1, nameEnd); which >= 0)
                if (const auto element = elementAt(which, nameEnd))
                    return element;
            from = start + 1;
        }
        _from = _text.size();
        return std::nullopt;
    }

private:
    // The pattern's name that follows `w:` at `at`, or -1.
    qsizetype nameAt(qsizetype at, qsizetype &nameEnd) const
    {
        if (at + 2 > _text.size() || _text[at] != 'w' || _text[at + 1] != ':')
            return -1;
        const qsizetype nameStart = at + 2;
        nameEnd = nameStart;
        while (nameEnd < _text.size() && isWordChar(_text[nameEnd]))
            ++nameEnd;
        for (qsizetype i = 0; i < _pattern.names.size(); ++i)
            if (const QByteArray &name = _pattern.names[i].name;
                name.size() == nameEnd - nameStart && holdsAt(_text, nameStart, name))
                return i;
        return -1;
    }

    std::optional<Element> elementAt(qsizetype which, qsizetype nameEnd)
    {
        const ElementName &element = _pattern.names[which];
        if (element.end == TagEnd::Bare) {
            qsizetype i = nameEnd;
            while (i < _text.size() && isXmlBlank(_text[i]))
                ++i;
            if (!holdsAt(_text, i, "/>"))
                return std::nullopt;
            _from = i + 2;
            return Element{which, {}};
        }
        const qsizetype tagEnd = find(0, {}, nameEnd);
        if (tagEnd < 0)
            return std::nullopt;
        if (element.end == TagEnd::ContentOrSelfClosing && tagEnd > nameEnd && _text[tagEnd - 1] == '/') {
            _from = tagEnd + 1;
            return Element{which, {}};
        }
        const qsizetype close = find(1 + which, element.closing, tagEnd + 1);
        if (close < 0)
            return std::nullopt;
        _from = close + element.closing.size();
        return Element{which, _text.sliced(tagEnd + 1, close - tagEnd - 1)};
    }

    // The first `>` (slot 0) or closing tag (slot 1 + its name's place) at
    // or after `from`; a search is repeated only when `from` has passed the
    // occurrence it found.
    qsizetype find(qsizetype slot, QByteArrayView closing, qsizetype from)
    {
        Found &found = _found[slot];
        if (found.searchedFrom < 0 || from < found.searchedFrom || (found.at >= 0 && found.at < from)) {
            found.searchedFrom = from;
            found.at = slot == 0 ? indexOfByte(_text, '>', from) : indexOfTag(_text, closing, from);
        }
        return found.at;
    }

    struct Found {
        qsizetype searchedFrom = -1;
        qsizetype at = -1;
    };

    QByteArrayView _text;
    const ElementPattern &_pattern;
    qsizetype _from = 0;
    std::array<Found, 4> _found;
};

// Names in the order of the pattern's alternatives.
const ElementPattern &blockPattern()
{
    static const ElementPattern p{{"p", TagEnd::ContentOrSelfClosing}, {"tbl", TagEnd::ContentOrSelfClosing}};
    return p;
}
constexpr qsizetype kParagraph = 0;

const ElementPattern &paragraphPattern()
{
    static const ElementPattern p{{"p", TagEnd::ContentOrSelfClosing}};
    return p;
}

const ElementPattern &rowPattern()
{
    static const ElementPattern p{{"tr", TagEnd::Content}};
    return p;
}

const ElementPattern &cellPattern()
{
    static const ElementPattern p{{"tc", TagEnd::Content}};
    return p;
}

const ElementPattern &runPattern()
{
    static const ElementPattern p{{"t", TagEnd::Content}, {"tab", TagEnd::Bare}, {"br", TagEnd::Bare}};
    return p;
}
constexpr qsizetype kText = 0;

// Runs of tabs and no-break spaces become one blank, then runs of blanks
// one blank: every run of the three becomes one blank. A text without such
// a run is returned as it is; the run is looked for without branches, a
// block at a time.
QString normalizeSpaces(QString text)
{
    const char16_t *d = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype n = text.size();
    const auto spaceOfRun = [](char16_t c) { return (c == u' ') | (c == u'\t') | (c == u'\u00A0'); };
    const auto changesAt = [&](qsizetype j) {
        return d[j] == u'\t' || d[j] == u'\u00A0' || (d[j] == u' ' && j + 1 < n && spaceOfRun(d[j + 1]));
    };
    bool changes = false;
    qsizetype j = 0;
    for (; !changes && j + 65 <= n; j += 64) {
        unsigned found = 0;
        for (qsizetype k = j; k < j + 64; ++k)
            found |= unsigned(d[k] == u'\t') | unsigned(d[k] == u'\u00A0')
                     | (unsigned(d[k] == u' ') & unsigned(spaceOfRun(d[k + 1])));
        changes = found != 0;
    }
    for (; !changes && j < n; ++j)
        changes = changesAt(j);
    if (!changes)
        return text;
    QString out;
    out.reserve(n);
    const QChar *q = text.constData();
    qsizetype kept = 0;
    for (qsizetype i = 0; i < n;) {
        if (!spaceOfRun(d[i])) {
            ++i;
            continue;
        }
        out.append(q + kept, i - kept);
        out += QLatin1Char(' ');
        while (i < n && spaceOfRun(d[i]))
            ++i;
        kept = i;
    }
    out.append(q + kept, n - kept);
    return out;
}

// A text element's content as text: the five named entities decoded,
// "&amp;" last so that "&amp;lt;" stays "&lt;"; other references stay.
QString decodedText(QByteArrayView content)
{
    if (!content.contains('&'))
        return QString::fromUtf8(content);
    QByteArray out = content.toByteArray();
    out.replace("&lt;", "<");
    out.replace("&gt;", ">");
    out.replace("&quot;", "\"");
    out.replace("&apos;", "'");
    out.replace("&amp;", "&");
    return QString::fromUtf8(out);
}

// The text elements of a paragraph wherever they sit (runs, hyperlinks,
// inserted text, field results, a text box inside it), a blank for a bare
// tab or line break; deleted text and field instructions are other elements.
QString runsText(QByteArrayView paragraph)
{
    QString out;
    ElementScan scan(paragraph, runPattern());
    while (const auto e = scan.next()) {
        if (e->which != kText)
            out += QLatin1Char(' ');
        else if (out.isEmpty())
            out = decodedText(e->content);
        else
            out += decodedText(e->content);
    }
    return normalizeSpaces(std::move(out));
}

// The value of the first `<w:pStyle\s+w:val="([^"]+)"`.
QString styleOf(QByteArrayView paragraph)
{
    static constexpr QByteArrayView tag("<w:pStyle");
    for (qsizetype at = indexOfTag(paragraph, tag); at >= 0; at = indexOfTag(paragraph, tag, at + 1)) {
        const qsizetype blanks = at + tag.size();
        qsizetype i = blanks;
        while (i < paragraph.size() && isXmlBlank(paragraph[i]))
            ++i;
        if (i == blanks || !paragraph.sliced(i).startsWith("w:val=\""))
            continue;
        const qsizetype value = i + 7;
        if (const qsizetype quote = paragraph.indexOf('"', value); quote > value)
            return QString::fromUtf8(paragraph.sliced(value, quote - value));
    }
    return {};
}

// The text of a cell: its paragraphs' texts, the empty ones left out,
// joined by a blank.
QString cellText(QByteArrayView cell)
{
    QString text;
    ElementScan scan(cell, paragraphPattern());
    while (const auto p = scan.next()) {
        const QString part = runsText(p->content).trimmed();
        if (part.isEmpty())
            continue;
        if (!text.isEmpty())
            text += QLatin1Char(' ');
        text += part;
    }
    return normalizeSpaces(std::move(text));
}

// A cell's text for a table row: `|` escaped, a line end a blank.
void appendEscaped(QString &out, const QString &cell)
{
    if (!cell.contains(u'|') && !cell.contains(u'\n')) {
        out += cell;
        return;
    }
    for (const QChar c : cell) {
        if (c == u'|')
            out += u"\\|";
        else
            out += c == u'\n' ? QChar(u' ') : c;
    }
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

bool isBlank(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c.isSpace(); });
}

qsizetype lengthWithoutTrailingSpace(QStringView text)
{
    qsizetype n = text.size();
    while (n > 0 && text[n - 1].isSpace())
        --n;
    return n;
}

// Writes the Markdown as it is returned: trimmed at both ends, a run of
// blank lines as one empty line. The bounds are counted as the document
// is read, and a refusal comes as soon as one is crossed.
class Emitter {
public:
    explicit Emitter(const DocxConversionLimits &limits) : _limits(limits) {}

    void paragraph(QByteArrayView p)
    {
        const QString text = p.isEmpty() ? QString() : runsText(p).trimmed();
        if (text.isEmpty()) {
            writeBlankLine();
            return;
        }
        const QString style = styleOf(p);
        if (const int level = DocxToMarkdownConverter::headingLevelFromStyle(style); level > 0) {
            line(QString(level, QLatin1Char('#')) + QLatin1Char(' ') + text);
            writeBlankLine();
        } else if (indexOfTag(p, "<w:numPr") >= 0
                   || (!style.isEmpty() && DocxToMarkdownConverter::looksLikeListStyle(style))) {
            line(QStringLiteral("- ") + text);
        } else {
            line(text);
            writeBlankLine();
        }
    }

    void table(QByteArrayView tbl)
    {
        // The cells are counted as each is read: a first row of many
        // empty cells over many one-cell rows is a small file whose
        // padding would not fit in memory, and so are many such tables.
        QList<QStringList> rows;
        qsizetype columns = 0;
        ElementScan rowScan(tbl, rowPattern());
        while (const auto tr = rowScan.next()) {
            QStringList cells;
            ElementScan cellScan(tr->content, cellPattern());
            while (const auto tc = cellScan.next()) {
                cells << cellText(tc->content);
                if (rows.isEmpty() && cells.size() == 1) {
                    ++_tables;
                    _tableFirstCell = cells.first();
                }
                countCells(rows.size() + 1, std::max(columns, cells.size()));
            }
            if (!cells.isEmpty()) {
                columns = std::max(columns, cells.size());
                rows << std::move(cells);
            }
        }
        if (rows.isEmpty())
            return;
        _documentCells += qint64(rows.size()) * columns;
        _inTable = true;
        QString text;
        const auto emitRow = [&](const QStringList &row) {
            text.resize(0);
            text += u"| ";
            for (qsizetype i = 0; i < row.size(); ++i) {
                if (i)
                    text += u" | ";
                appendEscaped(text, row[i]);
            }
            for (qsizetype i = row.size(); i < columns; ++i)
                text += u" | ";
            text += u" |";
            writeLine(text);
        };
        emitRow(rows.first());
        text.resize(0);
        text += u'|';
        for (qsizetype i = 0; i < columns; ++i)
            text += u" --- |";
        writeLine(text);
        for (qsizetype i = 1; i < rows.size(); ++i)
            emitRow(rows[i]);
        writeBlankLine();
        _inTable = false;
    }

    // Paragraphs and tables in document order; the text between them
    // (wrappers, bookmarks, section properties) is dropped.
    void blocks(QByteArrayView body)
    {
        ElementScan scan(body, blockPattern());
        while (const auto e = scan.next()) {
            if (e->which == kParagraph)
                paragraph(e->content);
            else
                table(e->content);
        }
    }

    QString result()
    {
        _out.truncate(lengthWithoutTrailingSpace(_out));
        _out.squeeze();
        return std::move(_out);
    }

private:
    // The padded cells of the table being read, `rows` of it so far and
    // the widest of them, against its bound and, with the tables before
    // it, against the document's.
    void countCells(qsizetype rows, qsizetype columns) const
    {
        const qint64 cells = qint64(rows) * columns;
        if (cells > _limits.maxTableCells)
            throw tooLarge(QStringLiteral("%1 слишком велика: при дополнении коротких строк уже в %2 получается ячеек: %3 "
                                          "(столбцов: %4), а предел — %5.")
                               .arg(tableLabel(QStringLiteral("Таблица %1 документа").arg(_tables), _tableFirstCell),
                                    rows == 1 ? QStringLiteral("строке 1") : QStringLiteral("строках 1–%1").arg(rows),
                                    grouped(cells), grouped(columns), grouped(_limits.maxTableCells)));
        if (_documentCells + cells > _limits.maxDocumentTableCells)
            throw tooLarge(QStringLiteral("Документ слишком велик: при дополнении коротких строк в его таблицах "
                                          "получается больше допустимых %1 ячеек (предел превышен на %2).")
                               .arg(grouped(_limits.maxDocumentTableCells),
                                    tableLabel(QStringLiteral("таблице %1").arg(_tables), _tableFirstCell)));
    }

    // A text's lines, each as writeLine takes it.
    void line(QStringView text)
    {
        for (qsizetype from = 0;;) {
            const qsizetype lf = text.indexOf(u'\n', from);
            if (lf < 0) {
                writeLine(text.sliced(from));
                return;
            }
            writeLine(text.sliced(from, lf - from));
            from = lf + 1;
        }
    }

    // A blank line is written only before the next line that is not, as
    // one empty line; the first line starts without white space. The
    // bound is checked before the text grows past it, on what the text
    // will hold once the line is written: the white space that ends a line
    // is counted when a further line follows it, since the end of the text
    // drops it. A result exactly as long as the bound passes.
    void writeLine(QStringView l)
    {
        if (isBlank(l)) {
            writeBlankLine();
            return;
        }
        while (_out.isEmpty() && l.front().isSpace())
            l = l.sliced(1);
        const qsizetype separator = _out.isEmpty() ? 0 : _blankPending ? 2 : 1;
        if (qint64(_out.size()) + separator + lengthWithoutTrailingSpace(l) > _limits.maxMarkdownChars) {
            QString message = QStringLiteral("Документ слишком велик: его Markdown длиннее допустимых %1 символов")
                                  .arg(grouped(_limits.maxMarkdownChars));
            if (_inTable)
                message += QStringLiteral(" (предел превышен на %1)")
                               .arg(tableLabel(QStringLiteral("таблице %1").arg(_tables), _tableFirstCell));
            throw tooLarge(message + QLatin1Char('.'));
        }
        if (separator)
            _out += separator == 2 ? u"\n\n" : u"\n";
        _out += l;
        _blankPending = false;
    }

    void writeBlankLine() { _blankPending = !_out.isEmpty(); }

    const DocxConversionLimits &_limits;
    QString _out;
    bool _blankPending = false;
    int _tables = 0; // tables read so far, the current one included: those the user sees
    qint64 _documentCells = 0; // padded cells of the tables written
    bool _inTable = false;
    QString _tableFirstCell;
};

// The Markdown of a document part.
QString convertXml(QByteArrayView xml, const DocxConversionLimits &limits)
{
    const qsizetype bodyTag = xml.indexOf("<w:body");
    if (bodyTag < 0)
        return {};
    const qsizetype bodyStart = xml.indexOf('>', bodyTag);
    if (bodyStart < 0)
        return {};
    const qsizetype bodyEnd = xml.indexOf("</w:body>", bodyStart + 1);
    if (bodyEnd < 0)
        return {};
    Emitter emitter(limits);
    emitter.blocks(xml.sliced(bodyStart + 1, bodyEnd - bodyStart - 1));
    return emitter.result();
}

} // namespace

QString DocxToMarkdownConverter::convertFileToMarkdown(const QString &path) const
{
    QByteArray document;
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw AppError::io(QStringLiteral("Не удалось прочитать %1: %2").arg(path, file.errorString()));
        // Only the text part is inflated: pictures and other media of a
        // document never reach memory, and the file's bytes are let go
        // before the conversion.
        document = readZipEntry(file.readAll(), QStringLiteral("word/document.xml"),
                                ZipReadLimits{.maxEntryBytes = _limits.maxDocumentXmlBytes});
    }
    if (document.isNull())
        throw AppError(QStringLiteral("Файл не содержит word/document.xml (это не .docx или повреждён)."),
                       AppError::Kind::InvalidArgument);
    return convertXml(document, _limits);
}

QString DocxToMarkdownConverter::convertDocumentXmlToMarkdown(const QByteArray &documentXml) const
{
    return convertXml(documentXml, _limits);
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
