#include "shared/domain/intra_table_control_evaluator.h"

#include "shared/domain/cell_index_mapping.h"
#include "shared/domain/control_relation.h"
#include "shared/domain/formula_piece_reading.h"
#include "shared/domain/formula_side_arithmetic.h"
#include "core/utils/number_text.h"

#include <vector>

const QString IntraTableControlEvaluator::kNotComputedReason = QStringLiteral("не удалось вычислить сторону контроля");

namespace {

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
    QHash<quint64, double> cells;
};

struct PreparedSide {
    QString normalized;
    bool holdsVpt = false;
    std::vector<SideElement> elements;
};

struct SideResult {
    bool substituted = false;
    QString valueText;
    std::optional<double> value;
};

PreparedSide prepareSide(const QString &normalized)
{
    PreparedSide side;
    side.normalized = normalized;
    side.holdsVpt = normalized.toUpper().contains(kVpt);
    if (!side.holdsVpt)
        side.elements = cutSide(normalized);
    return side;
}

QString formatSum(bool floatType, double sum)
{
    return numtext::fixedDecimals(sum, floatType ? 2 : 0);
}

// The value text of one non-empty piece.
QString pieceValue(const QString &piece, const QString &cycleItem, const EvalContext &ctx)
{
    QString numeric = piece;
    numeric.replace(QLatin1Char(','), QLatin1Char('.'));
    if (FormulaParserService::instance().isPlainNumeric(numeric))
        return numeric;
    const QString upPiece = FormulaParserService::upperSameLength(piece);
    if (upPiece.contains(kVpt))
        return kVpt;
    const QString marked = formula_piece::markBoundaries(piece, cycleItem, true);
    if (marked.contains(QChar(u'Ф')) && formula_piece::formToken(marked) != ctx.formName)
        return kVpt;
    if (const auto table = formula_piece::tableText(marked); table && tableKey(*table) != ctx.tableKey)
        return kVpt;
    const QString rows = formula_piece::markerList(marked, u"СТР");
    const QString cols = formula_piece::markerList(marked, u"ГР");
    if (rows.isEmpty() && cols.isEmpty()) {
        if (!upPiece.contains(QStringLiteral("СТР")) && !upPiece.contains(QStringLiteral("ГР")))
            return piece;
        return kVpt;
    }
    double sum = 0;
    bool bad = false;
    formula_piece::forEachChunk(cols, [&](QStringView colItem) {
        const auto m = formula_piece::readInteger(colItem);
        if (!m) {
            bad = true;
            return false;
        }
        return formula_piece::forEachChunk(rows, [&](QStringView rowItem) {
            const auto n = formula_piece::readInteger(rowItem);
            if (!n || *m <= ctx.fixedColumns || *n < 1 || ctx.fixedRows + *n > ctx.totalRows
                || *m > ctx.totalColumns) {
                bad = true;
                return false;
            }
            sum += ctx.cells.value(formula_piece::cellKey(*m + 1, ctx.fixedRows + *n + 1), 0.0);
            return true;
        });
    });
    if (bad)
        return kVpt;
    return formatSum(ctx.floatType, sum);
}

SideResult evaluateSide(const PreparedSide &side, const QString &cycleItem, const EvalContext &ctx)
{
    SideResult out;
    if (side.holdsVpt)
        return out;
    formula_arithmetic::SideValueText text;
    for (const SideElement &e : side.elements) {
        if (e.isSymbol) {
            text.addSymbol(e.symbol);
            continue;
        }
        if (e.piece.isEmpty()) {
            if (!e.emptyReadsNothing)
                text.addOperand(QStringLiteral("0"));
            continue;
        }
        const QString value = pieceValue(e.piece, cycleItem, ctx);
        if (value.contains(kVpt))
            return out;
        text.addOperand(value);
    }
    out.substituted = true;
    out.valueText = text.text();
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
    const QString marked = formula_piece::markBoundaries(piece, cycleItem, false);
    const QString rows = formula_piece::markerList(marked, u"СТР");
    const QString cols = formula_piece::markerList(marked, u"ГР");
    if (rows.isEmpty() && cols.isEmpty())
        return;
    if (rows.isEmpty()) {
        formula_piece::forEachChunk(cols, [&](QStringView colItem) {
            const auto m = formula_piece::readInteger(colItem);
            if (!m)
                return false;
            for (qint64 n = 1; n <= l.totalRows - l.fixedRows; ++n)
                addHighlightKey(keys, l, *m, n);
            return true;
        });
        return;
    }
    if (cols.isEmpty()) {
        formula_piece::forEachChunk(rows, [&](QStringView rowItem) {
            const auto n = formula_piece::readInteger(rowItem);
            if (!n)
                return false;
            for (qint64 m = l.fixedColumns + 1; m <= l.totalColumns; ++m)
                addHighlightKey(keys, l, m, *n);
            return true;
        });
        return;
    }
    formula_piece::forEachChunk(cols, [&](QStringView colItem) {
        const auto m = formula_piece::readInteger(colItem);
        if (!m)
            return false;
        return formula_piece::forEachChunk(rows, [&](QStringView rowItem) {
            const auto n = formula_piece::readInteger(rowItem);
            if (!n)
                return false;
            addHighlightKey(keys, l, *m, *n);
            return true;
        });
    });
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

} // namespace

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
    const ParsedCycleSpec spec = _parser.parseCycleText(cycle);
    if (spec.axis == FormulaCycleAxis::unknown)
        return {QString()};
    // The list inside the cycle, marker and brackets removed.
    QString inner = cycle.trimmed();
    const QString up = FormulaParserService::upperSameLength(inner);
    const QString marker = spec.axis == FormulaCycleAxis::rows ? QStringLiteral("СТР") : QStringLiteral("ГР");
    if (up.startsWith(marker))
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

QList<FormTableControlViolation> IntraTableControlEvaluator::evaluate(const QString &formName,
                                                                      const FormTableLayoutForEntry &layout,
                                                                      const QList<FormTableIntraControlRule> &rules,
                                                                      const QString &tableName,
                                                                      const FormulaCellValues &values) const
{
    QList<FormTableControlViolation> out;
    if (rules.isEmpty())
        return out;
    EvalContext ctx;
    ctx.formName = formName.trimmed().toUpper();
    ctx.tableKey = tableKey(tableName);
    ctx.fixedColumns = layout.fixedColumns;
    ctx.fixedRows = layout.fixedRows;
    ctx.totalColumns = layout.totalColumns;
    ctx.totalRows = layout.totalRows;
    ctx.floatType = layout.floatType;
    ctx.cells.reserve(values.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (const auto key = formula_piece::parseStoredCellKey(it.key()))
            ctx.cells.insert(*key, it.value());
    }
    const KeyLayout keyLayout = keyLayoutOf(layout);

    for (const FormTableIntraControlRule &rule : rules) {
        const PreparedSide left = prepareSide(_normalizer.normalizeBasicCellFormulaSyntax(rule.leftExpression));
        const PreparedSide right = prepareSide(_normalizer.normalizeBasicCellFormulaSyntax(rule.rightExpression));
        const QStringList lines = _expandCyclesPrepared(_prepareCycleField(rule.cycl));
        for (const QString &item : lines) {
            const SideResult l = evaluateSide(left, item, ctx);
            const SideResult r = evaluateSide(right, item, ctx);
            const bool computed = l.value && r.value;
            if (computed && !controlRelationFails(rule.relation, *l.value, *r.value))
                continue;
            QString summary;
            if (computed)
                summary = formatControlNumber(ctx.floatType, *l.value) + rule.relation
                    + formatControlNumber(ctx.floatType, *r.value);
            else if (l.substituted && r.substituted)
                summary = l.valueText + rule.relation + r.valueText;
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
