#include "shared/domain/intra_table_control_evaluator.h"

#include "shared/domain/cell_index_mapping.h"
#include "shared/domain/control_relation.h"
#include "shared/domain/formula_term_reading.h"
#include "shared/domain/formula_side_arithmetic.h"
#include "core/utils/number_text.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

const QString IntraTableControlEvaluator::kNotComputedReason = QStringLiteral("не удалось вычислить сторону контроля");

// Named rather than anonymous: the prepared controls hold these types.
namespace intra_control {

using SideElement = IntraTableControlEvaluator::SideElement;

const QString kVpt = QStringLiteral("ВПТ");

bool isCutChar(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('*') || c == QLatin1Char('/')
        || c == QLatin1Char('(') || c == QLatin1Char(')');
}

// Whether upper case leaves the text as it is: Latin without small letters,
// capital Cyrillic. A side read from a stored control usually is.
bool upperAlready(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (!(u < 0x80 ? !(u >= u'a' && u <= u'z') : u >= 0x0400 && u <= 0x042F))
            return false;
    }
    return true;
}

// Which of the markers "ВПТ", "СТР" and "ГР" an upper-case piece holds, in
// one pass over it.
struct PieceMarkers {
    bool vpt = false;
    bool rows = false;
    bool cols = false;
};

PieceMarkers markersIn(QStringView up)
{
    PieceMarkers m;
    const auto at = [&](qsizetype i, char16_t c) { return i < up.size() && up[i].unicode() == c; };
    for (qsizetype i = 0; i < up.size(); ++i) {
        switch (up[i].unicode()) {
        case u'В':
            m.vpt = m.vpt || (at(i + 1, u'П') && at(i + 2, u'Т'));
            break;
        case u'С':
            m.rows = m.rows || (at(i + 1, u'Т') && at(i + 2, u'Р'));
            break;
        case u'Г':
            m.cols = m.cols || at(i + 1, u'Р');
            break;
        default:
            break;
        }
    }
    return m;
}

std::vector<SideElement> cutSide(const QString &side)
{
    std::vector<SideElement> out;
    std::vector<qsizetype> pieceAt;
    size_t cuts = 0;
    for (const QChar c : side)
        cuts += isCutChar(c) ? 1 : 0;
    out.reserve(2 * cuts + 1);
    pieceAt.reserve(2 * cuts + 1);
    // Upper case keeps every character in its place, so each piece's upper
    // case is the same stretch of the whole side's.
    const QString upSide = upperAlready(side) ? side : FormulaParserService::upperSameLength(side);
    qsizetype start = 0;
    const auto pushPiece = [&](qsizetype end) {
        const QStringView piece = QStringView(side).mid(start, end - start).trimmed();
        SideElement e;
        e.piece = piece.toString();
        pieceAt.push_back(piece.isEmpty() ? 0 : qsizetype(piece.data() - side.constData()));
        out.push_back(std::move(e));
    };
    for (qsizetype i = 0; i < side.size(); ++i) {
        const QChar c = side.at(i);
        if (!isCutChar(c))
            continue;
        pushPiece(i);
        SideElement sym;
        sym.isSymbol = true;
        sym.symbol = c;
        out.push_back(sym);
        pieceAt.push_back(0);
        start = i + 1;
    }
    pushPiece(side.size());
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i].isSymbol)
            continue;
        const bool beforeOpen = i + 1 < out.size() && out[i + 1].symbol == QLatin1Char('(');
        const bool afterClose = i > 0 && out[i - 1].symbol == QLatin1Char(')');
        out[i].emptyReadsNothing = beforeOpen || afterClose;
        SideElement &e = out[i];
        e.numberText = e.piece;
        if (e.numberText.contains(QLatin1Char(',')))
            e.numberText.replace(QLatin1Char(','), QLatin1Char('.'));
        e.isNumber = FormulaParserService::instance().isPlainNumeric(e.numberText);
        const PieceMarkers markers = markersIn(QStringView(upSide).mid(pieceAt[i], e.piece.size()));
        e.holdsVpt = markers.vpt;
        e.namesRows = markers.rows;
        e.namesCols = markers.cols;
        e.namesAxis = e.namesRows || e.namesCols;
        e.plainUpper = formula_term::isPlainUpperText(e.piece);
    }
    return out;
}

QString tableKey(const QString &name)
{
    QString t = name.trimmed().toUpper();
    while (t.size() > 1 && t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))
        t = t.mid(1, t.size() - 2).trimmed();
    return t;
}

struct EvalContext {
    QString formName;
    QString tableKey;
    int fixedColumns = 0;
    int fixedRows = 0;
    int totalColumns = 0;
    int totalRows = 0;
    bool floatType = false;
    const FormulaCellTable *cells = nullptr;
};

struct PreparedSide {
    QString normalized;
    bool holdsVpt = false;
    std::vector<SideElement> elements;
    // Per element: its reading without a cycle item.
    std::vector<formula_term::PieceReading> base;
};

struct SideResult {
    bool substituted = false;
    // Written out only for a line that is shown.
    formula_arithmetic::SideValueText valueText;
    std::optional<double> value;
};

PreparedSide prepareSide(const QString &normalized)
{
    PreparedSide side;
    side.normalized = normalized;
    side.holdsVpt = normalized.toUpper().contains(kVpt);
    if (!side.holdsVpt) {
        side.elements = cutSide(normalized);
        side.base.reserve(side.elements.size());
        for (const SideElement &e : side.elements)
            side.base.push_back(e.isSymbol || e.piece.isEmpty() ? formula_term::PieceReading()
                                                                : formula_term::readPiece(e.piece, {}, true));
    }
    return side;
}

// One line of a control: its cycle item and that item's list, read once.
// An item that is a plain number («СТР17») keeps the number alone: a cycle
// over a long table has a line per row, and the text is needed only for a
// line that is shown or a piece that must be read with the item glued on.
struct CycleLine {
    QString item; // the written item, when it is not a plain number
    std::optional<qint64> number;
    bool rowItem = false;
    formula_term::PieceReading::Items list;

    bool hasItem() const { return number || !item.isEmpty(); }
    QString text() const
    {
        if (!item.isEmpty() || !number)
            return item;
        return (rowItem ? QStringLiteral("СТР") : QStringLiteral("ГР")) + QString::number(*number);
    }
};

// Decimal digits without a sign or a leading zero, as QString::number
// writes a non-negative number; none otherwise.
std::optional<qint64> plainNumber(QStringView text)
{
    if (text.isEmpty() || text.size() > 18 || (text.size() > 1 && text.front() == QLatin1Char('0')))
        return std::nullopt;
    qint64 value = 0;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// The lines of a cycle. A single range («СТР[1..10000]», the usual cycle
// over a long table) keeps its bounds and makes each line when asked: the
// same lines its list written out gives, without writing out, splitting or
// keeping thousands of them. Any other cycle keeps its lines written out.
class CycleLines {
public:
    static CycleLines written(std::vector<CycleLine> lines)
    {
        CycleLines out;
        out._lines = std::move(lines);
        return out;
    }
    static CycleLines range(qint64 from, qint64 to, bool rows)
    {
        CycleLines out;
        out._range = true;
        out._first = from;
        out._step = to >= from ? 1 : -1;
        out._count = size_t(to >= from ? to - from : from - to) + 1;
        out._rows = rows;
        return out;
    }

    size_t size() const { return _range ? _count : _lines.size(); }
    bool isRange() const { return _range; }
    bool rows() const { return _rows; }
    // The item number of line i of a range.
    qint64 itemOf(size_t i) const { return _first + _step * qint64(i); }
    // The line indices [from, to) of a range whose item numbers lie in
    // [low, high]; from == to when none do.
    std::pair<size_t, size_t> linesWithin(qint64 low, qint64 high) const
    {
        if (!_range || low > high)
            return {0, 0};
        const qint64 last = itemOf(_count - 1);
        const qint64 lo = std::max(low, std::min(_first, last));
        const qint64 hi = std::min(high, std::max(_first, last));
        if (lo > hi)
            return {0, 0};
        const size_t a = size_t(_step > 0 ? lo - _first : _first - hi);
        const size_t b = size_t(_step > 0 ? hi - _first : _first - lo);
        return {a, b + 1};
    }

    CycleLine at(size_t i) const
    {
        if (!_range)
            return _lines[i];
        const qint64 v = itemOf(i);
        CycleLine line;
        line.rowItem = _rows;
        // As plainNumber reads the written item: up to 18 digits, no sign.
        if (v >= 0 && v < 1000000000000000000)
            line.number = v;
        else
            line.item = (_rows ? QStringLiteral("СТР") : QStringLiteral("ГР")) + QString::number(v);
        constexpr qint64 kPlainListLimit = 1000000000000000; // a list item of up to 15 digits reads alone
        if (v >= 0 && v < kPlainListLimit)
            line.list.push_back(v);
        else
            line.list = formula_term::listItemsOf(QString::number(v));
        return line;
    }

private:
    std::vector<CycleLine> _lines;
    bool _range = false;
    bool _rows = false;
    qint64 _first = 0;
    qint64 _step = 1;
    size_t _count = 0;
};

// The lines of a cycle field already cleaned up (one line without an item
// when it has none): the items of its list, each with its marker.
CycleLines cycleLinesOf(const FormulaParserService &parser, const QString &cycle)
{
    std::vector<CycleLine> lines;
    const auto none = [&] {
        lines.assign(1, CycleLine());
        return CycleLines::written(std::move(lines));
    };
    if (cycle.isEmpty())
        return none();
    // The axis as parseCycleText reads it, by the marker at the start.
    QString inner = cycle.trimmed();
    const QString up = FormulaParserService::upperSameLength(inner);
    bool rows = false;
    qsizetype markerSize = 0;
    if (up.startsWith(QStringLiteral("СТР"))) {
        rows = true;
        markerSize = 3;
    } else if (up.startsWith(QStringLiteral("ГР"))) {
        markerSize = 2;
    } else {
        return none();
    }
    inner = inner.mid(markerSize).trimmed();
    if (inner.size() >= 2 && inner.startsWith(QLatin1Char('[')) && inner.endsWith(QLatin1Char(']')))
        inner = inner.mid(1, inner.size() - 2).trimmed();
    const QString marker = rows ? QStringLiteral("СТР") : QStringLiteral("ГР");
    if (const qsizetype dots = inner.indexOf(QStringLiteral("..")); dots >= 0 && !inner.contains(QLatin1Char(','))) {
        const std::optional<qint64> from = formula_term::readInteger(QStringView(inner).left(dots));
        const std::optional<qint64> to = formula_term::readInteger(QStringView(inner).mid(dots + 2));
        if (from && to) {
            // The difference of two readable numbers fits in 64 bits unsigned.
            const quint64 span = *to >= *from ? quint64(*to) - quint64(*from) : quint64(*from) - quint64(*to);
            if (span >= quint64(FormulaParserService::kMaxListItems))
                return none();
            return CycleLines::range(*from, *to, rows);
        }
    }
    const QString expanded = parser.expandListSpec(inner);
    QStringView rest(expanded);
    while (true) {
        const qsizetype comma = rest.indexOf(QLatin1Char(','));
        const QStringView t = (comma < 0 ? rest : rest.left(comma)).trimmed();
        if (!t.isEmpty()) {
            CycleLine line;
            line.rowItem = rows;
            line.number = plainNumber(t);
            if (!line.number)
                line.item = marker + t.toString();
            line.list = formula_term::listItemsOf(t);
            lines.push_back(std::move(line));
        }
        if (comma < 0)
            break;
        rest = rest.mid(comma + 1);
    }
    if (lines.empty())
        return none();
    return CycleLines::written(std::move(lines));
}

struct PieceValue {
    QString text;
    std::optional<double> number; // a cell sum, rounded; its text is written on demand
    bool vpt = false;
};

enum class PieceKind { text, vpt, cells };

// How a piece that is neither a number nor "ВПТ" reads on a line: a text of
// its own, no value, or the cells it sums, handed to cell(column, row) in
// the order they are added.
template <typename Cell>
PieceKind resolvePiece(const SideElement &e, const formula_term::PieceReading &base, const CycleLine &line,
                       const EvalContext &ctx, Cell &&cell)
{
    // A cycle item of an axis the piece does not name only adds that list;
    // anything else is read with the item glued on.
    formula_term::PieceReading glued;
    const formula_term::PieceReading *readingPtr = &base;
    const formula_term::PieceReading::Items *rowsPtr = &base.rows;
    const formula_term::PieceReading::Items *colsPtr = &base.cols;
    if (line.hasItem()) {
        if (e.plainUpper && line.rowItem && !e.namesRows) {
            rowsPtr = &line.list;
        } else if (e.plainUpper && !line.rowItem && !e.namesCols) {
            colsPtr = &line.list;
        } else {
            glued = formula_term::readPiece(e.piece, line.text(), true);
            readingPtr = &glued;
            rowsPtr = &glued.rows;
            colsPtr = &glued.cols;
        }
    }
    const formula_term::PieceReading &reading = *readingPtr;
    const auto &rows = *rowsPtr;
    const auto &cols = *colsPtr;
    if (!reading.form.isEmpty() && reading.form != ctx.formName)
        return PieceKind::vpt;
    if (reading.table && tableKey(*reading.table) != ctx.tableKey)
        return PieceKind::vpt;
    if (rows.empty() && cols.empty())
        return e.namesAxis ? PieceKind::vpt : PieceKind::text;
    for (const auto &m : cols) {
        if (!m)
            return PieceKind::vpt;
        for (const auto &n : rows) {
            if (!n || *m <= ctx.fixedColumns || *n < 1 || ctx.fixedRows + *n > ctx.totalRows
                || *m > ctx.totalColumns)
                return PieceKind::vpt;
            cell(*m + 1, ctx.fixedRows + *n + 1);
        }
    }
    return PieceKind::cells;
}

// The value text of one non-empty piece.
PieceValue pieceValue(const SideElement &e, const formula_term::PieceReading &base, const CycleLine &line,
                      const EvalContext &ctx)
{
    if (e.isNumber)
        return {e.numberText, std::nullopt, false};
    if (e.holdsVpt)
        return {kVpt, std::nullopt, true};
    double sum = 0;
    switch (resolvePiece(e, base, line, ctx, [&](qint64 column, qint64 row) { sum += ctx.cells->at(column, row); })) {
    case PieceKind::text:
        return {e.piece, std::nullopt, e.piece.contains(kVpt, Qt::CaseInsensitive)};
    case PieceKind::vpt:
        return {kVpt, std::nullopt, true};
    case PieceKind::cells:
        break;
    }
    return {QString(), numtext::roundHalfAwayFromZero(sum, ctx.floatType ? 2 : 0), false};
}

SideResult evaluateSide(const PreparedSide &side, const CycleLine &line, const EvalContext &ctx)
{
    SideResult out;
    if (side.holdsVpt)
        return out;
    formula_arithmetic::SideValueText &text = out.valueText;
    text.reserve(side.elements.size());
    for (size_t i = 0; i < side.elements.size(); ++i) {
        const SideElement &e = side.elements[i];
        if (e.isSymbol) {
            text.addSymbol(e.symbol);
            continue;
        }
        if (e.piece.isEmpty()) {
            if (!e.emptyReadsNothing)
                text.addNumber(0.0, 0);
            continue;
        }
        const PieceValue value = pieceValue(e, side.base[i], line, ctx);
        if (value.vpt)
            return out;
        if (value.number)
            text.addNumber(*value.number, ctx.floatType ? 2 : 0);
        else
            text.addOperand(value.text);
    }
    out.substituted = true;
    out.value = text.evaluate();
    return out;
}

struct KeyLayout {
    int fixedColumns;
    int fixedRows;
    int totalColumns;
    int totalRows;
};

void addHighlightKey(QSet<QString> &keys, const KeyLayout &l, qint64 m, qint64 n)
{
    if (m > l.fixedColumns && m <= l.totalColumns && n >= 1 && l.fixedRows + n <= l.totalRows)
        keys.insert(controlHighlightCellKey(static_cast<int>(n - 1), static_cast<int>(m - l.fixedColumns - 1)));
}

void lightCells(QSet<QString> &keys, const QString &piece, const QString &cycleItem, const KeyLayout &l)
{
    const formula_term::PieceReading reading = formula_term::readPiece(piece, cycleItem, false);
    const auto &rows = reading.rows;
    const auto &cols = reading.cols;
    if (rows.empty() && cols.empty())
        return;
    if (rows.empty()) {
        for (const auto &m : cols) {
            if (!m)
                return;
            for (qint64 n = 1; n <= l.totalRows - l.fixedRows; ++n)
                addHighlightKey(keys, l, *m, n);
        }
        return;
    }
    if (cols.empty()) {
        for (const auto &n : rows) {
            if (!n)
                return;
            for (qint64 m = l.fixedColumns + 1; m <= l.totalColumns; ++m)
                addHighlightKey(keys, l, m, *n);
        }
        return;
    }
    // Only numbers inside the table can give a key: keep those of each list
    // before pairing them, so two long lists cost their lengths, not their
    // product. A missing number ends the reading where it stands: a missing
    // row number after the first column's earlier rows, a missing column
    // number after the earlier columns' rows.
    if (cols.front() == std::nullopt)
        return;
    std::vector<qint64> inRows;
    for (const auto &n : rows) {
        if (!n) {
            for (const auto &earlier : rows) {
                if (!earlier)
                    break;
                addHighlightKey(keys, l, *cols.front(), *earlier);
            }
            return;
        }
        if (*n >= 1 && l.fixedRows + *n <= l.totalRows)
            inRows.push_back(*n);
    }
    for (const auto &m : cols) {
        if (!m)
            return;
        if (*m <= l.fixedColumns || *m > l.totalColumns)
            continue;
        for (const qint64 n : inRows)
            addHighlightKey(keys, l, *m, n);
    }
}

QSet<QString> collectCellKeys(const PreparedSide &side, const QString &cycleItem, const KeyLayout &l)
{
    QSet<QString> keys;
    const std::vector<SideElement> elements = side.holdsVpt ? cutSide(side.normalized) : side.elements;
    for (const SideElement &e : elements) {
        if (!e.isSymbol && !e.piece.isEmpty())
            lightCells(keys, e.piece, cycleItem, l);
    }
    return keys;
}

KeyLayout keyLayoutOf(const FormTableLayoutForEntry &layout)
{
    return {layout.fixedColumns, layout.fixedRows, layout.totalColumns, layout.totalRows};
}

struct PreparedRule {
    FormTableIntraControlRule rule;
    PreparedSide left;
    PreparedSide right;
    const CycleLines *lines = nullptr;
};

// --- The compiled form ------------------------------------------------------
//
// A check after every save reads the same lines again and again. Each rule is
// compiled once for a table into a flat program per side: numbers, cell sums
// (their cells resolved to places in the dense table for every line) and the
// arithmetic symbols, with the relation as an enum. A line runs on numbers
// alone, without allocating. Only sides whose written text is a plain
// expression of numbers and cell sums compile; a line whose sides compile and
// whose relation holds is done. Everything else (a failed relation, a side
// not computed, a text operand, "ВПТ", any doubt) goes the general way above,
// which alone writes what a violation shows, so the results are the general
// way's in every case.

enum class Relation : quint8 { equal, notEqual, greater, greaterOrEqual, less, lessOrEqual, other };

Relation relationOf(const QString &text)
{
    const QString r = text.trimmed();
    if (r == QLatin1String("="))
        return Relation::equal;
    if (r == QLatin1String("<>"))
        return Relation::notEqual;
    if (r == QLatin1String(">"))
        return Relation::greater;
    if (r == QLatin1String(">="))
        return Relation::greaterOrEqual;
    if (r == QLatin1String("<"))
        return Relation::less;
    if (r == QLatin1String("<="))
        return Relation::lessOrEqual;
    return Relation::other;
}

// controlRelationFails over the enum.
inline bool relationFails(Relation relation, double left, double right)
{
    if (std::isnan(left) || std::isnan(right))
        return true;
    const double diff = std::fabs(left - right);
    switch (relation) {
    case Relation::equal:
        return diff > 1e-9;
    case Relation::notEqual:
        return diff <= 1e-9;
    case Relation::greater:
        return !(left > right);
    case Relation::greaterOrEqual:
        return !(left >= right);
    case Relation::less:
        return !(left < right);
    case Relation::lessOrEqual:
        return !(left <= right);
    case Relation::other:
        break;
    }
    return true;
}

struct FlatToken {
    enum class Kind : quint8 { number, cells, op, open, close } kind = Kind::number;
    char16_t symbol = 0;
    double number = 0;
    int element = 0; // for cells: the side's element
};

// Deeper groups than this go the general way (no stored control comes near).
constexpr int kMaxFlatDepth = 32;
// More operands in one group than this go the general way.
constexpr int kMaxFlatOperands = 64;

struct CompiledSide {
    bool compiles = false;
    std::vector<FlatToken> tokens;
    int cellSlots = 0;
};

// operand (op operand)*, operand being a number, a cell sum or a group.
bool isPlainExpression(const std::vector<FlatToken> &tokens)
{
    using Kind = FlatToken::Kind;
    int depth = 0;
    int operands = 0;
    bool expectOperand = true;
    for (const FlatToken &t : tokens) {
        if (expectOperand) {
            if (t.kind == Kind::open) {
                if (++depth > kMaxFlatDepth)
                    return false;
                continue;
            }
            if (t.kind != Kind::number && t.kind != Kind::cells)
                return false;
            if (++operands > kMaxFlatOperands)
                return false;
            expectOperand = false;
            continue;
        }
        if (t.kind == Kind::close) {
            if (--depth < 0)
                return false;
            continue;
        }
        if (t.kind != Kind::op)
            return false;
        expectOperand = true;
    }
    return !expectOperand && depth == 0;
}

CompiledSide compileSide(const PreparedSide &side)
{
    using Kind = FlatToken::Kind;
    CompiledSide out;
    if (side.holdsVpt)
        return out;
    for (size_t i = 0; i < side.elements.size(); ++i) {
        const SideElement &e = side.elements[i];
        FlatToken t;
        if (e.isSymbol) {
            const char16_t c = e.symbol.unicode();
            t.kind = c == u'(' ? Kind::open : (c == u')' ? Kind::close : Kind::op);
            t.symbol = c;
        } else if (e.piece.isEmpty()) {
            if (e.emptyReadsNothing)
                continue;
            t.kind = Kind::number;
        } else if (e.isNumber) {
            const std::optional<double> v = formula_arithmetic::readNumber(e.numberText);
            if (!v)
                return out;
            t.kind = Kind::number;
            t.number = *v;
        } else if (e.holdsVpt) {
            return out;
        } else {
            t.kind = Kind::cells;
            t.element = int(i);
            ++out.cellSlots;
        }
        out.tokens.push_back(t);
    }
    out.compiles = isPlainExpression(out.tokens);
    return out;
}

// A side of at most two operands, each a number or one cell (most stored
// controls: «ГР3», «ГР2+ГР3», «ГР9*2»), run straight over the values of a
// line without the general compiled program's dispatch.
struct KernelOperand {
    bool cell = false;
    quint32 slot = 0; // for a cell: its slot among both sides'
    double number = 0;
};

struct KernelSide {
    bool binary = false;
    char16_t op = 0;
    KernelOperand a;
    KernelOperand b;
};

struct LineKernel {
    bool usable = false;
    KernelSide left;
    KernelSide right;
};

struct CompiledRule {
    Relation relation = Relation::other;
    size_t placesStart = 0;
    CompiledSide left;
    CompiledSide right;
    // Per line: whether it runs compiled, and for each cell slot of the left
    // then the right side the end of its places in CompiledControls::places
    // (the start being the previous slot's end).
    std::vector<quint8> lineCompiles;
    std::vector<quint32> slotEnds;
    // Every line compiles and each of its slots reads exactly one cell (most
    // controls): slot k of the rule then reads place placesStart + k, and
    // slotEnds is dropped.
    bool onePlaceEach = false;

    // Shaped: a range cycle whose every cell piece only takes the line's
    // item as its row (or column) reads the same cells on every line, moved
    // by the item. Such a rule keeps its cells once, as places for item 0
    // (shapeOffsets, per slot ending at shapeEnds, dropped when each slot
    // reads one cell), and line i reads them moved by item(i) * shapeUnit.
    // Lines [shapedFrom, shapedTo) run this way, the others the general way;
    // lineCompiles, slotEnds and the rule's places stay empty.
    bool shaped = false;
    size_t shapedFrom = 0;
    size_t shapedTo = 0;
    qint64 shapeUnit = 0;
    std::vector<qint64> shapeOffsets;
    std::vector<quint32> shapeEnds;
    // Set when every slot reads one cell (a shaped rule without shapeEnds,
    // or onePlaceEach) and both sides are small enough for it.
    LineKernel kernel;

    bool lineRunsCompiled(size_t line) const
    {
        return shaped ? line >= shapedFrom && line < shapedTo : lineCompiles[line] != 0;
    }
};

struct CompileKey {
    QString formName;
    QString tableKey;
    int fixedColumns = 0;
    int fixedRows = 0;
    int totalColumns = 0;
    int totalRows = 0;
    bool floatType = false;
    qint64 cellColumns = 0;
    qint64 cellRows = 0;

    bool operator==(const CompileKey &) const = default;
};

struct CompiledControls {
    CompileKey key;
    std::vector<CompiledRule> rules;
    std::vector<quint32> places;
};

// The cells of every cell slot of a side on a line; false when a slot does
// not read as cells there (the line then goes the general way).
bool resolveSlots(const PreparedSide &side, const CompiledSide &compiled, const CycleLine &line,
                  const EvalContext &ctx, CompiledControls &out, std::vector<quint32> &slotEnds)
{
    for (const FlatToken &t : compiled.tokens) {
        if (t.kind != FlatToken::Kind::cells)
            continue;
        const size_t e = size_t(t.element);
        bool inside = true;
        const PieceKind kind = resolvePiece(side.elements[e], side.base[e], line, ctx, [&](qint64 column, qint64 row) {
            // A cell outside the table reads as 0, which adds nothing.
            if (const auto place = ctx.cells->denseIndex(column, row)) {
                if (*place > std::numeric_limits<quint32>::max()
                    || out.places.size() >= std::numeric_limits<quint32>::max())
                    inside = false;
                else
                    out.places.push_back(quint32(*place));
            }
        });
        if (kind != PieceKind::cells || !inside)
            return false;
        slotEnds.push_back(quint32(out.places.size()));
    }
    return true;
}

// Whether every cell piece of the side only takes a line's item of the
// cycle's axis as its one row (or column): a plain upper-case piece that
// names no list of that axis itself.
bool takesItemAlone(const PreparedSide &side, const CompiledSide &compiled, bool rowCycle)
{
    for (const FlatToken &t : compiled.tokens) {
        if (t.kind != FlatToken::Kind::cells)
            continue;
        const SideElement &e = side.elements[size_t(t.element)];
        if (!e.plainUpper || (rowCycle ? e.namesRows : e.namesCols))
            return false;
    }
    return true;
}

// The cells of every slot of both sides on one line as places, in the order
// they are added; false when a slot does not read as cells there.
bool placesOfLine(const PreparedRule &prepared, const CompiledRule &rule, const CycleLine &line,
                  const EvalContext &ctx, std::vector<qint64> &places, std::vector<quint32> &ends)
{
    places.clear();
    ends.clear();
    for (const auto &[side, compiled] : {std::pair{&prepared.left, &rule.left}, std::pair{&prepared.right, &rule.right}}) {
        for (const FlatToken &t : compiled->tokens) {
            if (t.kind != FlatToken::Kind::cells)
                continue;
            const size_t e = size_t(t.element);
            const PieceKind kind =
                resolvePiece(side->elements[e], side->base[e], line, ctx, [&](qint64 column, qint64 row) {
                    // A cell outside the table reads as 0, which adds nothing.
                    if (const auto place = ctx.cells->denseIndex(column, row))
                        places.push_back(qint64(*place));
                });
            if (kind != PieceKind::cells || places.size() >= std::numeric_limits<quint32>::max())
                return false;
            ends.push_back(quint32(places.size()));
        }
    }
    return true;
}

// Compiles a rule over a range cycle as one shape of cells moved by the
// item, when its pieces allow it. The lines whose item lies inside the
// table run shaped; on them a piece can only read as the item's cells (its
// form, table and other axis do not depend on the line), so the first and
// the last of them, read in full, must agree on the shape: otherwise (a
// table of values smaller than the layout, say) the rule is compiled line
// by line instead.
bool compileShaped(const PreparedRule &prepared, CompiledRule &rule, const EvalContext &ctx)
{
    const CycleLines &lines = *prepared.lines;
    if (!lines.isRange())
        return false;
    const bool rowCycle = lines.rows();
    if (!takesItemAlone(prepared.left, rule.left, rowCycle) || !takesItemAlone(prepared.right, rule.right, rowCycle))
        return false;
    const auto [from, to] = rowCycle ? lines.linesWithin(1, qint64(ctx.totalRows) - ctx.fixedRows)
                                     : lines.linesWithin(qint64(ctx.fixedColumns) + 1, ctx.totalColumns);
    rule.shaped = true;
    rule.shapeUnit = rowCycle ? ctx.cells->columnCount() : 1;
    if (from == to)
        return true; // no line inside the table: every line goes the general way
    const size_t slotCount = size_t(rule.left.cellSlots + rule.right.cellSlots);
    std::vector<qint64> first;
    std::vector<quint32> firstEnds;
    std::vector<qint64> last;
    std::vector<quint32> lastEnds;
    first.reserve(slotCount);
    firstEnds.reserve(slotCount);
    last.reserve(slotCount);
    lastEnds.reserve(slotCount);
    if (!placesOfLine(prepared, rule, lines.at(from), ctx, first, firstEnds)
        || !placesOfLine(prepared, rule, lines.at(to - 1), ctx, last, lastEnds) || firstEnds != lastEnds) {
        rule.shaped = false;
        return false;
    }
    const qint64 firstShift = lines.itemOf(from) * rule.shapeUnit;
    const qint64 lastShift = lines.itemOf(to - 1) * rule.shapeUnit;
    for (size_t i = 0; i < first.size(); ++i) {
        if (first[i] - firstShift != last[i] - lastShift) {
            rule.shaped = false;
            return false;
        }
        first[i] -= firstShift;
    }
    rule.shapedFrom = from;
    rule.shapedTo = to;
    rule.shapeOffsets = std::move(first);
    for (size_t k = 0; k < firstEnds.size(); ++k) {
        if (firstEnds[k] != k + 1) {
            rule.shapeEnds = std::move(firstEnds);
            break;
        }
    }
    return true;
}

// The side as a kernel side, counting its cell slots on from slot; false
// when it is longer than two operands.
bool kernelSideOf(const CompiledSide &side, quint32 &slot, KernelSide &out)
{
    using Kind = FlatToken::Kind;
    const auto operand = [&](const FlatToken &t, KernelOperand &o) {
        if (t.kind == Kind::cells) {
            o.cell = true;
            o.slot = slot++;
            return true;
        }
        if (t.kind == Kind::number) {
            o.number = t.number;
            return true;
        }
        return false;
    };
    if (side.tokens.size() == 1)
        return operand(side.tokens[0], out.a);
    if (side.tokens.size() == 3 && side.tokens[1].kind == Kind::op) {
        out.binary = true;
        out.op = side.tokens[1].symbol;
        return operand(side.tokens[0], out.a) && operand(side.tokens[2], out.b);
    }
    return false;
}

LineKernel kernelOf(const CompiledRule &rule)
{
    LineKernel kernel;
    if (rule.relation == Relation::other || !rule.left.compiles || !rule.right.compiles)
        return kernel;
    if (!(rule.shaped ? rule.shapeEnds.empty() : rule.onePlaceEach))
        return kernel;
    quint32 slot = 0;
    kernel.usable = kernelSideOf(rule.left, slot, kernel.left) && kernelSideOf(rule.right, slot, kernel.right);
    return kernel;
}

std::shared_ptr<const CompiledControls> compileControls(const std::vector<PreparedRule> &rules, const EvalContext &ctx,
                                                        CompileKey key)
{
    auto out = std::make_shared<CompiledControls>();
    out->key = std::move(key);
    out->rules.resize(rules.size());
    for (size_t k = 0; k < rules.size(); ++k) {
        const PreparedRule &prepared = rules[k];
        CompiledRule &rule = out->rules[k];
        rule.relation = relationOf(prepared.rule.relation);
        rule.left = compileSide(prepared.left);
        rule.right = compileSide(prepared.right);
        const size_t lines = prepared.lines->size();
        rule.placesStart = out->places.size();
        if (rule.left.compiles && rule.right.compiles && compileShaped(prepared, rule, ctx)) {
            rule.kernel = kernelOf(rule);
            continue;
        }
        rule.lineCompiles.assign(lines, 0);
        if (!rule.left.compiles || !rule.right.compiles)
            continue;
        const size_t slotCount = size_t(rule.left.cellSlots + rule.right.cellSlots);
        rule.slotEnds.reserve(lines * slotCount);
        if (out->places.capacity() < out->places.size() + lines * slotCount)
            out->places.reserve(std::max(out->places.size() + lines * slotCount, out->places.capacity() * 2));
        for (size_t l = 0; l < lines; ++l) {
            const CycleLine line = prepared.lines->at(l);
            const size_t placesBefore = out->places.size();
            const size_t endsBefore = rule.slotEnds.size();
            if (resolveSlots(prepared.left, rule.left, line, ctx, *out, rule.slotEnds)
                && resolveSlots(prepared.right, rule.right, line, ctx, *out, rule.slotEnds)) {
                rule.lineCompiles[l] = 1;
                continue;
            }
            // The line's slots still take their room, empty.
            out->places.resize(placesBefore);
            rule.slotEnds.resize(endsBefore);
            rule.slotEnds.insert(rule.slotEnds.end(), slotCount, quint32(placesBefore));
        }
        bool onePlaceEach = std::all_of(rule.lineCompiles.begin(), rule.lineCompiles.end(), [](quint8 c) { return c != 0; });
        size_t start = rule.placesStart;
        for (size_t k = 0; onePlaceEach && k < rule.slotEnds.size(); start = rule.slotEnds[k], ++k)
            onePlaceEach = rule.slotEnds[k] == start + 1;
        if (onePlaceEach) {
            rule.onePlaceEach = true;
            rule.slotEnds = {};
        }
        rule.kernel = kernelOf(rule);
    }
    return out;
}

// numtext::roundHalfAwayFromZero, which leaves whole numbers and non-finite
// values as they are, without the call for those.
inline double flatRounded(double value, int decimals)
{
    if (!std::isfinite(value) || std::trunc(value) == value)
        return value;
    return numtext::roundHalfAwayFromZero(value, decimals);
}

inline double flatApply(char16_t op, double a, double b)
{
    switch (op) {
    case u'*':
        return a * b;
    case u'/':
        return b == 0 ? 0.0 : a / b;
    case u'-':
        return a - b;
    default:
        return a + b;
    }
}

// One side of one compiled line on numbers alone: the legacy arithmetic
// (operators in the passes "*", "/", "-", "+" within each group, every result
// rounded to hundredths, a division by zero 0). False when a result is not
// finite: the general way then decides.
class FlatRun {
public:
    FlatRun(const double *values, const quint32 *places, const quint32 *slotEnds, size_t slotStart, int sumDecimals)
        : _values(values), _places(places), _slotEnds(slotEnds), _slotStart(slotStart), _sumDecimals(sumDecimals)
    {
    }
    // A shaped rule: the places of item 0, per slot ending at ends (none
    // when each slot reads one cell), moved for each line by setShift().
    FlatRun(const double *values, const qint64 *offsets, const quint32 *ends, int sumDecimals)
        : _values(values), _offsets(offsets), _slotEnds(ends), _sumDecimals(sumDecimals)
    {
    }
    void setShift(qint64 shift) { _shift = shift; }

    bool evaluate(const CompiledSide &side, size_t &slot, double &result)
    {
        _slot = slot;
        // Most sides are one cell sum.
        if (side.tokens.size() == 1) {
            const FlatToken &only = side.tokens.front();
            result = only.kind == FlatToken::Kind::cells ? sum() : only.number;
            slot = _slot;
            return true;
        }
        // And many two operands with one operator: what a group of them comes to.
        if (side.tokens.size() == 3 && side.tokens[1].kind == FlatToken::Kind::op && isOperand(side.tokens[0])
            && isOperand(side.tokens[2])) {
            const double a = operand(side.tokens[0]);
            const double b = operand(side.tokens[2]);
            slot = _slot;
            const double r = apply(side.tokens[1].symbol, a, b);
            if (!std::isfinite(r))
                return false;
            result = rounded(r, 2);
            return true;
        }
        size_t at = 0;
        const bool ok = group(side.tokens, at, result);
        slot = _slot;
        return ok;
    }

private:
    static bool isOperand(const FlatToken &t)
    {
        return t.kind == FlatToken::Kind::number || t.kind == FlatToken::Kind::cells;
    }
    double operand(const FlatToken &t) { return t.kind == FlatToken::Kind::cells ? sum() : t.number; }

    bool group(const std::vector<FlatToken> &tokens, size_t &at, double &result)
    {
        double operands[kMaxFlatOperands + 1];
        char16_t ops[kMaxFlatOperands + 1];
        int count = 0;
        int opCount = 0;
        while (at < tokens.size()) {
            const FlatToken &t = tokens[at++];
            switch (t.kind) {
            case FlatToken::Kind::number:
                operands[count++] = t.number;
                break;
            case FlatToken::Kind::cells:
                operands[count++] = sum();
                break;
            case FlatToken::Kind::open: {
                double inner = 0;
                if (!group(tokens, at, inner))
                    return false;
                operands[count++] = inner;
                break;
            }
            case FlatToken::Kind::close:
                return combine(operands, count, ops, opCount, result);
            case FlatToken::Kind::op:
                ops[opCount++] = t.symbol;
                break;
            }
        }
        return combine(operands, count, ops, opCount, result);
    }

    double sum()
    {
        if (_offsets) {
            if (!_slotEnds)
                return rounded(0.0 + _values[_offsets[_slot++] + _shift], _sumDecimals);
            const size_t from = _slot == 0 ? 0 : _slotEnds[_slot - 1];
            const size_t to = _slotEnds[_slot];
            ++_slot;
            double s = 0;
            for (size_t i = from; i < to; ++i)
                s += _values[_offsets[i] + _shift];
            return rounded(s, _sumDecimals);
        }
        if (!_slotEnds) // one place a slot; a sum from 0, as below
            return rounded(0.0 + _values[_places[_slotStart + _slot++]], _sumDecimals);
        const size_t from = _slot == 0 ? _slotStart : _slotEnds[_slot - 1];
        const size_t to = _slotEnds[_slot];
        ++_slot;
        double s = 0;
        for (size_t i = from; i < to; ++i)
            s += _values[_places[i]];
        return rounded(s, _sumDecimals);
    }

    static double rounded(double value, int decimals) { return flatRounded(value, decimals); }
    static double apply(char16_t op, double a, double b) { return flatApply(op, a, b); }

    static bool combine(double *operands, int count, char16_t *ops, int opCount, double &result)
    {
        if (opCount == 0) {
            result = operands[0];
            return count == 1;
        }
        if (opCount == 1) {
            // The passes of a single operator come to just that operator.
            const double r = apply(ops[0], operands[0], operands[1]);
            if (!std::isfinite(r))
                return false;
            result = rounded(r, 2);
            return count == 2;
        }
        static constexpr char16_t passes[] = {u'*', u'/', u'-', u'+'};
        for (const char16_t pass : passes) {
            int i = 0;
            while (i < opCount) {
                if (ops[i] != pass) {
                    ++i;
                    continue;
                }
                const double r = apply(pass, operands[i], operands[i + 1]);
                if (!std::isfinite(r))
                    return false;
                operands[i] = rounded(r, 2);
                for (int j = i + 1; j + 1 < count; ++j)
                    operands[j] = operands[j + 1];
                for (int j = i; j + 1 < opCount; ++j)
                    ops[j] = ops[j + 1];
                --count;
                --opCount;
            }
        }
        result = operands[0];
        return count == 1;
    }

    const double *_values;
    const quint32 *_places = nullptr;
    const qint64 *_offsets = nullptr;
    qint64 _shift = 0;
    const quint32 *_slotEnds;
    size_t _slotStart = 0;
    int _sumDecimals;
    size_t _slot = 0;
};

// A kernel side on one line, as FlatRun::evaluate computes it; place(slot)
// is where the slot's one cell lies in values.
template <typename Place>
inline bool kernelSide(const KernelSide &side, const double *values, const Place &place, int sumDecimals, double &result)
{
    const auto operand = [&](const KernelOperand &o) {
        return o.cell ? flatRounded(0.0 + values[place(o.slot)], sumDecimals) : o.number;
    };
    if (!side.binary) {
        result = operand(side.a);
        return true;
    }
    const double r = flatApply(side.op, operand(side.a), operand(side.b));
    if (!std::isfinite(r))
        return false;
    result = flatRounded(r, 2);
    return true;
}

// A cell of a kernel operand, rounded as a sum of it: the whole number it
// mostly is needs no call.
inline double kernelCell(double value, int sumDecimals)
{
    const double v = 0.0 + value;
    return std::trunc(v) == v ? v : numtext::roundHalfAwayFromZero(v, sumDecimals);
}

template <Relation R>
inline bool holds(double left, double right)
{
    // Both are whole or rounded numbers here: NaN fails every relation
    // below as relationFails has it (NaN compares false, "=" on NaN fails).
    if constexpr (R == Relation::equal)
        return std::fabs(left - right) <= 1e-9;
    else if constexpr (R == Relation::notEqual)
        return std::fabs(left - right) > 1e-9 && !std::isnan(left) && !std::isnan(right);
    else if constexpr (R == Relation::greater)
        return left > right;
    else if constexpr (R == Relation::greaterOrEqual)
        return left >= right;
    else if constexpr (R == Relation::less)
        return left < right;
    else
        return left <= right;
}

// The commonest rule, one cell against one cell, the lines' cells lying at
// a fixed stride from those of the first line: how many of count lines pass
// before the first that fails.
template <Relation R>
size_t runCellAgainstCell(const double *left, const double *right, qint64 stride, size_t count, int sumDecimals)
{
    for (size_t line = 0; line < count; ++line) {
        const qint64 at = qint64(line) * stride;
        if (!holds<R>(kernelCell(left[at], sumDecimals), kernelCell(right[at], sumDecimals)))
            return line;
    }
    return count;
}

size_t runCellAgainstCell(Relation relation, const double *left, const double *right, qint64 stride, size_t count, int sumDecimals)
{
    switch (relation) {
    case Relation::equal:
        return runCellAgainstCell<Relation::equal>(left, right, stride, count, sumDecimals);
    case Relation::notEqual:
        return runCellAgainstCell<Relation::notEqual>(left, right, stride, count, sumDecimals);
    case Relation::greater:
        return runCellAgainstCell<Relation::greater>(left, right, stride, count, sumDecimals);
    case Relation::greaterOrEqual:
        return runCellAgainstCell<Relation::greaterOrEqual>(left, right, stride, count, sumDecimals);
    case Relation::less:
        return runCellAgainstCell<Relation::less>(left, right, stride, count, sumDecimals);
    case Relation::lessOrEqual:
        return runCellAgainstCell<Relation::lessOrEqual>(left, right, stride, count, sumDecimals);
    case Relation::other:
        break;
    }
    return 0;
}

bool cellAgainstCell(const LineKernel &kernel)
{
    return !kernel.left.binary && !kernel.right.binary && kernel.left.a.cell && kernel.right.a.cell;
}

// Runs lines [from, to) of a rule through its kernel and answers the first
// that does not pass there (to when all do); place(line, slot) is where a
// slot's cell lies on a line.
template <typename Place>
size_t runKernel(const LineKernel &kernel, Relation relation, const double *values, size_t from, size_t to, int sumDecimals,
                 const Place &place)
{
    for (size_t line = from; line < to; ++line) {
        const auto at = [&](quint32 slot) { return place(line, slot); };
        double left = 0, right = 0;
        if (!kernelSide(kernel.left, values, at, sumDecimals, left) || !kernelSide(kernel.right, values, at, sumDecimals, right)
            || relationFails(relation, left, right))
            return line;
    }
    return to;
}

} // namespace intra_control

using namespace intra_control;

struct PreparedIntraControls::Data {
    std::vector<PreparedRule> rules;
    // Many controls of a table share one cycle; each is expanded once. The
    // rules point into this map, whose nodes never move.
    std::map<QString, CycleLines> cycles;
    // The rules compiled for the tables they were last checked against;
    // copies of the prepared controls share them, so they are guarded.
    mutable std::mutex compiledMutex;
    // The same controls may be checked against more than one layout at a
    // time (equal lists on two open tables share what was read): a few
    // compiled forms are kept, the last used first.
    static constexpr size_t kCompiledKept = 4;
    mutable std::vector<std::shared_ptr<const CompiledControls>> compiled;
};

PreparedIntraControls::PreparedIntraControls() = default;
PreparedIntraControls::~PreparedIntraControls() = default;
PreparedIntraControls::PreparedIntraControls(const PreparedIntraControls &) = default;
PreparedIntraControls &PreparedIntraControls::operator=(const PreparedIntraControls &) = default;

qsizetype PreparedIntraControls::size() const
{
    return _data ? qsizetype(_data->rules.size()) : 0;
}

QString IntraTableControlEvaluator::_prepareCycleField(const QString &cycl) const
{
    const QString t = cycl.trimmed();
    if (t.isEmpty())
        return t;
    return _normalizer.collapseCycleField(_parser.normalizeRowColBracketForm(t));
}

QStringList IntraTableControlEvaluator::_expandCyclesPrepared(const QString &cycle) const
{
    if (cycle.isEmpty())
        return {QString()};
    // The axis as parseCycleText reads it, by the marker at the start.
    QString inner = cycle.trimmed();
    const QString up = FormulaParserService::upperSameLength(inner);
    QString marker;
    if (up.startsWith(QStringLiteral("СТР")))
        marker = QStringLiteral("СТР");
    else if (up.startsWith(QStringLiteral("ГР")))
        marker = QStringLiteral("ГР");
    else
        return {QString()};
    inner = inner.mid(marker.size());
    inner = inner.trimmed();
    if (inner.size() >= 2 && inner.startsWith(QLatin1Char('[')) && inner.endsWith(QLatin1Char(']')))
        inner = inner.mid(1, inner.size() - 2).trimmed();
    QStringList lines;
    for (const QString &item : _parser.expandListSpec(inner).split(QLatin1Char(','))) {
        const QString t = item.trimmed();
        if (!t.isEmpty())
            lines.append(marker + t);
    }
    if (lines.isEmpty())
        return {QString()};
    return lines;
}

namespace {

// The controls of the last few tables read, with what was compiled for
// them. A table opened again, or its controls reloaded unchanged, then
// costs only its lines: reading the texts is most of a first check on a
// small table. An entry is taken only for a list equal rule by rule, in
// every field, so a changed text, relation, cycle, id or comment is read
// afresh; the compiled form inside an entry is keyed by the table layout
// and the size of the values as before.
class PreparedControlsCache {
public:
    std::shared_ptr<const PreparedIntraControls::Data> find(const QList<FormTableIntraControlRule> &rules)
    {
        const std::lock_guard lock(_mutex);
        for (auto it = _entries.begin(); it != _entries.end(); ++it) {
            if (!sameRules(**it, rules))
                continue;
            std::shared_ptr<const PreparedIntraControls::Data> hit = *it;
            _entries.erase(it);
            _entries.insert(_entries.begin(), hit);
            return hit;
        }
        return nullptr;
    }

    void keep(std::shared_ptr<const PreparedIntraControls::Data> data)
    {
        const std::lock_guard lock(_mutex);
        _entries.insert(_entries.begin(), std::move(data));
        if (_entries.size() > kEntries)
            _entries.pop_back();
    }

private:
    static bool sameRules(const PreparedIntraControls::Data &data, const QList<FormTableIntraControlRule> &rules)
    {
        if (data.rules.size() != size_t(rules.size()))
            return false;
        for (size_t i = 0; i < data.rules.size(); ++i)
            if (!(data.rules[i].rule == rules[qsizetype(i)]))
                return false;
        return true;
    }

    // A few open tables and the ones just left; each entry holds at most
    // one compiled form.
    static constexpr size_t kEntries = 8;
    std::mutex _mutex;
    std::vector<std::shared_ptr<const PreparedIntraControls::Data>> _entries;
};

PreparedControlsCache &preparedControlsCache()
{
    static PreparedControlsCache cache;
    return cache;
}

} // namespace

PreparedIntraControls IntraTableControlEvaluator::prepare(const QList<FormTableIntraControlRule> &rules) const
{
    if (auto kept = preparedControlsCache().find(rules)) {
        PreparedIntraControls out;
        out._data = std::move(kept);
        return out;
    }
    auto data = std::make_shared<PreparedIntraControls::Data>();
    data->rules.reserve(size_t(rules.size()));
    for (const FormTableIntraControlRule &rule : rules) {
        PreparedRule prepared;
        prepared.rule = rule;
        prepared.left = prepareSide(_normalizer.normalizeBasicCellFormulaSyntax(rule.leftExpression));
        prepared.right = prepareSide(_normalizer.normalizeBasicCellFormulaSyntax(rule.rightExpression));
        auto cached = data->cycles.find(rule.cycl);
        if (cached == data->cycles.end()) {
            cached = data->cycles.emplace(rule.cycl, cycleLinesOf(_parser, _prepareCycleField(rule.cycl))).first;
        }
        prepared.lines = &cached->second;
        data->rules.push_back(std::move(prepared));
    }
    PreparedIntraControls out;
    out._data = std::move(data);
    preparedControlsCache().keep(out._data);
    return out;
}

QList<FormTableControlViolation> IntraTableControlEvaluator::evaluate(const QString &formName,
                                                                      const FormTableLayoutForEntry &layout,
                                                                      const QList<FormTableIntraControlRule> &rules,
                                                                      const QString &tableName,
                                                                      const FormulaCellValues &values) const
{
    if (rules.isEmpty())
        return {};
    return evaluate(formName, layout, prepare(rules), tableName, values);
}

QList<FormTableControlViolation> IntraTableControlEvaluator::evaluate(const QString &formName,
                                                                      const FormTableLayoutForEntry &layout,
                                                                      const PreparedIntraControls &controls,
                                                                      const QString &tableName,
                                                                      const FormulaCellValues &values) const
{
    if (controls.size() == 0)
        return {};
    return evaluate(formName, layout, controls, tableName,
                    FormulaCellTable(values, layout.totalColumns, layout.totalRows));
}

QList<FormTableControlViolation> IntraTableControlEvaluator::evaluate(const QString &formName,
                                                                      const FormTableLayoutForEntry &layout,
                                                                      const PreparedIntraControls &controls,
                                                                      const QString &tableName,
                                                                      const FormulaCellTable &cells) const
{
    QList<FormTableControlViolation> out;
    if (controls.size() == 0)
        return out;
    EvalContext ctx;
    ctx.formName = formName.trimmed().toUpper();
    ctx.tableKey = tableKey(tableName);
    ctx.fixedColumns = layout.fixedColumns;
    ctx.fixedRows = layout.fixedRows;
    ctx.totalColumns = layout.totalColumns;
    ctx.totalRows = layout.totalRows;
    ctx.floatType = layout.floatType;
    ctx.cells = &cells;
    const KeyLayout keyLayout = keyLayoutOf(layout);

    const PreparedIntraControls::Data &data = *controls._data;
    std::shared_ptr<const CompiledControls> compiled;
    if (_mode == Mode::compiled && cells.isDense()) {
        CompileKey key{ctx.formName,     ctx.tableKey,      ctx.fixedColumns,    ctx.fixedRows, ctx.totalColumns,
                       ctx.totalRows,    ctx.floatType,     cells.columnCount(), cells.rowCount()};
        {
            const std::lock_guard lock(data.compiledMutex);
            for (auto it = data.compiled.begin(); it != data.compiled.end(); ++it) {
                if ((*it)->key == key) {
                    compiled = *it;
                    data.compiled.erase(it);
                    data.compiled.insert(data.compiled.begin(), compiled);
                    break;
                }
            }
        }
        if (!compiled) {
            compiled = compileControls(data.rules, ctx, std::move(key));
            const std::lock_guard lock(data.compiledMutex);
            data.compiled.insert(data.compiled.begin(), compiled);
            if (data.compiled.size() > PreparedIntraControls::Data::kCompiledKept)
                data.compiled.pop_back();
        }
    }

    for (size_t k = 0; k < data.rules.size(); ++k) {
        const PreparedRule &prepared = data.rules[k];
        const FormTableIntraControlRule &rule = prepared.rule;
        const PreparedSide &left = prepared.left;
        const PreparedSide &right = prepared.right;
        const CompiledRule *flat = compiled ? &compiled->rules[k] : nullptr;
        const size_t slotCount = flat ? size_t(flat->left.cellSlots + flat->right.cellSlots) : 0;
        const CycleLines &lines = *prepared.lines;
        const int sumDecimals = ctx.floatType ? 2 : 0;
        FlatRun run = flat && flat->shaped
            ? FlatRun(cells.denseValues(), flat->shapeOffsets.data(),
                      flat->shapeEnds.empty() ? nullptr : flat->shapeEnds.data(), sumDecimals)
            : FlatRun(cells.denseValues(), compiled ? compiled->places.data() : nullptr,
                      flat && !flat->onePlaceEach ? flat->slotEnds.data() : nullptr, flat ? flat->placesStart : 0,
                      sumDecimals);
        const LineKernel *kernel = flat && flat->kernel.usable ? &flat->kernel : nullptr;
        const double *values = cells.denseValues();
        for (size_t li = 0; li < lines.size(); ++li) {
            if (kernel && flat->shaped) {
                if (li >= flat->shapedFrom && li < flat->shapedTo) {
                    const qint64 *offsets = flat->shapeOffsets.data();
                    const qint64 unit = flat->shapeUnit;
                    if (cellAgainstCell(*kernel)) {
                        // Line li's cells lie at the offsets moved by its
                        // item; the next line's one item step further.
                        const qint64 base = lines.itemOf(li) * unit;
                        const qint64 stride = (lines.itemOf(li + 1) - lines.itemOf(li)) * unit;
                        li += runCellAgainstCell(flat->relation, values + (offsets[kernel->left.a.slot] + base),
                                                 values + (offsets[kernel->right.a.slot] + base), stride, flat->shapedTo - li,
                                                 sumDecimals);
                    } else {
                        li = runKernel(*kernel, flat->relation, values, li, flat->shapedTo, sumDecimals,
                                       [&](size_t line, quint32 slot) { return offsets[slot] + lines.itemOf(line) * unit; });
                    }
                    if (li >= flat->shapedTo) {
                        li = flat->shapedTo - 1;
                        continue;
                    }
                }
            } else if (kernel) {
                const quint32 *places = compiled->places.data() + flat->placesStart;
                li = runKernel(*kernel, flat->relation, values, li, lines.size(), sumDecimals,
                               [&](size_t line, quint32 slot) { return places[line * slotCount + slot]; });
                if (li >= lines.size())
                    break;
            } else if (flat && flat->lineRunsCompiled(li)) {
                size_t slot = li * slotCount;
                if (flat->shaped) {
                    run.setShift(lines.itemOf(li) * flat->shapeUnit);
                    slot = 0;
                }
                double lv = 0, rv = 0;
                if (run.evaluate(flat->left, slot, lv) && run.evaluate(flat->right, slot, rv)
                    && !relationFails(flat->relation, lv, rv))
                    continue;
            }
            const CycleLine line = lines.at(li);
            const QString item = line.text();
            const SideResult l = evaluateSide(left, line, ctx);
            const SideResult r = evaluateSide(right, line, ctx);
            const bool computed = l.value && r.value;
            if (computed && !controlRelationFails(rule.relation, *l.value, *r.value))
                continue;
            QString summary;
            if (computed)
                summary = formatControlNumber(ctx.floatType, *l.value) + rule.relation
                    + formatControlNumber(ctx.floatType, *r.value);
            else if (l.substituted && r.substituted)
                summary = l.valueText.text() + rule.relation + r.valueText.text();
            else
                summary = left.normalized + rule.relation + right.normalized;
            FormTableControlViolation v;
            v.controlId = rule.id;
            v.cycleLabel = item;
            v.relation = rule.relation;
            v.comment = rule.comment;
            v.leftExpression = rule.leftExpression;
            v.rightExpression = rule.rightExpression;
            v.digits = summary + QLatin1Char('\t') + item;
            v.leftCellKeys = collectCellKeys(left, item, keyLayout);
            v.rightCellKeys = collectCellKeys(right, item, keyLayout);
            v.notComputed = !computed;
            if (!computed)
                v.reason = kNotComputedReason;
            out.append(std::move(v));
        }
    }
    return out;
}

QSet<QString> IntraTableControlEvaluator::collectReferencedCellKeys(const QString &cycl,
                                                                    const FormTableLayoutForEntry &layout,
                                                                    const QString &leftExpression,
                                                                    const QString &rightExpression) const
{
    const PreparedSide left = prepareSide(_normalizer.normalizeBasicCellFormulaSyntax(leftExpression));
    const PreparedSide right = prepareSide(_normalizer.normalizeBasicCellFormulaSyntax(rightExpression));
    const KeyLayout keyLayout = keyLayoutOf(layout);
    QSet<QString> keys;
    for (const QString &item : _expandCyclesPrepared(_prepareCycleField(cycl))) {
        keys.unite(collectCellKeys(left, item, keyLayout));
        keys.unite(collectCellKeys(right, item, keyLayout));
    }
    return keys;
}
