/*
 * Gathers the texts of a control review prompt: catalogues of table cells, uncovered cells, one
 * section per control and neighbouring axis lines for the glossary. It looks up tables and titles
 * in the year's database, has operands decoded, and leaves the final wording to
 * control_ai_sections. Titles, axis cells and decodings are cached in members for the life of the
 * builder, so later edits to the database do not show in an existing one. m_queries counts the
 * lookups made, and a cache hit adds nothing to it.
 */
#include "features/ai_review/data/control_ai_prompt_builder.h"

#include "core/database/local_database.h"
#include "features/ai_review/domain/control_ai_prompt_sections.h"
#include "features/form_controls/domain/control_validator.h"
#include "features/form_data_entry/domain/control_ai_cell_coverage.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/services/formula/formula_parser_service.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <exception>

namespace {

// Gives names the form in which they are compared here and bound to the queries. A missing name
// and a blank one both become empty.
QString upperTrim(const std::optional<QString> &text) { return text.value_or(QString()).trimmed().toUpper(); }

// The type the formula parser expects. The return after the switch covers a value outside the
// three enumerators.
FormulaControlType controlTypeOf(FormControlKind kind)
{
    switch (kind) {
    case FormControlKind::intraTable: return FormulaControlType::intraTable;
    case FormControlKind::interTable: return FormulaControlType::interTable;
    case FormControlKind::interForm: return FormulaControlType::interForm;
    }
    return FormulaControlType::interForm;
}

// The matching type for the decoder, where a control between forms is decoded as direct.
FormulaDecodeControlKind decodeKindOf(FormControlKind kind)
{
    switch (kind) {
    case FormControlKind::intraTable: return FormulaDecodeControlKind::intraTable;
    case FormControlKind::interTable: return FormulaDecodeControlKind::interTable;
    case FormControlKind::interForm: return FormulaDecodeControlKind::direct;
    }
    return FormulaDecodeControlKind::direct;
}

// True only when both names are present and not blank, so after this test callers may dereference
// formName and tableName without a further check.
bool isIntraWithNames(const ControlAiBatchItem &item)
{
    return item.first == FormControlKind::intraTable && !upperTrim(item.second.formName).isEmpty()
           && !upperTrim(item.second.tableName).isEmpty();
}

// Both bound names must already be trimmed and upper-cased, as the columns are in the comparison.
// Of several matches the lowest id wins. The two counts cover the entire grid, fixed rows and
// columns included.
const QString kTableByFormAndName = QStringLiteral(
    "SELECT t.id, t.fixed_rows, t.fixed_columns, "
    "(SELECT COUNT(*) FROM table_columns c WHERE c.table_id = t.id) AS column_count, "
    "(SELECT COUNT(*) FROM table_rows r WHERE r.table_id = t.id) AS row_count "
    "FROM form_tables t JOIN forms f ON f.id = t.form_id "
    "WHERE UPPER(TRIM(f.form_name)) = ? AND UPPER(TRIM(t.table_name)) = ? ORDER BY t.id LIMIT 1");

} // namespace

ControlAiPromptBuilder::ControlAiPromptBuilder(LocalDatabase &database)
    : m_db(database), m_decoder(database), m_titles(database)
{
}

// Title of a data row, with dataRow counted from 1 below the fixed rows. The side cells are loaded
// once per table and reused for its other rows. The cache key is the table alone, so fixedColumns
// must be the same at each call for one table.
QString ControlAiPromptBuilder::rowTitle(qint64 tableId, int fixedColumns, int fixedRows, int dataRow)
{
    auto it = m_sideCells.find(tableId);
    if (it == m_sideCells.end()) {
        ++m_queries;
        it = m_sideCells.insert(tableId, m_titles.loadSideTitleCells(tableId, fixedColumns));
    }
    return TableAxisTitleResolver::rowTitleFromCells(*it, fixedColumns, fixedRows, dataRow);
}

// Counterpart of rowTitle for columns, with its own cache of header cells. Here gridColumn counts
// from 1 across the entire grid, fixed columns included, and fixedRows must not vary for one
// table.
QString ControlAiPromptBuilder::colTitle(qint64 tableId, int fixedRows, int gridColumn)
{
    auto it = m_headerCells.find(tableId);
    if (it == m_headerCells.end()) {
        ++m_queries;
        it = m_headerCells.insert(tableId, m_titles.loadHeaderTitleCells(tableId, fixedRows));
    }
    return TableAxisTitleResolver::colTitleFromCells(*it, fixedRows, gridColumn);
}

// Lists the data cells row by row, stopping at 200 lines. With 3 data columns that is 66 full rows
// and two cells of row 67. A table with no data rows or columns gives an empty string.
QString ControlAiPromptBuilder::buildTableCellCatalogSection(int fixedColumns, int fixedRows, qint64 tableId,
                                                             int columnCount, int rowCount)
{
    // Columns are named by their grid number everywhere, as ГР counts them,
    // so the number after "гр.", the grid column and its title agree.
    QStringList lines;
    const int dataRows = rowCount - fixedRows;
    const int dataColumns = columnCount - fixedColumns;
    // The limit is tested in both loops: the inner test stops in the middle of a row, the outer
    // one avoids loading a title for a row that would get no line.
    for (int i = 1; i <= dataRows && lines.size() < 200; ++i) {
        const QString row = rowTitle(tableId, fixedColumns, fixedRows, i);
        for (int k = 1; k <= dataColumns && lines.size() < 200; ++k) {
            // With 2 fixed columns, data column 1 is grid column 3. Rows differ: i stays the data
            // number, and fixedRows + i is passed beside it as the grid row.
            const int grid = fixedColumns + k;
            lines << control_ai_sections::cellCatalogLine(i, grid, fixedRows + i, grid, row,
                                                          colTitle(tableId, fixedRows, grid));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

// Writes one catalogue block for each distinct table named by the batch's intra-table controls, in
// the order of first mention. Controls whose form or table cannot be found are passed over, and
// the result is empty when none is left.
QString ControlAiPromptBuilder::buildTableCatalogForControls(const ControlAiBatch &items,
                                                             const ControlValidationContext &context)
{
    QStringList tables;
    QSet<qint64> listed;
    for (const ControlAiBatchItem &item : items) {
        // At most 12 tables are listed. Only tables that were found count toward this, not skipped
        // controls.
        if (listed.size() >= 12)
            break;
        if (!isIntraWithNames(item))
            continue;
        const QString formName = item.second.formName->trimmed();
        const QString tableName = item.second.tableName->trimmed();
        // The form id comes from the validation context, so a form absent there is skipped without
        // a query.
        const auto formId = context.formIdByUpperName.constFind(formName.toUpper());
        if (formId == context.formIdByUpperName.constEnd())
            continue;
        ++m_queries;
        const SqlRows rows = m_db.rawQuery(
            QStringLiteral("SELECT t.id, t.fixed_rows, t.fixed_columns, "
                           "(SELECT COUNT(*) FROM table_columns c WHERE c.table_id = t.id) AS column_count, "
                           "(SELECT COUNT(*) FROM table_rows r WHERE r.table_id = t.id) AS row_count "
                           "FROM form_tables t WHERE t.form_id = ? AND UPPER(TRIM(t.table_name)) = ? "
                           "ORDER BY t.id LIMIT 1"),
            {*formId, tableName.toUpper()});
        if (rows.isEmpty())
            continue;
        const qint64 tableId = rows[0].value("id").toLongLong();
        // Repeats are recognised by table id, after the lookup, so differently written names of
        // one table still yield one block. The heading uses the names as the first control spells
        // them.
        if (listed.contains(tableId))
            continue;
        listed.insert(tableId);
        tables << QStringLiteral("### Таблица ") + tableName + QStringLiteral(" (форма ") + formName
                      + QStringLiteral(")\nстр.i / гр.j — индекс области данных (как СТР/ГР); в скобках в списке "
                                       "ячеек — полная сетка макета.\n")
                      + buildTableCellCatalogSection(rows[0].value("fixed_columns").toInt(),
                                                     rows[0].value("fixed_rows").toInt(), tableId,
                                                     rows[0].value("column_count").toInt(),
                                                     rows[0].value("row_count").toInt());
    }
    return tables.join(QStringLiteral("\n\n"));
}

// Describes the data cells that no control of the batch covers. The answer makes sense for one
// table only, so a batch that is empty, mixes tables or holds another kind of control gives
// nullopt, as does a table or layout that cannot be found.
std::optional<QString> ControlAiPromptBuilder::uncoveredSectionForIntraTableBatch(FormTableLayoutLoader &layoutLoader,
                                                                                  const ControlAiBatch &batch)
{
    if (batch.isEmpty() || !isIntraWithNames(batch.first()))
        return std::nullopt;
    const QString form = upperTrim(batch.first().second.formName);
    const QString table = upperTrim(batch.first().second.tableName);
    QList<ControlRecord> records;
    for (const ControlAiBatchItem &item : batch) {
        // The first item sets the form and table; a single item that differs ends the attempt,
        // because its cells would be measured against the wrong layout.
        if (item.first != FormControlKind::intraTable || upperTrim(item.second.formName) != form
            || upperTrim(item.second.tableName) != table)
            return std::nullopt;
        records.append(item.second);
    }
    ++m_queries;
    const SqlRows rows = m_db.rawQuery(kTableByFormAndName, {form, table});
    if (rows.isEmpty())
        return std::nullopt;
    // The query supplies just the id; the layout itself comes from the loader.
    const std::optional<FormTableLayoutForEntry> layout = layoutLoader.loadTableLayout(rows[0].value("id").toLongLong());
    if (!layout)
        return std::nullopt;
    return control_ai_sections::uncoveredSection(ControlAiCellCoverage::uncoveredDataCells(*layout, records));
}

// Looks up a form's title once per normalised name. An unknown form, an empty title and a failed
// query are all cached as an empty string and returned as nullopt, so none of them is asked for
// again.
std::optional<QString> ControlAiPromptBuilder::formTitle(const QString &formName)
{
    const QString key = formName.trimmed().toUpper();
    if (key.isEmpty())
        return std::nullopt;
    auto it = m_formTitles.constFind(key);
    if (it == m_formTitles.constEnd()) {
        QString title;
        try {
            ++m_queries;
            const SqlRows rows = m_db.rawQuery(
                QStringLiteral("SELECT title FROM forms WHERE UPPER(TRIM(form_name)) = ? ORDER BY id LIMIT 1"), {key});
            if (!rows.isEmpty())
                title = rows[0].value("title").toString().trimmed();
        } catch (const std::exception &) {
            // A title only adds context to the prompt, so a failed lookup leaves it out instead of
            // stopping the section.
            title.clear();
        }
        it = m_formTitles.insert(key, title);
    }
    return it->isEmpty() ? std::nullopt : std::optional<QString>(*it);
}

// Works as formTitle does, with the form and table names together as the cache key. Both must be
// non-blank, since a table name alone does not identify a table.
std::optional<QString> ControlAiPromptBuilder::tableTitle(const QString &formName, const QString &tableName)
{
    const QString form = formName.trimmed().toUpper();
    const QString table = tableName.trimmed().toUpper();
    if (form.isEmpty() || table.isEmpty())
        return std::nullopt;
    const QString key = form + QLatin1Char('|') + table;
    auto it = m_tableTitles.constFind(key);
    if (it == m_tableTitles.constEnd()) {
        QString title;
        try {
            // Counted before the query runs, so a lookup that throws is counted as well.
            ++m_queries;
            const SqlRows rows = m_db.rawQuery(
                QStringLiteral("SELECT t.title FROM form_tables t JOIN forms f ON f.id = t.form_id "
                               "WHERE UPPER(TRIM(f.form_name)) = ? AND UPPER(TRIM(t.table_name)) = ? "
                               "ORDER BY t.id LIMIT 1"),
                {form, table});
            if (!rows.isEmpty())
                title = rows[0].value("title").toString().trimmed();
        } catch (const std::exception &) {
            title.clear();
        }
        it = m_tableTitles.insert(key, title);
    }
    return it->isEmpty() ? std::nullopt : std::optional<QString>(*it);
}

// Returns a readable form of one operand, or the operand itself when there is nothing to decode or
// decoding fails. Blank text and plain numbers such as 12.5 return at once, without touching the
// cache.
QString ControlAiPromptBuilder::decodeOperand(const QString &rawOperand, FormControlKind kind,
                                              const std::optional<QString> &form, const std::optional<QString> &table)
{
    static const QRegularExpression number(QStringLiteral("^[0-9.]+$"));
    static const QRegularExpression formDigit(QStringLiteral("Ф[0-9]"));
    const QString operand = rawOperand.trimmed();
    if (operand.isEmpty() || number.match(operand).hasMatch())
        return operand;
    const FormulaParserService &parser = FormulaParserService::instance();
    // Built from the operand with its brackets normalised, so spellings that normalise alike share
    // an entry. Kind, form and table belong to the key because they are also inputs of the
    // decoder.
    const QString key = control_ai_sections::operandDecodeCacheKey(
        kind, form, table, parser.normalizeTableParenthesesToBrackets(operand));
    if (const auto it = m_decodeCache.constFind(key); it != m_decodeCache.constEnd())
        return *it;
    const QString upper = operand.toUpper();
    QString decoding = operand;
    // Only an operand with a table, row, column or numbered form marker goes to the decoder. The
    // test uses the upper-cased text, so "ф30" matches through "Ф3"; anything else keeps its own
    // text.
    if (upper.contains(QStringLiteral("Т[")) || upper.contains(QStringLiteral("Т(")) || upper.contains(QStringLiteral("СТР"))
        || upper.contains(QStringLiteral("ГР")) || formDigit.match(upper).hasMatch()) {
        try {
            ++m_queries;
            const QString text = m_decoder.decode({operand, decodeKindOf(kind), form, table}).decodeText.trimmed();
            if (!text.isEmpty())
                decoding = text;
        } catch (const std::exception &) {
            // The failure is cached too, through the insert below, so an operand that cannot be
            // decoded is tried once.
            decoding = operand;
        }
    }
    m_decodeCache.insert(key, decoding);
    return decoding;
}

// Produces one entry for each operand of an expression. Brackets are normalised and the formula is
// prepared before splitting, so the parts are those of the prepared formula and may differ from
// the text in the record.
QString ControlAiPromptBuilder::sideDecodings(const std::optional<QString> &form, FormControlKind kind,
                                              const QString &expression, const std::optional<QString> &table)
{
    const FormulaParserService &parser = FormulaParserService::instance();
    const QString prepared = parser.prepareFormulaForCheck(parser.normalizeTableParenthesesToBrackets(expression),
                                                           controlTypeOf(kind), form.value_or(QString()).trimmed(),
                                                           control_ai_sections::tableInnerForPrepare(
                                                               table.value_or(QString())));
    QStringList lines;
    for (const QString &rawPart : parser.splitExpressionByOperators(prepared)) {
        const QString part = rawPart.trimmed();
        // Operators, and a lone x in either case, carry no reference to explain.
        if (part.isEmpty() || part == QStringLiteral("+") || part == QStringLiteral("-") || part == QStringLiteral("*")
            || part == QStringLiteral("/") || part.compare(QStringLiteral("x"), Qt::CaseInsensitive) == 0)
            continue;
        static const QRegularExpression number(QStringLiteral("^[0-9.]+$"));
        // A bare number needs no decoding and is listed as such: 5 becomes "- число: 5".
        if (number.match(part).hasMatch()) {
            lines << QStringLiteral("- число: ") + part;
            continue;
        }
        const QString decoding = decodeOperand(part, kind, form, table);
        // With an active glossary, a decoding that has axis headers is cut into row and column
        // lines and written through the glossary. If the cut yields no lines, control falls
        // through to the plain form below, so the operand is still listed.
        if (m_glossary.isActive() && control_ai_sections::decodingHasAxisHeader(decoding)
            && control_ai_sections::operandMayProduceAxisSlices(part, decoding)) {
            const control_ai_sections::AxisSlices slices = control_ai_sections::sliceDecodedAxes(decoding);
            if (!slices.rowLines.isEmpty() || !slices.columnLines.isEmpty()) {
                lines << control_ai_sections::labelledOperand(m_glossary, kind, form, table, part, slices);
                continue;
            }
        }
        lines << control_ai_sections::plainOperand(part, decoding);
    }
    // An expression without operands, such as an empty cycl, gets a visible placeholder instead of
    // a blank passage.
    return lines.isEmpty() ? QStringLiteral("(нет операндов)") : lines.join(QLatin1Char('\n'));
}

// Collects everything the section of one control shows and lets control_ai_sections word it. The
// validator's verdict is part of the content: a control that fails validation still gets its
// titles and decodings.
QString ControlAiPromptBuilder::buildControlSection(FormControlKind kind, const ControlRecord &record,
                                                    const ControlValidationContext &context,
                                                    ControlValidator &validator)
{
    control_ai_sections::ControlSectionInput in;
    in.kind = kind;
    in.record = record;
    try {
        in.valid = validator.validate(record, context, kind);
        // lastError belongs to the validate call just made, so it is read before the validator is
        // used again.
        if (!in.valid)
            in.validatorError = validator.lastError().value_or(QString());
    } catch (const std::exception &e) {
        // An exception during validation is reported as an invalid control with its message, so
        // one control cannot stop the others.
        in.valid = false;
        in.validatorError = QString::fromUtf8(e.what());
    }
    if (record.formName)
        in.formTitle = formTitle(*record.formName);
    if (record.formName && record.tableName)
        in.tableTitle = tableTitle(*record.formName, *record.tableName);
    in.leftDecoding = sideDecodings(record.formName, kind, record.leftExpression, record.tableName);
    in.rightDecoding = sideDecodings(record.formName, kind, record.rightExpression, record.tableName);
    in.cyclDecoding = sideDecodings(record.formName, kind, record.cycl, record.tableName);
    return control_ai_sections::controlSection(in);
}

// Finds a table by its names and works out the size of its data area. Unlike the title lookups it
// catches nothing, so a failed query reaches the caller.
std::optional<ControlAiPromptBuilder::TableAxisMeta> ControlAiPromptBuilder::loadTableAxisMeta(const QString &formName,
                                                                                              const QString &tableName)
{
    ++m_queries;
    const SqlRows rows = m_db.rawQuery(kTableByFormAndName, {formName.trimmed().toUpper(), tableName.trimmed().toUpper()});
    if (rows.isEmpty())
        return std::nullopt;
    TableAxisMeta meta;
    meta.tableId = rows[0].value("id").toLongLong();
    meta.fixedRows = rows[0].value("fixed_rows").toInt();
    meta.fixedColumns = rows[0].value("fixed_columns").toInt();
    // The count includes the fixed rows: 12 rows with 2 fixed leave 10 data rows. Columns are
    // reckoned likewise.
    meta.dataRows = rows[0].value("row_count").toInt() - meta.fixedRows;
    meta.dataColumns = rows[0].value("column_count").toInt() - meta.fixedColumns;
    // A table without a data area is treated as not found, so callers can rely on both sizes being
    // at least 1.
    if (meta.tableId == 0 || meta.dataRows <= 0 || meta.dataColumns <= 0)
        return std::nullopt;
    return meta;
}

// Offers the glossary further row and column lines of the tables in the batch, so that the model
// sees what lies around the cells in use. A batch on one table offers all its rows and columns;
// with several tables, only those within radius of a mentioned index. Each table may add up to
// maxPerTable lines. Without an active glossary nothing happens.
void ControlAiPromptBuilder::appendBatchAxisNeighbors(const ControlAiBatch &items, int maxPerTable, int radius)
{
    if (!m_glossary.isActive() || items.isEmpty())
        return;
    struct Group {
        QString form;
        QString table;
        FormControlKind kind;
        QList<ControlRecord> records;
    };
    QList<Group> groups;
    // Holds positions rather than pointers, because groups may reallocate as it grows. The
    // position is taken before the append, when the size is the index of the new element.
    QHash<QString, qsizetype> groupIndex;
    for (const ControlAiBatchItem &item : items) {
        if (!isIntraWithNames(item))
            continue;
        // Grouping ignores case and outer spaces, while the group keeps the names as its first
        // control spells them.
        const QString key = upperTrim(item.second.formName) + QLatin1Char('|') + upperTrim(item.second.tableName);
        auto it = groupIndex.constFind(key);
        if (it == groupIndex.constEnd()) {
            it = groupIndex.insert(key, groups.size());
            groups.append({item.second.formName->trimmed(), item.second.tableName->trimmed(), item.first, {}});
        }
        groups[*it].records.append(item.second);
    }
    // Counted before the tables are looked up: two groups, one of which is then not found, still
    // use the radius.
    const bool singleTable = groups.size() == 1;
    for (const Group &group : groups) {
        const std::optional<TableAxisMeta> meta = loadTableAxisMeta(group.form, group.table);
        if (!meta)
            continue;
        const int firstColumn = meta->fixedColumns + 1;
        const int lastColumn = meta->fixedColumns + meta->dataColumns;
        // Expands each mentioned index by radius on both sides, within the bounds. Mentions 1 and
        // 9 with radius 2 in 1 to 10 give 1, 2, 3, 7, 8, 9, 10. The set merges overlaps, and a
        // negative radius yields nothing.
        const auto widen = [radius](const QList<int> &mentioned, int low, int high) {
            QSet<int> out;
            if (radius < 0)
                return QList<int>();
            for (int n : mentioned)
                for (int v = std::max(low, n - radius); v <= std::min(high, n + radius); ++v)
                    out.insert(v);
            // QSet has no defined order, so the numbers are sorted to keep the offers ascending
            // and the same from run to run.
            QList<int> sorted(out.begin(), out.end());
            std::sort(sorted.begin(), sorted.end());
            return sorted;
        };
        QList<int> rows;
        QList<int> cols;
        if (singleTable) {
            for (int r = 1; r <= meta->dataRows; ++r)
                rows << r;
            for (int c = firstColumn; c <= lastColumn; ++c)
                cols << c;
        } else {
            // The bounds differ on purpose: rows are numbered within the data area from 1, columns
            // by grid number, starting after the fixed columns.
            rows = widen(control_ai_axis::mentionedIndices(group.records, ControlAiAxisKind::row), 1, meta->dataRows);
            cols = widen(control_ai_axis::mentionedIndices(group.records, ControlAiAxisKind::col), firstColumn,
                         lastColumn);
        }
        const QString context = control_ai_axis::tableContextKey(group.kind, group.form, group.table);
        int added = 0;
        qsizetype ri = 0;
        qsizetype ci = 0;
        // Rows and columns take turns so that a small limit is shared between them: with
        // maxPerTable 3 and all lines accepted, it goes row, column, row. When one list runs out,
        // the other continues alone.
        while ((ri < rows.size() || ci < cols.size()) && added < maxPerTable) {
            if (ri < rows.size()) {
                const int r = rows[ri++];
                const QString title = rowTitle(meta->tableId, meta->fixedColumns, meta->fixedRows, r);
                // A row without a title is still offered, as its bare number, for example "стр.5".
                const QString line = QStringLiteral("стр.") + QString::number(r)
                                     + (title.isEmpty() ? QString() : QLatin1Char(' ') + title);
                // Only a line the glossary accepts uses up the allowance; a refused one lets the
                // loop go further along the axis.
                if (m_glossary.addNeighbour(ControlAiAxisKind::row, context, line))
                    ++added;
            }
            // The limit is tested again because the row just added may have reached it.
            if (ci < cols.size() && added < maxPerTable) {
                const int c = cols[ci++];
                const QString title = colTitle(meta->tableId, meta->fixedRows, c);
                const QString line = QStringLiteral("гр.") + QString::number(c)
                                     + (title.isEmpty() ? QString() : QLatin1Char(' ') + title);
                if (m_glossary.addNeighbour(ControlAiAxisKind::col, context, line))
                    ++added;
            }
        }
    }
}
