/*
 * Keeps the summary reports and the figures summed for them. Reports, forms and organisations are
 * in the main database, while cells and figures are in the user data, so ids are checked and names
 * matched here in code. A report's composition gives its leaf organisations; replaceFigures sums
 * their cells per table, column and row into summary_data, which the breakdown and the export then
 * read and an import overwrites. Changes to a report set need_recalc, and a full recalculation or
 * an import clears it. The rights checks depend on the caller given to setCaller, which has to
 * come first.
 */
#include "features/summary_reports/data/local_summary_reports_repository.h"

#include "shared/data/sql_id_list.h"
#include "features/summary_reports/data/calculated_table_breakdown.h"

#include "core/database/record_lookup.h"
#include "core/utils/app_error.h"
#include "core/utils/legacy_text.h"
#include "core/utils/number_text.h"
#include "features/form_data_entry/data/local_form_data_entry_repository.h"
#include "features/form_data_entry/domain/form_table_summary_breakdown_builder.h"
#include "features/summary_reports/data/calculated_table_breakdown.h"
#include "features/summary_reports/domain/summary_exchange_value_text.h"
#include "shared/data/legacy_quoted_cell_line.h"
#include "shared/data/local_organisation_tree.h"
#include "shared/data/summary_composition_codec.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <cmath>

namespace {

const QString kReportMissing = QStringLiteral("Сводный отчёт не найден");
const QString kFormMissing = QStringLiteral("Форма не найдена");
const QString kTableMissing = QStringLiteral("Таблица не найдена");

const QString kColumns = QStringLiteral(
    "id, title, orvanta_1_id, include_administration, sort, need_recalc, date_recalc, date_update, "
    "use_for_calculated_forms");

qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// SQL UPPER folds A-Z only; the form names of ".rpd" lines compare that way.
QString asciiUpper(const QString &text)
{
    // Letters outside a-z stay as they are, so "форма a1" becomes "форма A1" and not "ФОРМА A1",
    // as QString::toUpper would make it.
    QString out = text;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}

// Gives a whole decimal number or nothing: " 12 " is 12, while "", "12.5" and a number too large
// for 64 bits give nullopt, which keeps a bad field apart from a real 0.
std::optional<qint64> trimmedInteger(const QString &text)
{
    const QString t = text.trimmed();
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace

SummaryReport LocalSummaryReportsRepository::fromRow(const SqlRow &row)
{
    SummaryReport r;
    r.id = row.toInt("id");
    r.title = row.toString("title");
    r.orvanta1Id = row.toString("orvanta_1_id");
    // A null list of organisations is read as an empty one.
    r.includeAdministration =
        parseIncludeAdministrationJson(row.toOptString("include_administration").value_or(QStringLiteral("[]")));
    r.sort = row.toInt("sort");
    // A missing flag counts as set, so a report of unknown state is shown as due for recalculation
    // rather than up to date.
    r.needRecalc = row.toInt("need_recalc", 1) != 0;
    // dateRecalc stays unset for a report that was never calculated, instead of showing the start
    // of 1970.
    if (const auto recalc = row.toOptInt("date_recalc"))
        r.dateRecalc = QDateTime::fromMSecsSinceEpoch(*recalc);
    r.dateUpdate = QDateTime::fromMSecsSinceEpoch(row.toInt("date_update", 0));
    r.useForCalculatedForms = row.toInt("use_for_calculated_forms", 0) != 0;
    return r;
}

QString LocalSummaryReportsRepository::supervisorOnlyText()
{
    return QStringLiteral("Нет доступа: действие доступно только управляющему");
}

QString LocalSummaryReportsRepository::noRightText()
{
    return QStringLiteral("Нет доступа к сводному отчёту");
}

// Without a caller the checks below let everything pass. creatorAssignedHere tells insertReport
// whether it has to write the creator's assignment itself.
void LocalSummaryReportsRepository::setCaller(std::optional<AppUserSession> caller, bool creatorAssignedHere)
{
    _caller = std::move(caller);
    _creatorAssignedHere = creatorAssignedHere;
}

void LocalSummaryReportsRepository::requireSupervisor() const
{
    if (_caller && !_caller->isSupervisor())
        throw AppError::forbidden(supervisorOnlyText());
}

// No filter means no limit, whereas an empty filter refuses each id. One id outside the filter
// refuses the whole call: with 3 allowed, {3, 5} throws, so a batch is never carried out in part.
void LocalSummaryReportsRepository::requireRight(const QList<qint64> &ids) const
{
    if (!_caller)
        return;
    const std::optional<QList<qint64>> allowed = _caller->summaryReportAccessFilter();
    if (!allowed)
        return;
    for (qint64 id : ids)
        if (!allowed->contains(id))
            throw AppError::forbidden(noRightText());
}

QList<SummaryReport> LocalSummaryReportsRepository::loadAll(bool forUserAdmin) const
{
    QList<SummaryReport> out;
    for (const SqlRow &row :
         _main->rawQuery(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM summary_reports ORDER BY sort, id")))
        out.append(fromRow(row));
    // The users screen assigns reports, so a supervisor asking for it sees
    // them all.
    if (_caller && !(forUserAdmin && _caller->isSupervisor()))
        out = _caller->filterVisibleSummaryReports<SummaryReport>(out, [](const SummaryReport &r) { return r.id; });
    return out;
}

std::optional<SummaryReport> LocalSummaryReportsRepository::loadById(qint64 id) const
{
    const SqlRows rows =
        _main->rawQuery(QStringLiteral("SELECT ") + kColumns + QStringLiteral(" FROM summary_reports WHERE id = ?"), {id});
    if (rows.isEmpty())
        return std::nullopt;
    return fromRow(rows.first());
}

qint64 LocalSummaryReportsRepository::insertReport(const QString &title)
{
    requireSupervisor();
    // A report its creator may not see would vanish from her list the
    // moment it is made: it is hers from the start, in the same
    // transaction.
    std::optional<qint64> creator;
    // An assignment is needed only for a creator whose view is limited to listed reports; one
    // without a filter sees the new report anyway.
    if (_caller && _caller->summaryReportAccessFilter() && _creatorAssignedHere)
        creator = _caller->id();
    const qint64 id = _main->transaction([&](LocalDatabase &tx) {
        // The new report goes last: sorts 0, 1 and 4 give 5. In an empty table MAX is NULL, NULL +
        // 1 stays NULL, and COALESCE makes it 0. Reading it in the transaction keeps it together
        // with the insert that uses it.
        const SqlRows next = tx.rawQuery(QStringLiteral("SELECT COALESCE(MAX(sort) + 1, 0) AS next FROM summary_reports"));
        tx.execute(QStringLiteral("INSERT INTO summary_reports (title, include_administration, sort, need_recalc, "
                                  "date_update) VALUES (?, '[]', ?, 1, ?)"),
                   {title, next.first().toInt("next"), nowMs()});
        // This must be read before the assignment below is inserted, because a further insert on
        // the same connection can change last_insert_rowid.
        const SqlRows id = tx.rawQuery(QStringLiteral("SELECT last_insert_rowid() AS id"));
        const QVariant value = id.isEmpty() ? QVariant() : id.first().value("id");
        qint64 inserted = 0;
        // The number may arrive as an integer or as a double depending on how the database layer
        // hands it over; any other type, or no row at all, throws rather than passing 0 on as an
        // id.
        if (value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int)
            inserted = value.toLongLong();
        else if (value.typeId() == QMetaType::Double)
            inserted = qint64(std::trunc(value.toDouble()));
        else
            throw AppError::state(QStringLiteral("last_insert_rowid"));
        if (creator)
            tx.execute(QStringLiteral("INSERT OR IGNORE INTO user_summary_reports (user_id, summary_report_id) "
                                      "VALUES (?, ?)"),
                       {*creator, inserted});
        return inserted;
    });
    // The caller held here still has the old list of reports. Without the new id in it, the next
    // requireRight on this object would refuse the report just made. The session is rebuilt only
    // after the transaction has returned.
    if (_caller && creator) {
        QList<qint64> reports = _caller->summaryReportIds();
        reports.append(id);
        _caller = AppUserSession(_caller->id(), _caller->login(), _caller->userType(), _caller->administrationIds(),
                                 reports);
    }
    return id;
}

void LocalSummaryReportsRepository::updateReportHeader(qint64 id, const QString &title, const QString &orvanta1Id,
                                                       bool useForCalculatedForms)
{
    requireSupervisor();
    requireRight({id});
    // need_recalc is set along with the header, so the report counts as due until a full
    // recalculation or an import clears the flag.
    _main->execute(QStringLiteral("UPDATE summary_reports SET title = ?, orvanta_1_id = ?, use_for_calculated_forms = ?, "
                                  "date_update = ?, need_recalc = 1 WHERE id = ?"),
                   {title, orvanta1Id, useForCalculatedForms ? 1 : 0, nowMs(), id});
}

void LocalSummaryReportsRepository::updateIncludeAdministration(qint64 id, const QList<qint64> &administrationIds)
{
    requireSupervisor();
    requireRight({id});
    // Another composition means other leaves to sum, so the stored figures no longer fit; they
    // stay readable, and the flag marks them as out of date.
    _main->execute(QStringLiteral("UPDATE summary_reports SET include_administration = ?, date_update = ?, "
                                  "need_recalc = 1 WHERE id = ?"),
                   {jsonIds(administrationIds), nowMs(), id});
}

void LocalSummaryReportsRepository::deleteReports(const QList<qint64> &ids)
{
    // Nothing to delete is no error, and it returns before the rights are asked.
    if (ids.isEmpty())
        return;
    requireSupervisor();
    requireRight(ids);
    // Repeated ids are dropped and the first order is kept: {4, 2, 4} becomes {4, 2}.
    QList<qint64> unique;
    QSet<qint64> seen;
    for (qint64 id : ids)
        if (!seen.contains(id)) {
            seen.insert(id);
            unique.append(id);
        }
    const QString list = jsonIds(unique);
    _main->rawDelete(QStringLiteral("DELETE FROM summary_reports WHERE id IN ") + kInIds, {list});
    // The figures are in the other database, where no foreign key could remove them along with the
    // report, so they need a statement of their own. It names no year: the figures of all years
    // go.
    _userData->rawDelete(QStringLiteral("DELETE FROM summary_data WHERE summary_report_id IN ") + kInIds, {list});
}

QList<OrganisationTreeNode> LocalSummaryReportsRepository::loadAdministrationTree()
{
    return loadOrganisationTree(*_main);
}

void LocalSummaryReportsRepository::markRecalculated(qint64 summaryReportId)
{
    // One reading of the clock serves both dates, so they are equal after a recalculation; a later
    // edit moves only date_update.
    const qint64 now = nowMs();
    _main->execute(
        QStringLiteral("UPDATE summary_reports SET need_recalc = 0, date_recalc = ?, date_update = ? WHERE id = ?"),
        {now, now, summaryReportId});
}

// Replaces the figures of one year. Without tableIds all tables are meant, with a list only those,
// and an empty list changes nothing; mixing up the first and the last would clear the whole year.
void LocalSummaryReportsRepository::replaceFigures(qint64 summaryReportId, const std::optional<QList<qint64>> &tableIds,
                                                   int year)
{
    if (tableIds && tableIds->isEmpty())
        return;
    QList<qint64> leaves;
    for (const OrganisationTreeNode &leaf : loadSummaryCompositionLeaves(*_main, summaryReportId))
        leaves.append(leaf.id);
    // The same condition ends the DELETE and narrows the SELECT, so exactly the tables that are
    // cleared are summed again. If they differed, figures would be lost or old rows would stand in
    // the way of new ones.
    const QString ofTables = tableIds ? QStringLiteral(" AND table_id IN ") + kInIds : QString();
    // The arguments follow the order of the question marks. For the sums these are the report and
    // year to write, the leaves, the year to read and, if given, the tables. A list of ids takes
    // one place, as a single JSON text.
    QVariantList clearArgs{summaryReportId, year};
    QVariantList sumArgs{summaryReportId, year, jsonIds(leaves), year};
    if (tableIds) {
        clearArgs.append(jsonIds(*tableIds));
        sumArgs.append(jsonIds(*tableIds));
    }
    // Clearing and filling share a transaction, so that the report is not left with its old
    // figures gone and the new ones not yet written. Groups that sum to zero get no row: 5 and -5
    // in one cell leave nothing behind.
    _userData->transaction([&](LocalDatabase &tx) {
        tx.rawDelete(QStringLiteral("DELETE FROM summary_data WHERE summary_report_id = ? AND report_id = 0 AND year = ?")
                         + ofTables,
                     clearArgs);
        // Returning after the DELETE is intended: a report without organisations ends up without
        // figures instead of keeping those of its former composition.
        if (leaves.isEmpty())
            return;
        // The sums never leave the database engine: one statement reads the
        // leaves' cells and writes the groups worth keeping.
        tx.execute(QStringLiteral("INSERT INTO summary_data (summary_report_id, report_id, year, table_id, \"column\", "
                                  "\"row\", data) SELECT ?, 0, ?, table_id, \"column\", \"row\", s FROM (SELECT "
                                  "table_id, \"column\", \"row\", SUM(data) AS s FROM \"data\" WHERE hospital_id IN ")
                       + kInIds + QStringLiteral(" AND year = ?") + ofTables
                       + QStringLiteral(" GROUP BY table_id, \"column\", \"row\") WHERE ABS(s) >= 1e-12"),
                   sumArgs);
    });
}

void LocalSummaryReportsRepository::recalculate(qint64 summaryReportId, int year)
{
    requireRight({summaryReportId});
    // No foreign key reaches from the figures to a report in the other database, so the id is
    // checked here before anything is written under it.
    requireRowWithId(*_main, QStringLiteral("summary_reports"), summaryReportId, kReportMissing);
    replaceFigures(summaryReportId, std::nullopt, year);
    // Only this full run marks the report as calculated. Recalculating one form or table leaves
    // need_recalc alone, since the other tables may still be out of date.
    markRecalculated(summaryReportId);
}

void LocalSummaryReportsRepository::recalculateSummaryForm(qint64 formId, qint64 summaryReportId, int year)
{
    requireRight({summaryReportId});
    requireRowWithId(*_main, QStringLiteral("summary_reports"), summaryReportId, kReportMissing);
    requireRowWithId(*_main, QStringLiteral("forms"), formId, kFormMissing);
    // A form without tables gives an empty list, for which replaceFigures does nothing.
    replaceFigures(summaryReportId, LocalFormDataEntryRepository(*_main, *_userData).loadTableIdsForForm(formId), year);
}

CellValueMap LocalSummaryReportsRepository::recalculateSummaryTable(qint64 summaryReportId, qint64 tableId, int year)
{
    requireRight({summaryReportId});
    requireRowWithId(*_main, QStringLiteral("summary_reports"), summaryReportId, kReportMissing);
    requireRowWithId(*_main, QStringLiteral("form_tables"), tableId, kTableMissing);
    replaceFigures(summaryReportId, QList<qint64>{tableId}, year);
    // Read back after the write, so the caller gets the figures as stored, without the groups
    // dropped for being zero.
    return LocalFormDataEntryRepository(*_main, *_userData).loadSummaryCellValues(summaryReportId, tableId, year);
}

QList<SummaryIncludedHospital> LocalSummaryReportsRepository::loadSummaryIncludedHospitals(qint64 summaryReportId)
{
    QList<SummaryIncludedHospital> out;
    for (const OrganisationTreeNode &leaf : loadSummaryCompositionLeaves(*_main, summaryReportId))
        out.append(SummaryIncludedHospital{leaf.id, leaf.title});
    return out;
}

std::optional<FormTableSummaryBreakdownTable>
LocalSummaryReportsRepository::loadSummaryLpuBreakdown(qint64 dataColumn, qint64 dataRow,
                                                       FormTableSummaryBreakdownKind kind, qint64 summaryReportId,
                                                       qint64 tableId, int year)
{
    // nullopt stands for no limit on the organisations, unlike an empty set, which would leave
    // none.
    return loadSummaryLpuBreakdownVisibleTo(dataColumn, dataRow, kind, summaryReportId, tableId, year, std::nullopt);
}

// Splits one summary cell by organisation. The result is nullopt for an unknown table or a cell
// outside its layout; a calculated table goes to the function set for it, and other tables go to
// the builder.
std::optional<FormTableSummaryBreakdownTable> LocalSummaryReportsRepository::loadSummaryLpuBreakdownVisibleTo(
    qint64 dataColumn, qint64 dataRow, FormTableSummaryBreakdownKind kind, qint64 summaryReportId, qint64 tableId,
    int year, const std::optional<QSet<qint64>> &visibleHospitalIds)
{
    LocalFormDataEntryRepository entry(*_main, *_userData);
    const auto layout = entry.loadTableLayout(tableId);
    // Positions count from 0, so 5 columns allow 0 to 4. The test is made on the 64-bit numbers
    // before they are cast to int below; otherwise a huge value could wrap round into a valid
    // cell.
    if (!layout || dataColumn < 0 || dataRow < 0
        || dataColumn >= FormTableSummaryBreakdownBuilder::dataColumnCount(*layout)
        || dataRow >= FormTableSummaryBreakdownBuilder::dataRowCount(*layout))
        return std::nullopt;
    QList<SummaryIncludedHospital> hospitals = loadSummaryIncludedHospitals(summaryReportId);
    // Narrowed before the two kinds of table part ways, so both are given the same list of
    // organisations.
    if (visibleHospitalIds)
        hospitals.removeIf([&](const SummaryIncludedHospital &h) { return !visibleHospitalIds->contains(h.id); });
    // Missing names only leave the title poorer; the breakdown is still made.
    const FormAndTableNames names = entry.loadFormAndTableNames(tableId).value_or(FormAndTableNames{});
    const QString title = FormTableSummaryBreakdownBuilder::summaryBreakdownDialogTitle(
        names.formName, int(dataColumn), int(dataRow), kind, *layout, names.tableName);
    // A calculated table's figures are no sums: its cells list whom their
    // conditions select.
    if (layout->isCalculatedForm) {
        // This is a copy, taken under a lock that is already released when the function runs, so a
        // slow breakdown does not block others and a replacement set meanwhile does not disturb
        // this one.
        const CalculatedTableBreakdown breakdown = calculatedTableBreakdown();
        if (!breakdown)
            throw AppError::state(QStringLiteral("Разрез расчётной таблицы недоступен"));
        return breakdown(*_main, *_userData,
                         CalculatedTableBreakdownQuery{int(dataColumn), int(dataRow), kind, summaryReportId, tableId,
                                                       year, *layout, hospitals, title});
    }
    QList<qint64> ids;
    for (const SummaryIncludedHospital &h : hospitals)
        ids.append(h.id);
    // The builder gets the stored figures beside the organisations' cells as they are now. After
    // an edit without a recalculation the two can differ.
    return FormTableSummaryBreakdownBuilder::buildSummaryLpuBreakdown(
        int(dataColumn), int(dataRow), hospitals, kind, *layout,
        entry.loadSummaryCellValues(summaryReportId, tableId, year), title,
        entry.loadDataCellValuesForHospitals(ids, tableId, year));
}

QByteArray LocalSummaryReportsRepository::exportSummaryDataLegacyFile(qint64 summaryReportId, bool isRps, int year)
{
    requireRight({summaryReportId});
    requireRowWithId(*_main, QStringLiteral("summary_reports"), summaryReportId, kReportMissing);
    struct TableOf {
        qint64 formId;
        QString formName;
        QString tableName;
    };
    // The names are in the main database and the figures in the user data, so the catalogue is
    // read once and joined here by table id.
    QHash<qint64, TableOf> catalogue;
    for (const SqlRow &row : _main->rawQuery(QStringLiteral(
             "SELECT t.id AS id, t.form_id AS form_id, f.form_name AS form_name, t.table_name AS table_name "
             "FROM form_tables t JOIN forms f ON f.id = t.form_id")))
        catalogue.insert(row.toInt("id"),
                         TableOf{row.toInt("form_id"), row.toString("form_name"), row.toString("table_name")});
    QString text;
    const QString yearText = QString::number(year);
    for (const SqlRow &row : _userData->rawQuery(
             QStringLiteral("SELECT table_id, \"column\", \"row\", data FROM summary_data WHERE summary_report_id = ? "
                            "AND report_id = 0 AND year = ? ORDER BY table_id, \"row\", \"column\""),
             {summaryReportId, year})) {
        // Figures whose table is no longer in the catalogue have no name to be written under and
        // are left out.
        const auto table = catalogue.constFind(row.toInt("table_id"));
        if (table == catalogue.constEnd())
            continue;
        // The order is value, year, form, table, column, row, and the import reads the fields by
        // these positions, so the two must change together. The kinds of file differ only in the
        // third field: the form's id for isRps, else its name.
        text += formatLegacyQuotedCellLine({summaryExchangeValueText(row.toDouble("data")), yearText,
                                            isRps ? QString::number(table->formId) : table->formName,
                                            table->tableName, QString::number(row.toInt("column")),
                                            QString::number(row.toInt("row"))});
        text += QStringLiteral("\r\n");
    }
    // No figures to write gives an empty array, not an error; the caller can tell by its size.
    if (text.isEmpty())
        return {};
    return encodeCp1251Bytes(text);
}

// Replaces a report's figures of one year with those of a file. Lines that cannot be read or
// matched are skipped in silence, and the call fails only when not a single line is left.
void LocalSummaryReportsRepository::importSummaryDataLegacyFile(bool isRps, qint64 summaryReportId,
                                                                const QString &text, int year)
{
    requireSupervisor();
    requireRight({summaryReportId});
    requireRowWithId(*_main, QStringLiteral("summary_reports"), summaryReportId, kReportMissing);
    // The first table of each (form id, name) and of each (upper-cased form
    // name, name), as the catalogue lists them.
    QHash<QPair<qint64, QString>, qint64> byFormId;
    QHash<QPair<QString, QString>, qint64> byFormName;
    for (const SqlRow &row : _main->rawQuery(QStringLiteral(
             "SELECT t.id AS id, t.form_id AS form_id, f.form_name AS form_name, t.table_name AS table_name "
             "FROM form_tables t LEFT JOIN forms f ON f.id = t.form_id ORDER BY t.id"))) {
        const qint64 id = row.toInt("id");
        const QString tableName = row.toString("table_name");
        // Inserting the value already held, or this id when there is none, keeps the first table:
        // with ids 4 and 9 under one key, 4 goes in first and is then written again in place of 9.
        byFormId.insert({row.toInt("form_id"), tableName}, byFormId.value({row.toInt("form_id"), tableName}, id));
        // The outer join also lists tables whose form is missing. They can still be found by form
        // id but have no name to be found by.
        if (!row.isNull("form_name")) {
            const QPair<QString, QString> key{asciiUpper(row.toString("form_name")), tableName};
            byFormName.insert(key, byFormName.value(key, id));
        }
    }

    struct Kept {
        qint64 tableId;
        qint64 column;
        qint64 row;
        double value;
    };
    QList<Kept> kept;
    const QString yearText = QString::number(year);
    // Splitting at the line feed and dropping a carriage return accepts both "\r\n", which the
    // export writes, and a bare "\n".
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const std::optional<QStringList> fields = parseLegacyQuotedCellLine(line);
        if (!fields || fields->size() != 6)
            continue;
        // Compared as text, so the year must be written just as QString::number writes it: "2024"
        // matches, "02024" does not.
        if ((*fields)[1] != yearText)
            continue;
        qint64 tableId = 0;
        if (isRps) {
            const std::optional<qint64> formId = trimmedInteger((*fields)[2]);
            if (!formId)
                continue;
            tableId = byFormId.value({*formId, (*fields)[3]}, 0);
        } else {
            // The form name is trimmed and compared without regard to the case of A-Z, but the
            // table name must match exactly in both kinds of file. A miss gives 0, which is
            // skipped below.
            tableId = byFormName.value({asciiUpper((*fields)[2].trimmed()), (*fields)[3]}, 0);
        }
        if (tableId <= 0)
            continue;
        // Accepts numbers written with grouping spaces and a decimal comma: "1 234,5" becomes
        // "1234.5" before it is parsed.
        QString data = (*fields)[0];
        data.remove(QLatin1Char(' '));
        data.replace(QLatin1Char(','), QLatin1Char('.'));
        const std::optional<double> value = numtext::parseDecimal(data);
        if (!value)
            continue;
        const std::optional<qint64> column = trimmedInteger((*fields)[4]);
        const std::optional<qint64> rowIndex = trimmedInteger((*fields)[5]);
        if (!column || !rowIndex)
            continue;
        kept.append(Kept{tableId, *column, *rowIndex, *value});
    }
    // A file that matches nothing (a wrong year, the other kind of file)
    // must not wipe the figures it was meant to replace.
    if (kept.isEmpty())
        throw AppError(QStringLiteral("Не импортировано ни одной строки: проверьте год %1, соответствие .rps/.rpd и "
                                      "имена формы/таблицы.")
                           .arg(year),
                       AppError::Kind::InvalidArgument);

    // The rows are complete before the transaction starts, so a file that is refused above has not
    // touched the stored figures. The values follow the question marks of the INSERT, where
    // report_id is the fixed 0.
    QList<QVariantList> args;
    args.reserve(kept.size());
    for (const Kept &k : kept)
        args.append({summaryReportId, year, k.tableId, k.column, k.row, k.value});
    _userData->transaction([&](LocalDatabase &tx) {
        // The whole year is cleared, not just the tables named in the file, so a table the file
        // leaves out has no figures afterwards.
        tx.rawDelete(QStringLiteral("DELETE FROM summary_data WHERE summary_report_id = ? AND report_id = 0 AND year = ?"),
                     {summaryReportId, year});
        // Two lines for one cell: the later one stands.
        tx.executeBatch(QStringLiteral("INSERT OR REPLACE INTO summary_data (summary_report_id, report_id, year, "
                                       "table_id, \"column\", \"row\", data) VALUES (?, 0, ?, ?, ?, ?, ?)"),
                        args);
    });
    // Imported figures count as calculated: the flag is cleared and both dates are set, as after a
    // full recalculation.
    markRecalculated(summaryReportId);
}
