/*
 * Turns a formula into readable text, one block per operand, with stored titles beside the numbers
 * of rows and columns. The formula is split at its operators; these are dropped, a constant
 * becomes a line of its own, and a reference is parsed and then looked up through firstForm and
 * resolveTable. A table that is not found does not stop the work: the caller's table id and fixed
 * counts take its place. The code only reads the database and keeps nothing between calls.
 */
#include "features/table_structure/data/local_axis_mutation_decode_helper.h"

#include "core/database/local_database.h"
#include "shared/services/formula/form_table_name_lookup.h"

namespace {

// Takes off matching outer brackets layer by layer and trims between the layers: [ (1000) ] gives
// 1000. A pair that does not match, as in [1000), stays as it is.
QString innerTableName(QString name)
{
    name = name.trimmed();
    while (name.size() >= 2 && ((name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
                                || (name.startsWith(QLatin1Char('(')) && name.endsWith(QLatin1Char(')')))))
        name = name.mid(1, name.size() - 2).trimmed();
    return name;
}

// Drops one leading Cyrillic Т of either case before the brackets are taken off, so Т[1000] and
// [1000] both give 1000.
QString tableTokenInner(QString token)
{
    token = token.trimmed();
    if (token.startsWith(QStringLiteral("Т"), Qt::CaseInsensitive) || token.startsWith(QStringLiteral("т")))
        token = token.mid(1);
    return innerTableName(token);
}

// Digits and dots with at least one character: 12.5 passes, an empty text or one holding any other
// sign does not.
bool isNumericToken(const QString &t)
{
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (!c.isDigit() && c != QLatin1Char('.'))
            return false;
    return true;
}

// Entries that are not whole numbers are dropped, so "3, x, 5" gives 3 and 5. Order and repeats
// are kept, and an empty text gives an empty list.
QList<qint64> numbersOf(const QString &list)
{
    QList<qint64> out;
    for (const QString &part : list.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 n = part.trimmed().toLongLong(&ok);
        if (ok)
            out.append(n);
    }
    return out;
}

} // namespace

// The first of the name's candidates that a stored form has ("Ф30" also
// finds a form stored as "30").
std::optional<AxisMutationDecodeHelper::StoredForm> AxisMutationDecodeHelper::firstForm(const QString &formName) const
{
    // The candidates are asked for one at a time because their order is the preference; a single
    // query for all of them could return any match.
    for (const QString &candidate : formNameLookupCandidates(formName)) {
        const auto rows = _database.rawQuery(
            QStringLiteral("SELECT id, title FROM forms WHERE UPPER(TRIM(form_name)) = ? LIMIT 1"), {candidate});
        if (!rows.isEmpty())
            return StoredForm{rows.first().toInt("id"), rows.first().toString("title").trimmed()};
    }
    return std::nullopt;
}

// Empty both for a form that is not stored and for one stored without a title; the block then
// shows the name alone.
QString AxisMutationDecodeHelper::formTitle(const QString &formName) const
{
    const auto form = firstForm(formName);
    return form ? form->title : QString();
}

std::optional<AxisMutationDecodeHelper::ResolvedTable> AxisMutationDecodeHelper::resolveTable(const QString &formName,
                                                                                              const QString &tableName) const
{
    if (formName.trimmed().isEmpty() || tableName.trimmed().isEmpty())
        return std::nullopt;
    const auto form = firstForm(formName);
    if (!form)
        return std::nullopt;
    const QStringList tableCandidates = tableNameLookupCandidates(tableName);
    if (tableCandidates.isEmpty())
        return std::nullopt;
    // The form id is bound first and the candidates after it, as the placeholders stand in the
    // statement: three candidates make four values.
    QVariantList args{form->id};
    for (const QString &c : tableCandidates)
        args.append(c);
    const auto rows = _database.rawQuery(QStringLiteral("SELECT id, table_name, title, fixed_rows, fixed_columns\n"
                                                        "FROM form_tables\nWHERE form_id = ? AND UPPER(TRIM(table_name)) "
                                                        "IN (%1)\nLIMIT 1\n")
                                             .arg(sqlInPlaceholders(int(tableCandidates.size()))),
                                         args);
    if (rows.isEmpty())
        return std::nullopt;
    const auto &r = rows.first();
    return ResolvedTable{r.toInt("id"), r.toString("table_name").trimmed(), r.toString("title").trimmed(),
                         r.toInt("fixed_rows"), r.toInt("fixed_columns")};
}

// mapRow and mapCol turn a number of the formula into the number whose title is looked up; the
// text still shows the formula's own number. An override is asked first, and the map is used only
// when the override is absent or answers none. A blank expression gives an empty text.
QString AxisMutationDecodeHelper::decodeExpression(qint64 fixedColumns, qint64 fixedRows, const QString &formName,
                                                   qint64 tableId, const QString &tableName, const QString &expression,
                                                   const NumberMap &mapRow, const NumberMap &mapCol,
                                                   const TitleOverride &rowTitleOverride,
                                                   const TitleOverride &colTitleOverride) const
{
    if (expression.trimmed().isEmpty())
        return {};
    QStringList blocks;
    const QString ownerInner = innerTableName(tableName);
    for (const QString &raw : _parser.splitExpressionByOperators(expression)) {
        const QString token = raw.trimmed();
        if (token.isEmpty() || FormulaParserService::isOperatorToken(token))
            continue;
        if (isNumericToken(token)) {
            blocks.append(QStringLiteral("Константа: ") + token);
            continue;
        }
        // The owner's form and table are handed over here, and the lines below fall back on them
        // again when the parse yields no form or table token.
        const QString prepared = _parser.prepareFormulaForCheck(_parser.normalizeRowColBracketForm(token),
                                                                FormulaControlType::intraTable, formName.trimmed(),
                                                                QStringLiteral("[") + ownerInner + QStringLiteral("]"));
        const ParsedFormulaReference parsed = _parser.parseFormulaOperand(prepared);
        QString operandForm = parsed.formToken ? parsed.formToken->trimmed() : QString();
        if (operandForm.isEmpty())
            operandForm = formName.trimmed();
        const QString operandTable = parsed.tableToken ? tableTokenInner(*parsed.tableToken) : ownerInner;
        const auto resolved = resolveTable(operandForm, operandTable);
        // True only for an operand that was really resolved to the edited table. An unresolved one
        // borrows tableId for its titles but gets neither maps nor overrides.
        const bool edited = resolved && resolved->id == tableId;
        const qint64 tId = resolved ? resolved->id : tableId;
        const qint64 fr = resolved ? resolved->fixedRows : fixedRows;
        const qint64 fc = resolved ? resolved->fixedColumns : fixedColumns;
        QStringList lines;
        QString formLine = QStringLiteral("Форма: ") + operandForm;
        if (const QString t = formTitle(operandForm); !t.isEmpty())
            formLine += QLatin1Char(' ') + t;
        lines.append(formLine);
        QString tableLine = QStringLiteral("Таблица: ") + (resolved ? resolved->name : tableName.trimmed());
        if (resolved && !resolved->title.isEmpty())
            tableLine += QLatin1Char(' ') + resolved->title;
        lines.append(tableLine);
        if (const auto rows = numbersOf(parsed.rows); !rows.isEmpty()) {
            lines.append(QStringLiteral("Строки:"));
            for (qint64 n : rows) {
                std::optional<QString> title;
                // An override that returns an empty text has still answered: title is set, and the
                // stored title is not looked up.
                if (edited && rowTitleOverride)
                    title = rowTitleOverride(n);
                if (!title) {
                    // If mapRow(7) is 9, the line reads стр.7 and carries the title of row 9.
                    const qint64 m = edited && mapRow ? mapRow(n) : n;
                    title = _titles.resolveRowTitle(int(fc), int(fr), int(m), tId);
                }
                lines.append(QStringLiteral("  стр.%1").arg(n) + (title->isEmpty() ? QString() : QLatin1Char(' ') + *title));
            }
        }
        if (const auto cols = numbersOf(parsed.cols); !cols.isEmpty()) {
            lines.append(QStringLiteral("Графы:"));
            for (qint64 n : cols) {
                std::optional<QString> title;
                if (edited && colTitleOverride)
                    title = colTitleOverride(n);
                if (!title) {
                    const qint64 m = edited && mapCol ? mapCol(n) : n;
                    title = _titles.resolveColTitle(int(fr), int(m), tId);
                }
                lines.append(QStringLiteral("  гр.%1").arg(n) + (title->isEmpty() ? QString() : QLatin1Char(' ') + *title));
            }
        }
        blocks.append(lines.join(QLatin1Char('\n')));
    }
    // Two references and one constant give three blocks with two separator lines between them.
    return blocks.join(QStringLiteral("\n---\n"));
}
