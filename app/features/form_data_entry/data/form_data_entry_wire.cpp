/*
 * Translates between the JSON of the form data entry routes and the program's records, and builds
 * the paths of those routes. Large parts, the title maps and the cell values, are written straight
 * into text, while small members go through a JSON value and are spliced in without their braces.
 * Cells travel either as compact runs of numbers or as a list of objects, and the fill context
 * reader takes both. Answers are mostly read leniently, with unusable elements passed over, but
 * malformed runs and cells sent to be written are refused with an error. Writers and readers must
 * agree on member names.
 */
#include "features/form_data_entry/data/form_data_entry_wire.h"
#include "shared/data/json.h"

#include "core/utils/app_error.h"
#include "features/form_data_entry/data/form_table_fill_context_text.h"
#include "shared/data/form_table_cell_coordinates.h"

#include <QMap>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

using namespace json;

namespace {

// Title maps: every value a text or null (null gives nullText); another
// value fails. A key that names no cell ("<row>_<col>" as titleKey writes
// it) has no meaning to any reader of the layout and is dropped.
template <typename Set>
void readTitleTexts(const Json &obj, const char *key, const QString &nullText, Set set)
{
    // An absent map leaves the target untouched. The value is checked before the key, so a value
    // of a wrong type fails even under a key that would be dropped.
    if (const Json *map = strictObject(obj, key)) {
        for (auto it = map->begin(); it != map->end(); ++it) {
            QString value;
            if (it->is_null())
                value = nullText;
            else if (it->is_string())
                value = it->get<QString>();
            else
                typeError(key, QStringLiteral("объект текстов"));
            if (const auto cell = FormTableLayoutForEntry::titleKeyIndices(std::string_view(it.key())))
                set(cell->first, cell->second, value);
        }
    }
}

QMap<int, double> sizeMap(const Json &obj, const char *key)
{
    QMap<int, double> out;
    if (const Json *map = strictObject(obj, key)) {
        for (auto it = map->begin(); it != map->end(); ++it) {
            const std::optional<qint64> index = parseIndexText(QString::fromStdString(it.key()));
            // An entry with an unreadable index or a size that is no number is passed over, so
            // that column or row is simply missing from the map and the rest still loads.
            if (!index || !it->is_number())
                continue;
            out.insert(int(*index), it->get<double>());
        }
    }
    return out;
}

Json sizeMapJson(const QMap<int, double> &map)
{
    // Distinct numbers are distinct keys: appended as they come.
    Json out = Json::object();
    auto &members = memberList(out);
    members.reserve(std::size_t(map.size()));
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        members.emplace_back(std::to_string(it.key()), Json(it.value()));
    return out;
}

// Reads one cell of an answer, or none when a part is missing or of the wrong type. Indices are
// cut to whole numbers here, in contrast to writtenCellIndex, which refuses a fraction because its
// cell is about to be stored.
std::optional<CellValueChange> readCellElement(const Json &e)
{
    if (!e.is_object())
        return std::nullopt;
    const Json *column = member(e, "column");
    const Json *row = member(e, "row");
    const Json *value = member(e, "value");
    const std::optional<qint64> c = column ? truncatedInt(*column) : std::nullopt;
    const std::optional<qint64> r = row ? truncatedInt(*row) : std::nullopt;
    if (!c || !r || !value || !value->is_number())
        return std::nullopt;
    return CellValueChange{*c, *r, value->get<double>()};
}

// "column" or "row" of a cell sent to be written: none when the key is
// absent or holds no number. Cutting a fraction would write another cell
// than the one sent, so a number that is not whole is refused.
std::optional<qint64> writtenCellIndex(const Json *value, const QString &name)
{
    if (!value || !value->is_number())
        return std::nullopt;
    const std::optional<qint64> whole = truncatedInt(*value);
    // 3 and 3.0 both give 3, while 3.5 differs from its truncation 3 and throws with the member's
    // name. A number that has no whole form at all is refused in the same way, not reported as
    // absent.
    if (!whole || (value->is_number_float() && std::trunc(value->get<double>()) != value->get<double>()))
        throw AppError::invalidArgument(name, QStringLiteral("ожидается целое число"));
    return whole;
}

const QString kMalformedCells = QStringLiteral("Ответ сервера: неверные значения ячеек таблицы");
const QString kMalformedBundles = QStringLiteral("Ответ сервера: неверные данные таблиц для контроля");

std::string dumpText(const Json &json)
{
    // Compact output with non-ASCII characters left as UTF-8. The replace handler puts a
    // replacement character where a string holds invalid UTF-8; the library's default would throw
    // and lose the whole text.
    return json.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace);
}

// The longest text writeInteger and writeNumber write.
constexpr std::size_t kMaxNumberText = 32;

char *writeInteger(char *out, qint64 value)
{
    // The caller must leave kMaxNumberText characters free at out. A 64-bit integer takes at most
    // 20 with its sign, so the conversion cannot run out of room and its error code is not looked
    // at. No terminator is written; the returned end is the only mark of the length.
    return std::to_chars(out, out + kMaxNumberText, value).ptr;
}

char *writeNumber(char *out, double value)
{
    // JSON has no token for infinity or NaN, so both become null, as the library itself writes
    // them.
    if (!std::isfinite(value))
        return std::copy_n("null", 4, out);
    constexpr double kExactIntegers = 9007199254740992.0; // 2^53
    // Whole values below 2^53 are exact in a double and go out as integers, so 5.0 becomes 5.
    // Larger ones, fractions and negative zero are left to the steps below. The finite check above
    // must come first, because converting infinity to an integer is undefined.
    if (value == std::trunc(value) && std::fabs(value) < kExactIntegers && !(value == 0 && std::signbit(value)))
        return writeInteger(out, qint64(value));
    if (value == 0)
        return std::copy_n("-0.0", 4, out); // "-0" would read back as the integer 0
    // Without a format or precision this writes the shortest text that reads back as the same
    // double, so 0.1 stays 0.1.
    return std::to_chars(out, out + kMaxNumberText, value).ptr;
}

// The numbers of a JSON list as the run reader asks for them.
class JsonNumbers {
public:
    // Keeps a reference, not a copy, so the list must outlive this object. The typed getters
    // expect that the matching check has been made for the same index.
    explicit JsonNumbers(const Json &list) : _list(list) {}
    std::size_t size() const { return _list.size(); }
    bool isInteger(std::size_t k) const { return _list[k].is_number_integer(); }
    qint64 integer(std::size_t k) const { return _list[k].get<qint64>(); }
    bool isNumber(std::size_t k) const { return _list[k].is_number(); }
    double number(std::size_t k) const { return _list[k].get<double>(); }

private:
    const Json &_list;
};

// Runs of column, first row, count and the count values of that column's
// rows from the first on; anything else (a short list, a text, a null, a
// count below one or past the rows there are) fails with `failure`.
template <typename Numbers, typename Visit>
void readCellRuns(const Numbers &list, const QString &failure, Visit visit)
{
    const std::size_t size = list.size();
    std::size_t i = 0;
    while (i < size) {
        // The shortest run takes four numbers: column, first row, count and one value. Testing the
        // remaining length first keeps the reads at i + 1 and i + 2 inside the list.
        if (size - i < 4 || !list.isInteger(i) || !list.isInteger(i + 1) || !list.isInteger(i + 2))
            throw AppError::state(failure);
        const qint64 c = list.integer(i);
        const qint64 first = list.integer(i + 1);
        const qint64 n = list.integer(i + 2);
        // The count must fit what is left after the three head numbers, and first + n - 1 must not
        // overflow. The sign is tested first, since a negative count cast to unsigned would turn
        // into a huge one. Writing the limit as max - (n - 1) keeps the check itself from
        // overflowing.
        if (n < 1 || std::uint64_t(n) > size - i - 3 || first > std::numeric_limits<qint64>::max() - (n - 1))
            throw AppError::state(failure);
        // For [2,3,2,5,1.5,3,1,1,0.1] the first run is column 2 from row 3 with two values, so
        // (2,3)=5 and (2,4)=1.5 are visited and i stands at 5. The second run then gives (3,1)=0.1
        // and ends exactly at the list's size.
        i += 3;
        for (qint64 k = 0; k < n; ++k, ++i) {
            if (!list.isNumber(i))
                throw AppError::state(failure);
            // Cells are handed over while the list is still being checked, so a failure further on
            // leaves the visitor with part of them. The callers here fill a local result, which
            // the exception discards.
            visit(c, first + k, list.number(i));
        }
    }
}

template <typename Visit>
void readCellRuns(const Json &list, const QString &failure, Visit visit)
{
    // The type is checked here because the reader over JsonNumbers goes by size and index alone.
    if (!list.is_array())
        throw AppError::state(failure);
    readCellRuns(JsonNumbers(list), failure, visit);
}

// The object of a text, none for a text that is no JSON or no object. Read
// by the program's own builder: the layout's title maps hold thousands of
// members, which the library's builder would insert at n² cost.
std::optional<Json> parsedObject(const QByteArray &text)
{
    try {
        Json value = json::parse(text);
        // Valid JSON that is a list, a text or a number falls through to the empty result, just as
        // unparsable text does. Only AppError is caught; other exceptions go on to the caller.
        if (value.is_object())
            return value;
    } catch (const AppError &) {
    }
    return std::nullopt;
}

// A text as the library writes a JSON string: the quote, the backslash and
// the control characters escaped, every other character as its UTF-8.
void appendJsonString(std::string &out, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    out += '"';
    const char *p = utf8.constData();
    const char *const end = p + utf8.size();
    while (p < end) {
        const char *plain = p;
        // Runs over a stretch that needs no escaping so that it is appended in one go. The cast
        // matters: where char is signed, the bytes of a multi-byte UTF-8 character are negative
        // and would otherwise count as control characters.
        while (p < end && static_cast<unsigned char>(*p) >= 0x20 && *p != '"' && *p != '\\')
            ++p;
        out.append(plain, std::size_t(p - plain));
        if (p == end)
            break;
        const auto c = static_cast<unsigned char>(*p++);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: {
            constexpr char kHex[] = "0123456789abcdef";
            const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            out.append(escaped, sizeof escaped);
        }
        }
    }
    out += '"';
}

// The title cells in the order of their keys as texts, the order every
// member lists them in.
std::vector<FormTableTitleCell> titleCellsInKeyOrder(const FormTableLayoutForEntry &layout)
{
    std::vector<FormTableTitleCell> cells;
    // The count is known beforehand, so the vector is allocated once. One gathered list then
    // serves all the title members, each of which picks the cells it needs from it.
    cells.reserve(size_t(layout.titleCellCount()));
    layout.forEachTitleCellInKeyOrder([&cells](const FormTableTitleCell &cell) { cells.push_back(cell); });
    return cells;
}

void appendTitleKey(std::string &out, int row, int column)
{
    // An int takes at most 11 characters, so each number has room of its own
    // and neither conversion can fail.
    constexpr int kIntChars = 11;
    // Two numbers of at most 11 characters each, plus two quotes and the underscore, make 25. The
    // order is row first, the opposite of the cell value keys, which begin with the column.
    char text[2 * kIntChars + 3];
    char *p = text;
    *p++ = '"';
    p = std::to_chars(p, p + kIntChars, row).ptr;
    *p++ = '_';
    p = std::to_chars(p, p + kIntChars, column).ptr;
    *p++ = '"';
    out.append(text, size_t(p - text));
}

// One member of the cells that have a part: has(cell) tells, write(cell)
// writes its value.
template <typename Has, typename Write>
void appendTitleMember(std::string &out, std::string_view name, const std::vector<FormTableTitleCell> &cells, Has has,
                       Write write)
{
    // Begins with a comma, so the object being written must be open and already hold a member.
    // When no cell has the part, the member is still written, as an empty object.
    out += ",\"";
    out += name;
    out += "\":{";
    bool first = true;
    for (const FormTableTitleCell &cell : cells) {
        if (!has(cell))
            continue;
        // The comma depends on whether a cell has been written, not on its position in the list,
        // because cells without the part are skipped.
        if (!first)
            out += ',';
        first = false;
        appendTitleKey(out, cell.row, cell.column);
        out += ':';
        write(cell);
    }
    out += '}';
}

void appendBool(std::string &out, bool value)
{
    out += value ? "true" : "false";
}

void appendInt(std::string &out, qint64 value)
{
    char digits[kMaxNumberText];
    out.append(digits, std::size_t(writeInteger(digits, value) - digits));
}

// A layout's sizes and counts, the members before its titles.
Json layoutHeadJson(const FormTableLayoutForEntry &layout)
{
    // Shared by the two layout writers, so a size or count added here reaches both. The title
    // members are written separately in each and have to be kept in step by hand.
    Json head = Json::object();
    head["tableId"] = layout.tableId;
    head["fixedColumns"] = layout.fixedColumns;
    head["fixedRows"] = layout.fixedRows;
    head["floatType"] = layout.floatType;
    head["scan"] = layout.scan;
    head["isCalculatedForm"] = layout.isCalculatedForm;
    head["totalColumns"] = layout.totalColumns;
    head["totalRows"] = layout.totalRows;
    head["columnWidthsByIndex"] = sizeMapJson(layout.columnWidthsByIndex);
    head["rowHeightsByIndex"] = sizeMapJson(layout.rowHeightsByIndex);
    return head;
}

// The text of formTableLayoutForEntryToJson's value, written straight: the
// title members hold thousands of entries, which a value built first and
// dumped would cost several times over.
void appendLayoutJson(std::string &out, const FormTableLayoutForEntry &layout)
{
    out += dumpText(layoutHeadJson(layout));
    // Takes off the closing brace so that the title members continue the same object; the brace is
    // put back at the end. The head has members already, which makes the leading comma of each
    // title member valid.
    out.pop_back();
    const std::vector<FormTableTitleCell> cells = titleCellsInKeyOrder(layout);
    appendTitleMember(
        out, "titleTextByRowCol", cells, [](const FormTableTitleCell &c) { return c.text != nullptr; },
        [&out](const FormTableTitleCell &c) { appendJsonString(out, *c.text); });
    // The covers are a list of keys, not a map, since being covered carries no value of its own.
    out += ",\"mergedTitleCoverKeys\":[";
    bool first = true;
    for (const FormTableTitleCell &cell : cells) {
        if (!cell.cover)
            continue;
        if (!first)
            out += ',';
        first = false;
        appendTitleKey(out, cell.row, cell.column);
    }
    out += ']';
    appendTitleMember(
        out, "titleAnchorByKey", cells, [](const FormTableTitleCell &c) { return c.anchor.has_value(); },
        [&out](const FormTableTitleCell &c) { appendTitleKey(out, c.anchor->first, c.anchor->second); });
    // The members from here on write an entry only where the pointer is set, so a cell without an
    // alignment or style of its own is absent from them and takes up no space.
    appendTitleMember(
        out, "titleHorizontalAlignByAnchor", cells, [](const FormTableTitleCell &c) { return c.horizontalAlign != nullptr; },
        [&out](const FormTableTitleCell &c) { appendJsonString(out, *c.horizontalAlign); });
    appendTitleMember(
        out, "titleVerticalAlignByAnchor", cells, [](const FormTableTitleCell &c) { return c.verticalAlign != nullptr; },
        [&out](const FormTableTitleCell &c) { appendJsonString(out, *c.verticalAlign); });
    appendTitleMember(
        out, "titleStyleByAnchor", cells, [](const FormTableTitleCell &c) { return c.style != nullptr; },
        [&out](const FormTableTitleCell &c) {
            // The member names must match those of formTableTitleCellStyleToJson, which writes the
            // same style as a JSON value.
            const FormTableTitleCellStyle &style = *c.style;
            out += "{\"fontName\":";
            appendJsonString(out, style.fontName);
            out += ",\"fontSize\":";
            appendInt(out, style.fontSize);
            out += ",\"fontBold\":";
            appendBool(out, style.fontBold);
            out += ",\"fontItalic\":";
            appendBool(out, style.fontItalic);
            out += ",\"orientation\":";
            appendInt(out, style.orientation);
            out += ",\"indent\":";
            appendInt(out, style.indent);
            out += '}';
        });
    out += '}';
}

} // namespace

FormTableTitleCellStyle formTableTitleCellStyleFromJson(const Json &json)
{
    // Missing members get the defaults given here: size 10, no bold or italic, and zero
    // orientation and indent.
    FormTableTitleCellStyle s;
    s.fontName = strictString(json, "fontName");
    s.fontSize = int(lenientInt(json, "fontSize", 10));
    s.fontBold = strictBool(json, "fontBold", false);
    s.fontItalic = strictBool(json, "fontItalic", false);
    s.orientation = int(lenientInt(json, "orientation", 0));
    s.indent = int(lenientInt(json, "indent", 0));
    return s;
}

Json formTableTitleCellStyleToJson(const FormTableTitleCellStyle &style)
{
    Json j = Json::object();
    j["fontName"] = style.fontName;
    j["fontSize"] = style.fontSize;
    j["fontBold"] = style.fontBold;
    j["fontItalic"] = style.fontItalic;
    j["orientation"] = style.orientation;
    j["indent"] = style.indent;
    return j;
}

FormTableLayoutForEntry formTableLayoutForEntryFromJson(const Json &json)
{
    // Reads the sizes first, then each title member in turn into the one set of title cells the
    // layout keeps. A member that is absent leaves its part of the cells unset.
    FormTableLayoutForEntry l;
    l.tableId = lenientInt(json, "tableId", 0);
    l.fixedColumns = int(lenientInt(json, "fixedColumns", 0));
    l.fixedRows = int(lenientInt(json, "fixedRows", 0));
    l.floatType = strictBool(json, "floatType", false);
    l.scan = int(lenientInt(json, "scan", 0));
    l.isCalculatedForm = strictBool(json, "isCalculatedForm", false);
    l.totalColumns = int(lenientInt(json, "totalColumns", 0));
    l.totalRows = int(lenientInt(json, "totalRows", 0));
    l.columnWidthsByIndex = sizeMap(json, "columnWidthsByIndex");
    l.rowHeightsByIndex = sizeMap(json, "rowHeightsByIndex");
    // Room is reserved for the larger of the two maps, not for their sum, since the same cell may
    // stand in both. This pass only estimates: a member of the wrong type is ignored here and
    // judged by the reading below.
    qsizetype cells = 0;
    for (const char *key : {"titleTextByRowCol", "titleAnchorByKey"})
        if (const Json *m = member(json, key); m && m->is_object())
            cells = std::max(cells, qsizetype(m->size()));
    l.reserveTitleCells(cells);
    // A null text is stored as a null QString, so the cell still receives a text entry.
    readTitleTexts(json, "titleTextByRowCol", QString(),
                   [&l](int row, int column, const QString &text) { l.setTitleText(row, column, text); });
    if (const Json *keys = strictList(json, "mergedTitleCoverKeys")) {
        // Elements that are no text or name no cell are passed over one by one; the rest of the
        // list still counts.
        for (const Json &k : *keys)
            if (k.is_string())
                if (const auto cell = FormTableLayoutForEntry::titleKeyIndices(std::string_view(k.get_ref<const std::string &>())))
                    l.markTitleCover(cell->first, cell->second);
    }
    // An anchor that names no cell is dropped with its key.
    readTitleTexts(json, "titleAnchorByKey", QString(), [&l](int row, int column, const QString &anchor) {
        // The key and the value are both cell names here: the key is the cell, the value the
        // anchor it belongs to.
        if (const auto at = FormTableLayoutForEntry::titleKeyIndices(QStringView(anchor)))
            l.setTitleAnchor(row, column, at->first, at->second);
    });
    // A null alignment is read as the code L, and in the vertical map below as T, so the setters
    // receive a code in place of an empty text.
    readTitleTexts(json, "titleHorizontalAlignByAnchor", QStringLiteral("L"),
                   [&l](int row, int column, const QString &code) { l.setTitleHorizontalAlign(row, column, code); });
    readTitleTexts(json, "titleVerticalAlignByAnchor", QStringLiteral("T"),
                   [&l](int row, int column, const QString &code) { l.setTitleVerticalAlign(row, column, code); });
    if (const Json *styles = strictObject(json, "titleStyleByAnchor")) {
        // Unlike the text maps, a style that is no object is skipped and does not fail the layout.
        for (auto it = styles->begin(); it != styles->end(); ++it)
            if (it->is_object())
                if (const auto cell = FormTableLayoutForEntry::titleKeyIndices(std::string_view(it.key())))
                    l.setTitleStyle(cell->first, cell->second, formTableTitleCellStyleFromJson(*it));
    }
    return l;
}

Json formTableLayoutForEntryToJson(const FormTableLayoutForEntry &layout)
{
    Json j = layoutHeadJson(layout);
    // Builds as a JSON value what appendLayoutJson writes as text. A change to the title members
    // has to be made in both, or the two outputs part ways.
    const std::vector<FormTableTitleCell> cells = titleCellsInKeyOrder(layout);
    // The cells come in key order and each once: every member is appended
    // as it comes.
    const auto member = [&cells](auto has, auto value) {
        // This local function hides json::member for the rest of the body. A member without
        // matching cells comes out as an empty object, the same as in the text writer.
        Json out = Json::object();
        auto &members = memberList(out);
        for (const FormTableTitleCell &cell : cells)
            if (has(cell))
                members.emplace_back(FormTableLayoutForEntry::titleKey(cell.row, cell.column).toStdString(), value(cell));
        return out;
    };
    j["titleTextByRowCol"] = member([](const FormTableTitleCell &c) { return c.text != nullptr; },
                                    [](const FormTableTitleCell &c) { return Json(*c.text); });
    Json coverJson = Json::array();
    for (const FormTableTitleCell &cell : cells)
        if (cell.cover)
            coverJson.push_back(FormTableLayoutForEntry::titleKey(cell.row, cell.column));
    j["mergedTitleCoverKeys"] = coverJson;
    j["titleAnchorByKey"] = member([](const FormTableTitleCell &c) { return c.anchor.has_value(); },
                                   [](const FormTableTitleCell &c) {
                                       return Json(FormTableLayoutForEntry::titleKey(c.anchor->first, c.anchor->second));
                                   });
    j["titleHorizontalAlignByAnchor"] = member([](const FormTableTitleCell &c) { return c.horizontalAlign != nullptr; },
                                               [](const FormTableTitleCell &c) { return Json(*c.horizontalAlign); });
    j["titleVerticalAlignByAnchor"] = member([](const FormTableTitleCell &c) { return c.verticalAlign != nullptr; },
                                             [](const FormTableTitleCell &c) { return Json(*c.verticalAlign); });
    j["titleStyleByAnchor"] = member([](const FormTableTitleCell &c) { return c.style != nullptr; },
                                     [](const FormTableTitleCell &c) { return formTableTitleCellStyleToJson(*c.style); });
    return j;
}

FormDataTableNavItem formDataTableNavItemFromJson(const Json &json)
{
    // An absent table id becomes 0, and the item is still returned; nothing here rejects it.
    FormDataTableNavItem n;
    n.tableId = lenientInt(json, "tableId", 0);
    n.formName = strictString(json, "formName");
    n.tableName = strictString(json, "tableName");
    n.tableTitle = strictString(json, "tableTitle");
    return n;
}

Json formDataTableNavItemToJson(const FormDataTableNavItem &item)
{
    Json j = Json::object();
    j["tableId"] = item.tableId;
    j["formName"] = item.formName;
    j["tableName"] = item.tableName;
    j["tableTitle"] = item.tableTitle;
    return j;
}

FormTableFillContext formTableFillContextFromJson(const Json &json)
{
    FormTableFillContext c;
    // Without a layout the context keeps its default one, and reading goes on with the other
    // members.
    if (const Json *layout = strictObject(json, "layout"))
        c.layout = formTableLayoutForEntryFromJson(*layout);
    // The runs take precedence: when they are present, cellValues is not looked at, even if both
    // were sent.
    if (const Json *runs = strictList(json, "cellRuns")) {
        // The length of the list is an upper bound for the number of cells, as every run spends
        // three numbers on its head.
        c.cellValues.reserve(qsizetype(runs->size()));
        readCellRuns(*runs, kMalformedCells,
                     [&c](qint64 column, qint64 row, double value) { c.cellValues.append({column, row, value}); });
    } else if (const Json *list = strictList(json, "cellValues")) {
        // The map puts the cells in order by column and then row, and keeps the last of two values
        // for the same cell. Cells sent as (2,1), (1,5) are therefore appended as (1,5), (2,1).
        // The runs above are appended as they come, without this step.
        QMap<std::pair<qint64, qint64>, double> cells;
        for (const Json &e : *list)
            if (const auto cell = readCellElement(e))
                cells.insert({cell->column, cell->row}, cell->value);
        c.cellValues.reserve(cells.size());
        for (auto it = cells.cbegin(); it != cells.cend(); ++it)
            c.cellValues.append({it.key().first, it.key().second, it.value()});
    }
    if (const Json *items = strictList(json, "navItems")) {
        // Elements that are no objects are left out, so the number of items may be smaller than
        // the length of the list.
        for (const Json &e : *items)
            if (e.is_object())
                c.navItems.append(formDataTableNavItemFromJson(e));
    }
    c.screenTitle = strictString(json, "screenTitle", QStringLiteral("Таблица"));
    c.formId = lenientOptInt(json, "formId");
    c.formName = strictOptString(json, "formName");
    c.tableName = strictOptString(json, "tableName");
    c.hospitalTitle = strictOptString(json, "hospitalTitle");
    return c;
}

FormTableFillContext formTableFillContextFromJsonText(const QByteArray &bytes)
{
    // An empty or blank body counts as an empty object and gives a context of defaults, not an
    // error.
    if (bytes.trimmed().isEmpty())
        return formTableFillContextFromJson(Json::object()); // as the client reads an answer without body
    // The direct reader is tried first, and when it gives no context the text goes through the
    // full JSON parse. Failing to take the short way is therefore not an error by itself.
    if (std::optional<FormTableFillContext> context =
            fillContextFromPlainText(std::string_view(bytes.constData(), std::size_t(bytes.size()))))
        return std::move(*context);
    // Text that is not JSON and JSON that is not an object end in the same error.
    const std::optional<Json> json = parsedObject(bytes);
    if (!json)
        throw AppError::state(QStringLiteral("Ответ сервера не является JSON-объектом"));
    return formTableFillContextFromJson(*json);
}

std::string formTableFillContextJsonText(const FormTableFillContext &context, FillContextCells cells)
{
    // Gathers only the small members; the layout and the cells are left out so that they are never
    // built as JSON values.
    Json j = Json::object();
    Json items = Json::array();
    for (const FormDataTableNavItem &n : context.navItems)
        items.push_back(formDataTableNavItemToJson(n));
    j["navItems"] = items;
    j["screenTitle"] = context.screenTitle;
    // Optional members that are not set are omitted, not written as null, and the reader takes a
    // missing member as unset.
    if (context.formId)
        j["formId"] = *context.formId;
    if (context.formName)
        j["formName"] = *context.formName;
    if (context.tableName)
        j["tableName"] = *context.tableName;
    if (context.hospitalTitle)
        j["hospitalTitle"] = *context.hospitalTitle;
    // The cells come last, where the reader takes them without reading the
    // rest as JSON; the layout first, written straight; the small members
    // between them.
    std::string out = "{\"layout\":";
    appendLayoutJson(out, context.layout);
    const std::string rest = dumpText(j);
    // An empty object is the two characters {}, and splicing it in would leave a stray comma.
    // Otherwise the inside is copied without its braces: of the 7 characters of {"a":1}, the 5
    // from index 1 on.
    if (rest.size() > 2) {
        out += ',';
        out.append(rest, 1, rest.size() - 2);
    }
    // The choice of form decides the member's name as well, and the reader tells the two forms
    // apart by that name.
    if (cells == FillContextCells::runs) {
        out += ",\"cellRuns\":";
        appendCellRunsJson(out, context.cellValues);
    } else {
        out += ",\"cellValues\":";
        appendCellValueListJson(out, context.cellValues);
    }
    out += '}';
    return out;
}

CellValueMap cellValuesFromJsonList(const Json &list)
{
    CellValueMap out;
    // Anything that is no list gives an empty map, so a caller cannot tell a malformed value from
    // a table without values.
    if (!list.is_array())
        return out;
    // The keys put the column before the row. When two elements name the same cell, the later one
    // replaces the earlier.
    for (const Json &e : list)
        if (const auto cell = readCellElement(e))
            out.insert(QString::number(cell->column) + QLatin1Char('_') + QString::number(cell->row), cell->value);
    return out;
}

void appendCellRunsJson(std::string &out, const StoredCells &cells)
{
    // An estimate of twelve characters a cell and two for the brackets; a longer text merely grows
    // the string again.
    out.reserve(out.size() + std::size_t(cells.size()) * 12 + 2);
    // The numbers go through a buffer on the stack, appended when nearly
    // full: growing the text for each number would clear its room first.
    constexpr std::size_t kRoom = 4096;
    char buffer[kRoom];
    char *p = buffer;
    const auto flushBefore = [&](std::size_t numbers) {
        // Each number is counted at its longest plus one comma, 33 characters. Whatever is written
        // between two calls must stay within the count asked for, because the writes themselves do
        // not check the buffer.
        if (std::size_t(p - buffer) + numbers * (kMaxNumberText + 1) > kRoom) {
            out.append(buffer, std::size_t(p - buffer));
            p = buffer;
        }
    };
    out += '[';
    const qsizetype size = cells.size();
    for (qsizetype i = 0; i < size;) {
        const StoredCell &head = cells[i];
        qsizetype end = i + 1;
        // The run grows while the column stays the same and the row rises by exactly one; a gap or
        // a repeated row starts a new run. The test against the largest row comes before the
        // addition so that adding one cannot overflow.
        while (end < size && cells[end].column == head.column && cells[end - 1].row < std::numeric_limits<qint64>::max()
               && cells[end].row == cells[end - 1].row + 1)
            ++end;
        // Asks for four numbers, or 132 characters, which covers the head of three numbers with
        // their commas.
        flushBefore(4);
        // At this point i is the start of the run, so only the very first run goes without a
        // comma.
        if (i > 0)
            *p++ = ',';
        p = writeInteger(p, head.column);
        *p++ = ',';
        p = writeInteger(p, head.row);
        *p++ = ',';
        p = writeInteger(p, end - i);
        // Advances the outer index itself, which is why the outer loop has no step of its own;
        // each run holds at least one cell, so the loop always moves on.
        for (; i < end; ++i) {
            flushBefore(1);
            *p++ = ',';
            p = writeNumber(p, cells[i].value);
        }
    }
    // What is left since the last flush is still in the buffer and must be added before the
    // bracket closes the list.
    out.append(buffer, std::size_t(p - buffer));
    out += ']';
}

void appendCellValueListJson(std::string &out, const StoredCells &cells)
{
    static constexpr std::string_view kColumn = "{\"column\":";
    static constexpr std::string_view kRow = ",\"row\":";
    static constexpr std::string_view kValue = ",\"value\":";
    out.reserve(out.size() + std::size_t(cells.size()) * 40 + 2);
    // Two characters more than the longest number, for the ".0" that may be added to a value.
    char number[kMaxNumberText + 2];
    out += '[';
    bool first = true;
    for (const StoredCell &c : cells) {
        if (!first)
            out += ',';
        first = false;
        out += kColumn;
        out.append(number, writeInteger(number, c.column));
        out += kRow;
        out.append(number, writeInteger(number, c.row));
        out += kValue;
        char *end = writeNumber(number, c.value);
        // A real even when whole, as every real of the wire is written.
        if (std::isfinite(c.value) && std::find_if(number, end, [](char ch) {
                                          return ch == '.' || ch == 'e' || ch == 'E';
                                      }) == end)
            end = std::copy_n(".0", 2, end);
        out.append(number, end);
        out += '}';
    }
    out += ']';
}

Json cellValuesMapToJsonList(const CellValueMap &values)
{
    Json out = Json::array();
    // The elements follow the text order of the keys, so 10_1 comes before 2_1.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString &key = it.key();
        const qsizetype cut = key.indexOf(QLatin1Char('_'));
        // A position of -1 means there is no underscore and 0 means there is no column before it;
        // neither key names a cell. For "3_7" the cut is 1, which gives column 3 and row 7. Keys
        // whose parts are no numbers are dropped below.
        if (cut <= 0)
            continue;
        const std::optional<qint64> column = parseIndexText(key.left(cut));
        const std::optional<qint64> row = parseIndexText(key.mid(cut + 1));
        if (!column || !row)
            continue;
        Json e = Json::object();
        e["column"] = *column;
        e["row"] = *row;
        e["value"] = it.value();
        out.push_back(e);
    }
    return out;
}

// Reads a full set of cells sent to be stored and throws at the first element that is not right.
// Nothing is skipped, in contrast to cellValuesFromJsonList, and the error names the exact place,
// such as cellValues[0].column with the index counted from zero.
CellValueMap cellValuesFromReplacementBody(const Json &body, const char *key)
{
    const QString name = QString::fromLatin1(key);
    // The object check comes first because the body may be any JSON value; a body of another kind
    // is reported like a missing list.
    const Json *list = body.is_object() ? member(body, key) : nullptr;
    if (!list || !list->is_array())
        throw AppError::invalidArgument(name, QStringLiteral("ожидается список"));
    CellValueMap out;
    for (std::size_t k = 0; k < list->size(); ++k) {
        const Json &e = (*list)[k];
        const QString at = QStringLiteral("%1[%2]").arg(name).arg(k);
        if (!e.is_object())
            throw AppError::invalidArgument(at, QStringLiteral("ожидается объект"));
        const QString columnName = at + QStringLiteral(".column");
        const QString rowName = at + QStringLiteral(".row");
        const std::optional<qint64> column = writtenCellIndex(member(e, "column"), columnName);
        // writtenCellIndex throws on a fraction by itself but returns none for a missing member or
        // one that is no number, so that case needs its own refusal.
        if (!column)
            throw AppError::invalidArgument(columnName, QStringLiteral("ожидается целое число"));
        const std::optional<qint64> row = writtenCellIndex(member(e, "row"), rowName);
        if (!row)
            throw AppError::invalidArgument(rowName, QStringLiteral("ожидается целое число"));
        const Json *value = member(e, "value");
        if (!value || !value->is_number())
            throw AppError::invalidArgument(at + QStringLiteral(".value"), QStringLiteral("ожидается число"));
        // A cell listed twice keeps the value of its last element.
        out.insert(cellValueKey(*column, *row), value->get<double>());
    }
    return out;
}

QList<CellValueChange> cellChangesFromJsonBody(const Json &body)
{
    QList<CellValueChange> out;
    // An absent list gives no changes and no error.
    if (const Json *changes = strictList(body, "changes")) {
        for (std::size_t k = 0; k < changes->size(); ++k) {
            const Json &e = (*changes)[k];
            if (!e.is_object())
                continue;
            const QString at = QStringLiteral("changes[%1]").arg(k);
            // Both indices are read before the completeness test, so a fractional column or row
            // throws even when the element has no value. An element that merely lacks a number is
            // passed over.
            const std::optional<qint64> column = writtenCellIndex(member(e, "column"), at + QStringLiteral(".column"));
            const std::optional<qint64> row = writtenCellIndex(member(e, "row"), at + QStringLiteral(".row"));
            const Json *value = member(e, "value");
            if (column && row && value && value->is_number())
                out.append(CellValueChange{*column, *row, value->get<double>()});
        }
    }
    return out;
}

Json cellChangesToJsonBody(const QList<CellValueChange> &changes)
{
    // The counterpart of cellChangesFromJsonBody. The order of the list is kept, and values are
    // not filtered here: a change that removes a cell is sent like any other.
    Json list = Json::array();
    for (const CellValueChange &c : changes) {
        Json e = Json::object();
        e["column"] = c.column;
        e["row"] = c.row;
        e["value"] = c.value;
        list.push_back(e);
    }
    Json j = Json::object();
    j["changes"] = list;
    return j;
}

std::string tableFormulaCellsEntriesJsonText(const QList<TableFormulaCellsEntry> &entries)
{
    // The cells of all tables are counted first so that the text can be reserved at once. The
    // figures per cell and per table are estimates and have no effect on the result.
    qsizetype cellCount = 0;
    for (const TableFormulaCellsEntry &entry : entries)
        cellCount += entry.cells.size();
    std::string out;
    out.reserve(std::size_t(cellCount) * 16 + std::size_t(entries.size()) * 128 + 16);
    out += "{\"bundles\":[";
    bool first = true;
    for (const TableFormulaCellsEntry &entry : entries) {
        if (!first)
            out += ',';
        first = false;
        Json head = Json::object();
        head["bundleKey"] = entry.bundleKey;
        head["fixedRows"] = entry.layout.fixedRows;
        head["totalColumns"] = entry.layout.totalColumns;
        head["totalRows"] = entry.layout.totalRows;
        head["floatType"] = entry.layout.floatType;
        // "cellRuns" last, for the reason given at the fill context.
        out += dumpText(head);
        // Opens the head's object again so that the runs can follow as its last member; the brace
        // is added back after them.
        out.pop_back();
        out += ",\"cellRuns\":";
        appendCellRunsJson(out, entry.cells);
        out += '}';
    }
    out += "]}";
    return out;
}

QList<TableFormulaBundleEntry> tableFormulaBundleEntriesFromJson(const Json &json)
{
    // Always throws, so the code after each check can rely on the pointer or type just tested.
    const auto malformed = [] { throw AppError::state(kMalformedBundles); };
    QList<TableFormulaBundleEntry> out;
    const Json *list = strictList(json, "bundles");
    if (!list)
        malformed();
    out.reserve(qsizetype(list->size()));
    // One element that is not right fails the whole answer. Nothing is skipped here, so a returned
    // list has an entry for every element sent.
    for (const Json &e : *list) {
        if (!e.is_object())
            malformed();
        TableFormulaBundleEntry entry;
        entry.bundleKey = requiredString(e, "bundleKey");
        // The three sizes are required, while floatType alone falls back to false.
        entry.bundle.layout = TableFormulaLayout{int(requiredInt(e, "fixedRows")), int(requiredInt(e, "totalColumns")),
                                                 int(requiredInt(e, "totalRows")), strictBool(e, "floatType", false)};
        const Json *runs = strictList(e, "cellRuns");
        if (!runs)
            malformed();
        // More room than needed, since the list also holds the head numbers of the runs.
        entry.bundle.values.reserve(qsizetype(runs->size()));
        readCellRuns(*runs, kMalformedBundles, [&entry](qint64 column, qint64 row, double value) {
            entry.bundle.values.insert(cellValueKey(column, row), value);
        });
        out.append(std::move(entry));
    }
    return out;
}

Json formulaBundlesRequestBody(const QList<qint64> &tableIds, std::optional<qint64> hospitalId)
{
    Json j = Json::object();
    // The member is left out altogether when no hospital is given, as for the summary route, whose
    // path carries the report instead.
    if (hospitalId)
        j["hospitalId"] = *hospitalId;
    j["tableIds"] = intListJson(tableIds);
    return j;
}

FormTableHighlightControl formTableHighlightControlFromJson(const Json &json, FormTableHighlightControlKind kind)
{
    FormTableHighlightControl c;
    c.id = lenientInt(json, "id", 0);
    // The kind comes from the caller and is not read from the JSON.
    c.kind = kind;
    c.leftExpression = strictString(json, "leftExpression");
    c.rightExpression = strictString(json, "rightExpression");
    // A control without a relation is read as an equality.
    c.relation = strictString(json, "relation", QStringLiteral("="));
    c.cycl = strictString(json, "cycl");
    c.comment = strictString(json, "comment");
    return c;
}

FormTableIntraControlRule formTableIntraControlRuleFromListJson(const Json &json)
{
    // Reads the same members as a highlight control, with the same default relation, into a rule
    // that has no kind.
    FormTableIntraControlRule r;
    r.id = lenientInt(json, "id", 0);
    r.leftExpression = strictString(json, "leftExpression");
    r.rightExpression = strictString(json, "rightExpression");
    r.relation = strictString(json, "relation", QStringLiteral("="));
    r.cycl = strictString(json, "cycl");
    r.comment = strictString(json, "comment");
    return r;
}

OrganisationTreeNode formDataAdminNodeFromJson(const Json &json)
{
    const Json *record = strictObject(json, "record");
    // Each node is {"record": {...}, "children": [...]}. A node without its record fails the whole
    // tree, since there is nothing to take the title from.
    if (!record)
        typeError("record", QStringLiteral("object"));
    OrganisationTreeNode n;
    n.id = lenientInt(*record, "id", 0);
    n.title = requiredString(*record, "title");
    n.medicalType = lenientInt(*record, "medicalType", 0);
    // Calls itself for each child, as deep as the tree is nested. A missing list makes the node a
    // leaf, and children that are no objects are passed over, their subtrees with them.
    if (const Json *children = strictList(json, "children"))
        for (const Json &c : *children)
            if (c.is_object())
                n.children.append(formDataAdminNodeFromJson(c));
    return n;
}

FormDataFormSummary formDataFormSummaryFromJson(const Json &json)
{
    // The names are required, so one form without them fails the whole list, whereas a missing id
    // or sort number becomes 0.
    return FormDataFormSummary{lenientInt(json, "id", 0), requiredString(json, "formName"),
                               requiredString(json, "title"), lenientInt(json, "sort", 0),
                               strictBool(json, "calculated", false)};
}

FormDataTableSummary formDataTableSummaryFromJson(const Json &json)
{
    return FormDataTableSummary{lenientInt(json, "id", 0), requiredString(json, "tableName"),
                                requiredString(json, "title")};
}

Json tableTitleWireObject(qint64 rowIndex, qint64 colIndex, qint64 mergeToRow, qint64 mergeToCol,
                          const TableTitleStyle &style)
{
    // The cell's position, its merge end and its style lie side by side in one flat object.
    // tableTitleStyleFromWireObject reads back only the style and text, so a reader must take the
    // position itself.
    Json j = Json::object();
    j["rowIndex"] = rowIndex;
    j["colIndex"] = colIndex;
    j["mergeToRow"] = mergeToRow;
    j["mergeToCol"] = mergeToCol;
    j["fontName"] = style.fontName;
    j["fontSize"] = style.fontSize;
    j["fontBold"] = style.fontBold;
    j["fontItalic"] = style.fontItalic;
    j["alignVertical"] = style.alignVertical;
    j["alignHorizontal"] = style.alignHorizontal;
    j["orientation"] = style.orientation;
    j["indent"] = style.indent;
    j["text"] = style.text;
    return j;
}

TableTitleStyle tableTitleStyleFromWireObject(const Json &json)
{
    TableTitleStyle style;
    // The parameter named json does not get in the way of the namespace: a name before :: is
    // looked up among namespaces and types only.
    style.text = json::strictString(json, "text");
    // Passing the field as its own default keeps the value TableTitleStyle starts with when the
    // member is absent; the font size below does the same.
    style.alignHorizontal = json::strictString(json, "alignHorizontal", style.alignHorizontal);
    style.alignVertical = json::strictString(json, "alignVertical", style.alignVertical);
    style.fontName = json::strictString(json, "fontName");
    style.fontSize = json::strictInt(json, "fontSize", style.fontSize);
    style.fontBold = json::strictBool(json, "fontBold");
    style.fontItalic = json::strictBool(json, "fontItalic");
    style.orientation = json::strictInt(json, "orientation");
    style.indent = json::strictInt(json, "indent");
    return style;
}

namespace form_data_entry_wire {

namespace {

const Json &listOf(const Json &answer, const char *key)
{
    // One shared empty list stands in for a missing or malformed member, so callers can loop
    // without a check. The result refers either to this list or into the answer, so the answer
    // must outlive its use.
    static const Json empty = Json::array();
    const Json *list = member(answer, key);
    return list && list->is_array() ? *list : empty;
}

// Every object of the list, read by read.
template <typename T, typename Read>
QList<T> objectsOf(const Json &answer, const char *key, Read read)
{
    QList<T> out;
    // Elements that are no objects are dropped, but an exception from read passes through and ends
    // the whole list.
    for (const Json &e : listOf(answer, key))
        if (e.is_object())
            out.append(read(e));
    return out;
}

const Json *summaryReportOf(const Json &answer, qint64 summaryReportId)
{
    for (const Json &report : listOf(answer, "reports"))
        if (report.is_object() && lenientInt(report, "id", 0) == summaryReportId)
            return &report;
    return nullptr;
}

} // namespace

CellValueMap cellValuesFromAnswer(const Json &answer)
{
    const Json *list = member(answer, "cellValues");
    // An answer without the member gives an empty map, the same as one with an empty list.
    return list ? cellValuesFromJsonList(*list) : CellValueMap();
}

std::optional<QString> refusalTextOf(const Json &body)
{
    // The body of a refusal may be any JSON, so its kind is tested before the member is looked up.
    // An error member that is no text counts as none.
    const Json *text = body.is_object() ? member(body, "error") : nullptr;
    if (text && text->is_string())
        return text->get<QString>();
    return std::nullopt;
}

std::optional<FormTableLayoutForEntry> layoutFromAnswer(const Json &answer)
{
    const Json *layout = member(answer, "layout");
    // An empty result tells the caller that no layout was sent, which a default layout could not
    // express.
    if (!layout || !layout->is_object())
        return std::nullopt;
    return formTableLayoutForEntryFromJson(*layout);
}

QList<FormDataTableNavItem> navItemsFromAnswer(const Json &answer)
{
    return objectsOf<FormDataTableNavItem>(answer, "navItems", formDataTableNavItemFromJson);
}

QList<FormTableIntraControlRule> intraControlRulesFromAnswer(const Json &answer)
{
    return objectsOf<FormTableIntraControlRule>(answer, "controls", formTableIntraControlRuleFromListJson);
}

QList<FormTableHighlightControl> highlightControlsFromAnswer(const Json &answer, FormTableHighlightControlKind kind)
{
    // The kind is captured and given to every control of the answer, so controls of different
    // kinds need separate calls.
    return objectsOf<FormTableHighlightControl>(
        answer, "controls", [kind](const Json &c) { return formTableHighlightControlFromJson(c, kind); });
}

QList<OrganisationTreeNode> administrationTreeFromAnswer(const Json &answer)
{
    return objectsOf<OrganisationTreeNode>(answer, "tree", formDataAdminNodeFromJson);
}

QList<FormDataFormSummary> formSummariesFromAnswer(const Json &answer)
{
    return objectsOf<FormDataFormSummary>(answer, "forms", formDataFormSummaryFromJson);
}

QList<qint64> formIdsFromAnswer(const Json &answer)
{
    // Only the ids are read, so forms without a name or title do not fail here as they do in
    // formSummariesFromAnswer. A form without an id adds a 0.
    return objectsOf<qint64>(answer, "forms", [](const Json &f) { return lenientInt(f, "id", 0); });
}

QList<FormDataTableSummary> tableSummariesFromAnswer(const Json &answer)
{
    return objectsOf<FormDataTableSummary>(answer, "tables", formDataTableSummaryFromJson);
}

QList<qint64> effectiveFormIdsFromAnswer(const Json &answer)
{
    QList<qint64> out;
    // The elements are bare numbers, not objects; those that cannot be read as one are left out.
    for (const Json &id : listOf(answer, "effectiveFormIds"))
        if (const auto v = truncatedInt(id))
            out.append(*v);
    return out;
}

std::optional<QString> administrationTitleFromAnswer(const Json &answer)
{
    return strictOptString(answer, "title");
}

std::optional<QString> summaryReportTitleFromAnswer(const Json &answer, qint64 summaryReportId)
{
    const Json *report = summaryReportOf(answer, summaryReportId);
    if (!report)
        return std::nullopt;
    const QString title = strictString(*report, "title").trimmed();
    // A title of blanks alone is treated like a missing report, so a returned title is never
    // empty.
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

std::optional<qint64> summaryReportFirstAdministrationFromAnswer(const Json &answer, qint64 summaryReportId)
{
    const Json *report = summaryReportOf(answer, summaryReportId);
    if (!report)
        return std::nullopt;
    const Json &include = listOf(*report, "includeAdministration");
    // Only the first element is considered. If it is no number the result is empty, even when a
    // number follows it.
    if (include.empty() || !include[0].is_number())
        return std::nullopt;
    // A real is cut towards zero, so 7.9 gives 7.
    return include[0].is_number_integer() ? include[0].get<qint64>() : qint64(std::trunc(include[0].get<double>()));
}

std::pair<qint64, qint64> titleMergeEndFromStructure(const Json &answer, qint64 rowIndex, qint64 colIndex)
{
    for (const Json &t : listOf(answer, "titles")) {
        if (!t.is_object() || lenientInt(t, "rowIndex", 0) != rowIndex || lenientInt(t, "colIndex", 0) != colIndex)
            continue;
        // The pair is row first, then column. A missing part falls back to the cell's own index:
        // for the title at row 1, column 2 with only mergeToRow 3 the result is (3, 2).
        return {lenientInt(t, "mergeToRow", rowIndex), lenientInt(t, "mergeToCol", colIndex)};
    }
    // A cell without a title entry is its own merge end.
    return {rowIndex, colIndex};
}

std::optional<TableLookup> lookUpTableIn(const Json &formsAnswer, qint64 tableId,
                                         const std::function<JsonHolder(qint64 formId)> &tablesOf)
{
    // Asks for the tables of one form after another and stops at the first match, so a table of
    // the second form costs two calls of tablesOf. A table found in no form has cost a call for
    // each.
    for (const Json &form : listOf(formsAnswer, "forms")) {
        if (!form.is_object())
            continue;
        const qint64 formId = lenientInt(form, "id", 0);
        // Held in a local because listOf returns a reference into it; used straight from the call,
        // the answer could be gone while the loop still reads it.
        const JsonHolder tables = tablesOf(formId);
        for (const Json &table : listOf(*tables, "tables")) {
            if (!table.is_object() || lenientInt(table, "id", 0) != tableId)
                continue;
            return TableLookup{formId, strictString(form, "formName"), strictString(table, "tableName"),
                               strictString(table, "title")};
        }
    }
    return std::nullopt;
}

JsonHolder cellChangesBody(const QList<CellValueChange> &changes)
{
    return cellChangesToJsonBody(changes);
}

JsonHolder summaryReplacementBody(const QList<CellValueChange> &changes)
{
    // The usual body of changes with one more member, which marks it as a replacement of the
    // values.
    Json body = cellChangesToJsonBody(changes);
    body["replace"] = true;
    return body;
}

JsonHolder cellValuesReplacementBody(const CellValueMap &values)
{
    Json body = Json::object();
    // Keys that name no cell are dropped on the way, without an error.
    body["cellValues"] = cellValuesMapToJsonList(values);
    return body;
}

JsonHolder formulaBundlesBody(const QList<qint64> &tableIds, std::optional<qint64> hospitalId)
{
    return formulaBundlesRequestBody(tableIds, hospitalId);
}

JsonHolder tableTitleBody(qint64 rowIndex, qint64 colIndex, qint64 mergeToRow, qint64 mergeToCol,
                          const TableTitleStyle &style)
{
    return tableTitleWireObject(rowIndex, colIndex, mergeToRow, mergeToCol, style);
}

JsonHolder rowHeightBody(qint64 rowIndex, double height)
{
    // The height is passed on as given; its range is not checked here, nor is the width's below.
    Json body = Json::object();
    body["rowIndex"] = rowIndex;
    body["height"] = height;
    return body;
}

JsonHolder columnWidthBody(qint64 colIndex, double width)
{
    Json body = Json::object();
    body["colIndex"] = colIndex;
    body["width"] = width;
    return body;
}

} // namespace form_data_entry_wire

namespace form_data_entry_paths {

namespace {
QString id(qint64 v)
{
    return QString::number(v);
}
// Initialised at program start, so the path functions must not be called from the initialisers of
// globals in other source files, whose order is not fixed.
const QString kBase = QStringLiteral("/form-data-entry");
QString summary(qint64 summaryReportId)
{
    // The report id is always written, so the report's own values, id 0, have a path of their own
    // ending in /summary-reports/0.
    return kBase + QStringLiteral("/summary-reports/") + id(summaryReportId);
}
} // namespace

QString tableCells(qint64 tableId) { return kBase + QStringLiteral("/tables/") + id(tableId) + QStringLiteral("/cells"); }
QString tableLayout(qint64 tableId) { return kBase + QStringLiteral("/tables/") + id(tableId) + QStringLiteral("/layout"); }
QString tableFillContext(qint64 tableId)
{
    return kBase + QStringLiteral("/tables/") + id(tableId) + QStringLiteral("/fill-context");
}
QString tableMeta(qint64 tableId) { return kBase + QStringLiteral("/tables/") + id(tableId) + QStringLiteral("/meta"); }
QString tableCellsSummed(qint64 tableId)
{
    return kBase + QStringLiteral("/tables/") + id(tableId) + QStringLiteral("/cells-summed");
}
QString tableLookup() { return kBase + QStringLiteral("/tables/lookup"); }
QString tableNavigation(qint64 administrationId)
{
    return kBase + QStringLiteral("/administration/") + id(administrationId) + QStringLiteral("/table-navigation");
}
// The report comes first and the table second, both plain integers, so swapped arguments would
// compile and yield the path of another table.
QString summaryTableCells(qint64 s, qint64 t) { return summary(s) + QStringLiteral("/tables/") + id(t) + QStringLiteral("/cells"); }
QString summaryTableFillContext(qint64 s, qint64 t)
{
    return summary(s) + QStringLiteral("/tables/") + id(t) + QStringLiteral("/fill-context");
}

QString formulaBundles() { return kBase + QStringLiteral("/formula-bundles"); }
QString summaryFormulaBundles(qint64 s) { return summary(s) + QStringLiteral("/formula-bundles"); }

// The paths from here on lie outside the data entry base, apart from the title merge, which writes
// that prefix out.
QString reportForms() { return QStringLiteral("/report-forms"); }
QString reportFormTables(qint64 formId) { return QStringLiteral("/report-forms/") + id(formId) + QStringLiteral("/tables"); }
QString reportFormTableStructure(qint64 tableId)
{
    return QStringLiteral("/report-forms/tables/") + id(tableId) + QStringLiteral("/structure");
}
QString reportFormTableTitles(qint64 tableId)
{
    return QStringLiteral("/report-forms/tables/") + id(tableId) + QStringLiteral("/titles");
}
QString tableTitlesMerge(qint64 tableId)
{
    return QStringLiteral("/form-data-entry/tables/") + id(tableId) + QStringLiteral("/titles/merge");
}
QString reportFormTableRows(qint64 tableId) { return QStringLiteral("/report-forms/tables/") + id(tableId) + QStringLiteral("/rows"); }
QString reportFormTableColumns(qint64 tableId)
{
    return QStringLiteral("/report-forms/tables/") + id(tableId) + QStringLiteral("/columns");
}
QString formControls() { return QStringLiteral("/form-controls"); }
QString administrationTree() { return QStringLiteral("/administration/tree"); }
// A different route from tableNavigation, which has the same word in its path but lies under the
// data entry base.
QString administration(qint64 v) { return QStringLiteral("/administration/") + id(v); }
QString medicalTypeForms(qint64 typeId) { return QStringLiteral("/medical-types/") + id(typeId) + QStringLiteral("/forms"); }
QString summaryReports() { return QStringLiteral("/summary-reports"); }

} // namespace form_data_entry_paths
