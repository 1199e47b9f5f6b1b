/*
 * Lays out a methodology's axes for display, resolves which axis an editor cell stands on, and
 * finds the report tables that formulas name. Titles with index 0 feed the corner caption, and
 * those above 0 become the data axes. The table search strips each formula's note, splits the rest
 * at operators and goes into parentheses, collecting distinct pairs of form and table. The text
 * form of a calculated value is decided here too, and the screens and exports that use it show the
 * same figure.
 */
#include "features/indicators/domain/methodology_axes.h"

#include "core/utils/number_text.h"
#include "shared/services/formula/formula_normalization_service.h"
#include "shared/services/formula/formula_parser_service.h"

#include <QHash>
#include <QMap>
#include <algorithm>
#include <cmath>

namespace {

const IndicatorAxisTitle *firstAxisZero(const QList<IndicatorAxisTitle> &titles)
{
    for (const IndicatorAxisTitle &t : titles)
        if (t.axisIndex == 0)
            return &t;
    return nullptr;
}

// Index 0 and negative indexes are left out. The sort is stable, so titles that share an index
// keep their input order.
QList<IndicatorAxisTitle> dataAxes(const QList<IndicatorAxisTitle> &titles)
{
    QList<IndicatorAxisTitle> out;
    for (const IndicatorAxisTitle &t : titles)
        if (t.axisIndex > 0)
            out.append(t);
    std::stable_sort(out.begin(), out.end(),
                     [](const IndicatorAxisTitle &a, const IndicatorAxisTitle &b) { return a.axisIndex < b.axisIndex; });
    return out;
}

// The letters X and x are matched as Latin characters only; a Cyrillic look-alike is not taken for
// an operator.
bool isOperatorToken(const QString &part)
{
    return part == QLatin1String("+") || part == QLatin1String("-") || part == QLatin1String("*")
           || part == QLatin1String("/") || part == QLatin1String("X") || part == QLatin1String("x");
}

// Unwraps only when the first parenthesis is closed by the last one. "(a+b)" gives "a+b", but in
// "(a)+(b)" the depth is back to 0 at the third character, so the result is none; cutting the ends
// there would leave "a)+(b".
std::optional<QString> unwrapOuterParens(const QString &text)
{
    if (text.size() < 2 || !text.startsWith(QLatin1Char('(')) || !text.endsWith(QLatin1Char(')')))
        return std::nullopt;
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('('))
            ++depth;
        else if (text.at(i) == QLatin1Char(')'))
            --depth;
        if (depth == 0 && i < text.size() - 1)
            return std::nullopt;
    }
    // Catches unclosed text such as "((a)", which ends with depth 1.
    if (depth != 0)
        return std::nullopt;
    return text.mid(1, text.size() - 2);
}

std::optional<QString> tableInnerFromTableSpec(const QString &spec)
{
    const QString t = spec.trimmed();
    if (t.size() < 2)
        return std::nullopt;
    // Both cases of the Cyrillic letter Т are accepted as the prefix. "Т[1000]", "т(1000)" and
    // "Т1000" all give "1000", while a spec that starts with another character is returned whole.
    if (t.at(0) != QChar(0x0422) && t.at(0) != QChar(0x0442))
        return t;
    const QString rest = t.mid(1).trimmed();
    if (rest.startsWith(QLatin1Char('[')) && rest.endsWith(QLatin1Char(']')) && rest.size() >= 2)
        return rest.mid(1, rest.size() - 2).trimmed();
    if (rest.startsWith(QLatin1Char('(')) && rest.endsWith(QLatin1Char(')')) && rest.size() >= 2)
        return rest.mid(1, rest.size() - 2).trimmed();
    return rest;
}

// Gathers tables over several formulas: order remembers when a key was first seen, byKey what was
// last written for it. One instance must serve all formulas, or duplicates between them would not
// be merged.
struct Collector {
    QStringList order;
    QHash<QString, ReferencedFormTable> byKey;
    const FormulaParserService &parser = FormulaParserService::instance();

    void addExpression(const QString &expression)
    {
        for (const QString &raw : parser.splitExpressionByOperators(expression)) {
            const QString part = raw.trimmed();
            if (part.isEmpty() || isOperatorToken(part))
                continue;
            // A parenthesised part may hold a whole expression, so it is split again. The
            // recursion ends because each unwrapping removes two characters.
            if (const auto inner = unwrapOuterParens(part)) {
                if (!inner->trimmed().isEmpty())
                    addExpression(*inner);
                continue;
            }
            const FormulaPartContext context = parser.extractFormAndTableFromPart(part);
            if (!context.formToken || !context.tableToken)
                continue;
            const QString form = context.formToken->trimmed();
            if (form.isEmpty() || context.tableToken->isEmpty())
                continue;
            const auto inner = tableInnerFromTableSpec(*context.tableToken);
            if (!inner || inner->isEmpty())
                continue;
            const QString key = form.toUpper() + QLatin1Char('|') + inner->toUpper();
            if (!byKey.contains(key))
                order.append(key);
            // Done for a repeated key as well: "1000а" followed by "1000А" keeps its first place
            // in order but takes the later spelling.
            byKey.insert(key, {form.toUpper(), *inner});
        }
    }
};

} // namespace

MethodologyAxesForDisplay methodologyAxesForDisplay(const QList<IndicatorAxisTitle> &rowTitles,
                                                    const QList<IndicatorAxisTitle> &columnTitles)
{
    MethodologyAxesForDisplay out;
    const IndicatorAxisTitle *rowHeader = firstAxisZero(rowTitles);
    const IndicatorAxisTitle *columnHeader = firstAxisZero(columnTitles);
    // The row title of index 0 wins unless it is blank; then the column title is used, and without
    // either the caption stays empty.
    if (rowHeader && !rowHeader->title.trimmed().isEmpty())
        out.cornerLabel = rowHeader->title.trimmed();
    else if (columnHeader)
        out.cornerLabel = columnHeader->title.trimmed();
    out.dataRows = dataAxes(rowTitles);
    out.dataColumns = dataAxes(columnTitles);
    return out;
}

QString methodologyAxisHeaderLabel(const IndicatorAxisTitle &title, bool isRow)
{
    const QString t = title.title.trimmed();
    if (!t.isEmpty())
        return t;
    return (isRow ? QStringLiteral("Стр ") : QStringLiteral("Гр ")) + QString::number(title.axisIndex);
}

std::optional<qint64> focusColumnAxis(const MethodologyCellRef &ref)
{
    if (const auto *c = std::get_if<MethodologyColumnHeaderRef>(&ref))
        return c->axisIndex;
    if (const auto *f = std::get_if<MethodologyFormulaRef>(&ref))
        return f->column;
    return std::nullopt;
}

std::optional<qint64> focusRowAxis(const MethodologyCellRef &ref)
{
    if (const auto *r = std::get_if<MethodologyRowHeaderRef>(&ref))
        return r->axisIndex;
    if (const auto *f = std::get_if<MethodologyFormulaRef>(&ref))
        return f->row;
    return std::nullopt;
}

std::optional<qint64> dataColumnAxis(const MethodologyCellRef &ref)
{
    const auto axis = focusColumnAxis(ref);
    // Index 0 is a header, not data: a formula reference with row 3 and column 0 has a focus
    // column but no data column.
    return axis && *axis >= 1 ? axis : std::nullopt;
}

std::optional<qint64> dataRowAxis(const MethodologyCellRef &ref)
{
    const auto axis = focusRowAxis(ref);
    return axis && *axis >= 1 ? axis : std::nullopt;
}

QList<ReferencedFormTable> collectReferencedFormTables(const QList<std::optional<QString>> &formulas)
{
    Collector collector;
    for (const std::optional<QString> &formula : formulas) {
        const QString text = stripFormulaNote(formula);
        if (!text.isEmpty())
            collector.addExpression(text);
    }
    QList<ReferencedFormTable> out;
    for (const QString &key : collector.order)
        out.append(collector.byKey.value(key));
    return out;
}

QString indicatorValueText(const std::optional<double> &value)
{
    if (!value)
        return QString();
    // Infinity equals its own rounding, so the finite test keeps it out of the whole-number
    // branch. 12.0 is shown as "12" and 12.5 as "12.50".
    if (std::isfinite(*value) && std::round(*value) == *value)
        return numtext::fixedDecimals(*value, 0);
    return numtext::fixedDecimals(*value, 2);
}
