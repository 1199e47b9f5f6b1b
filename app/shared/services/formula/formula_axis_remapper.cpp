/*
 * Shifts the row or column numbers in one formula field to follow an insert, delete or move in a
 * table. An expression is split into operands, recursing into parentheses, and each operand is
 * tested against the edited form and table before its markers are rewritten; a cycle field is one
 * list and passes its own gates first. Both paths end in remapExpandedList, which maps each number
 * through renumbered and collapses the survivors back into ranges. When no list changes, the
 * caller gets the stored text back exactly, not its normalized spelling.
 */
#include "shared/services/formula/formula_axis_remapper.h"

#include "shared/services/formula/form_table_name_lookup.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <limits>
#include <set>

// Collects what happened across the whole recursion over one expression. The ordered set gives the
// result its ascending list without repeats.
struct FormulaAxisRemapper::Outcome {
    bool changed = false;
    bool touchedDeleted = false;
    std::set<int> touched;
};

namespace {

const QRegularExpression &strBracket()
{
    // Capture 1 is the text up to the first closing bracket, and it may be empty.
    static const QRegularExpression re(QStringLiteral("СТР\\s*\\[([^\\]]*)\\]"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression &strBare()
{
    // Requires a digit after the marker, so it cannot match the bracketed form. Dots and commas
    // belong to the capture: in СТР1..3,5 it is 1..3,5.
    static const QRegularExpression re(QStringLiteral("СТР\\s*(\\d[\\d.,]*)"), QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression &grBracket()
{
    static const QRegularExpression re(QStringLiteral("ГР\\s*\\[([^\\]]*)\\]"), QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression &grBare()
{
    static const QRegularExpression re(QStringLiteral("ГР\\s*(\\d[\\d.,]*)"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Only the items of a are upper-cased here, so b must already be in upper case. An empty list on
// either side matches nothing.
bool haveCommon(const QStringList &a, const QStringList &b)
{
    for (const QString &x : a) {
        if (b.contains(x.toUpper()))
            return true;
    }
    return false;
}

QStringList upperAll(QStringList list)
{
    for (QString &s : list)
        s = s.toUpper();
    return list;
}

// Two spellings count as the same form as soon as they share one lookup candidate, ignoring case.
bool formsMatch(const QString &a, const QString &b)
{
    return haveCommon(upperAll(formNameLookupCandidates(a)), upperAll(formNameLookupCandidates(b)));
}

bool tablesMatch(const QString &a, const QString &b)
{
    return haveCommon(upperAll(tableNameLookupCandidates(a)), upperAll(tableNameLookupCandidates(b)));
}

// Result for one list. An empty list with touchedDeleted set means that no number survived; a
// non-empty list is present only when something changed. The touched numbers stand in list order
// and may repeat.
struct ListRemap {
    bool changed = false;
    bool touchedDeleted = false;
    QString list;
    QList<int> touched;
};

// The largest row or column number a formula can be renumbered to. A
// number beyond it, or one that an edit would carry beyond it, names no row
// or column any table can have: it stays as written, untouched, and never
// wraps round to another number.
constexpr qint64 kLargestNumber = std::numeric_limits<int>::max();

// Where number n goes under the edit; none when the edit deletes it.
std::optional<qint64> renumbered(qint64 n, const FormulaAxisRemapRequest &r)
{
    // Numbers outside int are passed through before any arithmetic, so adding an int count below
    // cannot overflow.
    if (n < std::numeric_limits<int>::min() || n > kLargestNumber)
        return n;
    const qint64 p = r.pivot;
    const qint64 c = r.count;
    const qint64 d = r.moveDelta;
    qint64 to = n;
    switch (r.op) {
    case FormulaAxisMutationOp::insert:
        // Inserting 2 at 3 leaves 2 alone and sends 3 to 5.
        if (n >= p)
            to = n + c;
        break;
    case FormulaAxisMutationOp::remove:
        // Removing 2 at 3 deletes 3 and 4, and 5 becomes 3.
        if (n >= p && n <= p + c - 1)
            return std::nullopt;
        if (n >= p + c)
            to = n - c;
        break;
    case FormulaAxisMutationOp::move: {
        // The moved number lands on t and those between close the gap. Moving 2 by 3 gives 2 to 5,
        // 3 to 2, 4 to 3 and 5 to 4; moving 5 by -3 gives 5 to 2, 2 to 3, 3 to 4 and 4 to 5.
        const qint64 t = p + d;
        if (n < 1)
            break;
        if (n == p)
            to = t;
        else if (d > 0 && n > p && n <= t)
            to = n - 1;
        else if (d < 0 && n >= t && n < p)
            to = n + 1;
        break;
    }
    }
    return to > kLargestNumber ? n : to;
}

// Expects single numbers separated by commas, with ranges already written out. A blank list
// reports no change, so the callers keep the text as it was.
ListRemap remapExpandedList(const QString &list, const FormulaAxisRemapRequest &r,
                            const FormulaNormalizationService &normalizer)
{
    ListRemap out;
    if (list.trimmed().isEmpty())
        return out;
    QList<qint64> numbers;
    for (const QString &piece : list.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 n = piece.trimmed().toLongLong(&ok);
        if (ok)
            numbers.append(n);
    }
    // Removing number 4 from 3,4,5 keeps 3, drops 4 and turns 5 into 4. The touched numbers are
    // then 4 and 5, and the rebuilt list is 3..4.
    QList<qint64> mapped;
    for (const qint64 n : numbers) {
        const std::optional<qint64> to = renumbered(n, r);
        if (!to)
            out.touchedDeleted = true;
        // Only a number within int changes or is dropped, so the old value
        // fits the touched list.
        if (!to || *to != n) {
            out.touched.append(int(n));
            out.changed = true;
        }
        if (to)
            mapped.append(*to);
    }
    // With every number deleted the list stays empty, which tells the callers to drop the marker
    // or blank the cycle field.
    if (mapped.isEmpty()) {
        if (!numbers.isEmpty())
            out.touchedDeleted = true;
        return out;
    }
    // Sorting must come first, because std::unique removes only neighbouring repeats and a move
    // can leave the numbers out of order.
    std::sort(mapped.begin(), mapped.end());
    mapped.erase(std::unique(mapped.begin(), mapped.end()), mapped.end());
    // A move that only permutes numbers inside the list leaves the same set:
    // the operand means what it meant, and nothing of it was touched.
    if (!out.touchedDeleted) {
        // Moving 2 by 2 turns 2,3,4 into 4,2,3, which is the same set once sorted. The fresh
        // result also discards the touched numbers gathered above.
        QList<qint64> before = numbers;
        std::sort(before.begin(), before.end());
        before.erase(std::unique(before.begin(), before.end()), before.end());
        if (before == mapped)
            return ListRemap();
    }
    QStringList texts;
    for (const qint64 n : mapped)
        texts.append(QString::number(n));
    out.list = normalizer.collapseExpandedIndexListToSpec(texts.join(QLatin1Char(',')));
    return out;
}

} // namespace

// Decides whether an operand refers to the edited table. A form or table named in the operand wins
// over the inherited one. If only one of the two is known, it decides alone; if neither is known,
// the operand does not match and keeps its numbers.
bool FormulaAxisRemapper::_operandMatchesTarget(const QString &operand, const FormulaAxisRemapRequest &request,
                                                const QString &inheritedForm, const QString &inheritedTable) const
{
    const FormulaPartContext ctx = _parser.extractFormAndTableFromPart(operand);
    const QString ownForm = ctx.formToken.value_or(QString()).trimmed();
    const QString ownTable = ctx.tableToken.value_or(QString()).trimmed();
    const QString form = ownForm.isEmpty() ? inheritedForm : ownForm;
    const QString table = ownTable.isEmpty() ? inheritedTable : ownTable;
    if (form.isEmpty() && table.isEmpty())
        return false;
    if (form.isEmpty())
        return tablesMatch(table, request.tableName);
    if (table.isEmpty())
        return formsMatch(form, request.formName);
    return formsMatch(form, request.formName) && tablesMatch(table, request.tableName);
}

// Rewrites each marker of the edited axis and copies the text between them. It does not test the
// table, so callers must have matched the operand first. A changed marker comes out in bracket
// form even if it was bare; an unchanged one is copied as written.
QString FormulaAxisRemapper::_remapMarkersInOperand(const QString &operand, const FormulaAxisRemapRequest &request,
                                                    Outcome &outcome) const
{
    const bool rows = request.axis == FormulaAxisKind::row;
    const QString marker = rows ? QStringLiteral("СТР") : QStringLiteral("ГР");
    const auto pass = [&](const QString &text, const QRegularExpression &re) {
        QString out;
        qsizetype last = 0;
        auto it = re.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            out += QStringView(text).mid(last, m.capturedStart() - last);
            const ListRemap lr = remapExpandedList(_parser.expandListSpec(m.captured(1)), request, _normalizer);
            if (lr.changed || lr.touchedDeleted) {
                outcome.changed = true;
                outcome.touchedDeleted = outcome.touchedDeleted || lr.touchedDeleted;
                outcome.touched.insert(lr.touched.begin(), lr.touched.end());
                // If nothing in the list survived, the marker disappears and the rest of the
                // operand stays.
                if (!lr.list.isEmpty())
                    out += marker + QLatin1Char('[') + lr.list + QLatin1Char(']');
            } else {
                out += m.captured(0);
            }
            last = m.capturedEnd();
        }
        out += QStringView(text).mid(last);
        return out;
    };
    // The bracket pass must run first. It leaves bracketed markers, which the bare pass cannot
    // match; in the opposite order, a bare number rewritten into brackets would be shifted a
    // second time.
    return rows ? pass(pass(operand, strBracket()), strBare()) : pass(pass(operand, grBracket()), grBare());
}

QString FormulaAxisRemapper::_remapPart(const QString &part, const FormulaAxisRemapRequest &request,
                                        const QString &inheritedForm, const QString &inheritedTable,
                                        Outcome &outcome) const
{
    if (!part.contains(QLatin1Char('('))) {
        if (_operandMatchesTarget(part, request, inheritedForm, inheritedTable))
            return _remapMarkersInOperand(part, request, outcome);
        return part;
    }
    // A part with parenthesised groups: the operands inside each group are
    // tested by their own form and table (falling back to what the text
    // around the group names), the text around the groups as one operand.
    struct Segment {
        bool group;
        QString text;
    };
    QList<Segment> segments;
    QString outside;
    qsizetype i = 0;
    qsizetype plainStart = 0;
    while (i < part.size()) {
        if (part.at(i) != QLatin1Char('(')) {
            ++i;
            continue;
        }
        const qsizetype close = FormulaParserService::matchingClosingParen(part, i);
        // Without a matching parenthesis the scan stops, and everything from plainStart on is kept
        // as plain text.
        if (close < 0)
            break;
        if (i > plainStart) {
            segments.append({false, part.mid(plainStart, i - plainStart)});
            outside += segments.back().text;
        }
        // Stored without its parentheses, which are put back when the segments are joined.
        segments.append({true, part.mid(i + 1, close - i - 1)});
        i = close + 1;
        plainStart = i;
    }
    if (plainStart < part.size()) {
        segments.append({false, part.mid(plainStart)});
        outside += segments.back().text;
    }
    const FormulaPartContext around = _parser.extractFormAndTableFromPart(outside);
    const QString groupForm = around.formToken.value_or(QString()).trimmed().isEmpty()
        ? inheritedForm
        : around.formToken->trimmed();
    const QString groupTable = around.tableToken.value_or(QString()).trimmed().isEmpty()
        ? inheritedTable
        : around.tableToken->trimmed();
    const bool outsideTargets = _operandMatchesTarget(part, request, inheritedForm, inheritedTable);
    QString out;
    // Segments are joined in their original order. Nested groups are handled by the recursion,
    // which ends because a group's text is shorter than the part holding it.
    for (const Segment &s : segments) {
        if (s.group)
            out += QLatin1Char('(') + _remapExpression(s.text, request, groupForm, groupTable, outcome) + QLatin1Char(')');
        else
            out += outsideTargets ? _remapMarkersInOperand(s.text, request, outcome) : s.text;
    }
    return out;
}

QString FormulaAxisRemapper::_remapExpression(const QString &expression, const FormulaAxisRemapRequest &request,
                                              const QString &inheritedForm, const QString &inheritedTable,
                                              Outcome &outcome) const
{
    QString out;
    for (const QString &part : _parser.splitExpressionByOperators(expression)) {
        if (part.isEmpty())
            continue;
        if (FormulaParserService::isOperatorToken(part)) {
            out += part;
            continue;
        }
        out += _remapPart(part, request, inheritedForm, inheritedTable, outcome);
    }
    return out;
}

// Every gate that fails returns the field untouched: the owner's form and table, then the operands
// of the control, then the axis. A missing default form or table blocks nothing.
FormulaAxisRemapResult FormulaAxisRemapper::_remapCycleField(const FormulaAxisRemapRequest &request) const
{
    const FormulaAxisRemapResult unchanged{request.text, false, {}};
    const QString defForm = request.defaultFormName.value_or(QString()).trimmed();
    const QString defTable = request.defaultTableName.value_or(QString()).trimmed();
    if ((!defTable.isEmpty() && !tablesMatch(defTable, request.tableName))
        || (!defForm.isEmpty() && !formsMatch(defForm, request.formName)))
        return unchanged;
    if (!request.controlExpressions.isEmpty()) {
        bool anyTargets = false;
        for (const QString &side : request.controlExpressions) {
            const QString normalized = _parser.normalizeTableParenthesesToBrackets(side);
            for (const QString &part : _parser.splitExpressionByOperators(normalized)) {
                // A plain number names no cell, yet with the inherited defaults it could pass for
                // an operand of the edited table.
                if (part.isEmpty() || FormulaParserService::isOperatorToken(part) || _parser.isPlainNumeric(part))
                    continue;
                if (_operandMatchesTarget(part, request, defForm, defTable)) {
                    anyTargets = true;
                    break;
                }
            }
            if (anyTargets)
                break;
        }
        if (!anyTargets)
            return unchanged;
    }
    const ParsedCycleSpec spec = _parser.parseCycleText(_parser.normalizeRowColBracketForm(request.text.trimmed()));
    const bool axisMatches = (spec.axis == FormulaCycleAxis::rows && request.axis == FormulaAxisKind::row)
        || (spec.axis == FormulaCycleAxis::cols && request.axis == FormulaAxisKind::col);
    if (!axisMatches)
        return unchanged;
    const ListRemap lr = remapExpandedList(spec.indices, request, _normalizer);
    if (!lr.changed && !lr.touchedDeleted)
        return unchanged;
    // The list follows the order of the field, while the result promises ascending numbers without
    // repeats.
    QList<int> touched = lr.touched;
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    if (lr.list.isEmpty())
        return {QString(), true, touched};
    const QString marker = request.axis == FormulaAxisKind::row ? QStringLiteral("СТР[") : QStringLiteral("ГР[");
    return {marker + lr.list + QLatin1Char(']'), lr.touchedDeleted, touched};
}

// Checks the request, then takes the cycle or the expression path. Inserting one row at 3 turns
// СТР[5] of the edited table into СТР[6] and reports 5 as touched.
FormulaAxisRemapResult FormulaAxisRemapper::remap(const FormulaAxisRemapRequest &request) const
{
    const FormulaAxisRemapResult unchanged{request.text, false, {}};
    if (request.pivot < 1)
        return unchanged;
    // A move is judged by moveDelta alone, an insert or delete by count alone.
    if (request.op == FormulaAxisMutationOp::move ? request.moveDelta == 0 : request.count < 1)
        return unchanged;
    // A move to beyond the largest number has no place to put the row or
    // column that moves.
    if (request.op == FormulaAxisMutationOp::move && request.pivot + request.moveDelta > kLargestNumber)
        return unchanged;
    if (request.text.trimmed().isEmpty())
        return unchanged;
    if (request.isCycleField)
        return _remapCycleField(request);
    const QString normalized =
        _parser.normalizeRowColBracketForm(_parser.normalizeTableParenthesesToBrackets(request.text));
    Outcome outcome;
    // The defaults are what outermost operands inherit when they name no form or table themselves.
    const QString rebuilt = _remapExpression(normalized, request, request.defaultFormName.value_or(QString()),
                                             request.defaultTableName.value_or(QString()), outcome);
    if (!outcome.changed && !outcome.touchedDeleted)
        return unchanged;
    return {rebuilt, outcome.touchedDeleted, QList<int>(outcome.touched.begin(), outcome.touched.end())};
}
