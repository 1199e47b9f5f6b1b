/*
 * Turns one reference into readable lines naming its form, table, rows and columns with their
 * titles. The text is first completed with the default form and table that its control kind
 * allows, then parsed, and the names found are looked up in the database. The steps depend on each
 * other: the table is searched within the form found, and row and column titles within that table.
 * A failed lookup ends the decoding with a line saying so, after whatever was already resolved.
 */
#include "shared/services/formula/formula_reference_decode_service.h"

#include "core/database/local_database.h"
#include "shared/services/formula/form_table_name_lookup.h"

#include <QRegularExpression>

namespace {

// The first table marker whose brackets hold no bracket; group 1 is its name.
const QRegularExpression &tableSpecMask()
{
    // The pattern knows only a capital «Т», so it has to run on upper-cased text. The opening and
    // closing brackets need not be of one kind.
    static const QRegularExpression mask(QStringLiteral("Т(?:\\(|\\[)([^\\[\\]\\(\\)]+)(?:\\)|\\])"));
    return mask;
}

QString tableInnerFromDefaultTableName(const std::optional<QString> &name)
{
    const QString trimmed = name.value_or(QString()).trimmed();
    QString t = trimmed;
    // Peels nested pairs, so "([1000])" and "1000" both give "[1000]", the form to which the
    // parser adds «Т». A missing or blank name gives an empty text, and brackets around nothing
    // come back as they were.
    while (t.size() >= 2
           && ((t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
               || (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))))
        t = t.mid(1, t.size() - 2).trimmed();
    if (t.isEmpty())
        return trimmed;
    return QLatin1Char('[') + t + QLatin1Char(']');
}

std::optional<QString> tableInnerFromSpec(const std::optional<QString> &token)
{
    if (!token)
        return std::nullopt;
    const QString t = token->trimmed();
    // Four characters are the least that can hold a name: in «Т[7]» the cut from position 2 with
    // length 4 - 3 leaves "7".
    if (t.size() < 4)
        return std::nullopt;
    const QString up = FormulaParserService::upperSameLength(t);
    if ((up.startsWith(QStringLiteral("Т[")) && t.endsWith(QLatin1Char(']')))
        || (up.startsWith(QStringLiteral("Т(")) && t.endsWith(QLatin1Char(')'))))
        return t.mid(2, t.size() - 3).trimmed();
    return std::nullopt;
}

QList<int> parseExpandedNumbers(const QString &expanded)
{
    QList<int> out;
    if (expanded.trimmed().isEmpty())
        return out;
    // Pieces that do not read as an int are dropped without notice: "1,a,3" gives 1 and 3. Order
    // and duplicates stay as in the list.
    for (const QString &piece : expanded.split(QLatin1Char(','))) {
        bool ok = false;
        const int n = piece.trimmed().toInt(&ok);
        if (ok)
            out.append(n);
    }
    return out;
}

QString titled(const QString &head, const QString &name, const QString &title)
{
    QString line = head + name.trimmed();
    if (!title.trimmed().isEmpty())
        line += QLatin1Char(' ') + title.trimmed();
    return line;
}

} // namespace

FormulaReferenceDecodeService::FormulaReferenceDecodeService(LocalDatabase &database)
    : _database(database), _titles(database)
{
}

QString FormulaReferenceDecodeService::_prepareReferenceWithContext(const FormulaDecodeRequest &request) const
{
    // Table parentheses become square brackets before any defaults are added. A direct reference
    // stops there and must name its own form.
    const QString prepared = _parser.normalizeTableParenthesesToBrackets(request.referenceText.trimmed());
    if (request.controlKind == FormulaDecodeControlKind::direct)
        return prepared;
    // Every kind left other than intraTable is handled as inter-table, and the parser then fills
    // in the form alone. Within one table, «СТР[1]» with the defaults «Ф1» and "1000" becomes
    // «Ф1Т[1000]СТР[1]».
    const FormulaControlType type = request.controlKind == FormulaDecodeControlKind::intraTable
        ? FormulaControlType::intraTable
        : FormulaControlType::interTable;
    return _parser.prepareFormulaForCheck(prepared, type, request.defaultFormName.value_or(QString()).trimmed(),
                                          tableInnerFromDefaultTableName(request.defaultTableName));
}

FormulaDecodeResult FormulaReferenceDecodeService::decode(const FormulaDecodeRequest &request)
{
    const QString prepared = _prepareReferenceWithContext(request);
    return {request.referenceText, prepared, _decodePrepared(prepared)};
}

QString FormulaReferenceDecodeService::_decodePrepared(const QString &prepared) const
{
    // Constants leave first, because a bare number names no form and would otherwise be reported
    // as a form not found.
    if (_parser.isPlainNumeric(prepared))
        return QStringLiteral("Константа: ") + prepared;

    // The whole text is read as a single operand, so if it holds several, one form, one table and
    // one list per axis are shown.
    const ParsedFormulaReference parsed = _parser.parseFormulaOperand(prepared);
    const QString up = FormulaParserService::upperSameLength(prepared);
    const QRegularExpressionMatch match = tableSpecMask().match(up);

    QString formToken;
    const qsizetype f = up.indexOf(QChar(u'Ф'));
    // Everything between «Ф» and the table marker is taken as the form, so a name with a blank
    // survives: «Ф 127 Т[1]» gives «Ф 127», while the parser stops at the blank and finds no form.
    // The parser's token serves when no table marker follows «Ф».
    if (f >= 0 && match.hasMatch() && f < match.capturedStart())
        formToken = prepared.mid(f, match.capturedStart() - f).trimmed();
    if (formToken.isEmpty())
        formToken = parsed.formToken.value_or(QString());
    formToken = formToken.trimmed();
    if (formToken.isEmpty())
        return QStringLiteral("Форма: не найдена");

    std::optional<QString> inner;
    // The match ran on the upper-cased text, so this name is in upper case; the fallback keeps the
    // case of the reference.
    if (match.hasMatch() && !match.captured(1).trimmed().isEmpty())
        inner = match.captured(1).trimmed();
    else
        inner = tableInnerFromSpec(parsed.tableToken);

    std::optional<SqlRow> form;
    // Candidates are tried in order and the first with a row wins. The query applies TRIM and
    // UPPER to the stored name but not to the bound candidate, which must arrive in that form.
    for (const QString &candidate : formNameLookupCandidates(formToken)) {
        const SqlRows rows = _database.rawQuery(
            QStringLiteral("SELECT id, form_name, title FROM forms WHERE UPPER(TRIM(form_name)) = ? LIMIT 1"),
            {candidate});
        if (!rows.isEmpty()) {
            form = rows.first();
            break;
        }
    }
    if (!form)
        return QStringLiteral("Форма: не найдена (") + formToken + QLatin1Char(')');

    const QString formLine = titled(QStringLiteral("Форма: "), form->toString("form_name"), form->toString("title"));
    if (!inner || inner->isEmpty())
        return formLine + QStringLiteral("\nТаблица: не найдена");

    const QStringList candidates = tableNameLookupCandidates(*inner);
    std::optional<SqlRow> table;
    if (!candidates.isEmpty()) {
        // The form id is bound first because its placeholder comes first; the candidates follow,
        // one for each placeholder in the IN list. All are matched in one query, so their order
        // gives no preference. With no candidates the query is skipped and the table counts as not
        // found.
        QVariantList args{form->toInt("id")};
        for (const QString &c : candidates)
            args.append(c);
        const SqlRows rows = _database.rawQuery(
            QStringLiteral("SELECT id, table_name, title, fixed_rows, fixed_columns FROM form_tables "
                           "WHERE form_id = ? AND UPPER(TRIM(table_name)) IN (")
                + sqlInPlaceholders(int(candidates.size())) + QStringLiteral(") LIMIT 1"),
            args);
        if (!rows.isEmpty())
            table = rows.first();
    }
    // The message prefers the token as the reference wrote it over the upper-cased name used for
    // the search.
    if (!table)
        return formLine + QStringLiteral("\nТаблица: не найдена (") + parsed.tableToken.value_or(*inner)
            + QLatin1Char(')');

    QStringList lines{formLine,
                      titled(QStringLiteral("Таблица: "), table->toString("table_name"), table->toString("title"))};
    const qint64 tableId = table->toInt("id");
    const int fixedRows = static_cast<int>(table->toInt("fixed_rows"));
    const int fixedColumns = static_cast<int>(table->toInt("fixed_columns"));

    // The title cells are read once per call rather than once per number.
    const QList<int> rowNumbers = parseExpandedNumbers(parsed.rows);
    if (!rowNumbers.isEmpty()) {
        lines.append(QStringLiteral("Строки:"));
        // Row titles stand in the fixed columns at the side, column titles in the fixed rows of
        // the header. A table without fixed columns has no side cells to load, so the query is
        // skipped.
        const auto cells = fixedColumns > 0 ? _titles.loadSideTitleCells(tableId, fixedColumns)
                                            : QList<TableTitleCell>();
        for (const int n : rowNumbers) {
            const QString chain = TableAxisTitleResolver::rowTitleFromCells(cells, fixedColumns, fixedRows, n);
            // The number is listed even when no title is found for it, so every row read from the
            // reference shows up in the result.
            lines.append(QStringLiteral("  стр.") + QString::number(n)
                         + (chain.isEmpty() ? QString() : QLatin1Char(' ') + chain));
        }
    }
    const QList<int> colNumbers = parseExpandedNumbers(parsed.cols);
    if (!colNumbers.isEmpty()) {
        lines.append(QStringLiteral("Графы:"));
        const auto cells = fixedRows > 0 ? _titles.loadHeaderTitleCells(tableId, fixedRows)
                                         : QList<TableTitleCell>();
        for (const int n : colNumbers) {
            const QString chain = TableAxisTitleResolver::colTitleFromCells(cells, fixedRows, n);
            lines.append(QStringLiteral("  гр.") + QString::number(n)
                         + (chain.isEmpty() ? QString() : QLatin1Char(' ') + chain));
        }
    }
    return lines.join(QLatin1Char('\n'));
}
