#include "features/legacy_import/data/local_legacy_year_database.h"

#include "core/database/local_database.h"

#include <QStringList>

namespace legacyyeardb {

namespace {

QString quoted(const QString &name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString insertSql(const QString &table, const QStringList &columns, bool replace)
{
    QStringList names;
    QStringList marks;
    for (const QString &c : columns) {
        names << quoted(c);
        marks << QStringLiteral("?");
    }
    return (replace ? QStringLiteral("INSERT OR REPLACE INTO ") : QStringLiteral("INSERT INTO ")) + quoted(table)
           + QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
           + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void writeBatched(LocalDatabase &database, const QString &sql, const QList<QVariantList> &rows)
{
    if (rows.isEmpty())
        return;
    database.transaction([&](LocalDatabase &tx) {
        for (qsizetype start = 0; start < rows.size(); start += kBatchSize)
            tx.executeBatch(sql, rows.mid(start, kBatchSize));
    });
}

} // namespace

void setForeignKeys(LocalDatabase &database, bool on)
{
    database.execute(on ? QStringLiteral("PRAGMA foreign_keys = ON") : QStringLiteral("PRAGMA foreign_keys = OFF"));
}

void writeCatalogueRows(LocalDatabase &database, const legacycatalogue::CatalogueTable &table,
                        const QList<QVariantList> &rows)
{
    if (rows.isEmpty())
        return;
    const QString sql = insertSql(table.table, table.columns, table.replace);
    database.transaction([&](LocalDatabase &tx) { tx.executeBatch(sql, rows); });
}

QHash<qint64, QString> readFormNames(LocalDatabase &database)
{
    QHash<qint64, QString> names;
    for (const SqlRow &row : database.rawQuery(QStringLiteral("SELECT id, form_name FROM forms")))
        names.insert(row.value(QStringLiteral("id")).toLongLong(), row.value(QStringLiteral("form_name")).toString());
    return names;
}

qint64 applyExternalId(LocalDatabase &database, const legacycatalogue::ExternalIdUpdate &update)
{
    const QString sql = update.summaryReport
                            ? QStringLiteral("UPDATE summary_reports SET orvanta_1_id = ? WHERE id = ?")
                            : QStringLiteral("UPDATE administration SET orvanta_1_id = ? WHERE id = ?");
    return database.rawUpdate(sql, {update.externalId, QVariant::fromValue<qint64>(update.id)});
}

void writeCellValues(LocalDatabase &database, const QList<QVariantList> &rows)
{
    writeBatched(database,
                 QStringLiteral("INSERT OR REPLACE INTO data (hospital_id, year, table_id, \"column\", \"row\", data) "
                                "VALUES (?, ?, ?, ?, ?, ?)"),
                 rows);
}

void writeSummaryValues(LocalDatabase &database, const QList<QVariantList> &rows)
{
    writeBatched(database,
                 QStringLiteral("INSERT OR REPLACE INTO summary_data (summary_report_id, report_id, year, table_id, "
                                "\"column\", \"row\", data) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 rows);
}

} // namespace legacyyeardb
