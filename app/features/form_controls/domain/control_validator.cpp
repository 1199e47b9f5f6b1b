/*
 * Checks a control's relation, the shape of both sides, and then the references in them against
 * the forms and table sizes in the context. The shape check covers both sides before references
 * are looked up on either, so a shape message for the right side comes ahead of a reference
 * message for the left. For the lookups a side is reduced from its innermost brackets outward and
 * cut at operators, and an operand that is not a plain number is joined with the control's form,
 * table and cycle before it is parsed. The checks return no value on success; the first message
 * ends the run and becomes the last error.
 */
#include "features/form_controls/domain/control_validator.h"

#include "shared/services/formula/formula_parser_service.h"

#include <QRegularExpression>

namespace {

const QString kRows = QStringLiteral("СТР");
const QString kCols = QStringLiteral("ГР");
const QString kTableOpen = QStringLiteral("Т[");

// Matches the form letter followed directly by a digit anywhere in the text. Only the capital
// letter matches, so callers pass upper-cased text.
bool matchesFormRef(const QString &upper)
{
    static const QRegularExpression formRef(QStringLiteral("Ф[0-9]"));
    return formRef.match(upper).hasMatch();
}

// No value means the text is not a whole decimal number or does not fit in 64 bits.
std::optional<qint64> parseInteger(const QString &text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

} // namespace

ControlValidator::ControlValidator() : _parser(FormulaParserService::instance())
{
}

const QStringList &ControlValidator::allowedRelations()
{
    // The exchange file reader tests against this same list, so a sign added here is accepted by
    // both.
    static const QStringList relations = {QStringLiteral("="), QStringLiteral("<>"), QStringLiteral(">"),
                                          QStringLiteral(">="), QStringLiteral("<"), QStringLiteral("<=")};
    return relations;
}

// Looks only at the first and last character and does not pair brackets inside, so it suits a
// single name and not an expression. "[ (1000) ]" takes two passes: "(1000)", then "1000".
QString ControlValidator::stripWrappingBracketsOrParens(QString text)
{
    text = text.trimmed();
    while (text.size() >= 2
           && ((text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')))
               || (text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')')))))
        text = text.mid(1, text.size() - 2).trimmed();
    return text;
}

// Upper-cases the name so that the lookup does not depend on how it was typed. If nothing is left
// inside the brackets the result is empty, with no "()" built, and checkData reports that as an
// unknown table.
QString ControlValidator::tableNameForDbLookup(const QString &text)
{
    const QString inner = stripWrappingBracketsOrParens(text.trimmed().toUpper());
    return inner.isEmpty() ? QString() : QStringLiteral("(") + inner + QStringLiteral(")");
}

bool ControlValidator::validate(const ControlRecord &record, const ControlValidationContext &context,
                                FormControlKind kind)
{
    // One validator serves many controls, so a message left by an earlier one must not survive
    // into a pass.
    _lastError.reset();
    const QString relation = record.relation.trimmed();
    if (!allowedRelations().contains(relation)) {
        _lastError = QStringLiteral("Недопустимый знак сравнения: ") + relation;
        return false;
    }
    const QString c1 = _parser.normalizeTableParenthesesToBrackets(record.cycl).toUpper();
    for (const QString *side : {&record.leftExpression, &record.rightExpression}) {
        if (auto e = checkExpressionShape(*side, c1, kind)) {
            _lastError = e;
            return false;
        }
    }
    const QString form = record.formName.value_or(QString()).trimmed();
    const QString table = record.tableName.value_or(QString()).trimmed();
    // This copy of the cycle keeps its brackets as typed, because checkData normalises the whole
    // joined reference later.
    const QString c2 = record.cycl.toUpper();
    for (const QString *side : {&record.leftExpression, &record.rightExpression}) {
        if (auto e = checkExp(*side, form, table, c2, context)) {
            _lastError = e;
            return false;
        }
    }
    return true;
}

// Expects the cycle in upper case with its table brackets already normalised, since it is searched
// as it stands.
std::optional<QString> ControlValidator::checkExpressionShape(const QString &side, const QString &cycleC1,
                                                              FormControlKind kind) const
{
    if (side.trimmed().isEmpty())
        return QStringLiteral("Пустое выражение");
    const QString s = _parser.normalizeTableParenthesesToBrackets(side).toUpper();
    if (kind == FormControlKind::interTable && matchesFormRef(s))
        return QStringLiteral("В межтабличном контроле не указывайте форму (Ф…) в выражении — форма задана выше");
    if (kind == FormControlKind::intraTable) {
        if (matchesFormRef(s))
            return QStringLiteral(
                "Во внутритабличном контроле не указывайте форму (Ф…) в выражении — форма задана выше");
        if (s.contains(kTableOpen))
            return QStringLiteral(
                "Во внутритабличном контроле не указывайте таблицу Т[…] в выражении — таблица задана выше");
    }
    // A form, table or column mark anywhere in the side calls for rows, either in the side or in
    // the cycle. "ГР3" with an empty cycle is refused, "ГР3" with "СТР1" in the cycle passes, and
    // a bare "100" needs no rows.
    const bool needsRows = matchesFormRef(s) || s.contains(kTableOpen) || s.contains(kCols);
    if (needsRows && !s.contains(kRows) && !cycleC1.contains(kRows))
        return QStringLiteral(
            "Укажите строки (СТР…) в выражении или в поле «Цикл» — иначе ссылка на ячейки неполная");
    return std::nullopt;
}

std::optional<QString> ControlValidator::checkExp(const QString &side, const QString &formName,
                                                  const QString &tableName, const QString &cycleC2,
                                                  const ControlValidationContext &context) const
{
    QString s = _parser.normalizeTableParenthesesToBrackets(side).toUpper();
    // Balance is settled before any group is cut out, so the loop below can rely on pairs. Testing
    // for a negative depth at each character catches ")(", whose final depth is zero.
    int depth = 0;
    for (QChar c : s) {
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        if (depth < 0)
            return QStringLiteral("Нарушен баланс скобок");
    }
    if (depth != 0)
        return QStringLiteral("Нарушен баланс скобок");

    // With form "Ф1" and table "(1000)" the prefix is "Ф1Т[1000]". Without a table it is the form
    // alone, and an operand then has to name its own table.
    QString prefix = formName.toUpper();
    if (!tableName.isEmpty())
        prefix += kTableOpen + stripWrappingBracketsOrParens(tableName.trimmed().toUpper()) + QStringLiteral("]");

    // The first ")" and the nearest "(" before it enclose a group with no brackets inside. For
    // "(СТР1+(СТР2-СТР3))+5" the first pass checks "СТР2-СТР3" and leaves "(СТР1+1)+5", the second
    // checks "СТР1+1" and leaves "1+5", and the call after the loop checks that rest.
    while (true) {
        const qsizetype close = s.indexOf(QLatin1Char(')'));
        if (close < 0)
            break;
        const qsizetype open = s.lastIndexOf(QLatin1Char('('), close);
        if (open < 0)
            return QStringLiteral("Неправильная последовательность скобок");
        if (auto e = parseExp(s.mid(open + 1, close - open - 1), prefix, cycleC2, context))
            return e;
        // The checked group becomes a plain number, which checkData accepts, so the operators
        // around it keep an operand and the group is not checked twice. Each pass removes one
        // pair, which ends the loop.
        s = s.left(open) + QLatin1Char('1') + s.mid(close + 1);
    }
    return parseExp(s, prefix, cycleC2, context);
}

// Takes text without round brackets, as checkExp cuts it. Blank pieces and operators are skipped,
// and the first operand that fails decides the result.
std::optional<QString> ControlValidator::parseExp(const QString &part, const QString &prefix, const QString &cycleC2,
                                                  const ControlValidationContext &context) const
{
    for (const QString &raw : _parser.splitExpressionByOperators(part)) {
        const QString token = raw.trimmed();
        if (token.isEmpty() || FormulaParserService::isOperatorToken(token))
            continue;
        if (auto e = checkData(token, prefix, cycleC2, context))
            return e;
    }
    return std::nullopt;
}

std::optional<QString> ControlValidator::checkData(const QString &operand, const QString &prefix,
                                                   const QString &cycleC2,
                                                   const ControlValidationContext &context) const
{
    if (_parser.isPlainNumeric(operand))
        return std::nullopt;
    const QString up = operand.toUpper();
    if (!up.contains(kTableOpen) && !up.contains(kRows) && !up.contains(kCols))
        return QStringLiteral("Ожидаются ссылки на таблицу или ячейки: Т[…], СТР… или ГР…");
    // Prefix "Ф1Т[1000]", operand "СТР2" and cycle "ГР3" join to "Ф1Т[1000]СТР2ГР3", so one parse
    // sees the complete reference.
    const QString r = _parser.normalizeTableParenthesesToBrackets(prefix + operand + cycleC2).toUpper();
    const ParsedFormulaReference parsed = _parser.parseFormulaOperand(r);
    const QString formToken = parsed.formToken.value_or(QString()).trimmed();
    if (formToken.isEmpty())
        return QStringLiteral("Не задана форма ") + r;
    const auto formId = context.formIdByUpperName.constFind(formToken.toUpper());
    if (formId == context.formIdByUpperName.constEnd())
        return QStringLiteral("Несуществующая форма ") + formToken;
    const QString tableToken = parsed.tableToken.value_or(QString()).trimmed();
    const QString tableUp = tableToken.toUpper();
    const bool square = tableUp.startsWith(kTableOpen) && tableUp.endsWith(QLatin1Char(']'));
    const bool round = tableUp.startsWith(QStringLiteral("Т(")) && tableUp.endsWith(QLatin1Char(')'));
    if (!square && !round)
        return QStringLiteral("Не указана таблица ") + r;
    // Drops the two opening characters and the closing one, which the test above has established.
    // "Т[1000]" has 7 characters, so 4 are taken from index 2, giving "1000".
    const QString inner = tableToken.mid(2, tableToken.size() - 3).trimmed();
    const QString lookup = tableNameForDbLookup(inner);
    const auto layout = context.tableLayoutByFormIdAndTableName.constFind(
        ControlValidationContext::tableKey(*formId, lookup));
    if (lookup.isEmpty() || layout == context.tableLayoutByFormIdAndTableName.constEnd())
        return QStringLiteral("Несуществующая таблица ") + r;
    // The mark is sought in the joined text, so rows given only in the cycle are checked too. A
    // mark without a readable list is an error and is not taken to mean all rows.
    if (r.contains(kRows)) {
        if (parsed.rows.trimmed().isEmpty())
            return QStringLiteral("Ошибка в выражении ") + r;
        // Rows are numbered from 1 after the fixed ones: 20 rows with 3 fixed allow 1 to 17.
        if (auto e = checkRange(parsed.rows, 1, layout->rowCount - layout->fixedRows, QStringLiteral("Строка")))
            return e;
    }
    if (r.contains(kCols)) {
        if (parsed.cols.trimmed().isEmpty())
            return QStringLiteral("Ошибка в выражении ") + r;
        // Column numbers are compared with the full column count, both limits included: 8 columns
        // with 2 fixed allow 2 to 8.
        if (auto e = checkRange(parsed.cols, layout->fixedCols, layout->columnCount, QStringLiteral("Графа")))
            return e;
    }
    return std::nullopt;
}

// Both limits are inclusive. An empty list passes, and so do empty items, so "1,,3" checks just 1
// and 3. Rejecting a missing list is left to the caller.
std::optional<QString> ControlValidator::checkRange(const QString &list, qint64 low, qint64 high,
                                                    const QString &label)
{
    const QString t = list.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (const QString &rawItem : t.split(QLatin1Char(','))) {
        const QString item = rawItem.trimmed();
        if (item.isEmpty())
            continue;
        const qsizetype dots = item.indexOf(QStringLiteral(".."));
        if (dots < 0) {
            const auto n = parseInteger(item);
            if (!n)
                return QStringLiteral("Ошибка в списке ") + label;
            if (*n < low || *n > high)
                return label + QStringLiteral(" № ") + QString::number(*n) + QStringLiteral(" вне рабочей области таблицы");
            continue;
        }
        // The offset of 2 steps over both dots. An open range such as "2.." leaves an empty end,
        // which does not parse and is reported as a malformed range.
        const auto a = parseInteger(item.left(dots).trimmed());
        const auto b = parseInteger(item.mid(dots + 2).trimmed());
        if (!a || !b)
            return QStringLiteral("Ошибка в диапазоне ") + label;
        // Ends may come in either order: "5..2" is checked as 2 to 5. With limits 1 and 17,
        // "15..20" fails on its upper end.
        const qint64 start = std::min(*a, *b);
        const qint64 end = std::max(*a, *b);
        if (start < low || end > high)
            return label + QStringLiteral(" № ") + QString::number(start) + QStringLiteral("..") + QString::number(end)
                + QStringLiteral(" вне рабочей области таблицы (") + QString::number(low) + QStringLiteral("..")
                + QString::number(high) + QStringLiteral(")");
    }
    return std::nullopt;
}
