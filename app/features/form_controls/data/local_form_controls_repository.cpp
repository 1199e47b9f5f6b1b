/*
 * Keeps the control rules in the controls table of the year's database and reads the form
 * catalogue beside them. A control's kind has no column: boundNames expresses it through form_name
 * and table_name, both bound for intra-table, only the form for inter-table and neither for
 * inter-form, and loadControls finds each kind by the same pattern. Inter-form controls are
 * therefore tied to a form only by the text of their expressions, searched with LIKE. Inserts,
 * updates and imports share insertArgs, lists share rowToRecord, and imports and replacements run
 * in a transaction.
 */
#include "features/form_controls/data/local_form_controls_repository.h"

#include "core/database/local_database.h"
#include "core/database/record_lookup.h"
#include "core/utils/app_error.h"
#include "features/form_controls/domain/control_validator.h"

#include <QVariant>

namespace {

// A query that feeds rowToRecord must select all of these, as ControlColumns looks each one up by
// name; their order in the SELECT is free.
const QString kColumns = QStringLiteral(
    "id, form_name, table_name, left_expression, right_expression, relation, cycl, comment, origin, user_name");
const QString kSelect = QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM controls");
// Nine placeholders in the order of insertArgs. The id is left out, so the database assigns it.
const QString kInsert = QStringLiteral(
    "INSERT INTO controls (form_name, table_name, left_expression, right_expression, relation, cycl, comment, "
    "origin, user_name) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
// Takes five values from formMatchArgs: the form name, then one pattern for both sides and the
// other pattern for both sides. Its top level is an OR, so joining it to a further condition with
// AND needs parentheses around the whole.
const QString kFormMatchWhere = QStringLiteral(
    "form_name = ? OR (form_name IS NULL AND ((left_expression LIKE ? ESCAPE '\\' OR right_expression LIKE ? "
    "ESCAPE '\\') OR (left_expression LIKE ? ESCAPE '\\' OR right_expression LIKE ? ESCAPE '\\')))");
// The same pattern is bound twice, once per side, so each use adds two arguments.
const QString kLikePair = QStringLiteral("(left_expression LIKE ? ESCAPE '\\' OR right_expression LIKE ? ESCAPE '\\')");

QVariant optionalText(const std::optional<QString> &value)
{
    // An absent text becomes a null QVariant, stored as NULL, which the IS NULL tests of the
    // queries rely on.
    return value ? QVariant(*value) : QVariant();
}

// Reads by name, for a query that selects fewer columns than kColumns and so cannot use
// ControlColumns.
QString requiredText(const SqlRow &row, const char *column)
{
    const QVariant v = row.value(column);
    if (v.isNull())
        throw AppError(QStringLiteral("type 'Null' is not a subtype of type 'String' (%1)").arg(QLatin1String(column)),
                       AppError::Kind::InvalidArgument);
    return v.toString();
}

// The columns of a control row, found once per result: lists run to tens
// of thousands of rows, and a look-up by name per value would dominate.
struct ControlColumns {
    // index[i] is the place of names[i] in the result. rowToRecord and its helpers refer to
    // columns by i, so reordering names means renumbering the calls there.
    int index[10];
    static constexpr const char *names[10] = {"id",   "form_name", "table_name", "left_expression", "right_expression",
                                              "relation", "cycl", "comment", "origin", "user_name"};
    explicit ControlColumns(const SqlRow &row)
    {
        for (int i = 0; i < 10; ++i)
            index[i] = row.indexOf(names[i]);
    }
};

QString requiredAt(const SqlRow &row, const ControlColumns &c, int i)
{
    const QVariant v = row.value(c.index[i]);
    if (v.isNull())
        throw AppError(QStringLiteral("type 'Null' is not a subtype of type 'String' (%1)")
                           .arg(QLatin1String(ControlColumns::names[i])),
                       AppError::Kind::InvalidArgument);
    return v.toString();
}

std::optional<QString> optionalAt(const SqlRow &row, const ControlColumns &c, int i)
{
    const QVariant v = row.value(c.index[i]);
    return v.isNull() ? std::nullopt : std::optional<QString>(v.toString());
}

// The numbers are positions in ControlColumns::names. Form, table, origin and user may be NULL; a
// NULL in another column throws, so a single such row fails the whole list.
ControlRecord rowToRecord(const SqlRow &row, const ControlColumns &c)
{
    ControlRecord r;
    const QVariant id = row.value(c.index[0]);
    if (id.isNull())
        throw AppError(QStringLiteral("type 'Null' is not a subtype of type 'int' (id)"),
                       AppError::Kind::InvalidArgument);
    r.id = id.toLongLong();
    r.formName = optionalAt(row, c, 1);
    r.tableName = optionalAt(row, c, 2);
    r.leftExpression = requiredAt(row, c, 3);
    r.rightExpression = requiredAt(row, c, 4);
    r.relation = requiredAt(row, c, 5);
    r.cycl = requiredAt(row, c, 6);
    r.comment = requiredAt(row, c, 7);
    r.origin = form_control_origin::fromDbValue(optionalAt(row, c, 8));
    r.userName = optionalAt(row, c, 9);
    return r;
}

ControlRecord rowToRecord(const SqlRow &row)
{
    return rowToRecord(row, ControlColumns(row));
}

// Column places are taken from the first row and reused, since the rows of one result share their
// columns. The empty check has to come before first(), which needs a row.
QList<ControlRecord> rowsToRecords(const SqlRows &rows)
{
    QList<ControlRecord> out;
    if (rows.isEmpty())
        return out;
    out.reserve(rows.size());
    const ControlColumns columns(rows.first());
    for (const SqlRow &row : rows)
        out.append(rowToRecord(row, columns));
    return out;
}

// form_name and table_name as the kind binds them.
std::pair<QVariant, QVariant> boundNames(const ControlRecord &record, FormControlKind kind)
{
    // Form names are stored upper-cased and loadControls upper-cases the name it looks for, so a
    // plain = in SQL matches whatever case was typed. The table name is stored as given.
    const QVariant form = record.formName ? QVariant(record.formName->toUpper()) : QVariant();
    switch (kind) {
    case FormControlKind::intraTable: return {form, optionalText(record.tableName)};
    case FormControlKind::interTable: return {form, QVariant()};
    // Both names are dropped even if the record has them: a NULL form_name is what marks an
    // inter-form control, and its forms are read from the expressions.
    case FormControlKind::interForm: return {QVariant(), QVariant()};
    }
    return {QVariant(), QVariant()};
}

QVariantList insertArgs(const ControlRecord &record, FormControlKind kind)
{
    const auto [form, table] = boundNames(record, kind);
    // The order is that of kInsert and of the UPDATE in updateControl; a column added or moved
    // here must be changed in both.
    return {form,           table,          record.leftExpression, record.rightExpression,
            record.relation, record.cycl,   record.comment,        form_control_origin::dbValue(record.origin),
            optionalText(record.userName)};
}

// The patterns end the form name with the table letter: for Ф1 they are %Ф1т% and %Ф1Т%, so
// Ф11т[2] is not taken for a reference to Ф1. Both cases of the letter are needed because SQLite's
// LIKE by default ignores case only for ASCII letters.
QVariantList formMatchArgs(const QString &formName)
{
    const QString form = formName.toUpper();
    const QString e = LocalFormControlsRepository::escapeLikeArgument(form);
    const QString lower = QStringLiteral("%") + e + QStringLiteral("т%");
    const QString upper = QStringLiteral("%") + e + QStringLiteral("Т%");
    return {form, lower, lower, upper, upper};
}

// Adds one term and two arguments per pattern, which keeps placeholders and args in step; an empty
// list adds no condition. The sql passed in must end with a space, and the added text ends with
// one as well.
void appendExpressionLikeOr(QString &sql, QVariantList &args, const QStringList &patterns)
{
    QStringList terms;
    for (const QString &p : patterns) {
        terms.append(kLikePair);
        args << p << p;
    }
    if (!terms.isEmpty())
        sql += QStringLiteral("AND (") + terms.join(QStringLiteral(" OR ")) + QStringLiteral(") ");
}

} // namespace

QString LocalFormControlsRepository::escapeLikeArgument(const QString &text)
{
    QString out = text;
    // The backslash goes first: doubled later, it would also double the ones put before % and _
    // and undo their escaping. So a_b becomes a\_b, which matches only a literal underscore.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    out.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    out.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return out;
}

// Expressions may hold a table name in either kind of bracket, so both are returned: a peeled name
// 2 gives (2) and [2]. If peeling leaves nothing, the trimmed name is the only entry.
QStringList LocalFormControlsRepository::tableNameExpressionSpecs(const QString &tableName)
{
    const QString trimmed = tableName.trimmed();
    const QString peeled = ControlValidator::stripWrappingBracketsOrParens(trimmed);
    if (peeled.isEmpty())
        return {trimmed};
    return {QStringLiteral("(") + peeled + QStringLiteral(")"), QStringLiteral("[") + peeled + QStringLiteral("]")};
}

QList<FormControlsFormRow> LocalFormControlsRepository::loadForms()
{
    QList<FormControlsFormRow> out;
    const SqlRows rows = _database.rawQuery(
        QStringLiteral("SELECT id, form_name, title, sort, IFNULL(calculated, 0) AS calculated FROM forms "
                       "ORDER BY sort, id"));
    for (const SqlRow &row : rows) {
        // A NULL in one of these throws with the column's name instead of reading as 0 or an empty
        // text. calculated is not listed, as the query already turns its NULL into 0.
        for (const char *c : {"id", "form_name", "title", "sort"})
            if (row.isNull(c))
                throw AppError(QStringLiteral("forms.%1 is null").arg(QLatin1String(c)), AppError::Kind::InvalidArgument);
        out.append({row.toInt("id"), row.toString("form_name"), row.toString("title"), row.toInt("sort"),
                    row.toInt("calculated") != 0});
    }
    return out;
}

QList<FormControlsTableRow> LocalFormControlsRepository::loadTablesForForm(qint64 formId)
{
    // Separates an unknown form, which fails here, from a known one without tables, which gives an
    // empty list.
    requireRowWithId(_database, QStringLiteral("forms"), formId, QStringLiteral("Форма с id=%1 не найдена").arg(formId));
    QList<FormControlsTableRow> out;
    const SqlRows rows = _database.rawQuery(
        QStringLiteral("SELECT id, table_name, title FROM form_tables WHERE form_id = ? "
                       "ORDER BY table_name COLLATE NOCASE, id"),
        {formId});
    for (const SqlRow &row : rows)
        out.append({formId, row.toInt("id"), row.toString("table_name"), row.toString("title")});
    return out;
}

// Prepares the origin and comment conditions first, then builds the base query of the kind and
// appends them. Arguments must be added in the order of their placeholders: names or patterns,
// origins, comment. When a form or table name that the kind or filter needs is missing, the result
// is empty and no query runs.
QList<ControlRecord> LocalFormControlsRepository::loadControls(FormControlListFilter listFilter, FormControlKind kind,
                                                               const std::optional<QString> &formName,
                                                               const std::optional<QString> &tableName,
                                                               const FormControlOriginFilter &originFilter,
                                                               const std::optional<QString> &commentContains)
{
    const std::optional<QString> form = formName ? std::optional<QString>(formName->toUpper()) : std::nullopt;
    const bool noTable = !tableName || tableName->isEmpty();

    QString originClause;
    QVariantList originArgs;
    if (originFilter) {
        QList<FormControlOrigin> distinct;
        for (FormControlOrigin o : *originFilter)
            if (!distinct.contains(o))
                distinct.append(o);
        if (distinct.isEmpty()) {
            // A filter that is present but empty matches nothing, unlike an absent one, which adds
            // no condition.
            originClause = QStringLiteral(" AND 0 = 1");
        } else if (distinct.size() < 4) {
            // One placeholder per distinct origin, so two give IN (?,?). With four distinct
            // origins no condition is added, and rows whose origin is NULL pass as well, which an
            // IN list would leave out.
            QStringList marks;
            for (FormControlOrigin o : distinct) {
                marks.append(QStringLiteral("?"));
                originArgs.append(form_control_origin::dbValue(o));
            }
            originClause = QStringLiteral(" AND origin IN (") + marks.join(QLatin1Char(',')) + QStringLiteral(")");
        }
    }
    QString commentClause;
    QVariantList commentArgs;
    // A blank text counts as no filter; any other is searched literally, with its % and _ escaped.
    const QString comment = commentContains.value_or(QString()).trimmed();
    if (!comment.isEmpty()) {
        commentClause = QStringLiteral(" AND comment LIKE ? ESCAPE '\\'");
        commentArgs.append(QStringLiteral("%") + escapeLikeArgument(comment) + QStringLiteral("%"));
    }

    QString sql;
    QVariantList args;
    if (kind == FormControlKind::intraTable) {
        // An intra-table control belongs to one form and one table, so both names are required and
        // listFilter plays no part. The table name is compared exactly as given.
        if (!form || noTable)
            return {};
        sql = kSelect + QStringLiteral(" WHERE form_name = ? AND table_name = ?") + originClause + commentClause
            + QStringLiteral(" ORDER BY comment COLLATE NOCASE, id");
        args << *form << *tableName;
        args += originArgs;
        args += commentArgs;
        return rowsToRecords(_database.rawQuery(sql, args));
    }

    if (kind == FormControlKind::interForm) {
        sql = kSelect + QStringLiteral(" WHERE form_name IS NULL ");
        // With the filter all no name is needed, and inter-form controls are narrowed only by
        // origin and comment.
        if (listFilter == FormControlListFilter::byForm) {
            if (!form)
                return {};
            const QString e = escapeLikeArgument(*form);
            sql += QStringLiteral("AND (") + kLikePair + QStringLiteral(" OR ") + kLikePair + QStringLiteral(") ");
            const QString lower = QStringLiteral("%") + e + QStringLiteral("т%");
            const QString upper = QStringLiteral("%") + e + QStringLiteral("Т%");
            args << lower << lower << upper << upper;
        } else if (listFilter == FormControlListFilter::byTable) {
            if (!form || noTable)
                return {};
            const QString e = escapeLikeArgument(*form);
            QStringList patterns;
            // Two bracket styles and two letter cases make four patterns: for Ф1 and table 2 they
            // are %Ф1т(2)%, %Ф1т[2]% and the same two with Т. The closing bracket keeps table 2
            // apart from table 21.
            for (const QString &s : tableNameExpressionSpecs(*tableName))
                for (const QString &m : {QStringLiteral("т"), QStringLiteral("Т")})
                    patterns.append(QStringLiteral("%") + e + m + escapeLikeArgument(s) + QStringLiteral("%"));
            appendExpressionLikeOr(sql, args, patterns);
        }
    } else {
        if (!form)
            return {};
        // An empty table_name counts like NULL here, so a row stored with an empty text is still
        // listed as inter-table.
        sql = kSelect + QStringLiteral(" WHERE form_name = ? AND (table_name IS NULL OR table_name = '') ");
        args << *form;
        if (listFilter == FormControlListFilter::byTable) {
            if (noTable)
                return {};
            // The form is already fixed by form_name, so these patterns hold only the letter and
            // the table, such as %т(2)%.
            QStringList patterns;
            for (const QString &s : tableNameExpressionSpecs(*tableName))
                for (const QString &m : {QStringLiteral("т"), QStringLiteral("Т")})
                    patterns.append(QStringLiteral("%") + m + escapeLikeArgument(s) + QStringLiteral("%"));
            appendExpressionLikeOr(sql, args, patterns);
        }
    }
    if (!originClause.isEmpty()) {
        // The clauses begin with a space to suit the intra-table query. Here sql already ends with
        // one, so mid(1) drops it, and a space is added at the end for the part that follows.
        sql += originClause.mid(1) + QLatin1Char(' ');
        args += originArgs;
    }
    if (!commentClause.isEmpty()) {
        sql += commentClause.mid(1) + QLatin1Char(' ');
        args += commentArgs;
    }
    // The id breaks ties between equal comments, which keeps the order of the list stable.
    sql += QStringLiteral("ORDER BY comment COLLATE NOCASE, id");
    return rowsToRecords(_database.rawQuery(sql, args));
}

QList<ControlRecord> LocalFormControlsRepository::searchControlsByCommentSubstring(const QString &text)
{
    const QString t = text.trimmed();
    // Without this check the pattern would be %% and match every comment.
    if (t.isEmpty())
        return {};
    return rowsToRecords(_database.rawQuery(
        kSelect + QStringLiteral(" WHERE comment LIKE ? ESCAPE '\\' ORDER BY comment COLLATE NOCASE, id"),
        {QStringLiteral("%") + escapeLikeArgument(t) + QStringLiteral("%")}));
}

qint64 LocalFormControlsRepository::insertControl(const ControlRecord &record, FormControlKind kind)
{
    // An id in the record is not bound, so inserting a loaded control makes a second one.
    return _database.rawInsert(kInsert, insertArgs(record, kind));
}

void LocalFormControlsRepository::updateControl(const ControlRecord &record, FormControlKind kind)
{
    if (!record.id)
        throw AppError::state(QStringLiteral("updateControl: id is null"));
    // Reuses the nine insert values and adds the id for the WHERE. The names are bound anew by the
    // kind, so saving a control as inter-form clears its form and table.
    QVariantList args = insertArgs(record, kind);
    args.append(*record.id);
    _database.rawUpdate(QStringLiteral("UPDATE controls SET form_name = ?, table_name = ?, left_expression = ?, "
                                       "right_expression = ?, relation = ?, cycl = ?, comment = ?, origin = ?, "
                                       "user_name = ? WHERE id = ?"),
                        args);
}

std::optional<ControlRecord> LocalFormControlsRepository::loadSavedControlRecordById(qint64 id)
{
    const SqlRows rows = _database.rawQuery(kSelect + QStringLiteral(" WHERE id = ? LIMIT 1"), {id});
    if (rows.isEmpty())
        return std::nullopt;
    return rowToRecord(rows.first());
}

void LocalFormControlsRepository::deleteControls(const QList<qint64> &ids)
{
    // Each id is a statement of its own; one without a row deletes nothing, and an empty list runs
    // no SQL.
    for (qint64 id : ids)
        _database.rawDelete(QStringLiteral("DELETE FROM controls WHERE id = ?"), {id});
}

int LocalFormControlsRepository::deleteAllControlsForForm(const QString &formName)
{
    // An empty name would make the patterns %т% and %Т%, which match inter-form controls of any
    // form, so it must stop here.
    if (formName.isEmpty())
        return 0;
    return int(_database.rawDelete(QStringLiteral("DELETE FROM controls WHERE ") + kFormMatchWhere,
                                   formMatchArgs(formName)));
}

QList<ControlRecord> LocalFormControlsRepository::loadAllControlsForForm(const QString &formName)
{
    if (formName.isEmpty())
        return {};
    // The test form_name IS NULL sorts as 0 or 1, so the form's own controls come first and the
    // inter-form ones last.
    return rowsToRecords(_database.rawQuery(
        kSelect + QStringLiteral(" WHERE ") + kFormMatchWhere
            + QStringLiteral(" ORDER BY (form_name IS NULL), form_name, table_name, comment COLLATE NOCASE, id"),
        formMatchArgs(formName)));
}

QList<ControlRecord> LocalFormControlsRepository::loadEntireControlsTable()
{
    return rowsToRecords(
        _database.rawQuery(kSelect + QStringLiteral(" ORDER BY (form_name IS NULL), form_name, table_name, id")));
}

int LocalFormControlsRepository::importControlRecords(const QList<ControlRecord> &controls, bool replaceAll)
{
    // There is nothing to add and nothing to clear. With replaceAll an empty list goes on and
    // empties the table.
    if (controls.isEmpty() && !replaceAll)
        return 0;
    return _database.transaction([&](LocalDatabase &tx) {
        // The delete shares the transaction with the inserts, so a failing insert does not leave
        // the table emptied.
        if (replaceAll)
            tx.execute(QStringLiteral("DELETE FROM controls"));
        QList<QVariantList> argLists;
        argLists.reserve(controls.size());
        // The kind is derived from each record's own names. Ids are not bound, so imported
        // controls get new ones even when the list was read from this table.
        for (const ControlRecord &c : controls)
            argLists.append(insertArgs(c, inferImportKind(c)));
        if (!argLists.isEmpty())
            tx.executeBatch(kInsert, argLists);
        return int(argLists.size());
    });
}

int LocalFormControlsRepository::replaceInControls(const QList<qint64> &ids, const QString &replacement,
                                                   ControlReplaceScope scope, const QString &search)
{
    // An empty search text writes nothing and opens no transaction.
    if (search.isEmpty())
        return 0;
    return _database.transaction([&](LocalDatabase &tx) {
        int written = 0;
        for (qint64 id : ids) {
            const SqlRows rows = tx.rawQuery(QStringLiteral("SELECT left_expression, right_expression, relation, "
                                                            "cycl, comment FROM controls WHERE id = ?"),
                                             {id});
            // An id without a row is skipped and not counted.
            if (rows.isEmpty())
                continue;
            const SqlRow &row = rows.first();
            // Positions 0 to 3 are left, right, cycl and comment; the scope test and the UPDATE
            // below depend on them.
            QString fields[4] = {requiredText(row, "left_expression"), requiredText(row, "right_expression"),
                                 requiredText(row, "cycl"), requiredText(row, "comment")};
            // The relation lies outside every scope, even everywhere, and is written back as it
            // was read.
            const QString relation = requiredText(row, "relation");
            bool changed = false;
            for (int i = 0; i < 4; ++i) {
                const bool inScope = scope == ControlReplaceScope::everywhere
                    || (i == 0 && scope == ControlReplaceScope::leftOnly)
                    || (i == 1 && scope == ControlReplaceScope::rightOnly)
                    || (i == 2 && scope == ControlReplaceScope::cyclOnly)
                    || (i == 3 && scope == ControlReplaceScope::commentOnly);
                if (!inScope)
                    continue;
                const QString before = fields[i];
                fields[i].replace(search, replacement, Qt::CaseSensitive);
                // Texts are compared instead of counting hits, so replacing a text by itself is no
                // change. The or keeps a change made in an earlier field when a later one stays as
                // it was.
                changed = changed || fields[i] != before;
            }
            // Controls left as they were are not written, so ten ids of which three change give 3.
            if (!changed)
                continue;
            tx.rawUpdate(QStringLiteral("UPDATE controls SET left_expression = ?, right_expression = ?, relation = ?, "
                                        "cycl = ?, comment = ? WHERE id = ?"),
                         {fields[0], fields[1], relation, fields[2], fields[3], id});
            ++written;
        }
        return written;
    });
}

ControlValidationContext LocalFormControlsRepository::loadControlValidationContext()
{
    ControlValidationContext ctx;
    // Names are upper-cased by Qt, which covers Cyrillic letters too. If two names become equal,
    // the row read later replaces the earlier one.
    for (const SqlRow &row : _database.rawQuery(QStringLiteral("SELECT id, form_name FROM forms")))
        ctx.formIdByUpperName.insert(row.toString("form_name").toUpper(), row.toInt("id"));
    // The counts come from subqueries, so a table without columns or rows still gets an entry,
    // with 0 as its count.
    const SqlRows tables = _database.rawQuery(QStringLiteral(
        "SELECT t.form_id, t.table_name, t.fixed_columns, t.fixed_rows, "
        "(SELECT COUNT(*) FROM table_columns c WHERE c.table_id = t.id) AS col_cnt, "
        "(SELECT COUNT(*) FROM table_rows r WHERE r.table_id = t.id) AS row_cnt FROM form_tables t"));
    // The key is made by tableKey from the form id and the upper-cased name, so a look-up must
    // build its key the same way. The layout is filled by position, columns before rows.
    for (const SqlRow &row : tables)
        ctx.tableLayoutByFormIdAndTableName.insert(
            ControlValidationContext::tableKey(row.toInt("form_id"), row.toString("table_name").toUpper()),
            {row.toInt("fixed_columns"), row.toInt("fixed_rows"), row.toInt("col_cnt"), row.toInt("row_cnt")});
    return ctx;
}

QStringList LocalFormControlsRepository::loadCalculatedFormNames()
{
    QStringList out;
    for (const SqlRow &row :
         _database.rawQuery(QStringLiteral("SELECT form_name FROM forms WHERE IFNULL(calculated, 0) != 0"))) {
        // Trimming and upper-casing here lets callers compare the names directly; a name that is
        // blank after trimming is left out.
        const QString name = row.toString("form_name").trimmed().toUpper();
        if (!name.isEmpty())
            out.append(name);
    }
    return out;
}
