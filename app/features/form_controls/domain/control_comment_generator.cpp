/*
 * Writes the readable comment of a control from its two expressions, relation and cycle. generate
 * normalises both sides, decides which parts of a reference can be left out, renders each side
 * operand by operand and adds a note on the cycle and the year stamp. Row numbers are replaced by
 * the codes printed in the row titles, which come from the look-up. When an old comment is given,
 * the part of it that reads as a person's note is cut out and joined to the new text. The
 * comparison helpers leave the year stamp aside.
 */
#include "features/form_controls/domain/control_comment_generator.h"

#include "core/utils/app_error.h"
#include "features/form_controls/domain/control_validator.h"
#include "shared/domain/axis_mutation_control_comment_stamp.h"

#include <QRegularExpression>
#include <QSet>

namespace stamp = AxisMutationControlCommentStamp;

// isBlankSidesError recognises the error by this very text, so the throw in generate and that test
// must go on sharing the constant.
const QString ControlCommentGenerator::kBlankSidesMessage =
    QStringLiteral("Левое и правое выражения не должны быть пустыми");
// Groups of digits joined by dots: "1" and "1.2.10" match, "1." and "1а" do not.
const QString ControlCommentGenerator::kPrintedAxisCodePattern = QStringLiteral("^\\d+(?:\\.\\d+)*$");

namespace {

const QString kArgumentName = QStringLiteral("expression");

QRegularExpression ci(const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::CaseInsensitiveOption);
}

// «ё» and «Ё» are named apart because they lie outside the ranges а-я and А-Я.
const QRegularExpression &letterPattern()
{
    static const QRegularExpression p(QStringLiteral("[а-яА-ЯёЁA-Za-z]"));
    return p;
}
// Matches the opening of a cycle phrase, whatever follows it. The look-ahead demands that the word
// ends there, so «по строками» is not taken for «по строкам».
const QRegularExpression &cycleStartPattern()
{
    static const QRegularExpression p = ci(QStringLiteral(
        "^(?:,\\s*)?по\\s+(?:всем\\s+строкам|всем\\s+графам|строке|строкам|графе|графам)(?![а-яёa-z])"));
    return p;
}
// Matches only when the whole text is a cycle phrase: «по строкам 1-3,5» does, «по строкам 1-3,
// кроме 2» does not because of the extra word.
const QRegularExpression &pureCyclePattern()
{
    static const QRegularExpression p = ci(QStringLiteral(
        "^(?:,\\s*)?по\\s+(?:всем\\s+(?:строкам|графам)|(?:строке|строкам|графе|графам)\\s+[\\d.,+\\-\\s]+)\\s*$"));
    return p;
}
// Splits a comment into the formula, the cycle phrase and the bracketed text behind it. «a=b, по
// всем строкам (кроме итога)» gives «a=b», «, по всем строкам» and « (кроме итога)»; the third
// part keeps its leading space.
const QRegularExpression &allAxisProsePattern()
{
    static const QRegularExpression p =
        ci(QStringLiteral("^(.*?)((?:,\\s*)?\\s*по\\s+всем\\s+(?:строкам|графам))(\\s*\\(.+)$"));
    return p;
}
const QRegularExpression &generatedCyclePattern()
{
    static const QRegularExpression p =
        ci(QStringLiteral(",\\s*по\\s+(?:всем\\s+)?(?:строкам|графам|строке|графе)(?![а-яёa-z])"));
    return p;
}

// Only the end is cut, unlike QString::trimmed, because a leading space can be the separator that
// belongs to a note.
QString trimEnd(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

QString trimStart(const QString &text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    return text.mid(i);
}

// Text counts as a person's when it holds at least one letter and is more than a bare cycle
// phrase: «кроме итога» does, «1+2» and «по строке 5» do not.
bool isHumanText(const QString &text)
{
    const QString t = text.trimmed();
    return !t.isEmpty() && letterPattern().match(t).hasMatch() && !pureCyclePattern().match(t).hasMatch();
}

// A loose test by fragments: a row, column or table mark in either case, or one of the signs =, <
// and >. It is used to check that the text in front of a comma is the formula.
bool isFormulaLike(const QString &text)
{
    if (text.trimmed().isEmpty())
        return false;
    const QString up = text.toUpper();
    return up.contains(QStringLiteral("СТР")) || up.contains(QStringLiteral("ГР")) || up.contains(QStringLiteral("Т("))
        || up.contains(QStringLiteral("Т[")) || text.contains(QLatin1Char('=')) || text.contains(QLatin1Char('<'))
        || text.contains(QLatin1Char('>'));
}

// The name inside «Т[…]» or «Т(…)»; none for any other token.
std::optional<QString> tableInnerName(const std::optional<QString> &token)
{
    if (!token)
        return std::nullopt;
    const QString t = *token;
    // Four characters are the least that can hold a name, as in «Т[1]». The letter must be the
    // Cyrillic one, in either case.
    if (t.size() < 4 || (t.at(0) != QChar(u'Т') && t.at(0) != QChar(u'т')))
        return std::nullopt;
    const QChar open = t.at(1);
    QChar close;
    if (open == QLatin1Char('['))
        close = QLatin1Char(']');
    else if (open == QLatin1Char('('))
        close = QLatin1Char(')');
    else
        return std::nullopt;
    if (t.back() != close)
        return std::nullopt;
    // Cutting at the last closing bracket keeps brackets inside the name: «Т[(1000)]» gives
    // «(1000)».
    const qsizetype last = t.lastIndexOf(close);
    return t.mid(2, last - 2).trimmed();
}

// The whole trimmed text must be a number; empty text and "1-3" give none.
std::optional<qint64> parseInt(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// Walks the codes in the order given and shortens each run of neighbours to its first and last
// code. With separator ",", shortest run 2 and joiner "-", the codes 1, 2, 3, 5 give "1-3,5".
// Nothing is sorted, so 3, 2, 1 forms no run.
QString joinRuns(const QStringList &codes, const QString &separator, int shortestRun, const QString &joiner)
{
    if (codes.isEmpty())
        return {};
    if (codes.size() == 1)
        return codes.first();
    QStringList pieces;
    qsizetype i = 0;
    while (i < codes.size()) {
        qsizetype j = i;
        while (j + 1 < codes.size() && ControlCommentGenerator::isNextPrintedCode(codes[j], codes[j + 1]))
            ++j;
        if (j - i + 1 >= shortestRun) {
            pieces.append(codes[i] + joiner + codes[j]);
        } else {
            for (qsizetype k = i; k <= j; ++k)
                pieces.append(codes[k]);
        }
        // Continues behind the run just written, whether it was shortened or listed code by code.
        i = j + 1;
    }
    return pieces.join(separator);
}

// As a set the items can be compared with a full range whatever their order and repetitions.
QSet<QString> itemSet(const QStringList &items)
{
    QSet<QString> out;
    for (const QString &i : items) {
        const QString t = i.trimmed();
        if (!t.isEmpty())
            out.insert(t);
    }
    return out;
}

// Both ends are included, and from above to gives an empty set. The cap on the size bounds the
// work for a huge range.
QSet<QString> rangeSet(qint64 from, qint64 to)
{
    QSet<QString> out;
    for (qint64 v = from; v <= to && out.size() < 100000; ++v)
        out.insert(QString::number(v));
    return out;
}

// Lists such as "5,6" and "1-3" are refused; only one plain number can be written once in front of
// a whole side.
bool isSingleNumber(const QString &list)
{
    const QString t = list.trimmed();
    return !t.isEmpty() && !t.contains(QLatin1Char(',')) && parseInt(t).has_value();
}

// The text an old comment carries behind ", по всем строкам" (or графам)
// when the new comment ends with the same phrase.
QString textBehindAllAxisCycle(const QString &oldComment, const QString &generated)
{
    // The generated text must end with the phrase, otherwise the old tail would have nothing to be
    // attached to.
    static const QRegularExpression genEnd = ci(QStringLiteral(",\\s*по\\s+всем\\s+(графам|строкам)\\s*$"));
    const QRegularExpressionMatch g = genEnd.match(generated);
    if (!g.hasMatch())
        return {};
    const QString axis = g.captured(1).toLower();
    const QString old = stamp::stripYearSuffix(trimEnd(oldComment));
    // The axis found in the new comment is put into the pattern, so a tail behind «по всем
    // строкам» is not carried over to «по всем графам».
    const QRegularExpression oldPattern =
        ci(QStringLiteral("^(.*?)((?:,\\s*)?\\s*по\\s+всем\\s+") + axis + QStringLiteral(")(,.*|\\s+\\(.*)?$"));
    const QRegularExpressionMatch m = oldPattern.match(old);
    if (!m.hasMatch() || m.captured(3).trimmed().isEmpty())
        return {};
    const QString tail = trimEnd(m.captured(3));
    // A bracketed tail is returned with a space in front, ready to be appended.
    if (trimStart(tail).startsWith(QLatin1Char('(')))
        return tail.startsWith(QLatin1Char(' ')) || tail.at(0).isSpace() ? tail : QLatin1Char(' ') + tail;
    if (tail.startsWith(QLatin1Char(','))) {
        QString rest = tail.mid(1).trimmed();
        if (rest.isEmpty() || pureCyclePattern().match(rest).hasMatch())
            return {};
        static const QRegularExpression allAxisHead = ci(QStringLiteral("^по\\s+всем\\s+(?:строкам|графам)(?![а-яёa-z])"));
        static const QRegularExpression allAxisCut = ci(QStringLiteral("^по\\s+всем\\s+(?:строкам|графам)\\s*,?\\s*"));
        // A second all-axis phrase is cut off and only the words behind it are kept: «, по всем
        // графам, кроме 3» becomes «, кроме 3».
        if (allAxisHead.match(rest).hasMatch()) {
            rest.remove(allAxisCut);
            return rest.isEmpty() ? QString() : QStringLiteral(", ") + rest;
        }
        return QStringLiteral(", ") + rest;
    }
    return {};
}

} // namespace

// Type, kind and message must all fit, so a caller can tell a control with an empty side from any
// other failure. An exception of another type makes the cast null and gives false.
bool ControlCommentGenerator::isBlankSidesError(const std::exception &e)
{
    const auto *app = dynamic_cast<const AppError *>(&e);
    return app && app->kind() == AppError::Kind::InvalidArgument && app->message() == kBlankSidesMessage;
}

// Throws the invalid-argument error when either side is blank after trimming. Otherwise the result
// is left side, relation, right side, cycle note and year stamp, with a note from existingComment
// worked in if that is not blank.
QString ControlCommentGenerator::generate(const std::optional<QString> &formName,
                                          const std::optional<QString> &tableName, FormControlKind kind,
                                          const QString &left, const QString &relation, const QString &right,
                                          const QString &cycl, const QString &existingComment, int year) const
{
    const QString l = left.trimmed();
    const QString r = right.trimmed();
    if (l.isEmpty() || r.isEmpty())
        throw AppError::invalidArgument(kArgumentName, kBlankSidesMessage);
    FormulaControlType type = FormulaControlType::intraTable;
    if (kind == FormControlKind::interTable)
        type = FormulaControlType::interTable;
    else if (kind == FormControlKind::interForm)
        type = FormulaControlType::interForm;
    const QString form = formName.value_or(QString()).trimmed();
    // The name is peeled and then wrapped in square brackets again, so the parser gets one
    // spelling of the table; an empty name stays empty and gets no brackets.
    const QString inner = ControlValidator::stripWrappingBracketsOrParens(tableName.value_or(QString()));
    const QString bracketed = inner.isEmpty() ? QString() : QStringLiteral("[") + inner + QStringLiteral("]");

    // Both sides take the same steps, and the table parentheses are turned into brackets before
    // the parser prepares the formula. The rest of generate works on these prepared texts only.
    const auto prepare = [&](const QString &side) {
        QString s = _parser.normalizeRowColBracketForm(side);
        s = _parser.normalizeTableParenthesesToBrackets(s);
        return _parser.prepareFormulaForCheck(s, type, form, bracketed);
    };
    const QString pl = prepare(l);
    const QString pr = prepare(r);

    // A control within one table needs neither form nor table in its operands, one between tables
    // needs the table, and one between forms shows both.
    Flags flags;
    flags.omitForm = kind == FormControlKind::intraTable || kind == FormControlKind::interTable;
    flags.omitTable = kind == FormControlKind::intraTable;
    flags.omitCols = leaveColumnsOut(cycl, form, bracketed, pl, pr);

    const QString leftText = renderSide(pl, form, bracketed, flags);
    const QString rightText = renderSide(pr, form, bracketed, flags);
    // The cycle is read against the left side alone: its first operand decides whose rows and
    // columns the note speaks of.
    const QString note = cycleNote(cycl, form, bracketed, pl);
    const QString rel = relation.trimmed().isEmpty() ? QStringLiteral("=") : relation.trimmed();
    // When an old note is to be kept, withPreservedHumanNote takes this stamp off, joins the note
    // and stamps the result again, so the note is in place before the year is applied.
    const QString stamped = stamp::apply(leftText + QLatin1Char(' ') + rel + QLatin1Char(' ') + rightText + note, year);
    if (!existingComment.trimmed().isEmpty())
        return withPreservedHumanNote(stamped, existingComment, year);
    return stamped;
}

// Gives the references of a side in the order they are written, without operators and plain
// numbers. The order matters: cycleContext and renderSide take form and table from the first one.
QList<ParsedFormulaReference> ControlCommentGenerator::operandsOf(const QString &side) const
{
    QList<ParsedFormulaReference> out;
    for (const QString &raw : _parser.splitExpressionByOperators(side)) {
        const QString t = raw.trimmed();
        if (t.isEmpty() || FormulaParserService::isOperatorToken(t) || _parser.isPlainNumeric(t))
            continue;
        out.append(_parser.parseFormulaOperand(t));
    }
    return out;
}

// Starts from the control's own form and table and lets the first operand on the left override
// either. The layout stays unset when a name is empty or the table is not found, so callers must
// test it before use.
ControlCommentGenerator::CycleContext ControlCommentGenerator::cycleContext(const QString &form,
                                                                            const QString &bracketedTable,
                                                                            const QString &preparedLeft) const
{
    CycleContext ctx;
    ctx.formToken = form;
    ctx.tableInner = ControlValidator::stripWrappingBracketsOrParens(bracketedTable);
    const QList<ParsedFormulaReference> ops = operandsOf(preparedLeft);
    if (!ops.isEmpty()) {
        const ParsedFormulaReference &first = ops.first();
        if (first.formToken && !first.formToken->trimmed().isEmpty())
            ctx.formToken = first.formToken->trimmed();
        if (const auto in = tableInnerName(first.tableToken))
            ctx.tableInner = *in;
    }
    if (!ctx.formToken.isEmpty() && !ctx.tableInner.isEmpty())
        if (const auto meta = _lookup.findTable(ctx.formToken, ctx.tableInner))
            ctx.layout = meta->layout();
    return ctx;
}

// Columns are left out in two cases: the cycle runs over columns, so its note names them, or all
// columns named on both sides are the same single number in a table with one data column. The
// decision is made once for both sides so that they are written alike.
bool ControlCommentGenerator::leaveColumnsOut(const QString &cycl, const QString &form, const QString &bracketedTable,
                                              const QString &preparedLeft, const QString &preparedRight) const
{
    const ParsedCycleSpec cycle = _parser.parseCycleText(cycl);
    if (cycle.axis == FormulaCycleAxis::cols && !cycle.indices.isEmpty())
        return true;
    QStringList leftLists, rightLists;
    for (const auto &op : operandsOf(preparedLeft))
        if (!op.cols.trimmed().isEmpty())
            leftLists.append(op.cols.trimmed());
    for (const auto &op : operandsOf(preparedRight))
        if (!op.cols.trimmed().isEmpty())
            rightLists.append(op.cols.trimmed());
    // Operands without columns are passed over, but each side must name a column at least once for
    // the second case.
    if (leftLists.isEmpty() || rightLists.isEmpty())
        return false;
    const QString first = leftLists.first();
    for (const QString &l : leftLists + rightLists)
        if (l != first)
            return false;
    if (!isSingleNumber(first))
        return false;
    const CycleContext ctx = cycleContext(form, bracketedTable, preparedLeft);
    // Three columns of which two are fixed leave one data column, so its number tells the reader
    // nothing. Without a layout the columns stay.
    return ctx.layout && ctx.layout->columnCount - ctx.layout->fixedCols == 1;
}

// Writes a side with its operators and numbers in place. A row or column common to two or more
// operands is moved in front: rows 1 and 2 of column 3, added within one table, become
// «гр3(стр1+стр2)» when no printed codes are found.
QString ControlCommentGenerator::renderSide(const QString &side, const QString &form, const QString &bracketedTable,
                                            const Flags &flags) const
{
    const QList<ParsedFormulaReference> ops = operandsOf(side);
    std::optional<QString> sharedCol, sharedRow;
    if (ops.size() >= 2) {
        // Every operand must carry the same single number; one operand with a list, or with
        // nothing, means there is no common value.
        const auto shared = [&](bool rows) -> std::optional<QString> {
            std::optional<QString> value;
            for (const auto &op : ops) {
                const QString list = (rows ? op.rows : op.cols).trimmed();
                if (!isSingleNumber(list))
                    return std::nullopt;
                if (!value)
                    value = list;
                else if (*value != list)
                    return std::nullopt;
            }
            return value;
        };
        sharedCol = shared(false);
        sharedRow = shared(true);
        // If both were moved in front, the operands could be left with no text of their own, so
        // both stay where they are.
        if (sharedCol && sharedRow) {
            sharedCol.reset();
            sharedRow.reset();
        }
        // Columns left out of every operand (a table of one data column, or
        // a cycle over columns) are not written in front of the side either;
        // otherwise one side would name the column and the other not.
        if (flags.omitCols)
            sharedCol.reset();
    }
    const bool colsOut = flags.omitCols || sharedCol.has_value();
    const bool rowsOut = sharedRow.has_value();
    QString tokens;
    // Operators and numbers are copied as they stand, and only references are rewritten, so the
    // structure of the expression is kept.
    for (const QString &raw : _parser.splitExpressionByOperators(side)) {
        const QString t = raw.trimmed();
        if (t.isEmpty())
            continue;
        if (FormulaParserService::isOperatorToken(t) || _parser.isPlainNumeric(t)) {
            tokens += t;
            continue;
        }
        tokens += renderOperand(_parser.parseFormulaOperand(t), form, bracketedTable, flags, rowsOut, colsOut);
    }
    if (sharedCol)
        return QStringLiteral("гр") + *sharedCol + QLatin1Char('(') + tokens + QLatin1Char(')');
    // The number is turned into a printed code through the table of the first operand, or the
    // control's own table when that operand names none.
    if (sharedRow) {
        const ParsedFormulaReference &first = ops.first();
        const QString f = first.formToken && !first.formToken->trimmed().isEmpty() ? first.formToken->trimmed() : form;
        const QString t = tableInnerName(first.tableToken)
                              .value_or(ControlValidator::stripWrappingBracketsOrParens(bracketedTable));
        return QStringLiteral("стр") + printedRowCode(f, t, int(parseInt(*sharedRow).value_or(0))) + QLatin1Char('(')
            + tokens + QLatin1Char(')');
    }
    return tokens;
}

// Writes form, table, rows and columns in that order, taking the control's own form and table
// where the reference has none. With nothing left out, form Ф1, table 1000, row 5 and column 3
// give «Ф1т(1000)стр5гр3» if the row has no printed code.
QString ControlCommentGenerator::renderOperand(const ParsedFormulaReference &ref, const QString &form,
                                               const QString &bracketedTable, const Flags &flags, bool rowsOut,
                                               bool colsOut) const
{
    const QString f = ref.formToken && !ref.formToken->trimmed().isEmpty() ? ref.formToken->trimmed() : form;
    const QString t = tableInnerName(ref.tableToken)
                          .value_or(ControlValidator::stripWrappingBracketsOrParens(bracketedTable));
    QString out;
    if (!flags.omitForm && !f.isEmpty())
        out += f;
    if (!flags.omitTable && !t.isEmpty())
        out += QStringLiteral("т(") + t + QLatin1Char(')');
    // One row is written bare, several go in brackets: «стр5», but «стр(1+..+3)» for rows 1 to 3.
    if (!rowsOut) {
        const QStringList codes = codesOfList(ref.rows, f, t, false);
        if (codes.size() == 1)
            out += QStringLiteral("стр") + codes.first();
        else if (codes.size() > 1)
            out += QStringLiteral("стр(") + collapsePrintedCodeList(codes) + QLatin1Char(')');
    }
    // Columns keep their own numbers, with no look-up of titles; items that are not numbers are
    // dropped.
    if (!colsOut) {
        QStringList numbers;
        for (const QString &item : ref.cols.split(QLatin1Char(',')))
            if (const auto n = parseInt(item))
                numbers.append(QString::number(*n));
        if (numbers.size() == 1)
            out += QStringLiteral("гр") + numbers.first();
        else if (numbers.size() > 1)
            out += QStringLiteral("гр(") + collapsePrintedCodeList(numbers) + QLatin1Char(')');
    }
    return out;
}

// Falls back to the data row number when form or table is empty, the table is not found or the
// title holds no code, so there is always something to print.
QString ControlCommentGenerator::printedRowCode(const QString &form, const QString &tableInner, int dataRow) const
{
    if (!form.isEmpty() && !tableInner.isEmpty()) {
        if (const auto meta = _lookup.findTable(form, tableInner))
            if (const auto code = extractPrintedCodeFromTitle(_lookup.rowTitle(*meta, dataRow)))
                return *code;
    }
    return QString::number(dataRow);
}

// Items that are not numbers have no row to look up. The cycle note keeps them as written, while
// the rows of an operand drop them.
QStringList ControlCommentGenerator::codesOfList(const QString &list, const QString &form, const QString &tableInner,
                                                 bool keepNonNumbers) const
{
    QStringList out;
    for (const QString &raw : list.split(QLatin1Char(','))) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        const auto n = parseInt(item);
        if (!n) {
            if (keepNonNumbers)
                out.append(item);
            continue;
        }
        out.append(printedRowCode(form, tableInner, int(*n)));
    }
    return out;
}

// The text starts with a comma so that it can be appended to the formula directly. It is empty
// when the cycle has no known axis or no indices.
QString ControlCommentGenerator::cycleNote(const QString &cycl, const QString &form, const QString &bracketedTable,
                                           const QString &preparedLeft) const
{
    const ParsedCycleSpec spec = _parser.parseCycleText(cycl);
    if (spec.axis == FormulaCycleAxis::unknown || spec.indices.isEmpty())
        return {};
    QStringList items;
    for (const QString &i : spec.indices.split(QLatin1Char(',')))
        if (!i.trimmed().isEmpty())
            items.append(i.trimmed());
    if (items.isEmpty())
        return {};
    const CycleContext ctx = cycleContext(form, bracketedTable, preparedLeft);
    if (spec.axis == FormulaCycleAxis::cols) {
        // Cycle columns are counted with the fixed ones: with two fixed columns out of five, 3, 4
        // and 5 together are all the data columns.
        if (ctx.layout && ctx.layout->columnCount > ctx.layout->fixedCols
            && itemSet(items) == rangeSet(ctx.layout->fixedCols + 1, ctx.layout->columnCount))
            return QStringLiteral(", по всем графам");
        const QString list = _normalization.collapseExpandedIndexListToSpec(items.join(QLatin1Char(',')))
                                 .replace(QStringLiteral(".."), QStringLiteral("-"));
        // The choice between singular and plural goes by the number of items before they were
        // collapsed, so 3, 4, 5 takes the plural even if it is shown as one range.
        return QStringLiteral(", ") + (items.size() == 1 ? QStringLiteral("по графе") : QStringLiteral("по графам"))
            + QLatin1Char(' ') + list;
    }
    // Rows, unlike columns, are numbered from 1 behind the fixed ones: ten rows with three fixed
    // make the full set 1 to 7.
    const qint64 dataRows = ctx.layout ? ctx.layout->rowCount - ctx.layout->fixedRows : 0;
    if (ctx.layout && dataRows >= 1 && itemSet(items) == rangeSet(1, dataRows))
        return QStringLiteral(", по всем строкам");
    // Rows are listed by printed code, looked up in the table that cycleContext settled on.
    const QStringList codes = codesOfList(items.join(QLatin1Char(',')), ctx.formToken, ctx.tableInner, true);
    return QStringLiteral(", ") + (codes.size() == 1 ? QStringLiteral("по строке") : QStringLiteral("по строкам"))
        + QLatin1Char(' ') + enumeratePrintedCodeList(codes);
}

// Two neighbours are enough for a range here: 1, 2 becomes "1-2".
QString ControlCommentGenerator::enumeratePrintedCodeList(const QStringList &codes)
{
    return joinRuns(codes, QStringLiteral(","), 2, QStringLiteral("-"));
}

// A run needs three codes, since two are no longer when written out: 1, 2 stays "1+2", while 1, 2,
// 3, 5 becomes "1+..+3+5".
QString ControlCommentGenerator::collapsePrintedCodeList(const QStringList &codes)
{
    return joinRuns(codes, QStringLiteral("+"), 3, QStringLiteral("+..+"));
}

// Codes are neighbours when they have equally many parts, agree in all but the last, and the last
// grows by one. "1.9" is followed by "1.10", but not by "2"; a part that is not a number gives
// false.
bool ControlCommentGenerator::isNextPrintedCode(const QString &a, const QString &b)
{
    const QStringList pa = a.split(QLatin1Char('.'));
    const QStringList pb = b.split(QLatin1Char('.'));
    if (pa.size() != pb.size())
        return false;
    QList<qint64> na, nb;
    for (const QString &p : pa) {
        bool ok = false;
        na.append(p.toLongLong(&ok));
        if (!ok)
            return false;
    }
    for (const QString &p : pb) {
        bool ok = false;
        nb.append(p.toLongLong(&ok));
        if (!ok)
            return false;
    }
    for (qsizetype i = 0; i + 1 < na.size(); ++i)
        if (na[i] != nb[i])
            return false;
    return nb.last() == na.last() + 1;
}

// A title may be a chain of headings joined by " -> ".
std::optional<QString> ControlCommentGenerator::extractPrintedCodeFromTitle(const QString &title)
{
    static const QRegularExpression code(kPrintedAxisCodePattern);
    const QString t = title.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QStringList parts;
    for (const QString &p : t.split(QStringLiteral(" -> "))) {
        const QString s = p.trimmed();
        if (!s.isEmpty())
            parts.append(s);
    }
    // Searching from the end prefers the innermost heading: "1 -> Итого -> 1.2" gives "1.2", and
    // "5 -> Всего" falls back to "5".
    for (qsizetype i = parts.size() - 1; i >= 0; --i)
        if (code.match(parts[i]).hasMatch())
            return parts[i];
    return std::nullopt;
}

// Only the year stamp and trailing blanks are dropped; case and inner spacing still count as
// differences.
QString ControlCommentGenerator::commentCompareKey(const QString &comment)
{
    return stamp::stripYearSuffix(trimEnd(comment));
}

bool ControlCommentGenerator::commentsMatchForAudit(const QString &a, const QString &b)
{
    return commentCompareKey(a) == commentCompareKey(b);
}

// Looks for a person's note in three forms: bracketed text behind an all-axis phrase, parts set
// off by underscores, and text behind a comma. The result includes its separator, so it can be
// appended as it is. commaFlag permits the comma form, which is easily confused with a cycle
// phrase.
std::optional<QString> ControlCommentGenerator::extractHumanNoteAttachment(const QString &comment, bool commaFlag)
{
    QString text = stamp::stripYearSuffix(trimEnd(comment));
    if (text.isEmpty())
        return std::nullopt;
    if (const QRegularExpressionMatch m = allAxisProsePattern().match(text); m.hasMatch()) {
        const QString group = m.captured(3);
        // Brackets without a letter in them, such as « (1-3)», are not taken for a note and the
        // search goes on.
        if (letterPattern().match(trimEnd(group)).hasMatch())
            return group.isEmpty() || group.at(0).isSpace() ? group : QLatin1Char(' ') + group;
    }
    QStringList parts;
    // Takes parts from the right end for as long as they read as a person's text.
    // «a=b_первое_второе» yields «_первое_второе»; a cycle phrase or an empty last part ends the
    // walk.
    while (true) {
        const qsizetype at = text.lastIndexOf(QLatin1Char('_'));
        if (at < 0 || at == text.size() - 1)
            break;
        const QString part = text.mid(at + 1).trimmed();
        if (!isHumanText(part) || cycleStartPattern().match(part).hasMatch())
            break;
        parts.prepend(part);
        // The shortened text is what the comma search below sees, so an underscore part is not
        // found twice.
        text = trimEnd(text.left(at));
    }
    const std::optional<QString> underscore =
        parts.isEmpty() ? std::nullopt : std::optional<QString>(QLatin1Char('_') + parts.join(QLatin1Char('_')));
    if (commaFlag) {
        // Takes the first comma with a formula in front and a person's text behind. «стр1=стр2,
        // кроме итога_проверено» gives «, кроме итога» and then the underscore part again.
        for (qsizetype p = text.indexOf(QLatin1Char(',')); p >= 0; p = text.indexOf(QLatin1Char(','), p + 1)) {
            const QString head = text.left(p);
            const QString tail = text.mid(p + 1).trimmed();
            if (!isFormulaLike(head) || !isHumanText(tail))
                continue;
            if (pureCyclePattern().match(tail).hasMatch())
                break;
            return QStringLiteral(", ") + tail + underscore.value_or(QString());
        }
    }
    if (underscore)
        return underscore;
    if (commaFlag) {
        for (qsizetype p = text.indexOf(QLatin1Char(',')); p >= 0; p = text.indexOf(QLatin1Char(','), p + 1)) {
            const QString head = text.left(p);
            const QString tail = text.mid(p + 1).trimmed();
            if (pureCyclePattern().match(tail).hasMatch() || cycleStartPattern().match(tail).hasMatch())
                continue;
            if (isFormulaLike(head) && isHumanText(tail))
                return QStringLiteral(", ") + tail;
        }
    }
    return std::nullopt;
}

// Joins the note of the old comment to the generated text unless it is already there. Each way out
// goes through the year stamp, so the result is stamped whether or not a note was found.
QString ControlCommentGenerator::withPreservedHumanNote(const QString &generated, const QString &oldComment, int year)
{
    QString g = stamp::stripYearSuffix(trimEnd(generated));
    if (oldComment.trimmed().isEmpty())
        return stamp::apply(g, year);
    // When the new text has a cycle phrase of its own, a comma in the old comment may well open
    // the old cycle phrase, which would then be copied as if it were a note.
    const bool commaFlag = !generatedCyclePattern().match(g).hasMatch();
    QString note = extractHumanNoteAttachment(oldComment, commaFlag).value_or(QString());
    const QString extra = textBehindAllAxisCycle(oldComment, g);
    if (!extra.isEmpty())
        note = note.startsWith(QLatin1Char('_')) ? extra + note : extra;
    if (note.isEmpty())
        return stamp::apply(g, year);
    // Both are lower-cased for the comparisons only; the note is appended with its own capitals.
    const QString gl = g.toLower();
    const QString nl = note.toLower();
    if (gl.endsWith(nl) || gl.endsWith(trimStart(nl)))
        return stamp::apply(g, year);
    // The core is the note without its separator, so a note that the text already carries behind
    // another separator is recognised too.
    QString core;
    if (nl.startsWith(QLatin1Char('_'))) {
        core = nl.mid(1);
    } else {
        core = nl.startsWith(QLatin1Char(',')) ? nl.mid(1) : nl;
        core = trimStart(core);
    }
    if (!core.isEmpty()
        && (gl.endsWith(core) || gl.contains(QStringLiteral(", ") + core) || gl.contains(QLatin1Char(',') + core)))
        return stamp::apply(g, year);
    // A bracketed or underscore note already in the generated text gives way to the old one.
    // Passing false keeps the comma search out, so no part of the formula is cut off.
    if (const auto own = extractHumanNoteAttachment(g, false); own && !own->isEmpty() && g.endsWith(*own))
        g = trimEnd(g.left(g.size() - own->size()));
    // With nothing left in front of it, the note stands alone and loses its leading blanks.
    g = g.isEmpty() ? trimStart(note) : g + note;
    return stamp::apply(g, year);
}
