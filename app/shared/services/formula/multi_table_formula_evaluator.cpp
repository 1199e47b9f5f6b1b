/*
 * Turns one side of a formula into values by cutting it at arithmetic signs and parentheses and
 * replacing each piece between them. A piece is a constant, kept as text, or a reference, whose
 * cells are added up in the bundle the context picks. evaluatePreparedSide and
 * substitutePreparedSide share this substitution, and one unreadable piece leaves the whole side
 * without a result. The bundles stay the caller's and must outlive the context that points to
 * them.
 */
#include "shared/services/formula/multi_table_formula_evaluator.h"

#include "core/utils/number_text.h"
#include "shared/domain/formula_term_reading.h"
#include "shared/domain/formula_side_arithmetic.h"
#include "shared/services/formula/form_table_name_lookup.h"

namespace {

// Marks a piece that cannot be read: _getValue returns it as text, and _substituteValues turns it
// into an empty optional. A side that already contains it is refused outright.
const QString kVpt = QStringLiteral("ВПТ");

// The characters that end a piece. A reference must not contain them, so its table stands in
// square brackets: «Т(1000)» would fall apart into «Т» and «1000».
bool isCutChar(QChar c)
{
    return c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('*') || c == QLatin1Char('/')
        || c == QLatin1Char('(') || c == QLatin1Char(')');
}

} // namespace

struct MultiTableFormulaEvaluator::Substituted {
    formula_arithmetic::SideValueText text;
};

// A piece's value text, or a cell sum already rounded whose text is written
// only when shown.
struct MultiTableFormulaEvaluator::PieceValue {
    QString text;
    std::optional<double> sum;
    int decimals = 0;
};

QString MultiTableFormulaEvaluator::normalizeTableKeyForBundle(const QString &tableName)
{
    QString t = tableName.trimmed().toUpper();
    while (t.size() > 1 && t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))
        t = t.mid(1, t.size() - 2).trimmed();
    while (t.size() > 1 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        t = t.mid(1, t.size() - 2).trimmed();
    return t;
}

MultiTableEvalContext MultiTableFormulaEvaluator::buildContext(const TableFormulaBundleMap &bundles,
                                                               const QString &defaultFormName,
                                                               const QString &defaultTableName)
{
    return {&bundles, defaultFormName.trimmed().toUpper(), normalizeTableKeyForBundle(defaultTableName)};
}

// Tries the form names from formNameLookupCandidates in turn and takes the first one loaded. Blank
// tokens fall back to the defaults: with form «Ф11» as default, an operand naming just «(2000)»
// looks for key «2000» in «Ф11». The pointer leads into the caller's map and holds while that map
// is unchanged.
const TableFormulaBundle *MultiTableEvalContext::pickBundle(const QString &formToken, const QString &tableText) const
{
    if (!bundles)
        return nullptr;
    const QString key = tableText.trimmed().isEmpty() ? defaultTableKey
                                                      : MultiTableFormulaEvaluator::normalizeTableKeyForBundle(tableText);
    const QString form = formToken.trimmed().isEmpty() ? defaultForm : formToken.trimmed().toUpper();
    const QString suffix = QLatin1Char('|') + key;
    for (const QString &candidate : formNameLookupCandidates(form)) {
        const auto it = bundles->constFind(candidate + suffix);
        if (it != bundles->constEnd())
            return &it.value();
    }
    // Kept as the legacy program had it: an operand of a form that is not
    // loaded reads the same table of the control's own form.
    const auto it = bundles->constFind(defaultForm + suffix);
    return it != bundles->constEnd() ? &it.value() : nullptr;
}

MultiTableFormulaEvaluator::PieceValue MultiTableFormulaEvaluator::_getValue(const QString &piece,
                                                                          const QString &cycleItem,
                                                                          const MultiTableEvalContext &context) const
{
    const QString t = piece.trimmed();
    if (t.isEmpty())
        return {};
    // A decimal comma becomes a point before the test, so «2,5» goes on as «2.5». Constants are
    // settled here and need no loaded table.
    QString numeric = t;
    numeric.replace(QLatin1Char(','), QLatin1Char('.'));
    if (_parser.isPlainNumeric(numeric))
        return {numeric, std::nullopt, 0};
    const QString upPiece = FormulaParserService::upperSameLength(t);
    if (upPiece.contains(kVpt))
        return {kVpt, std::nullopt, 0};
    const formula_term::PieceReading reading = formula_term::readPiece(t, cycleItem, true);
    const TableFormulaBundle *bundle = context.pickBundle(reading.form, reading.table.value_or(QString()));
    if (!bundle)
        return {kVpt, std::nullopt, 0};
    // When no rows or no columns were read, a piece that names an axis is unreadable, while one
    // that names neither gives empty text and adds no operand.
    const bool namesAxis = upPiece.contains(QStringLiteral("СТР")) || upPiece.contains(QStringLiteral("ГР"));
    if (reading.rows.empty() || reading.cols.empty())
        return {namesAxis ? kVpt : QString(), std::nullopt, 0};
    const TableFormulaLayout &layout = bundle->layout;
    double sum = 0;
    bool bad = false;
    for (const auto &m : reading.cols) {
        if (!m) {
            bad = true;
            break;
        }
        for (const auto &n : reading.rows) {
            // Numbers start at 1; rows count from below the fixed rows, columns from the left edge
            // of the grid. One number outside the layout makes the whole piece unreadable instead
            // of adding zero.
            if (!n || *m < 1 || *n < 1 || *m > layout.totalColumns || layout.fixedRows + *n > layout.totalRows) {
                bad = true;
                break;
            }
            // With 3 fixed rows, column 4 and row 2 give the key «5_6»: 4 + 1, then 3 + 2 + 1. A
            // cell inside the layout but absent from the bundle counts as 0.
            const QString key = QString::number(*m + 1) + QLatin1Char('_') + QString::number(layout.fixedRows + *n + 1);
            sum += bundle->values.value(key, 0.0);
        }
        if (bad)
            break;
    }
    if (bad)
        return {kVpt, std::nullopt, 0};
    // Rounded once, after all cells are added: 0.4 + 0.4 in a table of whole numbers gives 1,
    // where rounding each cell would give 0.
    const int decimals = layout.floatType ? 2 : 0;
    return {QString(), numtext::roundHalfAwayFromZero(sum, decimals), decimals};
}

std::optional<MultiTableFormulaEvaluator::Substituted>
MultiTableFormulaEvaluator::_substituteValues(const QString &side, const QString &cycleItem,
                                              const MultiTableEvalContext &context) const
{
    if (FormulaParserService::upperSameLength(side).contains(kVpt))
        return std::nullopt;
    Substituted out;
    qsizetype start = 0;
    // Adds the text from start up to end as one operand, or returns false when it cannot be read.
    // Empty pieces are normal beside parentheses: «5+(3-2)» yields «5», «», «3», «2» and «».
    const auto piece = [&](qsizetype end) -> bool {
        const PieceValue value = _getValue(side.mid(start, end - start), cycleItem, context);
        if (value.sum) {
            out.text.addNumber(*value.sum, value.decimals);
            return true;
        }
        if (value.text.contains(kVpt))
            return false;
        if (!value.text.isEmpty())
            out.text.addOperand(value.text);
        return true;
    };
    for (qsizetype i = 0; i < side.size(); ++i) {
        const QChar c = side.at(i);
        if (!isCutChar(c))
            continue;
        if (!piece(i))
            return std::nullopt;
        out.text.addSymbol(c);
        start = i + 1;
    }
    if (!piece(side.size()))
        return std::nullopt;
    return out;
}

std::optional<double> MultiTableFormulaEvaluator::evaluatePreparedSide(const QString &side, const QString &cycleItem,
                                                                       const MultiTableEvalContext &context) const
{
    const auto substituted = _substituteValues(side, cycleItem, context);
    if (!substituted)
        return std::nullopt;
    return substituted->text.evaluate();
}

std::optional<QString> MultiTableFormulaEvaluator::substitutePreparedSide(const TableFormulaBundleMap &bundles,
                                                                          const QString &cycleItem,
                                                                          const QString &defaultFormName,
                                                                          const QString &defaultTableName,
                                                                          const QString &side) const
{
    const auto substituted = _substituteValues(side, cycleItem, buildContext(bundles, defaultFormName, defaultTableName));
    if (!substituted)
        return std::nullopt;
    return substituted->text.text();
}

std::optional<QString> MultiTableFormulaEvaluator::reduceArithmeticExpression(const QString &valueText) const
{
    const QString t = valueText.trimmed();
    if (t.isEmpty())
        return t;
    if (t.toUpper().contains(kVpt))
        return std::nullopt;
    return formula_arithmetic::compute(t);
}
