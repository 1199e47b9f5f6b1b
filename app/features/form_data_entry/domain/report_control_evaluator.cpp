/*
 * Checks each rule by preparing its two sides, expanding it into one line per cycle item and
 * comparing the values by the rule's relation. evaluate drives this: the control type steers the
 * section title and the preparation of the sides, and expandCyclesPrepared supplies the lines.
 * Lines that hold are dropped, while failed and uncomputable ones get a text from
 * formatDigitsSummary and wait in a pending list. That list goes to the result under a section
 * header when the title changes and once more at the end.
 */
#include "features/form_data_entry/domain/report_control_evaluator.h"

#include "shared/domain/control_relation.h"

const QString ReportControlEvaluator::kNotComputedReason = QStringLiteral("не удалось вычислить сторону контроля");

void OrderedTableFormulaBundles::insert(const QString &key, const TableFormulaBundle &bundle)
{
    // Has to run before the insert, after which the map is no longer empty. Replacing the first
    // bundle later leaves firstKey unchanged.
    if (bundles.isEmpty())
        firstKey = key;
    bundles.insert(key, bundle);
}

namespace {

QString trimmedOr(const std::optional<QString> &text)
{
    return text ? text->trimmed() : QString();
}


} // namespace

FormulaControlType ReportControlEvaluator::controlTypeFor(const ReportControlRule &rule)
{
    // The form decides first, so a rule that names a table but no form still counts as inter-form.
    if (trimmedOr(rule.formName).isEmpty())
        return FormulaControlType::interForm;
    if (!trimmedOr(rule.tableName).isEmpty())
        return FormulaControlType::intraTable;
    return FormulaControlType::interTable;
}

QString ReportControlEvaluator::tekTableContext(const QString &formName, const QString &tableName)
{
    const QString form = formName.trimmed();
    QString table = tableName.trimmed();
    if (form.isEmpty())
        return table;
    if (table.isEmpty())
        return form;
    // The test ignores case but looks for the Cyrillic letter, so "Т1000" stays as it is, while a
    // name starting with a Latin "t" still gets the prefix.
    if (!table.toLower().startsWith(QStringLiteral("т")))
        table = QStringLiteral("т") + table;
    return form + table;
}

QString ReportControlEvaluator::prepareSide(const QString &side, FormulaControlType type, const QString &form,
                                            const QString &table) const
{
    // Each step works on the text the step before returned, so the order of the calls is part of
    // the result.
    QString s = _normalizer.normalizeBasicCellFormulaSyntax(side);
    s = _parser.prepareFormulaForCheck(s, type, form, table);
    s = _parser.normalizeTableParenthesesToBrackets(s);
    return _normalizer.finalizeNormalizedText(s);
}

QString ReportControlEvaluator::prepareCycleField(const QString &cycl) const
{
    const QString t = cycl.trimmed();
    if (t.isEmpty())
        return QString();
    return _normalizer.collapseCycleField(_parser.normalizeRowColBracketForm(t));
}

QList<ReportControlEvaluator::ExpandedLine> ReportControlEvaluator::expandCyclesPrepared(const QString &left,
                                                                                       const QString &right,
                                                                                       const QString &cycle) const
{
    const QString trimmed = cycle.trimmed();
    // A rule without a cycle still yields one line, with an empty cycle item, so it is checked
    // once.
    if (trimmed.isEmpty())
        return {ExpandedLine{left, right, QString()}};
    const FormulaCycleAxis axis = _parser.parseCycleText(trimmed).axis;
    const QString marker = axis == FormulaCycleAxis::rows ? QStringLiteral("СТР") : QStringLiteral("ГР");
    // The position found in this copy is used to cut the original text, so both must have the same
    // length. QString::toUpper can lengthen a text, for example "ß" to "SS".
    const QString upper = FormulaParserService::upperSameLength(trimmed);
    QString inner = trimmed;
    const qsizetype at = upper.indexOf(marker);
    if (at >= 0) {
        // Drops everything up to and including the marker, then one enclosing pair of brackets:
        // "СТР[1,2]" leaves "1,2". Without a marker the whole text is taken as the list.
        inner = trimmed.mid(at + marker.size()).trimmed();
        if (inner.size() >= 2 && inner.startsWith(QLatin1Char('[')) && inner.endsWith(QLatin1Char(']')))
            inner = inner.mid(1, inner.size() - 2);
    }
    QStringList items;
    for (const QString &item : _parser.expandListSpec(inner).split(QLatin1Char(','))) {
        const QString t = item.trimmed();
        if (!t.isEmpty())
            items.append(t);
    }
    // With no items, or an axis that gives no prefix, the rule falls back to a single line without
    // a cycle item.
    if (items.isEmpty() || axis == FormulaCycleAxis::unknown)
        return {ExpandedLine{left, right, QString()}};
    QList<ExpandedLine> lines;
    lines.reserve(items.size());
    const QString prefix = axis == FormulaCycleAxis::cols ? QStringLiteral("ГР") : QStringLiteral("СТР");
    // Each line carries the same two sides and differs only in its item, which is applied during
    // evaluation. Items 1 and 3 on the column axis give "ГР1" and "ГР3".
    for (const QString &item : items)
        lines.append(ExpandedLine{left, right, prefix + item});
    return lines;
}

bool ReportControlEvaluator::pickFloatType(const OrderedTableFormulaBundles &bundles, const QString &form,
                                           const QString &table) const
{
    // The key has to match the form tableFormulaBundleKey gives. The form is not upper-cased here,
    // so the caller must pass it that way, as evaluate does.
    const auto it = bundles.bundles.constFind(form + QLatin1Char('|')
                                              + MultiTableFormulaEvaluator::normalizeTableKeyForBundle(table));
    if (it != bundles.bundles.cend())
        return it->layout.floatType;
    // When the checked table has no bundle, the first one inserted decides; if that is not found
    // either, the result is false.
    const auto first = bundles.bundles.constFind(bundles.firstKey);
    return first != bundles.bundles.cend() && first->layout.floatType;
}

QString ReportControlEvaluator::formatDigitsSummary(const TableFormulaBundleMap &bundles, const ExpandedLine &line,
                                                    const QString &form, const QString &table,
                                                    const QString &relation, bool floatType,
                                                    const std::optional<double> &left,
                                                    const std::optional<double> &right) const
{
    if (left && right)
        return formatControlNumber(floatType, *left) + relation + formatControlNumber(floatType, *right);
    // Reached when at least one side has no value. Both sides are then shown as substituted
    // expressions, or as the prepared texts if either substitution fails.
    const auto l = _evaluator.substitutePreparedSide(bundles, line.cycleItem, form, table, line.left);
    const auto r = _evaluator.substitutePreparedSide(bundles, line.cycleItem, form, table, line.right);
    if (l && r) {
        // Each side is reduced on its own, so one that cannot be reduced keeps its substituted
        // text without affecting the other.
        const QString lt = _evaluator.reduceArithmeticExpression(*l).value_or(*l);
        const QString rt = _evaluator.reduceArithmeticExpression(*r).value_or(*r);
        return lt + relation + rt;
    }
    return line.left + relation + line.right;
}

QList<FormTableControlViolation> ReportControlEvaluator::evaluate(const OrderedTableFormulaBundles &bundles,
                                                                  const QString &formName, const QString &tableName,
                                                                  const QList<ReportControlRule> &rules) const
{
    QList<FormTableControlViolation> result;
    // The result is also empty when no bundles were given, so an empty list alone does not tell
    // that any rule was checked.
    if (rules.isEmpty() || bundles.isEmpty())
        return result;
    const QString checkForm = formName.trimmed().toUpper();
    const QString checkTable = tableName.trimmed();
    std::optional<QString> currentTitle;
    QList<FormTableControlViolation> pending;
    // A header is written only along with violations, so a section whose lines all hold leaves no
    // trace in the result.
    auto flushSection = [&] {
        if (currentTitle && !pending.isEmpty()) {
            result.append(FormTableControlViolation::sectionHeader(*currentTitle));
            result.append(pending);
        }
        pending.clear();
    };
    // Chosen once from the checked form and table, not from each rule, so all numbers in the
    // result are formatted as the same kind.
    const bool floatType = pickFloatType(bundles, checkForm, checkTable);

    for (const ReportControlRule &rule : rules) {
        // The type must be taken from the rule's own fields, before the fallbacks below fill in
        // blank names. After them an inter-form rule could pass for an intra-table one.
        const FormulaControlType type = controlTypeFor(rule);
        QString ruleForm = trimmedOr(rule.formName);
        if (ruleForm.isEmpty())
            ruleForm = formName.trimmed();
        QString ruleTable = trimmedOr(rule.tableName);
        if (ruleTable.isEmpty())
            ruleTable = checkTable;
        QString title;
        QString suffix;
        // The inter-form case leaves the suffix empty, so the place of such a line is its cycle
        // item alone.
        switch (type) {
        case FormulaControlType::interForm:
            title = QStringLiteral("Межформенный контроль");
            break;
        case FormulaControlType::interTable:
            title = ruleForm + QStringLiteral(" - межтабличный контроль");
            suffix = ruleForm;
            break;
        case FormulaControlType::intraTable:
            title = tekTableContext(ruleForm, ruleTable);
            suffix = title;
            break;
        }
        // Only neighbouring rules share a section. Titles in the order A, B, A give two sections
        // titled A if both have violations, so the order of the rules shapes the list.
        if (!currentTitle || *currentTitle != title) {
            flushSection();
            currentTitle = title;
        }
        const QString left = prepareSide(rule.leftExpression, type, ruleForm, ruleTable);
        const QString right = prepareSide(rule.rightExpression, type, ruleForm, ruleTable);
        const QString cycle = prepareCycleField(rule.cycl);
        // Depends on the rule's form and table but not on the cycle item, so one context serves
        // all lines of the rule.
        const MultiTableEvalContext context =
            MultiTableFormulaEvaluator::buildContext(bundles.bundles, ruleForm, ruleTable);
        for (const ExpandedLine &line : expandCyclesPrepared(left, right, cycle)) {
            const auto l = _evaluator.evaluatePreparedSide(line.left, line.cycleItem, context);
            const auto r = _evaluator.evaluatePreparedSide(line.right, line.cycleItem, context);
            const bool computed = l && r;
            // The relation is tested only when both sides have values, which also keeps empty
            // optionals from being read. A line with a missing side is never skipped here.
            if (computed && !controlRelationFails(rule.relation, *l, *r))
                continue;
            // For item "ГР3" in an intra-table rule of form 12 and table 1000 this gives
            // "ГР312т1000".
            const QString place = line.cycleItem + suffix;
            FormTableControlViolation v;
            v.controlId = rule.id;
            v.cycleLabel = place;
            v.relation = rule.relation;
            v.comment = rule.comment;
            v.leftExpression = rule.leftExpression;
            v.rightExpression = rule.rightExpression;
            // The digits text holds two fields split by a tab, the compared sides and the place,
            // so the place appears here as well as in cycleLabel.
            v.digits = formatDigitsSummary(bundles.bundles, line, ruleForm, ruleTable, rule.relation, floatType, l, r)
                + QLatin1Char('\t') + place;
            v.notComputed = !computed;
            if (!computed)
                v.reason = kNotComputedReason;
            pending.append(std::move(v));
        }
    }
    // No title change follows the last section, so without this call its violations would be lost.
    flushSection();
    return result;
}
