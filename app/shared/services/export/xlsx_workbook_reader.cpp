/*
 * Reads an xlsx workbook from its zip bytes into cell texts and cell kinds, sheet by sheet. The
 * constructor does all the parsing: it loads the shared strings and the relationship targets
 * first, because the sheets refer to both, then walks the sheets in workbook order. Damaged XML or
 * a missing sheet part throws an AppError, while a cell with an unusable reference or no text is
 * passed over. Sheets are sparse maps keyed by zero-based row and column, and the accessors derive
 * sizes from the keys and fill the gaps with empty strings.
 */
#include "shared/services/export/xlsx_workbook_reader.h"

#include "core/utils/app_error.h"
#include "shared/services/export/zip_bytes.h"

#include <pugixml.hpp>

#include <QHash>

#include <cstring>

namespace {

// load_buffer copies the bytes, so the document may outlive the array it came from. Nodes only
// point into the document, so callers must keep it alive while they walk them.
pugi::xml_document parseXml(const QByteArray &xml, const QString &part)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result ok = doc.load_buffer(xml.constData(), size_t(xml.size()));
    if (!ok)
        throw AppError::io(QStringLiteral("Книга Excel повреждена: %1: %2").arg(part, QString::fromUtf8(ok.description())));
    return doc;
}

// Element names without their namespace prefix, so "x:row" and "row" match.
const char *localName(const pugi::xml_node &node)
{
    const char *name = node.name();
    const char *colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool is(const pugi::xml_node &node, const char *name)
{
    return std::strcmp(localName(node), name) == 0;
}

// When nothing matches, a null node is returned. pugixml answers empty text and no children for
// it, so callers chain lookups without checking.
pugi::xml_node childNamed(const pugi::xml_node &node, const char *name)
{
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && is(c, name))
            return c;
    return {};
}

// Text of a string item: plain <t> or rich-text runs <r><t>.
QString stringItemText(const pugi::xml_node &si)
{
    // Runs are joined without a separator: "Ab" and "cd" give "Abcd". Other children, such as
    // phonetic hints, are ignored.
    QString out;
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        if (is(c, "t"))
            out += QString::fromUtf8(c.text().get());
        else if (is(c, "r"))
            out += QString::fromUtf8(childNamed(c, "t").text().get());
    }
    return out;
}

// Zip entry names have no leading slash. Both "/xl/worksheets/sheet1.xml" and
// "worksheets/sheet1.xml" become "xl/worksheets/sheet1.xml".
QString resolveTarget(const QString &target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    return QStringLiteral("xl/") + target;
}

} // namespace

// Gives the highest used row plus one, not the number of filled rows: a single cell in row index 4
// gives 5, and an empty sheet gives 0.
int XlsxWorkbookReader::Sheet::rowCount() const
{
    int n = 0;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        n = std::max(n, it.key().first + 1);
    return n;
}

int XlsxWorkbookReader::Sheet::columnCount() const
{
    int n = 0;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        n = std::max(n, it.key().second + 1);
    return n;
}

QString XlsxWorkbookReader::Sheet::text(int row, int column) const
{
    // A position without a stored cell yields an empty string.
    return cells.value({row, column});
}

QList<QStringList> XlsxWorkbookReader::Sheet::rows() const
{
    // Both counts scan every cell, so they are taken once before the loops. The result is
    // rectangular, with gaps as empty strings.
    const int rc = rowCount();
    const int cc = columnCount();
    QList<QStringList> out;
    out.reserve(rc);
    for (int r = 0; r < rc; ++r) {
        QStringList row;
        row.reserve(cc);
        for (int c = 0; c < cc; ++c)
            row.append(text(r, c));
        out.append(row);
    }
    return out;
}

QStringList XlsxWorkbookReader::sheetNames() const
{
    QStringList names;
    for (const Sheet &s : _sheets)
        names.append(s.name);
    return names;
}

// Letters are read as a base-26 number without a zero digit. In "AB12", A gives 1, B gives 1 * 26
// + 2 = 28, and the result is row 11, column 27. The outputs are written only on success.
bool XlsxWorkbookReader::parseCellReference(const QString &ref, int &row, int &column)
{
    int i = 0;
    int col = 0;
    while (i < ref.size() && ref.at(i).isLetter() && ref.at(i).unicode() < 128) {
        col = col * 26 + (ref.at(i).toUpper().unicode() - 'A' + 1);
        ++i;
        // 16384 is Excel's last column, XFD. Testing inside the loop also stops a long run of
        // letters before the number can overflow.
        if (col > 16384)
            return false;
    }
    // Rejects references with no letters, such as "12", and with nothing after them, such as "AB".
    if (i == 0 || i == ref.size())
        return false;
    bool ok = false;
    const int r = ref.mid(i).toInt(&ok);
    if (!ok || r < 1)
        return false;
    row = r - 1;
    column = col - 1;
    return true;
}

XlsxWorkbookReader::XlsxWorkbookReader(const QByteArray &bytes)
{
    QHash<QString, QByteArray> parts;
    // If the archive repeats a name, the later entry replaces the earlier one.
    for (auto &[name, content] : readZipEntries(bytes))
        parts.insert(name, content);
    if (!parts.contains(QStringLiteral("xl/workbook.xml")))
        throw AppError::io(QStringLiteral("Книга Excel повреждена: нет xl/workbook.xml"));

    // Cells refer to these strings by position, so an empty item must still be appended or all
    // later indexes would shift. A workbook without this part is accepted.
    QStringList shared;
    if (parts.contains(QStringLiteral("xl/sharedStrings.xml"))) {
        const auto doc = parseXml(parts.value(QStringLiteral("xl/sharedStrings.xml")), QStringLiteral("sharedStrings"));
        const pugi::xml_node sst = doc.document_element();
        for (pugi::xml_node si = sst.first_child(); si; si = si.next_sibling())
            if (is(si, "si"))
                shared.append(stringItemText(si));
    }

    QHash<QString, QString> relTargets;
    if (parts.contains(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        const auto doc = parseXml(parts.value(QStringLiteral("xl/_rels/workbook.xml.rels")), QStringLiteral("workbook.xml.rels"));
        for (pugi::xml_node rel = doc.document_element().first_child(); rel; rel = rel.next_sibling())
            relTargets.insert(QString::fromUtf8(rel.attribute("Id").value()),
                              resolveTarget(QString::fromUtf8(rel.attribute("Target").value())));
    }

    const auto workbook = parseXml(parts.value(QStringLiteral("xl/workbook.xml")), QStringLiteral("workbook"));
    const pugi::xml_node sheetsNode = childNamed(workbook.document_element(), "sheets");
    int ordinal = 0;
    for (pugi::xml_node s = sheetsNode.first_child(); s; s = s.next_sibling()) {
        if (!is(s, "sheet"))
            continue;
        // Counts only sheet elements, starting at 1, because the fallback part name below depends
        // on it.
        ++ordinal;
        Sheet sheet;
        sheet.name = QString::fromUtf8(s.attribute("name").value());
        QString rid;
        // The namespace prefix of the relationship id can differ between files, so any attribute
        // ending in ":id" is taken. The plain "sheetId" attribute has no colon and does not match.
        for (pugi::xml_attribute a = s.first_attribute(); a; a = a.next_attribute()) {
            const QString an = QString::fromUtf8(a.name());
            if (an == QStringLiteral("r:id") || an.endsWith(QStringLiteral(":id")))
                rid = QString::fromUtf8(a.value());
        }
        QString target = relTargets.value(rid);
        // Without a usable relationship the conventional name is tried: the second sheet is looked
        // up as "xl/worksheets/sheet2.xml".
        if (target.isEmpty())
            target = QStringLiteral("xl/worksheets/sheet%1.xml").arg(ordinal);
        if (!parts.contains(target))
            throw AppError::io(QStringLiteral("Книга Excel повреждена: нет листа ") + target);
        const auto doc = parseXml(parts.value(target), target);
        const pugi::xml_node data = childNamed(doc.document_element(), "sheetData");
        for (pugi::xml_node row = data.first_child(); row; row = row.next_sibling()) {
            if (!is(row, "row"))
                continue;
            for (pugi::xml_node c = row.first_child(); c; c = c.next_sibling()) {
                if (!is(c, "c"))
                    continue;
                int r = 0;
                int col = 0;
                // A reference that cannot be parsed drops just this cell, and reading continues
                // with the next.
                if (!parseCellReference(QString::fromUtf8(c.attribute("r").value()), r, col))
                    continue;
                const QString type = QString::fromUtf8(c.attribute("t").value());
                QString text;
                if (type == QStringLiteral("s")) {
                    const int index = QString::fromUtf8(childNamed(c, "v").text().get()).toInt();
                    // The index counts from 0, so 3 selects the fourth shared string. An index out
                    // of range gives empty text, and the cell is then skipped below.
                    text = index >= 0 && index < shared.size() ? shared.at(index) : QString();
                } else if (type == QStringLiteral("inlineStr")) {
                    text = stringItemText(childNamed(c, "is"));
                } else {
                    // The stored value is kept as written, without conversion: a number keeps the
                    // file's spelling, and a formula cell gives its saved result.
                    text = QString::fromUtf8(childNamed(c, "v").text().get());
                }
                // Empty cells are not stored, so cells that carry only formatting do not enlarge
                // the row and column counts.
                if (text.isEmpty())
                    continue;
                // Both maps share the same key. Shared, inline and formula strings get a text but
                // no entry in kinds.
                sheet.cells.insert({r, col}, text);
                // No type attribute means a number; "str" is a formula's text.
                if (type.isEmpty() || type == QStringLiteral("n"))
                    sheet.kinds.insert({r, col}, CellKind::number);
                else if (type == QStringLiteral("b"))
                    sheet.kinds.insert({r, col}, CellKind::boolean);
                else if (type == QStringLiteral("e"))
                    sheet.kinds.insert({r, col}, CellKind::error);
                else if (type == QStringLiteral("d"))
                    sheet.kinds.insert({r, col}, CellKind::date);
            }
        }
        // A sheet without any filled cell is added too, so the names and their order match the
        // workbook.
        _sheets.append(sheet);
    }
}
