/*
 * Stores the title cells of a table as records in one vector, found by row and column through an
 * index, and answers text, merge, alignment and style queries from them. Writers go through at(),
 * which creates a missing record, and readers through find(), which does not. Alignment codes and
 * styles sit in shared lists, and a record holds positions in them. A merged cell takes its
 * alignment and style from its anchor, but its text is read from the cell itself. The "row_column"
 * key text defines the order of sorted records.
 */
#include "shared/data/form_table_layout_for_entry.h"

#include <QtEndian>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>

namespace {

// Room for "-2147483648_-2147483648".
constexpr int kKeyTextSize = 24;

// Writes no terminating zero and returns the length instead. The buffer must have kKeyTextSize
// bytes; the longest key takes 23 of them, which is why the conversion results go unchecked.
int writeKeyText(char *out, int row, int column)
{
    char *p = std::to_chars(out, out + kKeyTextSize, row).ptr;
    *p++ = '_';
    p = std::to_chars(p, out + kKeyTextSize, column).ptr;
    return int(p - out);
}

// One index as titleKey writes it: an optional minus, then digits with no
// leading zero (a lone "0" aside), within int.
template <typename Char>
std::optional<int> canonicalIndex(const Char *begin, const Char *end)
{
    const Char *p = begin;
    const bool negative = p != end && *p == Char('-');
    if (negative)
        ++p;
    // No int has more than ten digits. The limit also keeps the sum below from overflowing qint64
    // before the range test is made.
    if (p == end || end - p > 10)
        return std::nullopt;
    // Rejects "007" and "-0", so each index has a single accepted spelling, the one writeKeyText
    // produces.
    if (*p == Char('0') && (end - p > 1 || negative))
        return std::nullopt;
    qint64 value = 0;
    for (; p != end; ++p) {
        if (*p < Char('0') || *p > Char('9'))
            return std::nullopt;
        value = value * 10 + (*p - Char('0'));
    }
    if (negative)
        value = -value;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(value);
}

template <typename Char>
std::optional<std::pair<int, int>> canonicalKey(const Char *begin, const Char *end)
{
    // Splitting at the first "_" is enough: in "1_2_3" the second part still contains one, which
    // canonicalIndex refuses as a non-digit. An empty side is refused as well.
    const Char *cut = std::find(begin, end, Char('_'));
    if (cut == end)
        return std::nullopt;
    const auto row = canonicalIndex(begin, cut);
    const auto column = canonicalIndex(cut + 1, end);
    if (!row || !column)
        return std::nullopt;
    return std::pair{*row, *column};
}

} // namespace

// --- Title cells ----------------------------------------------------------------

void FormTableTitleCells::reserve(qsizetype cells)
{
    _records.reserve(size_t(cells));
    _index.reserve(cells);
}

// The pointer is good until a record is added, because growth of the vector may move the records.
const FormTableTitleCells::Record *FormTableTitleCells::find(int row, int column) const
{
    const auto it = _index.constFind(packed(row, column));
    return it == _index.cend() ? nullptr : &_records[size_t(*it - 1)];
}

// Finds the cell's record or creates an empty one. The reference holds only until the next record
// is created, so callers finish with it before they ask for another cell.
FormTableTitleCells::Record &FormTableTitleCells::at(int row, int column)
{
    // Writers set a cell's parts one after the other, or walk the cells
    // once per part in the same order: the cell last set, or the one after
    // it, is tried before the index.
    for (size_t i = _hint; i < std::min(_hint + 2, _records.size()); ++i)
        if (_records[i].row == row && _records[i].column == column) {
            // Moving the hint along lets a walk in creation order find each next cell without a
            // hash lookup.
            _hint = i;
            return _records[i];
        }
    // The index keeps the position plus one: a slot just made holds 0.
    qsizetype &slot = _index[packed(row, column)];
    if (slot == 0) {
        Record &record = _records.emplace_back();
        record.row = row;
        record.column = column;
        // The size after the append is the new position plus one: the first record, at position 0,
        // stores 1.
        slot = qsizetype(_records.size());
        _hint = _records.size() - 1;
        return record;
    }
    _hint = size_t(slot - 1);
    return _records[_hint];
}

// Returns the position of the code in the shared list. Beyond the searched range the same code may
// be stored twice, so equal codes can have different positions and must be compared by text.
int FormTableTitleCells::internCode(const QString &code)
{
    // A handful of codes serve every cell; past a few dozen distinct ones
    // (no stored table has that many) a code is kept as it comes.
    constexpr qsizetype kSearched = 32;
    const qsizetype searched = std::min(_codes.size(), kSearched);
    for (qsizetype i = 0; i < searched; ++i)
        if (_codes[i] == code)
            return int(i);
    _codes.append(code);
    return int(_codes.size() - 1);
}

void FormTableTitleCells::setStyle(Record &record, const FormTableTitleCellStyle &style)
{
    // Cells set one after the other mostly share the style of the one before.
    constexpr size_t kSearched = 32;
    // A negative position means that the record has no style yet. When it already has an equal
    // one, nothing changes.
    if (record.style >= 0 && _styles[size_t(record.style)] == style)
        return;
    if (!_styles.empty() && _styles.back() == style) {
        record.style = int(_styles.size() - 1);
        return;
    }
    const size_t searched = std::min(_styles.size(), kSearched);
    for (size_t i = 0; i < searched; ++i)
        if (_styles[i] == style) {
            record.style = int(i);
            return;
        }
    // Styles are appended and not edited in place, since other records may share the entry this
    // record used before.
    _styles.push_back(style);
    record.style = int(_styles.size() - 1);
}

FormTableTitleCell FormTableTitleCells::view(const Record &record) const
{
    FormTableTitleCell cell;
    cell.row = record.row;
    cell.column = record.column;
    // Points into the record itself, so the view must not outlive it or be kept while records are
    // added. A null pointer tells a cell without text from one whose text is empty.
    cell.text = record.hasText ? &record.text : nullptr;
    if (record.hasAnchor)
        cell.anchor = std::pair{record.anchorRow, record.anchorColumn};
    cell.cover = record.cover;
    cell.horizontalAlign = code(record.horizontal);
    cell.verticalAlign = code(record.vertical);
    cell.style = style(record.style);
    return cell;
}

// The order in which cells were set does not matter. A store holds one record per cell, so with
// equal sizes it is enough to find each of this store's cells in the other.
bool FormTableTitleCells::operator==(const FormTableTitleCells &other) const
{
    if (_records.size() != other._records.size())
        return false;
    const auto sameText = [](const QString *a, const QString *b) { return a == b || (a && b && *a == *b); };
    for (const Record &mine : _records) {
        const Record *theirs = other.find(mine.row, mine.column);
        if (!theirs || mine.hasText != theirs->hasText || (mine.hasText && mine.text != theirs->text)
            || mine.hasAnchor != theirs->hasAnchor || mine.cover != theirs->cover)
            return false;
        if (mine.hasAnchor && (mine.anchorRow != theirs->anchorRow || mine.anchorColumn != theirs->anchorColumn))
            return false;
        // Positions depend on the order in which codes and styles were first used, so the values
        // behind them are compared, each looked up in its own store.
        if (!sameText(code(mine.horizontal), other.code(theirs->horizontal))
            || !sameText(code(mine.vertical), other.code(theirs->vertical)))
            return false;
        const FormTableTitleCellStyle *a = style(mine.style);
        const FormTableTitleCellStyle *b = other.style(theirs->style);
        if (!(a == b || (a && b && *a == *b)))
            return false;
    }
    return true;
}

// --- Layout ---------------------------------------------------------------------

QString FormTableLayoutForEntry::titleKey(int row, int column)
{
    char text[kKeyTextSize];
    return QString::fromLatin1(text, writeKeyText(text, row, column));
}

std::optional<std::pair<int, int>> FormTableLayoutForEntry::titleKeyIndices(QStringView key)
{
    return canonicalKey(key.utf16(), key.utf16() + key.size());
}

std::optional<std::pair<int, int>> FormTableLayoutForEntry::titleKeyIndices(std::string_view key)
{
    return canonicalKey(key.data(), key.data() + key.size());
}

// Compares the keys as text, not the numbers: "10_0" comes before "2_0", and even before "1_0",
// because "0" sorts before "_".
bool FormTableLayoutForEntry::titleKeyLess(int row, int column, int otherRow, int otherColumn)
{
    char a[kKeyTextSize];
    char b[kKeyTextSize];
    return std::string_view(a, size_t(writeKeyText(a, row, column)))
           < std::string_view(b, size_t(writeKeyText(b, otherRow, otherColumn)));
}

void FormTableLayoutForEntry::addTitleBlock(int row, int column, int endRow, int endColumn)
{
    // A stored merge end comes from a file or a request and may lie anywhere:
    // the block is cut at the table's last row and column (when they are
    // known) and at a size no title has, so that a far end costs nothing.
    constexpr qint64 kMaxSpan = 1000;
    // Works in qint64 so that adding or subtracting the span cannot overflow near the int limits.
    // The range always contains from, and an end before the start is accepted: from 5 to 2 gives 2
    // to 5. From 3 to 5000 gives 3 to 20 when last is 20, and 3 to 1003 when last is 0.
    const auto within = [](int from, int to, int last) {
        qint64 low = std::min<qint64>(from, to);
        qint64 high = std::max<qint64>(from, to);
        low = std::max<qint64>(low, std::min<qint64>(from, 0));
        if (last > 0)
            high = std::min<qint64>(high, std::max<qint64>(last, from));
        low = std::max<qint64>(low, qint64(from) - kMaxSpan);
        high = std::min<qint64>(high, qint64(from) + kMaxSpan);
        return std::pair<int, int>(int(low), int(high));
    };
    // The counts are read at the time of the call, so they have to be set before blocks are added;
    // while both are 0, only the span limit cuts a far end.
    const auto [r0, r1] = within(row, endRow, std::max(totalRows, fixedRows));
    const auto [c0, c1] = within(column, endColumn, std::max(totalColumns, fixedColumns));
    for (int r = r0; r <= r1; ++r) {
        for (int c = c0; c <= c1; ++c) {
            FormTableTitleCells::Record &record = _titles.at(r, c);
            record.hasAnchor = true;
            record.anchorRow = row;
            record.anchorColumn = column;
            // A cell once covered stays covered, also when a later block
            // takes it as its anchor.
            if (r != row || c != column)
                record.cover = true;
        }
    }
}

void FormTableLayoutForEntry::setTitleText(int row, int column, const QString &text)
{
    FormTableTitleCells::Record &record = _titles.at(row, column);
    record.text = text;
    // An empty text counts as set: hasTitleText then answers true although titleAt returns "".
    record.hasText = true;
}

// Sets the anchor alone. Covering is a separate flag, so a cell given another cell as its anchor
// still shows its own text until markTitleCover is called.
void FormTableLayoutForEntry::setTitleAnchor(int row, int column, int anchorRow, int anchorColumn)
{
    FormTableTitleCells::Record &record = _titles.at(row, column);
    record.hasAnchor = true;
    record.anchorRow = anchorRow;
    record.anchorColumn = anchorColumn;
}

void FormTableLayoutForEntry::markTitleCover(int row, int column)
{
    _titles.at(row, column).cover = true;
}

void FormTableLayoutForEntry::setTitleHorizontalAlign(int row, int column, const QString &code)
{
    _titles.setHorizontal(_titles.at(row, column), code);
}

void FormTableLayoutForEntry::setTitleVerticalAlign(int row, int column, const QString &code)
{
    _titles.setVertical(_titles.at(row, column), code);
}

void FormTableLayoutForEntry::setTitleStyle(int row, int column, const FormTableTitleCellStyle &style)
{
    _titles.setStyle(_titles.at(row, column), style);
}

// Takes one step at most: an anchor's own anchor is not followed. The result is null when the
// anchor cell has no record, and the alignment and style getters then return their defaults, even
// if the covered cell has values of its own.
const FormTableTitleCells::Record *FormTableLayoutForEntry::anchorRecord(int row, int column) const
{
    const FormTableTitleCells::Record *record = _titles.find(row, column);
    if (record && record->hasAnchor && (record->anchorRow != row || record->anchorColumn != column))
        return _titles.find(record->anchorRow, record->anchorColumn);
    return record;
}

QString FormTableLayoutForEntry::titleAnchorKey(int row, int column) const
{
    const auto [r, c] = titleAnchorIndices(row, column);
    return titleKey(r, c);
}

// Works from the cell's record alone, so it names the anchor even where no record exists there. A
// cell without an anchor is its own.
std::pair<int, int> FormTableLayoutForEntry::titleAnchorIndices(int row, int column) const
{
    const FormTableTitleCells::Record *record = _titles.find(row, column);
    return record && record->hasAnchor ? std::pair{record->anchorRow, record->anchorColumn} : std::pair{row, column};
}

QString FormTableLayoutForEntry::titleAt(int row, int column) const
{
    const FormTableTitleCells::Record *record = _titles.find(row, column);
    return record && record->hasText ? normalizeTitleText(record->text) : QString();
}

QString FormTableLayoutForEntry::storedTitleText(int row, int column) const
{
    const FormTableTitleCells::Record *record = _titles.find(row, column);
    return record && record->hasText ? record->text : QString();
}

bool FormTableLayoutForEntry::hasTitleText(int row, int column) const
{
    const FormTableTitleCells::Record *record = _titles.find(row, column);
    return record && record->hasText;
}

QString FormTableLayoutForEntry::displayTitleAt(int row, int column) const
{
    const FormTableTitleCells::Record *record = _titles.find(row, column);
    // Text stored in a covered cell is hidden here, while titleAt and storedTitleText still return
    // it.
    return record && record->hasText && !record->cover ? normalizeTitleText(record->text) : QString();
}

bool FormTableLayoutForEntry::isTitleCover(int row, int column) const
{
    const FormTableTitleCells::Record *record = _titles.find(row, column);
    return record && record->cover;
}

QString FormTableLayoutForEntry::titleHorizontalAlignCode(int row, int column) const
{
    const FormTableTitleCells::Record *anchor = anchorRecord(row, column);
    const QString *code = anchor ? _titles.code(anchor->horizontal) : nullptr;
    return code ? *code : QStringLiteral("L");
}

QString FormTableLayoutForEntry::titleVerticalAlignCode(int row, int column) const
{
    const FormTableTitleCells::Record *anchor = anchorRecord(row, column);
    const QString *code = anchor ? _titles.code(anchor->vertical) : nullptr;
    return code ? *code : QStringLiteral("T");
}

FormTableTitleCellStyle FormTableLayoutForEntry::titleStyleFor(int row, int column) const
{
    const FormTableTitleCells::Record *anchor = anchorRecord(row, column);
    const FormTableTitleCellStyle *style = anchor ? _titles.style(anchor->style) : nullptr;
    return style ? *style : FormTableTitleCellStyle{};
}

// Gives the records in the same order as titleKeyLess. The pointers lead into the store and are
// good until a record is added.
std::vector<const FormTableTitleCells::Record *> FormTableLayoutForEntry::recordsInKeyOrder() const
{
    // A key's text padded with zero bytes and read as three big-endian words
    // orders as the text does (a zero sorts before every character of a
    // key), at the cost of three integer compares.
    struct Keyed {
        quint64 words[3];
        const FormTableTitleCells::Record *record;
    };
    static_assert(kKeyTextSize == 3 * sizeof(quint64));
    std::vector<Keyed> keyed(_titles.records().size());
    for (size_t i = 0; i < keyed.size(); ++i) {
        const FormTableTitleCells::Record &record = _titles.records()[i];
        // The zero fill is needed: writeKeyText leaves the bytes after the key untouched, and
        // leftovers there would upset the order.
        char text[kKeyTextSize] = {};
        writeKeyText(text, record.row, record.column);
        // Big-endian reading puts the first character into the highest byte, so the first
        // character that differs decides the integer comparison.
        for (int w = 0; w < 3; ++w)
            keyed[i].words[w] = qFromBigEndian<quint64>(text + w * sizeof(quint64));
        keyed[i].record = &record;
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed &a, const Keyed &b) {
        if (a.words[0] != b.words[0])
            return a.words[0] < b.words[0];
        if (a.words[1] != b.words[1])
            return a.words[1] < b.words[1];
        return a.words[2] < b.words[2];
    });
    std::vector<const FormTableTitleCells::Record *> out;
    out.reserve(keyed.size());
    for (const Keyed &k : keyed)
        out.push_back(k.record);
    return out;
}

QString FormTableLayoutForEntry::normalizeTitleText(const QString &text)
{
    QString s = text;
    // The mark has to go before the trim, which does not treat it as a space and would stop at it.
    // Runs of spaces inside the text are kept.
    s.remove(QChar(0xFEFF));
    s.replace(QChar(0x00A0), QLatin1Char(' '));
    return s.trimmed();
}
