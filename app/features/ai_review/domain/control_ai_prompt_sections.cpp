/*
 * Composes the text blocks of a review prompt purely from values handed in. An operand's decoding
 * goes through sliceDecodedAxes, which separates header, row and column lines; labelledOperand
 * then replaces those lines with short [Стn] and [Грn] labels numbered by the glossary, while
 * plainOperand quotes the whole decoding. The glossary is the only caller's object changed here,
 * so operands of one batch must share it for equal lines to get equal numbers. The other functions
 * write a control's block, the uncovered cells and catalogue lines, or build a lookup key.
 */
#include "features/ai_review/domain/control_ai_prompt_sections.h"

#include <QRegularExpression>

#include <algorithm>

namespace control_ai_sections {
namespace {

// Leading blanks stay, so an indented line keeps its indentation; tabs and line breaks at the end
// count as space and go too.
QString chopTrailingSpace(QString text)
{
    while (!text.isEmpty() && text.back().isSpace())
        text.chop(1);
    return text;
}

bool enclosedIn(const QString &text, QChar open, QChar close)
{
    // The length is tested first because front() and back() must not be called on an empty string.
    return text.size() >= 2 && text.front() == open && text.back() == close;
}

} // namespace

QString tableInnerForPrepare(const QString &table)
{
    QString inner = table.trimmed();
    // Each pass strips one outer pair and trims again, so a mixed, padded name such as "( [1000]
    // )" also comes down to "1000".
    while (inner.size() >= 2
           && (enclosedIn(inner, QLatin1Char('['), QLatin1Char(']'))
               || enclosedIn(inner, QLatin1Char('('), QLatin1Char(')'))))
        inner = inner.mid(1, inner.size() - 2).trimmed();
    // A name of brackets alone, such as "()", has no core; it goes back trimmed but otherwise
    // unchanged rather than as "[]".
    if (inner.isEmpty())
        return table.trimmed();
    return QLatin1Char('[') + inner + QLatin1Char(']');
}

bool needsCycleHint(FormControlKind kind, const ControlRecord &record)
{
    // ГР on one side is enough, in either letter case, but the cycle itself must name СТР.
    return kind == FormControlKind::intraTable && record.cycl.toUpper().contains(QStringLiteral("СТР"))
           && (record.leftExpression.toUpper().contains(QStringLiteral("ГР"))
               || record.rightExpression.toUpper().contains(QStringLiteral("ГР")));
}

QString controlSection(const ControlSectionInput &in)
{
    const ControlRecord &r = in.record;
    const auto name = [](const std::optional<QString> &value) {
        // A missing name and an empty one look alike in the prompt: both become a dash.
        return value && !value->isEmpty() ? *value : QStringLiteral("—");
    };
    const auto title = [](const std::optional<QString> &value) {
        return value && !value->isEmpty() ? QStringLiteral(" («") + *value + QStringLiteral("»)") : QString();
    };
    // An invalid control without an error text still reads "нет (ошибка)", so the parentheses are
    // not left empty.
    const QString validity =
        in.valid ? QStringLiteral("да")
                 : QStringLiteral("нет (") + (in.validatorError.isEmpty() ? QStringLiteral("ошибка") : in.validatorError)
                       + QLatin1Char(')');
    const QString hint = needsCycleHint(in.kind, r)
                             ? QStringLiteral("\n  (При цикле по СТР: **ГР** сравниваются **в каждой строке** цикла, "
                                              "не как суммы [Ст…] по столбцам.)")
                             : QString();
    // The hint brings its own leading line break, so it sits under the cycle decoding when it
    // applies and leaves no blank line when it doesn't. A control without an id is headed "new".
    return QStringLiteral("## Контроль id=") + (r.id ? QString::number(*r.id) : QStringLiteral("new"))
           + QStringLiteral("\n- Тип: ") + form_control_kind::name(in.kind)
           + QStringLiteral("\n- Форма (имя в БД): ") + name(r.formName) + title(in.formTitle)
           + QStringLiteral("\n- Таблица (имя в БД): ") + name(r.tableName) + title(in.tableTitle)
           + QStringLiteral("\n- Комментарий: ") + r.comment + QStringLiteral("\n- Знак: ") + r.relation
           + QStringLiteral("\n- Структурно валиден (ControlValidator): ") + validity
           + QStringLiteral("\n- Левая часть:\n") + in.leftDecoding + QStringLiteral("\n- Правая часть:\n")
           + in.rightDecoding + QStringLiteral("\n- Цикл:\n") + in.cyclDecoding + hint + QLatin1Char('\n');
}

QString uncoveredSection(QStringList keys)
{
    if (keys.isEmpty())
        return QStringLiteral("## Непокрытые ячейки области данных\n"
                              "(все ячейки упоминаются в выбранных контролях или нет области данных)");
    // Text order puts "10_c1" before "2_c1". Sorting works on the function's own copy, so the
    // caller's list keeps its order.
    std::sort(keys.begin(), keys.end());
    QStringList lines{QStringLiteral("## Непокрытые ячейки области данных (ключи gridRow_cN)")};
    // At most 500 keys are listed and the rest only counted: 503 keys give 500 lines and "… и ещё
    // 3".
    const qsizetype shown = std::min<qsizetype>(keys.size(), 500);
    for (qsizetype i = 0; i < shown; ++i)
        lines << QStringLiteral("- ") + keys[i];
    if (keys.size() > 500)
        lines << QStringLiteral("… и ещё ") + QString::number(keys.size() - 500);
    return lines.join(QLatin1Char('\n'));
}

QString cellCatalogLine(int dataRow, int dataColumn, int gridRow, int gridColumn, const QString &rowTitle,
                        const QString &columnTitle)
{
    const auto orDash = [](const QString &t) { return t.isEmpty() ? QStringLiteral("—") : t; };
    // The titles are appended after the arg() calls, not passed through them, so a "%1" inside a
    // title is left as it stands.
    return QStringLiteral("стр.%1 гр.%2 (полная сетка макета: строка %3, колонка %4) — строка: ")
               .arg(dataRow)
               .arg(dataColumn)
               .arg(gridRow)
               .arg(gridColumn)
           + orDash(rowTitle) + QStringLiteral("; графа: ") + orDash(columnTitle);
}

bool isAxisExplanationLine(const QString &line)
{
    const QString t = line.trimmed();
    // Blank lines count as explanation, so a caller that filters with this function drops them as
    // well.
    if (t.isEmpty())
        return true;
    if (t.startsWith(QLatin1Char('('))) {
        for (const QString &marker : {QStringLiteral("логический индекс"), QStringLiteral("Подпись из шапки"),
                                      QStringLiteral("«стр."), QStringLiteral("«гр."), QStringLiteral("стр.N")})
            if (t.contains(marker))
                return true;
    }
    return t.contains(QStringLiteral("«стр.N»")) || t.contains(QStringLiteral("«гр.N»"));
}

AxisSlices sliceDecodedAxes(const QString &decoding)
{
    // Both patterns are in lower case because collect() lowers each line before matching; they are
    // built once and shared by later calls.
    static const QRegularExpression rowLine(QStringLiteral("^стр\\.\\s*\\d+"));
    static const QRegularExpression colLine(QStringLiteral("^гр\\.\\s*\\d+"));
    const QStringList lines = decoding.trimmed().split(QLatin1Char('\n'));
    qsizetype rowsAt = -1;
    qsizetype colsAt = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString t = lines[i].trimmed();
        if (rowsAt < 0 && t == QStringLiteral("Строки:"))
            rowsAt = i;
        if (colsAt < 0 && t == QStringLiteral("Графы:"))
            colsAt = i;
    }
    const qsizetype headerEnd = rowsAt >= 0 ? rowsAt : colsAt >= 0 ? colsAt : lines.size();
    AxisSlices out;
    for (qsizetype i = 0; i < headerEnd; ++i)
        if (!lines[i].trimmed().isEmpty())
            out.headerLines << lines[i];
    const auto collect = [&](qsizetype from, qsizetype to, const QRegularExpression &re, QStringList &into) {
        for (qsizetype i = from; i < to; ++i) {
            // The trimmed, lowered copy serves the match only; the stored line keeps its case and
            // indentation.
            const QString t = lines[i].trimmed().toLower();
            if (re.match(t).hasMatch() && !isAxisExplanationLine(lines[i]))
                into << chopTrailingSpace(lines[i]);
        }
    };
    // Each block ends at the other marker if that one comes later, otherwise at the end of the
    // text.
    if (rowsAt >= 0)
        collect(rowsAt + 1, colsAt > rowsAt ? colsAt : lines.size(), rowLine, out.rowLines);
    if (colsAt >= 0)
        collect(colsAt + 1, rowsAt > colsAt ? rowsAt : lines.size(), colLine, out.columnLines);
    return out;
}

bool decodingHasAxisHeader(const QString &decoding)
{
    for (const QString &line : decoding.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        // The whole trimmed line must equal the marker; "Графы: 3" does not count.
        if (t == QStringLiteral("Строки:") || t == QStringLiteral("Графы:"))
            return true;
    }
    return false;
}

bool operandMayProduceAxisSlices(const QString &operand, const QString &decoding)
{
    static const QRegularExpression formDigit(QStringLiteral("Ф[0-9]"));
    const QString upper = operand.toUpper();
    if (upper.contains(QStringLiteral("СТР")) || upper.contains(QStringLiteral("ГР"))
        || upper.contains(QStringLiteral("Т[")) || upper.contains(QStringLiteral("Т("))
        || formDigit.match(upper).hasMatch())
        return true;
    // An operand without any reference, such as "5" decoded as "5", has nothing to slice. A
    // decoding that says more than the operand, or spans lines, may have.
    return decoding.trimmed() != operand.trimmed() || decoding.contains(QLatin1Char('\n'));
}

QString plainOperand(const QString &part, const QString &decoding)
{
    QStringList lines;
    // Every line is indented, so a multi-line decoding stays visually inside its operand's list
    // item.
    for (const QString &line : decoding.split(QLatin1Char('\n')))
        lines << QStringLiteral("  ") + line;
    return QStringLiteral("- операнд: ") + part + QStringLiteral("\n  расшифровка:\n") + lines.join(QLatin1Char('\n'));
}

QString labelledOperand(ControlAiAxisGlossary &glossary, FormControlKind kind, const std::optional<QString> &formName,
                        const std::optional<QString> &tableName, const QString &part, const AxisSlices &slices)
{
    const QString context = control_ai_axis::tableContextKey(kind, formName, tableName);
    // All header lines enter the key, even though the text below shows four at most; operands that
    // differ in a later header line still get different keys.
    const QString realm = control_ai_axis::realmKey(context, slices.headerLines);
    QStringList rows;
    // The key carries the normalized line, so differences in spacing alone don't yield a new key.
    // "|S|" marks rows and "|G|" columns.
    for (const QString &line : slices.rowLines)
        rows << QStringLiteral("[Ст")
                    + QString::number(glossary.allocate(ControlAiAxisKind::row,
                                                        realm + QStringLiteral("|S|")
                                                            + control_ai_axis::normalizeLine(line),
                                                        line.trimmed(), context))
                    + QLatin1Char(']');
    QStringList cols;
    for (const QString &line : slices.columnLines)
        cols << QStringLiteral("[Гр")
                    + QString::number(glossary.allocate(ControlAiAxisKind::col,
                                                        realm + QStringLiteral("|G|")
                                                            + control_ai_axis::normalizeLine(line),
                                                        line.trimmed(), context))
                    + QLatin1Char(']');
    QString text = QStringLiteral("- операнд: ") + part;
    // Within one table the header is left out of the text, yet it has already taken part in the
    // key.
    if (kind != FormControlKind::intraTable && !slices.headerLines.isEmpty()) {
        QStringList head;
        for (const QString &line : slices.headerLines.mid(0, 4))
            head << line.trimmed();
        text += QStringLiteral("\n  контекст расшифровки: ") + head.join(QStringLiteral(" ; ")) + QLatin1Char('\n');
    }
    text += QStringLiteral("\n  строки области: ") + (rows.isEmpty() ? QStringLiteral("—") : rows.join(QStringLiteral(", ")))
            + QStringLiteral(", см. справочник.\n  графы: ")
            + (cols.isEmpty() ? QStringLiteral("—") : cols.join(QStringLiteral(", ")))
            + QStringLiteral(", см. справочник.");
    return chopTrailingSpace(text);
}

QString operandDecodeCacheKey(FormControlKind kind, const std::optional<QString> &formName,
                              const std::optional<QString> &tableName, const QString &bracketedOperand)
{
    // The separators stay when a name is absent, giving "intraTable|||СТР1"; an absent name and an
    // empty one share a key.
    return control_ai_axis::decodeKindName(kind) + QLatin1Char('|') + formName.value_or(QString()) + QLatin1Char('|')
           + tableName.value_or(QString()) + QLatin1Char('|') + bracketedOperand;
}

} // namespace control_ai_sections
