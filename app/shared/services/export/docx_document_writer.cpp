/*
 * Builds a Word document as a pugixml tree and packs it into a ZIP with a set of constant parts.
 * The constructor lays down the document root and its body, and the add methods append headings,
 * paragraphs and tables in the order they are called. Each of them checks its texts before
 * touching the tree, so a refused text leaves the document as it was. toBytes works on a copy of
 * the tree, adds the page setup there, writes it out as UTF-8 and bundles the parts, whose names
 * must agree with the content types and relationships declared here.
 */
#include "shared/services/export/docx_document_writer.h"

#include "core/utils/app_error.h"
#include "shared/services/export/export_text_cleaners.h"
#include "shared/services/export/zip_bytes.h"

#include <pugixml.hpp>

#include <algorithm>
#include <sstream>

namespace {

// Gives every part of the package its media type, by extension or by an override for the exact
// name. A part added in toBytes needs a matching entry here unless a default already fits, as it
// does for the .rels files.
const char *kContentTypes =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
    "<Override PartName=\"/word/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>"
    "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/vnd.openxmlformats-package.core-properties+xml\"/>"
    "<Override PartName=\"/docProps/app.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.extended-properties+xml\"/>"
    "</Types>";

// The entry point of the package: a reader finds the main document through this list. Targets are
// relative to the package root, and each Id must be unique within the list.
const char *kRootRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
    "<Relationship Id=\"rId2\" Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" Target=\"docProps/core.xml\"/>"
    "<Relationship Id=\"rId3\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" Target=\"docProps/app.xml\"/>"
    "</Relationships>";

// Targets here are relative to the word folder, so styles.xml means word/styles.xml. Without this
// link the heading styles would not be found.
const char *kDocumentRels =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
    "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>"
    "</Relationships>";

const char *kCore =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<cp:coreProperties xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
    "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:creator>Orvanta</dc:creator></cp:coreProperties>";

const char *kApp =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
    "<Application>Orvanta</Application></Properties>";

// Default styles: Normal, three headings and the table style the tables use.
const char *kStyles =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"Times New Roman\" w:hAnsi=\"Times New Roman\" w:cs=\"Times New Roman\" w:eastAsia=\"Times New Roman\"/>"
    "<w:sz w:val=\"22\"/><w:szCs w:val=\"22\"/><w:lang w:val=\"ru-RU\"/></w:rPr></w:rPrDefault>"
    "<w:pPrDefault><w:pPr><w:spacing w:after=\"120\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
    "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/><w:qFormat/></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading1\"><w:name w:val=\"heading 1\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/>"
    "<w:pPr><w:keepNext/><w:spacing w:before=\"240\" w:after=\"120\"/><w:outlineLvl w:val=\"0\"/></w:pPr><w:rPr><w:b/><w:bCs/><w:sz w:val=\"32\"/><w:szCs w:val=\"32\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading2\"><w:name w:val=\"heading 2\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/>"
    "<w:pPr><w:keepNext/><w:spacing w:before=\"200\" w:after=\"100\"/><w:outlineLvl w:val=\"1\"/></w:pPr><w:rPr><w:b/><w:bCs/><w:sz w:val=\"28\"/><w:szCs w:val=\"28\"/></w:rPr></w:style>"
    "<w:style w:type=\"paragraph\" w:styleId=\"Heading3\"><w:name w:val=\"heading 3\"/><w:basedOn w:val=\"Normal\"/><w:next w:val=\"Normal\"/><w:qFormat/>"
    "<w:pPr><w:keepNext/><w:spacing w:before=\"160\" w:after=\"80\"/><w:outlineLvl w:val=\"2\"/></w:pPr><w:rPr><w:b/><w:bCs/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/></w:rPr></w:style>"
    "<w:style w:type=\"table\" w:default=\"1\" w:styleId=\"TableNormal\"><w:name w:val=\"Normal Table\"/><w:tblPr><w:tblInd w:w=\"0\" w:type=\"dxa\"/>"
    "<w:tblCellMar><w:top w:w=\"0\" w:type=\"dxa\"/><w:left w:w=\"108\" w:type=\"dxa\"/><w:bottom w:w=\"0\" w:type=\"dxa\"/><w:right w:w=\"108\" w:type=\"dxa\"/></w:tblCellMar></w:tblPr></w:style>"
    "</w:styles>";

// Checks a text before it becomes XML; pugixml would write the character
// and leave a part no XML parser accepts.
void requireXmlText(const QString &text)
{
    // Relies on the cleaner dropping forbidden characters: a shorter result means something was
    // removed. A cleaner that replaced them one for one would pass unnoticed. The error quotes at
    // most 40 characters of the text.
    if (sanitizeOfficeOpenXmlText(text).size() != text.size())
        throw AppError::invalidArgument(QStringLiteral("text"), QStringLiteral("недопустимый в XML символ в тексте"), text.left(40));
}

// Splits the text into pieces within one run. For "a", CR LF, "b", tab, "c" it writes the text a,
// one break, the text b, a tab and the text c.
void appendRunText(pugi::xml_node run, const QString &text)
{
    // Line feeds become breaks and tabs become tab stops, as Word writes them.
    QString chunk;
    // Writes the characters gathered so far as one text element. It must be called before each
    // break or tab is added, or the text would land after it.
    auto flush = [&]() {
        if (chunk.isEmpty())
            return;
        pugi::xml_node t = run.append_child("w:t");
        // Without this attribute Word drops spaces at the start and end of the piece.
        t.append_attribute("xml:space") = "preserve";
        t.text().set(chunk.toUtf8().constData());
        chunk.clear();
    };
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            // In a CR LF pair the CR is skipped and the LF makes the break, so the pair gives one
            // break and not two. A CR on its own is a break too.
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                continue;
            flush();
            run.append_child("w:br");
        } else if (c == u'\n') {
            flush();
            run.append_child("w:br");
        } else if (c == u'\t') {
            flush();
            run.append_child("w:tab");
        } else {
            chunk.append(c);
        }
    }
    // Text after the last break or tab is still waiting in the chunk and would be lost without
    // this.
    flush();
}

// Serves headings, body text and table cells. A null styleId means no style is named, so the
// default paragraph style applies; the parent's element name tells a cell from body text.
void appendParagraph(pugi::xml_node parent, const QString &text, const char *styleId, bool bold)
{
    pugi::xml_node p = parent.append_child("w:p");
    // The properties element has to come first in the paragraph, ahead of any run.
    pugi::xml_node pPr = p.append_child("w:pPr");
    if (styleId)
        pPr.append_child("w:pStyle").append_attribute("w:val") = styleId;
    if (!styleId) {
        // Table cells: no paragraph spacing, left-aligned.
        if (parent.name() == std::string("w:tc")) {
            // Overrides the spacing of 120 after each paragraph that the document defaults set (6
            // pt, in twentieths of a point), which would otherwise make every row taller.
            pugi::xml_node spacing = pPr.append_child("w:spacing");
            spacing.append_attribute("w:before") = "0";
            spacing.append_attribute("w:after") = "0";
            pPr.append_child("w:jc").append_attribute("w:val") = "left";
        }
    }
    // An empty text still leaves the paragraph behind. Table cells depend on that: Word requires
    // each cell to hold at least one paragraph.
    if (text.isEmpty())
        return;
    pugi::xml_node r = p.append_child("w:r");
    if (bold) {
        // Run properties must precede the text in the run. The second flag makes complex-script
        // characters bold as well.
        pugi::xml_node rPr = r.append_child("w:rPr");
        rPr.append_child("w:b");
        rPr.append_child("w:bCs");
    }
    appendRunText(r, text);
}

} // namespace

// Keeps pugixml out of the header. The body is a handle into doc and owns nothing, so it is valid
// only as long as the tree it points into; replacing or resetting doc would leave it dangling.
struct DocxDocumentWriter::Impl {
    pugi::xml_document doc;
    pugi::xml_node body;
};

DocxDocumentWriter::DocxDocumentWriter() : _impl(std::make_unique<Impl>())
{
    // The declaration is added first so that it stands at the top of the output; with one in the
    // tree, pugixml does not write its own.
    pugi::xml_node decl = _impl->doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    pugi::xml_node document = _impl->doc.append_child("w:document");
    // pugixml treats names such as w:p as plain strings. It is this attribute that binds the
    // prefix for XML readers.
    document.append_attribute("xmlns:w") = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
    document.append_attribute("xmlns:r") = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    _impl->body = document.append_child("w:body");
}

// Defined here, where Impl is complete; the unique_ptr in the header could not destroy an
// incomplete type.
DocxDocumentWriter::~DocxDocumentWriter() = default;

void DocxDocumentWriter::addHeading(const QString &text, int level)
{
    requireXmlText(text);
    // Levels out of range are pulled to the nearest one: 0 becomes 1 and 7 becomes 3.
    const int l = std::clamp(level, 1, 3);
    // These names must match the style ids in kStyles, whose sizes are in half-points: 32, 28 and
    // 24 give 16, 14 and 12 pt.
    const char *style = l == 1 ? "Heading1" : l == 2 ? "Heading2" : "Heading3";
    appendParagraph(_impl->body, text, style, false);
}

void DocxDocumentWriter::addParagraph(const QString &text)
{
    requireXmlText(text);
    appendParagraph(_impl->body, text, nullptr, false);
}

void DocxDocumentWriter::addTable(const QList<QStringList> &rows, bool headerRow)
{
    // All cells are checked before anything is appended, so a bad one in the last row cannot leave
    // half a table in the document.
    for (const QStringList &row : rows)
        for (const QString &cell : row)
            requireXmlText(cell);
    // The widest row sets the column count. Rows of 3 and 1 cells give 3 columns, and the second
    // row gets two empty cells.
    qsizetype columns = 0;
    for (const QStringList &row : rows)
        columns = std::max(columns, row.size());
    // No rows, or nothing but empty rows, adds no table at all.
    if (rows.isEmpty() || columns == 0)
        return;

    pugi::xml_node tbl = _impl->body.append_child("w:tbl");
    pugi::xml_node tblPr = tbl.append_child("w:tblPr");
    pugi::xml_node tblW = tblPr.append_child("w:tblW");
    tblW.append_attribute("w:w") = "0";
    tblW.append_attribute("w:type") = "auto";
    pugi::xml_node borders = tblPr.append_child("w:tblBorders");
    for (const char *edge : {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
        pugi::xml_node b = borders.append_child(edge);
        b.append_attribute("w:val") = "single";
        b.append_attribute("w:sz") = "4"; // eighths of a point: 0.5 pt
        b.append_attribute("w:space") = "0";
        b.append_attribute("w:color") = "auto";
    }
    tblPr.append_child("w:tblLayout").append_attribute("w:type") = "autofit";
    pugi::xml_node look = tblPr.append_child("w:tblLook");
    // Both attributes carry the same first-row flag and have to change together.
    look.append_attribute("w:val") = headerRow ? "0020" : "0000";
    look.append_attribute("w:firstRow") = headerRow ? "1" : "0";

    // Grid columns without a width make some word processors collapse the
    // table into a single paragraph; an equal share of the text width keeps
    // it a table everywhere while the auto cell widths still fit the text.
    pugi::xml_node grid = tbl.append_child("w:tblGrid");
    // 9638 is the text width in twentieths of a point: the page width 11906 less two margins of
    // 1134, as set in toBytes. Three columns get 3212 each, the remainder being dropped. A change
    // of page size or margins needs this number changed too.
    const QByteArray share = QByteArray::number(columns > 0 ? 9638 / columns : 9638);
    for (qsizetype c = 0; c < columns; ++c)
        grid.append_child("w:gridCol").append_attribute("w:w") = share.constData();

    for (qsizetype r = 0; r < rows.size(); ++r) {
        const bool isHeader = headerRow && r == 0;
        pugi::xml_node tr = tbl.append_child("w:tr");
        // Row properties go in before the cells. This mark makes Word repeat the row at the top of
        // each page the table runs onto.
        if (isHeader)
            tr.append_child("w:trPr").append_child("w:tblHeader");
        for (qsizetype c = 0; c < columns; ++c) {
            pugi::xml_node tc = tr.append_child("w:tc");
            pugi::xml_node tcPr = tc.append_child("w:tcPr");
            pugi::xml_node tcW = tcPr.append_child("w:tcW");
            tcW.append_attribute("w:w") = "0";
            tcW.append_attribute("w:type") = "auto";
            tcPr.append_child("w:vAlign").append_attribute("w:val") = "center";
            // Guards the index: rows shorter than the widest one have no entry for this column.
            const QString text = c < rows[r].size() ? rows[r][c] : QString();
            appendParagraph(tc, text, nullptr, isHeader);
        }
    }
}

QByteArray DocxDocumentWriter::toBytes() const
{
    // Word wants a section after the content; A4 portrait with 2 cm margins.
    pugi::xml_document copy;
    // A deep copy, so the method can stay const and be called repeatedly. Were the section added
    // to the live tree, a second call would add another one, and content appended later would come
    // after it.
    copy.reset(_impl->doc);
    pugi::xml_node body = copy.child("w:document").child("w:body");
    // The section properties must be the last child of the body, hence appended only now that the
    // content is complete.
    pugi::xml_node sect = body.append_child("w:sectPr");
    pugi::xml_node pgSz = sect.append_child("w:pgSz");
    // Sizes are in twentieths of a point: 11906 by 16838 is 210 by 297 mm, and 1134 is 2 cm.
    pgSz.append_attribute("w:w") = "11906";
    pgSz.append_attribute("w:h") = "16838";
    pugi::xml_node pgMar = sect.append_child("w:pgMar");
    for (const char *m : {"w:top", "w:right", "w:bottom", "w:left"})
        pgMar.append_attribute(m) = "1134";
    pgMar.append_attribute("w:header") = "709";
    pgMar.append_attribute("w:footer") = "709";
    pgMar.append_attribute("w:gutter") = "0";

    std::ostringstream out;
    // Raw format adds no indentation or line breaks between elements.
    copy.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    const std::string xml = out.str();

    // The names must agree with kContentTypes and both relationship lists; renaming a part in one
    // place alone leaves a package whose links lead nowhere.
    return buildZipBytes({
        {QStringLiteral("[Content_Types].xml"), QByteArray(kContentTypes)},
        {QStringLiteral("_rels/.rels"), QByteArray(kRootRels)},
        {QStringLiteral("docProps/core.xml"), QByteArray(kCore)},
        {QStringLiteral("docProps/app.xml"), QByteArray(kApp)},
        {QStringLiteral("word/document.xml"), QByteArray(xml.data(), qsizetype(xml.size()))},
        {QStringLiteral("word/_rels/document.xml.rels"), QByteArray(kDocumentRels)},
        {QStringLiteral("word/styles.xml"), QByteArray(kStyles)},
    });
}
