/*
 * Computes calculated tables from conditions, each of which says which organisations count and how
 * to sum cells of other tables. calculateTable fills a whole table; breakdownCell splits one cell
 * by organisation. Both take the same path: selectTypes picks by type and country, getSubList
 * filters by the condition text, preparedNetFormula merges the row's and column's formulas, and
 * resolveReference turns each operand into a table id with rows and columns for SQL. Conditions,
 * references, leaf answers and sums are cached in the instance and not cleared here, so an
 * instance must not be kept across changes to the data it reads.
 */
#include "features/calculated_forms/data/local_get_net_table_calculator.h"

#include "shared/data/sql_id_list.h"
#include "core/utils/app_error.h"
#include "core/utils/number_text.h"
#include "shared/data/form_table_cell_coordinates.h"
#include "shared/services/formula/form_table_name_lookup.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const QString kData = QStringLiteral("\"data\"");
const QChar kFormMark = QChar(0x0424);  // Ф
const QChar kTableMark = QChar(0x0422); // Т

QString idsKey(const QList<qint64> &ids)
{
    return jsonIds(ids);
}

// Takes a decimal comma as well as a point, so 2,5 reads as 2.5. An empty result tells the caller
// that the text is a formula and not a constant.
std::optional<double> readNumber(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return numtext::parseDecimal(t);
}

// Halves go away from zero on both sides: 2.5 gives 3 and -2.5 gives -3, where a plain floor(v +
// 0.5) would turn -2.5 into -2.
double roundAway(double v)
{
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

// Shifts each number of a comma list: "1, 2" with offset 3 gives 4 and 5. Pieces that are not
// whole numbers are skipped, so the result can be empty even for a filled text.
QList<qint64> adds(const QString &text, qint64 offset)
{
    QList<qint64> out;
    if (text.trimmed().isEmpty())
        return out;
    for (const QString &piece : text.split(QLatin1Char(','))) {
        bool ok = false;
        const qint64 v = piece.trimmed().toLongLong(&ok);
        if (ok)
            out.append(v + offset);
    }
    return out;
}

// Comparison operators a condition may use; the statement only ever holds
// one of these constants, never text of the condition itself.
std::optional<QString> mappedOperator(const QString &op)
{
    // The expressions in evalLeaf let through any run of <, > and =, such as ><. One that is not
    // listed here gives no operator, and the leaf then selects nobody.
    static const QStringList kAllowed = {QStringLiteral("="),  QStringLiteral("=="), QStringLiteral("<>"),
                                         QStringLiteral("<"),  QStringLiteral("<="), QStringLiteral(">"),
                                         QStringLiteral(">=")};
    for (const QString &a : kAllowed)
        if (a == op)
            return a;
    return std::nullopt;
}

double operandValue(const QString &text)
{
    // Digits, points and commas in any arrangement pass the expressions in evalLeaf, so a text
    // that is no number is caught here and ends the calculation with an error.
    const auto v = numtext::parseDecimal(text);
    if (!v)
        throw AppError::state(QStringLiteral("Условие расчёта: «%1» не является числом").arg(text));
    return *v;
}

// The word is matched anywhere, without looking for word boundaries, because getSubList has
// already removed the spaces: X>0ANDY>0 gives X>0 and Y>0. Positions found in the upper-cased copy
// cut the original, so both must have the same length. Text without the word comes back as one
// piece; evalAndOr relies on that when it reads pieces[0].
QStringList splitByWord(const QString &text, const QString &word)
{
    QStringList pieces;
    const QString upper = text.toUpper();
    qsizetype start = 0;
    qsizetype i = 0;
    while (i <= upper.size() - word.size()) {
        if (QStringView(upper).mid(i, word.size()) == word) {
            pieces.append(text.mid(start, i - start));
            i += word.size();
            start = i;
        } else {
            ++i;
        }
    }
    pieces.append(text.mid(start));
    return pieces;
}

// An organisation that meets several OR parts comes out once. The ascending order also gives equal
// sets the same text in the cache keys built from them.
QList<qint64> sortedUnion(const QList<QList<qint64>> &lists)
{
    QSet<qint64> all;
    for (const auto &l : lists)
        for (qint64 id : l)
            all.insert(id);
    QList<qint64> out(all.begin(), all.end());
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

GetNetTableCalculator::GetNetTableCalculator(LocalDatabase &main, LocalDatabase &userData)
    : _main(main), _userData(userData)
{
}

// All reads of the calculator go through here, so _statements counts each of them.
SqlRows GetNetTableCalculator::query(LocalDatabase &db, const QString &sql, const QVariantList &args)
{
    ++_statements;
    return db.rawQuery(sql, args);
}

const QList<CalculatedConditionRecord> &GetNetTableCalculator::loadConditions(qint64 tableId)
{
    auto it = _conditions.find(tableId);
    if (it != _conditions.end())
        return it.value();
    QList<CalculatedConditionRecord> list;
    for (const SqlRow &row :
         query(_main,
               QStringLiteral("SELECT table_id, row_index, column_index, calc_type, formula, condition_text, koeff, "
                              "country, types, average FROM calculation_conditions WHERE table_id = ? "
                              "ORDER BY row_index, column_index"),
               {tableId}))
        list.append(CalculatedConditionRecord::fromRow(row));
    // An empty list is cached too, so a table without conditions is queried once. The reference
    // points into the cache; callers copy the list instead of holding on to it while other tables
    // are loaded.
    return _conditions.insert(tableId, list).value();
}

// Works in two passes. Conditions with both indexes give their own cells; after that, each row
// condition is crossed with each column condition for the cells still open. An unknown table gives
// an empty map, and so does one without conditions.
CellValueMap GetNetTableCalculator::calculateTable(const std::function<void(const QString &)> &onProgress,
                                                   bool roundResults, qint64 tableId,
                                                   const QList<NetHospital> &participants, int year)
{
    CellValueMap result;
    const SqlRows meta = query(_main,
                               QStringLiteral("SELECT ft.id, ft.form_id, ft.table_name, ft.fixed_columns, "
                                              "ft.fixed_rows, ft.scan, f.form_name FROM form_tables ft INNER JOIN "
                                              "forms f ON f.id = ft.form_id WHERE ft.id = ?"),
                               {tableId});
    if (meta.isEmpty())
        return result;
    const qint64 fixedColumns = meta[0].toInt("fixed_columns");
    const qint64 fixedRows = meta[0].toInt("fixed_rows");
    const qint64 scan = meta[0].toInt("scan", 0);
    const QList<CalculatedConditionRecord> conditions = loadConditions(tableId);

    QHash<qint64, bool> countryMap;
    for (const NetHospital &h : participants)
        countryMap.insert(h.id, h.country);

    // Progress numbers count from one, and only the column includes the fixed part: with 2 fixed
    // columns, row index 2 and column index 2 give «строка3 графа5».
    auto cellText = [&](qint64 rowIndex, qint64 columnIndex) {
        return QStringLiteral("строка") + QString::number(rowIndex + 1) + QStringLiteral(" графа")
            + QString::number(fixedColumns + columnIndex + 1);
    };
    // Stored coordinates lie 2 past the fixed part plus the data index: with 1 fixed column and 3
    // fixed rows, data cell (0, 0) goes to column 3, row 5. A value below 1e-12 in size is left
    // out, so a zero cell is absent from the map.
    auto put = [&](qint64 rowIndex, qint64 columnIndex, double value) {
        if (std::fabs(value) >= 1e-12)
            result.insert(cellValueKey(fixedColumns + columnIndex + 2, fixedRows + rowIndex + 2), value);
    };

    // Cells that have a condition of their own. They are marked even when that condition selects
    // nobody or gives zero; otherwise the second pass would fill them from the row and column
    // conditions.
    QSet<QString> done;
    // These pointers go into the local conditions list, which is const and lives to the end of the
    // call.
    QList<const CalculatedConditionRecord *> rowConditions;
    QList<const CalculatedConditionRecord *> columnConditions;
    for (const CalculatedConditionRecord &c : conditions) {
        if (c.rowIndex >= 0 && c.columnIndex >= 0) {
            if (onProgress)
                onProgress(cellText(c.rowIndex, c.columnIndex));
            QList<qint64> hospitals = selectTypes(participants, c);
            if (!hospitals.isEmpty())
                hospitals = getSubList(c, countryMap, hospitals, year);
            if (!hospitals.isEmpty())
                put(c.rowIndex, c.columnIndex,
                    valueForCondition(int(c.rowIndex + 1), QString(), true, c, hospitals, roundResults, year));
            done.insert(QString::number(c.columnIndex) + QLatin1Char(',') + QString::number(c.rowIndex));
        } else if (c.columnIndex == -1 && c.rowIndex >= 0) {
            // An index of -1 marks a condition for a whole row or a whole column. A record with -1
            // in both fits no branch and takes no part.
            rowConditions.append(&c);
        } else if (c.rowIndex == -1 && c.columnIndex >= 0) {
            columnConditions.append(&c);
        }
    }

    // With scan 0, which also stands for NULL, the row condition leads: it picks the
    // organisations, and its formula is put into the column's template. Any other value swaps the
    // two roles.
    const bool rowDriven = scan == 0;
    const auto &leading = rowDriven ? rowConditions : columnConditions;
    const auto &crossing = rowDriven ? columnConditions : rowConditions;
    for (const CalculatedConditionRecord *l : leading) {
        QList<qint64> hospitals = selectTypes(participants, *l);
        if (hospitals.isEmpty())
            continue;
        // Without a condition text, getSubList would only repeat the country filter that
        // selectTypes has just applied, so the call is left out.
        if (!l->conditionText.trimmed().isEmpty()) {
            hospitals = getSubList(*l, countryMap, hospitals, year);
            if (hospitals.isEmpty())
                continue;
        }
        for (const CalculatedConditionRecord *x : crossing) {
            const qint64 rowIndex = rowDriven ? l->rowIndex : x->rowIndex;
            const qint64 columnIndex = rowDriven ? x->columnIndex : l->columnIndex;
            if (done.contains(QString::number(columnIndex) + QLatin1Char(',') + QString::number(rowIndex)))
                continue;
            if (onProgress)
                onProgress(cellText(rowIndex, columnIndex));
            // The crossing condition narrows the leading one's organisations by its country flag
            // and text. Its types are not consulted; types come from the leading condition, and
            // resolveCell follows the same rule.
            const QList<qint64> left = getSubList(*x, countryMap, hospitals, year);
            if (left.isEmpty())
                continue;
            // The leading row's or column's number, counted from one. composeNetFormula uses it
            // when the leading formula is empty or *.
            const int index = int(rowDriven ? l->rowIndex + 1 : l->columnIndex + 1);
            put(rowIndex, columnIndex,
                valueForCondition(index, l->formula, rowDriven, *x, left, roundResults, year));
        }
    }
    return result;
}

// A count returns the number of organisations and ignores formula, divisor and rounding. A formula
// that is just a number is returned unchanged, also before those steps. Otherwise the signed
// operands are summed, divided by koeff, averaged and rounded, in that order: a sum of 50 with
// koeff 10 over 2 organisations gives 5, then 2.5, then 3.
double GetNetTableCalculator::valueForCondition(int index, const QString &leadingFormula, bool rowDriven,
                                                const CalculatedConditionRecord &condition,
                                                const QList<qint64> &hospitalIds, bool roundResults, int year)
{
    if (condition.calcType == CalculatedAggregationType::cnt)
        return double(hospitalIds.size());
    const auto net = preparedNetFormula(index, condition.formula, leadingFormula, rowDriven);
    if (!net)
        return 0.0;
    if (const auto number = readNumber(*net))
        return *number;
    double value = 0.0;
    qsizetype start = 0;
    QChar sign = QLatin1Char('+');
    // Runs one step past the end so that the last operand is closed by the same branch. The sign
    // is updated after the part is added, because it belongs to the operand that follows it: in
    // A+B-C, C is subtracted when the end is reached.
    for (qsizetype i = 0; i <= net->size(); ++i) {
        if (i == net->size() || net->at(i) == QLatin1Char('+') || net->at(i) == QLatin1Char('-')) {
            const double part = getSum(net->mid(start, i - start), hospitalIds, year);
            value += sign == QLatin1Char('-') ? -part : part;
            if (i < net->size())
                sign = net->at(i);
            start = i + 1;
        }
    }
    // A koeff of 0 counts as 1, so it never divides by zero.
    const qint64 koeff = condition.koeff == 0 ? 1 : condition.koeff;
    value /= double(koeff);
    if (condition.average && !hospitalIds.isEmpty())
        value /= double(hospitalIds.size());
    // Rounding comes last; rounding before the divisions would give a different number.
    if (roundResults)
        value = roundAway(value);
    return value;
}

// Accepts numbers, lists and ranges, bare or with a row or column prefix: 5, 1,3, 2..4, СТР[1,2]
// and ГР3 all pass. Letters anywhere else, as in a full cell reference, give false, and
// composeNetFormula then leaves its template as it is.
bool GetNetTableCalculator::looksLikeIndexList(const QString &text)
{
    QString t = text.toUpper().trimmed();
    if (t.startsWith(QStringLiteral("СТР")))
        t = t.mid(3);
    else if (t.startsWith(QStringLiteral("ГР")))
        t = t.mid(2);
    if (t.size() > 1 && t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
        t = t.mid(1, t.size() - 2);
    if (t.isEmpty())
        return false;
    // Taking out the range dots leaves nothing of a text made only of them, so a lone .. is not
    // accepted as a list.
    t.remove(QStringLiteral(".."));
    static const QRegularExpression kList(QStringLiteral("^[0-9.,]+$"));
    return kList.match(t).hasMatch();
}

// Merges the two formulas of a cell. An empty or * leading formula becomes the index, and an empty
// or * template gives way to the leading formula. A template with * inside takes the leading text
// in place of every star: index 4 turns Ф1Т[1]СТР*ГР3 into Ф1Т[1]СТР4ГР3. A template without a
// star gets the leading list through applyCycleToFormula.
QString GetNetTableCalculator::composeNetFormula(int index, const QString &templateFormula,
                                                 const QString &leadingFormula, bool rowDriven)
{
    const QString templ = templateFormula.trimmed();
    QString lead = leadingFormula.trimmed();
    if (lead.isEmpty() || lead == QLatin1String("*"))
        lead = QString::number(index);
    if (templ.isEmpty() || templ == QLatin1String("*"))
        return lead;
    if (templ.contains(QLatin1Char('*'))) {
        QString out = templ;
        out.replace(QLatin1Char('*'), lead);
        return out;
    }
    if (!looksLikeIndexList(lead))
        return templ;
    // A bare list does not say whether it means rows or columns, so the leading side decides: 1,2
    // becomes СТР[1,2] when rows lead and ГР[1,2] when columns do.
    const QString upperLead = lead.toUpper();
    if (!upperLead.startsWith(QStringLiteral("СТР")) && !upperLead.startsWith(QStringLiteral("ГР")))
        lead = (rowDriven ? QStringLiteral("СТР[") : QStringLiteral("ГР[")) + lead + QLatin1Char(']');
    return FormulaParserService::instance().applyCycleToFormula(templ, lead);
}

// Upper case, no spaces and bracketed table names are the form in which the callers cut operands
// and resolveReference caches them. No value means nothing was left of the formula, which both
// callers treat as zero.
std::optional<QString> GetNetTableCalculator::preparedNetFormula(int index, const QString &templateFormula,
                                                                 const QString &leadingFormula, bool rowDriven) const
{
    QString net = composeNetFormula(index, templateFormula, leadingFormula, rowDriven).toUpper();
    net.remove(QLatin1Char(' '));
    net = _parser.normalizeTableParenthesesToBrackets(net);
    if (net.trimmed().isEmpty())
        return std::nullopt;
    return net;
}

void GetNetTableCalculator::ensureMedicalTypeChildren()
{
    // The optional tells "not loaded" from "loaded and empty", so a type table without children is
    // not read again for each condition.
    if (_medicalTypeChildren)
        return;
    QHash<qint64, QList<qint64>> children;
    for (const SqlRow &row : query(_main, QStringLiteral("SELECT id, parent_id FROM medical_types"), {})) {
        if (row.isNull("parent_id"))
            continue;
        children[row.toInt("parent_id")].append(row.toInt("id"));
    }
    _medicalTypeChildren = std::move(children);
}

// Adds all types below the given ones: if 2 lies under 1 and 3 under 2, then {1} gives {1, 2, 3}.
// The result also serves as the visited set, so a loop in parent_id or a repeated id cannot make
// the walk endless.
QSet<qint64> GetNetTableCalculator::expandTypeIds(const QList<qint64> &ids)
{
    QSet<qint64> result;
    if (ids.isEmpty())
        return result;
    ensureMedicalTypeChildren();
    QList<qint64> stack;
    for (qint64 id : ids) {
        stack.append(id);
        while (!stack.isEmpty()) {
            const qint64 current = stack.takeLast();
            if (result.contains(current))
                continue;
            result.insert(current);
            const QList<qint64> kids = _medicalTypeChildren->value(current);
            for (auto it = kids.crbegin(); it != kids.crend(); ++it)
                stack.append(*it);
        }
    }
    return result;
}

QList<qint64> GetNetTableCalculator::selectTypes(const QList<NetHospital> &participants,
                                                 const CalculatedConditionRecord &condition)
{
    QList<qint64> out;
    // Left unset when the condition covers all types. A condition that neither covers all types
    // nor yields an id selects nobody.
    std::optional<QSet<qint64>> types;
    if (!condition.typesAll()) {
        const QList<qint64> ids = condition.parseTypeIds();
        if (ids.isEmpty())
            return out;
        types = expandTypeIds(ids);
    }
    // Keeps the order of the participants, and both tests must pass. An organisation with type 0
    // is taken when all types are allowed or 0 is among the ids.
    for (const NetHospital &h : participants) {
        if (types && !types->contains(h.medicalType))
            continue;
        if (condition.country && !h.country)
            continue;
        out.append(h.id);
    }
    return out;
}

// Brings the spellings of a table name to one form: Т[1000], Т(1000) and 1000 all become (1000).
// The loop strips nested pairs too, so ((1000)) ends the same way.
QString GetNetTableCalculator::tableNameForDb(const QString &text)
{
    QString t = text.toUpper().trimmed();
    if (t.startsWith(kTableMark))
        t = t.mid(1);
    while (t.size() >= 2
           && ((t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']')))
               || (t.startsWith(QLatin1Char('(')) && t.endsWith(QLatin1Char(')')))))
        t = t.mid(1, t.size() - 2).trimmed();
    return QLatin1Char('(') + t + QLatin1Char(')');
}

// Tries the name as given and then with the form mark taken off or put on: Ф12 is followed by 12,
// and 12 by Ф12. A hit is cached under the name asked for. A miss is not cached here, but
// resolveReference remembers the failed reference.
std::optional<qint64> GetNetTableCalculator::formIdByName(const QString &name)
{
    const auto cached = _formIds.constFind(name);
    if (cached != _formIds.cend())
        return cached.value();
    QStringList candidates{name};
    if (name.startsWith(kFormMark) && name.size() > 1)
        candidates.append(name.mid(1));
    else if (!name.isEmpty())
        candidates.append(QString(kFormMark) + name);
    for (const QString &c : candidates) {
        const SqlRows rows =
            query(_main, QStringLiteral("SELECT id FROM forms WHERE UPPER(TRIM(form_name)) = ? LIMIT 1"), {c});
        if (!rows.isEmpty()) {
            const qint64 id = rows[0].toInt("id");
            _formIds.insert(name, id);
            return id;
        }
    }
    return std::nullopt;
}

std::optional<GetNetTableCalculator::TableMeta> GetNetTableCalculator::tableMeta(qint64 formId,
                                                                                  const QString &tableName)
{
    // The form id belongs in the key because a table name is only looked up within its form.
    const QString key = QString::number(formId) + QLatin1Char('|') + tableName;
    const auto cached = _tableMetas.constFind(key);
    if (cached != _tableMetas.cend())
        return cached.value();
    // The other spelling, without the parentheses if the name has them and with them if not, so a
    // table stored as 1000 or as (1000) is found either way.
    const QString second = tableName.size() > 1 && tableName.startsWith(QLatin1Char('('))
            && tableName.endsWith(QLatin1Char(')'))
        ? tableName.mid(1, tableName.size() - 2)
        : QLatin1Char('(') + tableName + QLatin1Char(')');
    const SqlRows rows = query(_main,
                               QStringLiteral("SELECT id, fixed_rows, fixed_columns FROM form_tables WHERE form_id = ? "
                                              "AND UPPER(TRIM(table_name)) IN (?, ?) LIMIT 1"),
                               {formId, tableName, second});
    if (rows.isEmpty())
        return std::nullopt;
    const TableMeta meta{rows[0].toInt("id"), rows[0].toInt("fixed_rows")};
    _tableMetas.insert(key, meta);
    return meta;
}

// Needs a known form, a known table and at least one row and one column; if one is missing, the
// answer is empty and the operand adds nothing. That empty answer is cached as well, so an
// unusable reference is parsed and looked up once.
std::optional<GetNetTableCalculator::RefMeta> GetNetTableCalculator::resolveReference(const QString &text)
{
    const auto cached = _references.constFind(text);
    if (cached != _references.cend())
        return cached.value();
    std::optional<RefMeta> result;
    const QString prepared =
        _parser.normalizeTableParenthesesToBrackets(_parser.normalizeRowColBracketForm(text.trimmed()));
    const ParsedFormulaReference ref = _parser.parseFormulaOperand(prepared);
    const QString form = ref.formToken ? ref.formToken->trimmed().toUpper() : QString();
    if (!form.isEmpty() && ref.tableToken) {
        if (const auto formId = formIdByName(form)) {
            if (const auto table = tableMeta(*formId, tableNameForDb(*ref.tableToken))) {
                // Row numbers in a formula start after the fixed rows, while column numbers
                // include the fixed columns, so only rows take the fixed part in. With 4 fixed
                // rows, row 2 is stored as 7, and column 5 as 6. These are the coordinates put()
                // writes with.
                RefMeta meta{table->id, adds(ref.rows, table->fixedRows + 1), adds(ref.cols, 1)};
                if (!meta.rows.isEmpty() && !meta.columns.isEmpty())
                    result = std::move(meta);
            }
        }
    }
    _references.insert(text, result);
    return result;
}

// Sums the referenced cells over the organisations. The first two uses of the same table, year and
// organisation list each run a narrow query. The third reads the whole table's sums per cell into
// memory, and later operands with that list are added up from there without SQL.
double GetNetTableCalculator::getSum(const QString &part, const QList<qint64> &hospitalIds, int year)
{
    if (hospitalIds.isEmpty())
        return 0.0;
    const auto ref = resolveReference(part);
    if (!ref)
        return 0.0;
    const QString hospitals = jsonIds(hospitalIds);
    // The ids go into the key in their given order, so the same organisations in another order
    // count as a separate list.
    const QString listKey = QString::number(ref->tableId) + QLatin1Char('|') + QString::number(year)
        + QLatin1Char('|') + hospitals;
    auto sums = _sumsByCell.constFind(listKey);
    if (sums == _sumsByCell.cend() && ++_sumListUses[listKey] >= 3) {
        QHash<qint64, double> cells;
        // Column and row are packed into one 64-bit key, column in the upper half: column 2, row 5
        // gives 2 * 2^32 + 5. The lookup below must pack them in the same way.
        for (const SqlRow &row : query(_userData,
                                       QStringLiteral("SELECT \"column\", \"row\", SUM(data) AS data FROM ") + kData
                                           + QStringLiteral(" WHERE year = ? AND hospital_id IN (SELECT value FROM "
                                                            "json_each(?)) AND table_id = ? GROUP BY \"column\", \"row\""),
                                       {year, hospitals, ref->tableId}))
            cells.insert((row.toInt("column") << 32) | (row.toInt("row") & 0xFFFFFFFF), row.toDouble("data", 0.0));
        sums = _sumsByCell.insert(listKey, std::move(cells));
    }
    if (sums != _sumsByCell.cend()) {
        // Sets, because a number repeated in the reference must count once, as it does with IN in
        // the query further down; otherwise a sum would change once the cache takes over.
        const QSet<qint64> columns(ref->columns.begin(), ref->columns.end());
        const QSet<qint64> rows(ref->rows.begin(), ref->rows.end());
        double total = 0.0;
        for (qint64 c : columns)
            for (qint64 r : rows)
                total += sums->value((c << 32) | (r & 0xFFFFFFFF), 0.0);
        return total;
    }
    const SqlRows rows = query(
        _userData,
        QStringLiteral("SELECT SUM(data) AS data FROM ") + kData
            + QStringLiteral(" WHERE year = ? AND hospital_id IN (SELECT value FROM json_each(?)) AND table_id = ? "
                             "AND \"column\" IN (SELECT value FROM json_each(?)) "
                             "AND \"row\" IN (SELECT value FROM json_each(?))"),
        {year, hospitals, ref->tableId, jsonIds(ref->columns), jsonIds(ref->rows)});
    // SUM over no rows is NULL, which the default turns into 0.
    return rows.isEmpty() ? 0.0 : rows[0].toDouble("data", 0.0);
}

// The filter of getSum, grouped by organisation. One without stored rows is missing from the map,
// so valueByHospital sets its zeros beforehand.
QMap<qint64, double> GetNetTableCalculator::getSumByHospital(const QString &part, const QList<qint64> &hospitalIds,
                                                             int year)
{
    QMap<qint64, double> out;
    if (hospitalIds.isEmpty())
        return out;
    const auto ref = resolveReference(part);
    if (!ref)
        return out;
    const SqlRows rows = query(
        _userData,
        QStringLiteral("SELECT hospital_id, SUM(data) AS data FROM ") + kData
            + QStringLiteral(" WHERE year = ? AND hospital_id IN (SELECT value FROM json_each(?)) AND table_id = ? "
                             "AND \"column\" IN (SELECT value FROM json_each(?)) "
                             "AND \"row\" IN (SELECT value FROM json_each(?)) GROUP BY hospital_id"),
        {year, jsonIds(hospitalIds), ref->tableId, jsonIds(ref->columns), jsonIds(ref->rows)});
    for (const SqlRow &row : rows)
        out.insert(row.toInt("hospital_id"), row.toDouble("data", 0.0));
    return out;
}

QList<qint64> GetNetTableCalculator::getSubList(const CalculatedConditionRecord &condition,
                                                const QHash<qint64, bool> &countryMap,
                                                const QList<qint64> &hospitalIds, int year)
{
    QList<qint64> list;
    // Applies the condition's own country flag. This matters for the crossing condition, whose
    // flag selectTypes has not seen.
    for (qint64 id : hospitalIds)
        if (!condition.country || countryMap.value(id, false))
            list.append(id);
    QString text = condition.conditionText;
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char(' '));
    // Table names lose their round parentheses here because evalCondition takes every remaining (
    // as the start of a group. Upper-casing comes before the test for Ф, so a small ф is found
    // too.
    text = _parser.normalizeTableParenthesesToBrackets(text.toUpper());
    // A text that names no form has nothing to compare, so it does not restrict the list.
    if (text.isEmpty() || !text.contains(kFormMark))
        return list;
    return evalCondition(text, list, year);
}

// Resolves groups from the inside out: the first closing parenthesis and the last opening one
// before it enclose no other group. Each group is replaced by # and the ids it selects, so (A OR
// B) AND C, with 3 and 7 in the group, goes on as #3,7ANDC. Each pass removes one pair, and an
// unmatched parenthesis ends the loop.
QList<qint64> GetNetTableCalculator::evalCondition(QString text, const QList<qint64> &input, int year)
{
    while (text.contains(QLatin1Char('('))) {
        const qsizetype close = text.indexOf(QLatin1Char(')'));
        if (close < 0)
            break;
        const qsizetype open = text.lastIndexOf(QLatin1Char('('), close);
        if (open < 0)
            break;
        const QList<qint64> inner = evalAndOr(text.mid(open + 1, close - open - 1), input, year);
        QStringList ids;
        for (qint64 id : inner)
            ids << QString::number(id);
        // A group that selects nobody leaves a lone #, which evalLeaf reads as an empty list.
        // Without the mark it would be a leaf without Ф, which selects everyone.
        text = text.left(open) + QLatin1Char('#') + ids.join(QLatin1Char(',')) + text.mid(close + 1);
    }
    return evalAndOr(text, input, year);
}

// AND binds tighter than OR: the text is cut at OR first, the leaves of each part are intersected,
// and the parts are united. With A = {1}, B = {2, 3} and C = {3, 4}, A OR B AND C gives {1, 3}.
QList<qint64> GetNetTableCalculator::evalAndOr(const QString &text, const QList<qint64> &input, int year)
{
    QList<QList<qint64>> parts;
    for (const QString &orPart : splitByWord(text, QStringLiteral("OR"))) {
        const QStringList pieces = splitByWord(orPart, QStringLiteral("AND"));
        QList<qint64> acc = evalLeaf(pieces[0].trimmed(), input, year);
        for (qsizetype i = 1; i < pieces.size(); ++i) {
            // Each leaf is asked about the whole input and not just the ids left so far; its
            // cached answer can then serve the same leaf elsewhere.
            const QList<qint64> next = evalLeaf(pieces[i].trimmed(), input, year);
            const QSet<qint64> nextSet(next.begin(), next.end());
            QList<qint64> kept;
            for (qint64 id : acc)
                if (nextSet.contains(id))
                    kept.append(id);
            acc = std::move(kept);
        }
        parts.append(acc);
    }
    return sortedUnion(parts);
}

QList<qint64> GetNetTableCalculator::evalLeaf(const QString &rawLeaf, const QList<qint64> &input, int year)
{
    const QString leaf = rawLeaf.trimmed();
    if (leaf.startsWith(QLatin1Char('#'))) {
        QList<qint64> out;
        for (const QString &piece : leaf.mid(1).split(QLatin1Char(','))) {
            bool ok = false;
            const qint64 id = piece.trimmed().toLongLong(&ok);
            if (ok)
                out.append(id);
        }
        return out;
    }
    // A leaf that names no cell sets no limit and returns its input as it came.
    if (!leaf.contains(kFormMark))
        return input;
    // The answer depends on the organisations asked about and the year, so both belong in the key
    // next to the text.
    const QString cacheKey = leaf + QLatin1Char('|') + idsKey(input) + QLatin1Char('|') + QString::number(year);
    const auto cached = _leafAnswers.constFind(cacheKey);
    if (cached != _leafAnswers.cend())
        return cached.value();

    // Ф marks where the reference starts, and the first comparison sign after it ends it.
    // 5<Ф1Т[1]СТР1ГР3<=10 falls into the prefix 5<, the reference and the suffix <=10, so one leaf
    // can hold a lower and an upper bound.
    const qsizetype f = leaf.indexOf(kFormMark);
    const QString prefix = leaf.left(f);
    const QString rest = leaf.mid(f);
    qsizetype opAt = -1;
    for (qsizetype i = 0; i < rest.size(); ++i)
        if (rest[i] == QLatin1Char('<') || rest[i] == QLatin1Char('>') || rest[i] == QLatin1Char('=')) {
            opAt = i;
            break;
        }
    const QString reference = opAt < 0 ? rest : rest.left(opAt);
    const QString suffix = opAt < 0 ? QString() : rest.mid(opAt);

    // Stores an answer before returning it. The empty answers for unusable references and
    // operators go through here too, so they are not worked out again.
    auto answer = [&](QList<qint64> ids) {
        _leafAnswers.insert(cacheKey, ids);
        return ids;
    };
    const auto ref = resolveReference(reference);
    if (!ref || input.isEmpty())
        return answer({});

    // The comparison applies to single stored rows, not to their sum: an organisation qualifies
    // when one of the cells meets it. Values 3 and 4 do not satisfy >5, although they add up to 7.
    // Without a comparison, a stored row is enough.
    QString sql = QStringLiteral("SELECT DISTINCT hospital_id FROM ") + kData
        + QStringLiteral(" WHERE year = ? AND hospital_id IN (SELECT value FROM json_each(?)) AND table_id = ? "
                         "AND \"column\" IN (SELECT value FROM json_each(?)) "
                         "AND \"row\" IN (SELECT value FROM json_each(?))");
    // The values are bound by position, so the prefix operand must be appended before the suffix
    // operand, in the order their conditions join the statement.
    QVariantList args{year, jsonIds(input), ref->tableId, jsonIds(ref->columns), jsonIds(ref->rows)};

    static const QRegularExpression kSafePrefix(QStringLiteral("^(-?[0-9.,]+)([<>=]+)$"));
    static const QRegularExpression kSafeSuffix(QStringLiteral("^([<>=]+)(-?[0-9.,]+)$"));
    if (!prefix.isEmpty()) {
        const QRegularExpressionMatch m = kSafePrefix.match(prefix);
        if (m.hasMatch()) {
            const auto op = mappedOperator(m.captured(2));
            if (!op)
                return answer({});
            sql += QStringLiteral(" AND ? ") + *op + QStringLiteral(" data");
            args.append(operandValue(m.captured(1)));
        }
    }
    // An organisation without rows could never be found by data = 0, so exactly =0 is answered in
    // reverse: no filter on the value is added for it, and the organisations the query does not
    // find are returned. For input 1, 2, 3 with a row only for 2, the answer is 1 and 3. ==0 does
    // not take this path and compares stored rows.
    const bool zeroSuffix = suffix == QLatin1String("=0");
    if (!suffix.isEmpty() && !zeroSuffix) {
        const QRegularExpressionMatch m = kSafeSuffix.match(suffix);
        if (!m.hasMatch())
            return answer({});
        const auto op = mappedOperator(m.captured(1));
        if (!op)
            return answer({});
        sql += QStringLiteral(" AND data ") + *op + QStringLiteral(" ?");
        args.append(operandValue(m.captured(2)));
    }
    QList<qint64> found;
    for (const SqlRow &row : query(_userData, sql, args))
        found.append(row.toInt("hospital_id"));
    if (zeroSuffix) {
        const QSet<qint64> foundSet(found.begin(), found.end());
        QList<qint64> missing;
        for (qint64 id : input)
            if (!foundSet.contains(id))
                missing.append(id);
        return answer(missing);
    }
    std::sort(found.begin(), found.end());
    return answer(found);
}

// Finds for one cell what calculateTable would use: the cell's own condition if there is one,
// otherwise the row and column conditions together. No value means that neither exists. The
// selection steps repeat those of calculateTable and must change with them, or the breakdown would
// no longer match the stored cell.
std::optional<GetNetTableCalculator::ResolvedCell>
GetNetTableCalculator::resolveCell(qint64 c, qint64 r, qint64 tableId, const QList<NetHospital> &participants, int year)
{
    const QList<CalculatedConditionRecord> conditions = loadConditions(tableId);
    QHash<qint64, bool> countryMap;
    for (const NetHospital &h : participants)
        countryMap.insert(h.id, h.country);
    std::optional<CalculatedConditionRecord> cell;
    std::optional<CalculatedConditionRecord> rowCondition;
    std::optional<CalculatedConditionRecord> columnCondition;
    for (const CalculatedConditionRecord &k : conditions) {
        if (k.rowIndex == r && k.columnIndex == c)
            cell = k;
        else if (k.columnIndex == -1 && k.rowIndex == r)
            rowCondition = k;
        else if (k.rowIndex == -1 && k.columnIndex == c)
            columnCondition = k;
    }
    if (cell) {
        ResolvedCell resolved{*cell, QString(), true, int(r + 1), {}};
        const QList<qint64> selected = selectTypes(participants, *cell);
        if (!selected.isEmpty())
            resolved.hospitalIds = getSubList(*cell, countryMap, selected, year);
        return resolved;
    }
    if (!rowCondition || !columnCondition)
        return std::nullopt;
    const SqlRows scanRows = query(_main, QStringLiteral("SELECT scan FROM form_tables WHERE id = ?"), {tableId});
    const qint64 scan = scanRows.isEmpty() ? 0 : scanRows[0].toInt("scan", 0);
    const bool rowDriven = scan == 0;
    const CalculatedConditionRecord &lead = rowDriven ? *rowCondition : *columnCondition;
    const CalculatedConditionRecord &cross = rowDriven ? *columnCondition : *rowCondition;
    // The crossing condition supplies the aggregation type, the template formula and the koeff;
    // the leading one gives only its formula, its number and the first choice of organisations.
    // The early returns below leave hospitalIds empty, which breakdownCell turns into an empty
    // breakdown.
    ResolvedCell resolved{cross, lead.formula, rowDriven,
                          int(rowDriven ? lead.rowIndex + 1 : lead.columnIndex + 1), {}};
    QList<qint64> hospitals = selectTypes(participants, lead);
    if (hospitals.isEmpty())
        return resolved;
    if (!lead.conditionText.trimmed().isEmpty()) {
        hospitals = getSubList(lead, countryMap, hospitals, year);
        if (hospitals.isEmpty())
            return resolved;
    }
    resolved.hospitalIds = getSubList(cross, countryMap, hospitals, year);
    return resolved;
}

// Follows the steps of valueForCondition for each organisation separately; in a count, each adds
// 1. koeff is applied, but averaging and rounding are not: sums of 20 and 30 with koeff 10 give 2
// and 3, while the averaged and rounded cell shows 3. Shares therefore need not add up to such a
// cell.
QMap<qint64, double> GetNetTableCalculator::valueByHospital(const ResolvedCell &cell, int year)
{
    QMap<qint64, double> values;
    if (cell.hospitalIds.isEmpty())
        return values;
    if (cell.condition.calcType == CalculatedAggregationType::cnt) {
        for (qint64 id : cell.hospitalIds)
            values.insert(id, 1.0);
        return values;
    }
    const auto net = preparedNetFormula(cell.index, cell.condition.formula, cell.leadingFormula, cell.rowDriven);
    if (!net) {
        for (qint64 id : cell.hospitalIds)
            values.insert(id, 0.0);
        return values;
    }
    if (const auto number = readNumber(*net)) {
        for (qint64 id : cell.hospitalIds)
            values.insert(id, *number);
        return values;
    }
    // Each selected organisation starts at 0, so one without stored data still appears in the
    // result.
    for (qint64 id : cell.hospitalIds)
        values.insert(id, 0.0);
    qsizetype start = 0;
    QChar sign = QLatin1Char('+');
    // The same cutting into signed operands as in valueForCondition; both loops must read a
    // formula alike.
    for (qsizetype i = 0; i <= net->size(); ++i) {
        if (i == net->size() || net->at(i) == QLatin1Char('+') || net->at(i) == QLatin1Char('-')) {
            const QMap<qint64, double> sums = getSumByHospital(net->mid(start, i - start), cell.hospitalIds, year);
            for (auto it = sums.cbegin(); it != sums.cend(); ++it)
                if (values.contains(it.key()))
                    values[it.key()] += sign == QLatin1Char('-') ? -it.value() : it.value();
            if (i < net->size())
                sign = net->at(i);
            start = i + 1;
        }
    }
    const double koeff = cell.condition.koeff == 0 ? 1.0 : double(cell.condition.koeff);
    for (auto it = values.begin(); it != values.end(); ++it)
        it.value() /= koeff;
    return values;
}

NetCellBreakdown GetNetTableCalculator::breakdownCell(qint64 columnIndex, qint64 rowIndex, qint64 tableId,
                                                      const QList<NetHospital> &participants, int year)
{
    const auto resolved = resolveCell(columnIndex, rowIndex, tableId, participants, year);
    if (!resolved || resolved->hospitalIds.isEmpty())
        return {};
    NetCellBreakdown out;
    out.valueByHospital = valueByHospital(*resolved, year);
    // Evaluated conditions return ids in ascending order, so the participants are walked once more
    // to list the organisations in the report's order.
    const QSet<qint64> chosen(resolved->hospitalIds.begin(), resolved->hospitalIds.end());
    for (const NetHospital &h : participants)
        if (chosen.contains(h.id))
            out.hospitalIds.append(h.id);
    return out;
}
