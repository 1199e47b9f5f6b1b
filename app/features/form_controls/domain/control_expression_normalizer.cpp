/*
 * Brings a control's cycle and two sides into a normal form. The shared text normalization runs
 * first; a single-table control whose form and table are both named is then reshaped so that its
 * operands lose the form-and-table prefix and an axis shared by both sides is written once, in the
 * cycle. Prefixes come off before the axis work, which either strips blocks that repeat the given
 * cycle or, when there is none, derives a cycle from the sides. Each side is edited by splitting
 * it at operators, changing the operands and joining the pieces in the same order.
 */
#include "features/form_controls/domain/control_expression_normalizer.h"

#include "features/form_controls/domain/control_validator.h"
#include <QSet>

namespace {

FormulaControlType formulaType(FormControlKind kind)
{
    switch (kind) {
    case FormControlKind::intraTable: return FormulaControlType::intraTable;
    case FormControlKind::interTable: return FormulaControlType::interTable;
    case FormControlKind::interForm: return FormulaControlType::interForm;
    }
    // Reached only by a value outside the three cases, which then counts as intra-table; a new
    // kind needs its own case above.
    return FormulaControlType::intraTable;
}

// Order, repeats and blank items vanish: "3,1,,3" gives {1, 3}. Items are compared as text, so a
// range such as "1-3" must be expanded beforehand.
QSet<QString> itemSet(const QString &list)
{
    QSet<QString> out;
    for (const QString &item : list.split(QLatin1Char(','))) {
        const QString t = item.trimmed();
        if (!t.isEmpty())
            out.insert(t);
    }
    return out;
}

// The text must end with the opening bracket, because stripAxisBlocksWhere derives the bracket's
// position from the marker's length.
const QString &marker(bool rows)
{
    static const QString r = QStringLiteral("СТР[");
    static const QString c = QStringLiteral("ГР[");
    return rows ? r : c;
}

} // namespace

NormalizedControlFields ControlExpressionNormalizer::normalizeEditingFields(const QString &cycl,
                                                                            const std::optional<QString> &formName,
                                                                            FormControlKind kind, const QString &left,
                                                                            const QString &right,
                                                                            const std::optional<QString> &tableName) const
{
    const NormalizedFormulaFields n = _normalization.normalizeControlTriple(
        formulaType(kind), cycl, formName.value_or(QString()), left, right, tableName.value_or(QString()));
    NormalizedControlFields out = NormalizedControlFields::fromFormulaFields(n);
    const QString form = formName.value_or(QString()).trimmed();
    const QString table = tableName.value_or(QString()).trimmed();
    // A name made only of spaces is empty after the trim and counts as missing, so the control
    // keeps the shared normalization's result.
    if (kind == FormControlKind::intraTable && !form.isEmpty() && !table.isEmpty())
        out = shapeIntraTable(out, form, table);
    return out;
}

NormalizedControlFields ControlExpressionNormalizer::shapeIntraTable(const NormalizedControlFields &fields,
                                                                     const QString &formName,
                                                                     const QString &tableName) const
{
    const QStringList prefixes = formTablePrefixes(formName, tableName);
    QString left = stripFormTablePrefix(fields.left, prefixes);
    QString right = stripFormTablePrefix(fields.right, prefixes);
    QString cycle = fields.cycl;

    // A given cycle is never replaced, even when its text yields no axis or indices. With column
    // indices 3,4, a column block that expands to 3,4 is dropped from either side, while one
    // listing 5 stays.
    if (!cycle.isEmpty()) {
        const ParsedCycleSpec spec = _parser.parseCycleText(cycle);
        if (spec.axis != FormulaCycleAxis::unknown && !spec.indices.isEmpty()) {
            const bool rows = spec.axis == FormulaCycleAxis::rows;
            left = stripAxisBlocksMatchingExpanded(left, rows, spec.indices);
            right = stripAxisBlocksMatchingExpanded(right, rows, spec.indices);
        }
    } else {
        if (const auto common = _parser.extractCommonCycleFromExpressions(left, right);
            common && common->axis != FormulaCycleAxis::unknown && !common->indices.isEmpty()) {
            // An empty collapsed list leaves both the cycle and the sides untouched, so the loop
            // below still gets its try.
            const QString list = _normalization.collapseExpandedIndexListToSpec(common->indices);
            if (!list.isEmpty()) {
                const bool rows = common->axis == FormulaCycleAxis::rows;
                cycle = marker(rows) + list + QStringLiteral("]");
                left = stripAxisFromExpression(left, rows);
                right = stripAxisFromExpression(right, rows);
            }
        }
        // Columns are tried before rows, and at most one axis moves into the cycle. If all
        // operands share row 1 and column 3, the cycle becomes ГР[3] and СТР[1] stays in the
        // sides.
        for (const bool rows : {false, true}) {
            if (!cycle.isEmpty())
                break;
            const auto l = unifiedAxisListOnSide(left, rows);
            const auto r = unifiedAxisListOnSide(right, rows);
            if (!l || !r || !sameExpandedIndices(*l, *r))
                continue;
            const QString list = _normalization.collapseExpandedIndexListToSpec(*l);
            if (list.isEmpty())
                continue;
            cycle = marker(rows) + list + QStringLiteral("]");
            left = stripAxisBlocksMatchingExpanded(left, rows, *l);
            right = stripAxisBlocksMatchingExpanded(right, rows, *r);
        }
    }
    // The brace order is left, right, cycle, whereas normalizeEditingFields takes the cycle first;
    // all three are strings, so a swap would still compile.
    return {_normalization.finalizeNormalizedText(left), _normalization.finalizeNormalizedText(right),
            _normalization.finalizeNormalizedText(cycle)};
}

QStringList ControlExpressionNormalizer::formTablePrefixes(const QString &formName, const QString &tableName) const
{
    const QString form = formName.trimmed().toUpper();
    const QString table = tableName.trimmed().toUpper();
    if (form.isEmpty() || table.isEmpty())
        return {};
    QStringList out{form + QStringLiteral("Т") + table};
    const QString peeled = ControlValidator::stripWrappingBracketsOrParens(table);
    if (!peeled.isEmpty()) {
        const QString square = form + QStringLiteral("Т[") + peeled + QStringLiteral("]");
        if (!out.contains(square))
            out.append(square);
    }
    // Longest first, since the caller stops at the first prefix that matches and a shorter one
    // could otherwise cut off only part of a longer one.
    std::stable_sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return out;
}

QString ControlExpressionNormalizer::stripFormTablePrefix(const QString &side, const QStringList &prefixes) const
{
    QString out;
    for (const QString &raw : _parser.splitExpressionByOperators(side)) {
        if (FormulaParserService::isOperatorToken(raw.trimmed())) {
            out += raw;
            continue;
        }
        QString token = raw.trimmed();
        const QString up = token.toUpper();
        for (const QString &p : prefixes) {
            if (up.startsWith(p)) {
                // The match is made on the upper-case copy but the cut on the token itself, so the
                // rest of the operand keeps its letter case.
                token = token.mid(p.size());
                qsizetype i = 0;
                while (i < token.size() && token.at(i).isSpace())
                    ++i;
                token = token.mid(i);
                break;
            }
        }
        out += token;
    }
    return out;
}

QString ControlExpressionNormalizer::stripAxisBlocksMatchingExpanded(const QString &side, bool rows,
                                                                     const QString &expanded) const
{
    return stripAxisBlocksWhere(side, rows, [&](const QString &list) {
        const QString indices = _parser.expandListSpec(list.trimmed());
        // A list that expands to nothing is refused, so its block stays in the side.
        return !indices.isEmpty() && sameExpandedIndices(indices, expanded);
    });
}

QString ControlExpressionNormalizer::stripAxisFromExpression(const QString &side, bool rows) const
{
    return stripAxisBlocksWhere(side, rows, [](const QString &) { return true; });
}

// Removes the row (or column) blocks of every operand one by one, stopping at
// the first block whose list `strips` refuses; operators pass through as is.
QString ControlExpressionNormalizer::stripAxisBlocksWhere(const QString &side, bool rows,
                                                          const std::function<bool(const QString &list)> &strips) const
{
    QString out;
    for (const QString &raw : _parser.splitExpressionByOperators(side)) {
        if (FormulaParserService::isOperatorToken(raw.trimmed())) {
            out += raw;
            continue;
        }
        QString token = raw.trimmed();
        while (true) {
            // The upper-case copy must keep the token's length, because positions found in it are
            // used to cut the token.
            const QString up = FormulaParserService::upperSameLength(token);
            const qsizetype at = up.indexOf(marker(rows));
            if (at < 0)
                break;
            // For columns in "СТР[1]ГР[3,4]", at is 6, open 8 and close 12; the list is "3,4" and
            // "СТР[1]" remains. Each removal shortens the token, so the loop ends.
            const qsizetype open = at + marker(rows).size() - 1;
            const qsizetype close = FormulaParserService::closingSquareIndex(token, open);
            if (close < 0 || !strips(token.mid(open + 1, close - open - 1)))
                break;
            token = (token.left(at) + token.mid(close + 1)).trimmed();
        }
        out += token;
    }
    return out;
}

// Gives the first operand's list when every operand has an equal one. One operand without a list
// on this axis, or with a different one, yields none, as does a side without operands.
std::optional<QString> ControlExpressionNormalizer::unifiedAxisListOnSide(const QString &side, bool rows) const
{
    std::optional<QString> common;
    for (const QString &raw : _parser.splitExpressionByOperators(side)) {
        const QString token = raw.trimmed();
        if (token.isEmpty() || FormulaParserService::isOperatorToken(token))
            continue;
        const QString list = rows ? _parser.extractRowsFromPart(token) : _parser.extractColsFromPart(token);
        if (list.isEmpty())
            return std::nullopt;
        if (!common)
            common = list;
        else if (!sameExpandedIndices(*common, list))
            return std::nullopt;
    }
    return common;
}

// Both lists must already be expanded; "1,2,2" equals "2,1". Two empty lists also count as equal,
// so callers rule out empty ones first.
bool ControlExpressionNormalizer::sameExpandedIndices(const QString &a, const QString &b)
{
    if (a == b)
        return true;
    return itemSet(a) == itemSet(b);
}
