#include "shared/domain/intra_table_control_evaluator.h"

#include "shared/domain/cell_index_mapping.h"
#include "shared/domain/control_relation.h"
#include "shared/domain/formula_term_reading.h"
#include "shared/domain/formula_side_arithmetic.h"
#include "core/utils/number_text.h"

#include <map>
#include <memory>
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

std::vector<SideElement> cutSide(const QString &side)
{
    std::vector<SideElement> out;
    qsizetype start = 0;
    const auto pushPiece = [&](qsizetype end) {
        SideElement e;
        e.piece = side.mid(start, end - start).trimmed();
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
        e.numberText.replace(QLatin1Char(','), QLatin1Char('.'));
        e.isNumber = FormulaParserService::instance().isPlainNumeric(e.numberText);
        const QString up = FormulaParserService::upperSameLength(e.piece);
        e.holdsVpt = up.contains(kVpt);
        e.namesRows = up.contains(QStringLiteral("СТР"));
        e.namesCols = up.contains(QStringLiteral("ГР"));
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
struct CycleLine {
    QString item;
    bool rowItem = false;
    formula_term::PieceReading::Items list;
};

struct PieceValue {
    QString text;
    std::optional<double> number; // a cell sum, rounded; its text is written on demand
    bool vpt = false;
};

// The value text of one non-empty piece.
PieceValue pieceValue(const SideElement &e, const formula_term::PieceReading &base, const CycleLine &line,
                      const EvalContext &ctx)
{
    if (e.isNumber)
        return {e.numberText, std::nullopt, false};
    if (e.holdsVpt)
        return {kVpt, std::nullopt, true};
    // A cycle item of an axis the piece does not name only adds that list;
    // anything else is read with the item glued on.
    formula_term::PieceReading glued;
    const formula_term::PieceReading *readingPtr = &base;
    const formula_term::PieceReading::Items *rowsPtr = &base.rows;
    const formula_term::PieceReading::Items *colsPtr = &base.cols;
    if (!line.item.isEmpty()) {
        if (e.plainUpper && line.rowItem && !e.namesRows) {
            rowsPtr = &line.list;
        } else if (e.plainUpper && !line.rowItem && !e.namesCols) {
            colsPtr = &line.list;
        } else {
            glued = formula_term::readPiece(e.piece, line.item, true);
            readingPtr = &glued;
            rowsPtr = &glued.rows;
            colsPtr = &glued.cols;
        }
    }
    const formula_term::PieceReading &reading = *readingPtr;
    const auto &rows = *rowsPtr;
    const auto &cols = *colsPtr;
    if (!reading.form.isEmpty() && reading.form != ctx.formName)
        return {kVpt, std::nullopt, true};
    if (reading.table && tableKey(*reading.table) != ctx.tableKey)
        return {kVpt, std::nullopt, true};
    if (rows.empty() && cols.empty()) {
        if (!e.namesAxis)
            return {e.piece, std::nullopt, e.piece.contains(kVpt, Qt::CaseInsensitive)};
        return {kVpt, std::nullopt, true};
    }
    double sum = 0;
    for (const auto &m : cols) {
        if (!m)
            return {kVpt, std::nullopt, true};
        for (const auto &n : rows) {
            if (!n || *m <= ctx.fixedColumns || *n < 1 || ctx.fixedRows + *n > ctx.totalRows
                || *m > ctx.totalColumns)
                return {kVpt, std::nullopt, true};
            sum += ctx.cells->at(*m + 1, ctx.fixedRows + *n + 1);
        }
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
    const std::vector<CycleLine> *lines = nullptr;
};

} // namespace intra_control

using namespace intra_control;

struct PreparedIntraControls::Data {
    std::vector<PreparedRule> rules;
    // Many controls of a table share one cycle; each is expanded once. The
    // rules point into this map, whose nodes never move.
    std::map<QString, std::vector<CycleLine>> cycles;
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

PreparedIntraControls IntraTableControlEvaluator::prepare(const QList<FormTableIntraControlRule> &rules) const
{
    auto data = std::make_shared<PreparedIntraControls::Data>();
    data->rules.reserve(size_t(rules.size()));
    for (const FormTableIntraControlRule &rule : rules) {
        PreparedRule prepared;
        prepared.rule = rule;
        prepared.left = prepareSide(_normalizer.normalizeBasicCellFormulaSyntax(rule.leftExpression));
        prepared.right = prepareSide(_normalizer.normalizeBasicCellFormulaSyntax(rule.rightExpression));
        auto cached = data->cycles.find(rule.cycl);
        if (cached == data->cycles.end()) {
            std::vector<CycleLine> lines;
            for (const QString &item : _expandCyclesPrepared(_prepareCycleField(rule.cycl))) {
                CycleLine line;
                line.item = item;
                line.rowItem = item.startsWith(QStringLiteral("СТР"));
                if (!item.isEmpty())
                    line.list = formula_term::listItemsOf(QStringView(item).mid(line.rowItem ? 3 : 2));
                lines.push_back(std::move(line));
            }
            cached = data->cycles.emplace(rule.cycl, std::move(lines)).first;
        }
        prepared.lines = &cached->second;
        data->rules.push_back(std::move(prepared));
    }
    PreparedIntraControls out;
    out._data = std::move(data);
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

    for (const PreparedRule &prepared : controls._data->rules) {
        const FormTableIntraControlRule &rule = prepared.rule;
        const PreparedSide &left = prepared.left;
        const PreparedSide &right = prepared.right;
        for (const CycleLine &line : *prepared.lines) {
            const QString &item = line.item;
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
