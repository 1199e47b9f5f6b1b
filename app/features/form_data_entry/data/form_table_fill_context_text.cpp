#include "features/form_data_entry/data/form_table_fill_context_text.h"

#include "shared/data/json_text_reader.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

bool intOfText(std::string_view text, int &out)
{
    const bool negative = !text.empty() && text.front() == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0);
    if (digits.empty() || digits.size() > 10 || (digits.size() > 1 && digits.front() == '0')
        || (negative && digits == "0"))
        return false;
    for (const char c : digits)
        if (c < '0' || c > '9')
            return false;
    std::int64_t n = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (negative)
        n = -n;
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return false;
    out = int(n);
    return true;
}

using Number = JsonTextReader::Number;

// A few short texts that repeat across thousands of titles (alignment codes,
// font names), made once and shared.
class RepeatedTexts {
public:
    QString get(std::string_view utf8)
    {
        if (utf8.size() > kLongest)
            return JsonTextReader::qstring(utf8);
        for (std::size_t k = 0; k < _count; ++k)
            if (_raw[k] == utf8)
                return _text[k];
        QString made = JsonTextReader::qstring(utf8);
        const std::size_t at = _count < kKept ? _count++ : _next++ % kKept;
        _raw[at].assign(utf8);
        _text[at] = made;
        return made;
    }

private:
    static constexpr std::size_t kLongest = 40;
    static constexpr std::size_t kKept = 8;
    std::array<std::string, kKept> _raw;
    std::array<QString, kKept> _text;
    std::size_t _count = 0;
    std::size_t _next = 0;
};

// The members of an object, each known one to be read at most once: a
// repeated member is left to the JSON reading, whose later value wins. Our
// server writes them in the order of the names, so the search starts after
// the member found last.
template <std::size_t N>
class Members {
public:
    explicit Members(const std::array<std::string_view, N> &names) : _names(names) {}

    int index(std::string_view key, JsonTextReader &r)
    {
        for (std::size_t step = 0; step < N; ++step) {
            const std::size_t k = (_next + step) % N;
            if (_names[k] != key)
                continue;
            const std::uint32_t bit = std::uint32_t(1) << k;
            if (_seen & bit) {
                r.fail();
                return -1;
            }
            _seen |= bit;
            _next = k + 1;
            return int(k);
        }
        return -1;
    }

private:
    const std::array<std::string_view, N> &_names;
    std::uint32_t _seen = 0;
    std::size_t _next = 0;
};

class FillContextText {
public:
    explicit FillContextText(std::string_view text) : _r(text) {}

    std::optional<FormTableFillContext> read()
    {
        FormTableFillContext c;
        if (_r.peek() != '{')
            return std::nullopt;
        readContext(c);
        if (!_r.atEnd())
            return std::nullopt;
        return c;
    }

private:
    // The JSON reading's "lenient" integer: a number cut toward zero, none
    // for any other value or a number past the range of qint64.
    std::optional<qint64> lenient()
    {
        const char c = _r.peek();
        if (c != '-' && !(c >= '0' && c <= '9')) {
            _r.skipValue();
            return std::nullopt;
        }
        Number n;
        if (!_r.readNumber(n))
            return std::nullopt;
        if (n.integer)
            return n.whole;
        const double d = std::trunc(n.value);
        if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
            return std::nullopt;
        return qint64(d);
    }

    qint64 lenient(qint64 def) { return lenient().value_or(def); }

    // A text, null as `def`; any other value fails.
    QString strictText(const QString &def)
    {
        const char c = _r.peek();
        if (c == 'n') {
            _r.readNull();
            return def;
        }
        std::string_view s;
        if (c != '"' || !_r.readString(s)) {
            _r.fail();
            return def;
        }
        return JsonTextReader::qstring(s);
    }

    std::optional<QString> strictOptText()
    {
        if (_r.peek() == 'n') {
            _r.readNull();
            return std::nullopt;
        }
        std::string_view s;
        if (!_r.readString(s))
            return std::nullopt;
        return JsonTextReader::qstring(s);
    }

    bool strictBool(bool def)
    {
        if (_r.peek() == 'n') {
            _r.readNull();
            return def;
        }
        bool v = def;
        _r.readBool(v);
        return v;
    }

    // An object member that may be null (false, nothing to read) or an
    // object (true, its '{' consumed); any other value fails.
    bool openObject()
    {
        if (_r.peek() == 'n') {
            _r.readNull();
            return false;
        }
        return _r.beginObject();
    }

    bool openArray()
    {
        if (_r.peek() == 'n') {
            _r.readNull();
            return false;
        }
        return _r.beginArray();
    }

    void readContext(FormTableFillContext &c)
    {
        static constexpr std::array<std::string_view, 9> kNames{
            "layout",   "cellRuns",  "navItems",      "screenTitle", "formId",
            "formName", "tableName", "hospitalTitle", "cellValues"};
        _r.beginObject();
        Members members(kNames);
        std::string_view key;
        while (_r.nextMember(key)) {
            switch (members.index(key, _r)) {
            case 0:
                if (openObject())
                    readLayout(c.layout);
                break;
            case 1:
                if (openArray())
                    readCellRuns(c.cellValues);
                break;
            case 2:
                if (openArray())
                    readNavItems(c.navItems);
                break;
            case 3: c.screenTitle = strictText(c.screenTitle); break;
            case 4: c.formId = lenient(); break;
            case 5: c.formName = strictOptText(); break;
            case 6: c.tableName = strictOptText(); break;
            case 7: c.hospitalTitle = strictOptText(); break;
            // The list of cell objects (what the server answers a client
            // that does not ask for runs) is left to the JSON reading.
            case 8: _r.fail(); break;
            default: _r.skipValue(); break;
            }
        }
    }

    void readLayout(FormTableLayoutForEntry &l)
    {
        static constexpr std::array<std::string_view, 16> kNames{
            "tableId", "fixedColumns", "fixedRows", "floatType", "scan", "isCalculatedForm", "totalColumns",
            "totalRows", "columnWidthsByIndex", "rowHeightsByIndex", "titleTextByRowCol", "mergedTitleCoverKeys",
            "titleAnchorByKey", "titleHorizontalAlignByAnchor", "titleVerticalAlignByAnchor", "titleStyleByAnchor"};
        Members members(kNames);
        std::string_view key;
        while (_r.nextMember(key)) {
            switch (members.index(key, _r)) {
            case 0: l.tableId = lenient(0); break;
            case 1: l.fixedColumns = int(lenient(0)); break;
            case 2: l.fixedRows = int(lenient(0)); break;
            case 3: l.floatType = strictBool(false); break;
            case 4: l.scan = int(lenient(0)); break;
            case 5: l.isCalculatedForm = strictBool(false); break;
            case 6: l.totalColumns = int(lenient(0)); break;
            case 7: l.totalRows = int(lenient(0)); break;
            case 8: readSizes(l.columnWidthsByIndex); break;
            case 9: readSizes(l.rowHeightsByIndex); break;
            case 10:
                reserveTitles(l);
                readTitleTexts(l, QString(), nullptr,
                               [&l](int r, int c, const QString &text) { l.setTitleText(r, c, text); });
                break;
            case 11: readCoverKeys(l); break;
            case 12: readAnchors(l); break;
            case 13: {
                RepeatedTexts codes;
                readTitleTexts(l, QStringLiteral("L"), &codes,
                               [&l](int r, int c, const QString &code) { l.setTitleHorizontalAlign(r, c, code); });
                break;
            }
            case 14: {
                RepeatedTexts codes;
                readTitleTexts(l, QStringLiteral("T"), &codes,
                               [&l](int r, int c, const QString &code) { l.setTitleVerticalAlign(r, c, code); });
                break;
            }
            case 15: readStyles(l); break;
            default: _r.skipValue(); break;
            }
        }
    }

    // Room for the titles a table of these sizes has (header rows across,
    // side columns down), made once before the first title; a far size asks
    // for no more than a bound.
    static void reserveTitles(FormTableLayoutForEntry &l)
    {
        const auto bounded = [](int n) { return std::clamp<qint64>(n, 0, 100000); };
        const qint64 across = bounded(l.fixedRows) * bounded(std::max(l.totalColumns, l.fixedColumns));
        const qint64 down = bounded(l.fixedColumns) * bounded(std::max(l.totalRows, l.fixedRows));
        const qint64 cells = std::min<qint64>(across + down, 200000);
        if (cells > 0 && l.titleCellCount() == 0)
            l.reserveTitleCells(qsizetype(cells));
    }

    // Keys are indices; a value that is not a number, or a key the JSON
    // reading would take as another index ("+1", "01"), is left to it.
    void readSizes(QMap<int, double> &out)
    {
        QMap<int, double> sizes;
        if (!openObject())
            return;
        std::string_view key;
        Number n;
        while (_r.nextMember(key)) {
            int index = 0;
            const bool ours = intOfText(key, index);
            if (!ours && looksLikeIndex(key)) {
                _r.fail();
                return;
            }
            if (!_r.readNumber(n))
                return;
            if (ours)
                sizes.insert(index, n.value);
        }
        out = std::move(sizes);
    }

    static bool looksLikeIndex(std::string_view key)
    {
        if (!key.empty() && (key.front() == '+' || key.front() == '-'))
            key.remove_prefix(1);
        if (key.empty())
            return false;
        for (const char c : key)
            if (c < '0' || c > '9')
                return false;
        return true;
    }

    // A map of texts by title key, null as `nullText`.
    template <typename Put>
    void readTitleTexts(FormTableLayoutForEntry &, const QString &nullText, RepeatedTexts *repeated, Put put)
    {
        if (!openObject())
            return;
        std::string_view key;
        while (_r.nextMember(key)) {
            const std::optional<std::pair<int, int>> cell = FormTableLayoutForEntry::titleKeyIndices(key);
            const char c = _r.peek();
            if (c == 'n') {
                _r.readNull();
                if (cell)
                    put(cell->first, cell->second, nullText);
                continue;
            }
            std::string_view text;
            if (c != '"' || !_r.readString(text)) {
                _r.fail();
                return;
            }
            if (cell)
                put(cell->first, cell->second, repeated ? repeated->get(text) : JsonTextReader::qstring(text));
        }
    }

    void readCoverKeys(FormTableLayoutForEntry &l)
    {
        if (!openArray())
            return;
        std::string_view key;
        while (_r.nextElement()) {
            if (_r.peek() != '"') {
                _r.skipValue();
                continue;
            }
            if (!_r.readString(key))
                return;
            if (const auto cell = FormTableLayoutForEntry::titleKeyIndices(key))
                l.markTitleCover(cell->first, cell->second);
        }
    }

    // A cell's anchor is a title key too; an entry whose anchor is none
    // (null or no key) says nothing.
    void readAnchors(FormTableLayoutForEntry &l)
    {
        if (!openObject())
            return;
        std::string_view key;
        std::string_view anchor;
        while (_r.nextMember(key)) {
            const std::optional<std::pair<int, int>> cell = FormTableLayoutForEntry::titleKeyIndices(key);
            const char c = _r.peek();
            if (c == 'n') {
                _r.readNull();
                continue;
            }
            if (c != '"') {
                _r.fail();
                return;
            }
            // The key lies in the text or in the reader's buffer, which the
            // anchor's text may replace: its cell is taken first.
            if (!_r.readString(anchor))
                return;
            const std::optional<std::pair<int, int>> to = FormTableLayoutForEntry::titleKeyIndices(anchor);
            if (cell && to)
                l.setTitleAnchor(cell->first, cell->second, to->first, to->second);
        }
    }

    void readStyles(FormTableLayoutForEntry &l)
    {
        static constexpr std::array<std::string_view, 6> kNames{"fontName",   "fontSize",    "fontBold",
                                                                "fontItalic", "orientation", "indent"};
        if (!openObject())
            return;
        RepeatedTexts fonts;
        std::string_view key;
        while (_r.nextMember(key)) {
            const std::optional<std::pair<int, int>> cell = FormTableLayoutForEntry::titleKeyIndices(key);
            // Not an object: the JSON reading skips it, and a repeated key
            // would then lose the style an earlier one gave.
            if (!_r.beginObject())
                return;
            FormTableTitleCellStyle s;
            Members members(kNames);
            std::string_view name;
            while (_r.nextMember(name)) {
                switch (members.index(name, _r)) {
                case 0: {
                    const char c = _r.peek();
                    std::string_view text;
                    if (c == 'n')
                        _r.readNull();
                    else if (c == '"' && _r.readString(text))
                        s.fontName = fonts.get(text);
                    else
                        _r.fail();
                    break;
                }
                case 1: s.fontSize = int(lenient(10)); break;
                case 2: s.fontBold = strictBool(false); break;
                case 3: s.fontItalic = strictBool(false); break;
                case 4: s.orientation = int(lenient(0)); break;
                case 5: s.indent = int(lenient(0)); break;
                default: _r.skipValue(); break;
                }
            }
            if (cell && !_r.failed())
                l.setTitleStyle(cell->first, cell->second, s);
        }
    }

    void readNavItems(QList<FormDataTableNavItem> &out)
    {
        static constexpr std::array<std::string_view, 4> kNames{"tableId", "formName", "tableName", "tableTitle"};
        while (_r.nextElement()) {
            if (_r.peek() != '{') {
                _r.skipValue();
                continue;
            }
            _r.beginObject();
            FormDataTableNavItem item;
            Members members(kNames);
            std::string_view key;
            while (_r.nextMember(key)) {
                switch (members.index(key, _r)) {
                case 0: item.tableId = lenient(0); break;
                case 1: item.formName = strictText(QString()); break;
                case 2: item.tableName = strictText(QString()); break;
                case 3: item.tableTitle = strictText(QString()); break;
                default: _r.skipValue(); break;
                }
            }
            out.append(std::move(item));
        }
    }

    // Runs of column, first row, count and the count values; whatever else
    // fails the read, and the JSON reading gives its error.
    void readCellRuns(StoredCells &out)
    {
        StoredCells cells;
        Number n;
        const auto integer = [&]() -> std::optional<qint64> {
            if (!_r.nextNumber(n) || !n.integer) {
                _r.fail();
                return std::nullopt;
            }
            return n.whole;
        };
        while (_r.nextNumber(n)) {
            if (!n.integer) {
                _r.fail();
                return;
            }
            const qint64 column = n.whole;
            const std::optional<qint64> first = integer();
            const std::optional<qint64> count = first ? integer() : std::nullopt;
            if (!count || *count < 1 || *first > std::numeric_limits<qint64>::max() - (*count - 1)) {
                _r.fail();
                return;
            }
            // A count is believed only as far as the text can hold its
            // values, two characters each at the least.
            const qsizetype coming = qsizetype(std::min<std::uint64_t>(std::uint64_t(*count), _r.remaining() / 2));
            if (cells.capacity() - cells.size() < coming)
                cells.reserve(std::max<qsizetype>(cells.capacity() * 2, cells.size() + coming));
            for (qint64 k = 0; k < *count; ++k) {
                if (!_r.nextNumber(n)) {
                    _r.fail();
                    return;
                }
                cells.append(StoredCell{column, *first + k, n.value});
            }
        }
        if (!_r.failed())
            out = std::move(cells);
    }

    JsonTextReader _r;
};

} // namespace

std::optional<FormTableFillContext> fillContextFromPlainText(std::string_view text)
{
    return FillContextText(text).read();
}
