#include "features/methodology_documents/domain/docx_to_markdown_converter.h"

#include "core/utils/app_error.h"
#include "shared/services/export/zip_bytes.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <pugixml.hpp>

#include <algorithm>
#include <vector>

namespace {

bool named(const pugi::xml_node &node, const char *name)
{
    return std::strcmp(node.name(), name) == 0;
}

// A node's children on a stack so that they come off in document order;
// the walks keep their own stack, so deep documents cannot overflow ours.
void pushChildren(std::vector<pugi::xml_node> &stack, const pugi::xml_node &node)
{
    for (pugi::xml_node child = node.last_child(); child; child = child.previous_sibling())
        stack.push_back(child);
}

QString normalizeSpaces(QString text)
{
    static const QRegularExpression tabs(QStringLiteral("[\\t\\x{00A0}]+"));
    static const QRegularExpression blanks(QStringLiteral(" {2,}"));
    text.replace(tabs, QStringLiteral(" "));
    text.replace(blanks, QStringLiteral(" "));
    return text;
}

// The text of a paragraph's runs in document order: text elements wherever
// they sit (runs, hyperlinks, inserted text, field results), a blank for a
// plain tab or line break. Paragraphs nested inside (text boxes) are not
// part of it; deleted text and field instructions are other elements.
QString runsText(const pugi::xml_node &paragraph)
{
    QString out;
    std::vector<pugi::xml_node> stack;
    pushChildren(stack, paragraph);
    while (!stack.empty()) {
        const pugi::xml_node node = stack.back();
        stack.pop_back();
        if (node.type() != pugi::node_element)
            continue;
        if (named(node, "w:t")) {
            out += QString::fromUtf8(node.text().get());
            continue;
        }
        if (named(node, "w:tab") || named(node, "w:br")) {
            // A page break (a break with a type) adds nothing.
            if (!node.first_attribute())
                out += QLatin1Char(' ');
            continue;
        }
        if (!named(node, "w:p"))
            pushChildren(stack, node);
    }
    return normalizeSpaces(out);
}

QString styleOf(const pugi::xml_node &paragraph)
{
    return QString::fromUtf8(paragraph.child("w:pPr").child("w:pStyle").attribute("w:val").value());
}

bool isNumbered(const pugi::xml_node &paragraph)
{
    return bool(paragraph.child("w:pPr").child("w:numPr"));
}

QString escapePipes(QString text)
{
    text.replace(QLatin1Char('|'), QStringLiteral("\\|"));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

class Emitter {
public:
    void paragraph(const pugi::xml_node &p)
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
        } else if (isNumbered(p) || DocxToMarkdownConverter::looksLikeListStyle(style)) {
            line(QStringLiteral("- ") + text);
        } else {
            line(text);
            line({});
        }
    }

    void table(const pugi::xml_node &tbl)
    {
        QList<QStringList> rows;
        for (const pugi::xml_node &tr : tbl.children("w:tr")) {
            QStringList cells;
            for (const pugi::xml_node &tc : tr.children("w:tc")) {
                QStringList parts;
                for (const pugi::xml_node &p : tc.children("w:p"))
                    if (const QString t = runsText(p).trimmed(); !t.isEmpty())
                        parts << t;
                cells << normalizeSpaces(parts.join(QLatin1Char(' ')));
            }
            if (!cells.isEmpty())
                rows << cells;
        }
        if (rows.isEmpty())
            return;
        qsizetype columns = 0;
        for (const QStringList &row : rows)
            columns = std::max(columns, row.size());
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
    }

    // Blocks in document order; wrappers (content controls, custom XML,
    // section properties) are looked into for the paragraphs and tables they hold.
    void blocks(const pugi::xml_node &body)
    {
        std::vector<pugi::xml_node> stack;
        pushChildren(stack, body);
        while (!stack.empty()) {
            const pugi::xml_node node = stack.back();
            stack.pop_back();
            if (node.type() != pugi::node_element)
                continue;
            if (named(node, "w:p"))
                paragraph(node);
            else if (named(node, "w:tbl"))
                table(node);
            else
                pushChildren(stack, node);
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
    void line(const QString &text) { _buffer += text + QLatin1Char('\n'); }

    QString _buffer;
};

} // namespace

QString DocxToMarkdownConverter::convertFileToMarkdown(const QString &path, qint64 maxDocumentXmlBytes) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Не удалось прочитать %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // Only the text part is inflated: pictures and other media of a
    // document never reach memory.
    const QByteArray document = readZipEntry(bytes, QStringLiteral("word/document.xml"), ZipReadLimits{.maxEntryBytes = maxDocumentXmlBytes});
    if (document.isNull())
        throw AppError(QStringLiteral("Файл не содержит word/document.xml (это не .docx или повреждён)."),
                       AppError::Kind::InvalidArgument);
    return convertDocumentXmlToMarkdown(document);
}

QString DocxToMarkdownConverter::convertDocumentXmlToMarkdown(const QByteArray &documentXml) const
{
    pugi::xml_document doc;
    // Malformed UTF-8 never fails: pugixml passes the bytes through and
    // Qt's decoding below replaces what is not UTF-8.
    const pugi::xml_parse_result parsed =
        doc.load_buffer(documentXml.constData(), size_t(documentXml.size()), pugi::parse_default, pugi::encoding_utf8);
    if (!parsed)
        return {};
    const pugi::xml_node body = doc.child("w:document").child("w:body");
    if (!body)
        return {};
    Emitter emitter;
    emitter.blocks(body);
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
