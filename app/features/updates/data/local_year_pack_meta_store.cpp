/*
 * Keeps the versions of one year pack as text rows of _schema_meta under keys starting with
 * year_pack., and takes them over from the update state when the table holds no pack version. The
 * pack version decides whether a record exists: read() gives nothing without it and write() stores
 * nothing without it. Form versions travel as one JSON text, converted by updates_wire in both
 * directions. The takeover stores the rows first and clears the old entry afterwards.
 */
#include "features/updates/data/local_year_pack_meta_store.h"

#include "core/database/local_database.h"
#include "core/utils/app_error.h"
#include "features/updates/data/updates_wire.h"
#include "shared/services/logging/app_logger.h"

#include <map>

namespace {

const QString kTag = QStringLiteral("YearPackMeta");
const QString kUpsert = QStringLiteral(
    "INSERT INTO _schema_meta (key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value");

} // namespace

std::optional<YearPersistedVersions> LocalYearPackMetaStore::read()
{
    // The underscore is a LIKE wildcard too, so the query may return other keys; the exact lookups
    // below pass over them.
    const SqlRows rows = _db.rawQuery(QStringLiteral("SELECT key, value FROM _schema_meta WHERE key LIKE ?"),
                                      {QStringLiteral("year_pack.%")});
    if (rows.isEmpty())
        return std::nullopt;
    std::map<QString, QString> values;
    for (const SqlRow &row : rows) {
        if (row.isNull("key") || row.isNull("value"))
            continue;
        values[row.toString("key")] = row.toString("value");
    }
    const auto version = values.find(QStringLiteral("year_pack.version"));
    if (version == values.end() || version->second.trimmed().isEmpty())
        return std::nullopt;
    YearPersistedVersions out;
    out.packVersion = version->second;
    if (const auto it = values.find(QStringLiteral("year_pack.controls_version")); it != values.end())
        out.controlsVersion = it->second;
    if (const auto it = values.find(QStringLiteral("year_pack.indicators_version")); it != values.end())
        out.indicatorsVersion = it->second;
    // Blank text counts as no form versions and is kept from the JSON parser.
    if (const auto it = values.find(QStringLiteral("year_pack.forms_versions"));
        it != values.end() && !it->second.trimmed().isEmpty())
        out.formVersions = updates_wire::formVersionsFromJsonText(it->second);
    return out;
}

// Blank parts are skipped, not erased: pack version 5 without a controls version replaces the pack
// row and leaves an earlier controls row as it was.
void LocalYearPackMetaStore::write(const YearPersistedVersions &versions)
{
    const QString pack = versions.packVersion.value_or(QString()).trimmed();
    if (pack.isEmpty())
        return;
    _db.transaction([&](LocalDatabase &tx) {
        tx.execute(kUpsert, {QStringLiteral("year_pack.version"), pack});
        if (const QString c = versions.controlsVersion.value_or(QString()).trimmed(); !c.isEmpty())
            tx.execute(kUpsert, {QStringLiteral("year_pack.controls_version"), c});
        if (const QString i = versions.indicatorsVersion.value_or(QString()).trimmed(); !i.isEmpty())
            tx.execute(kUpsert, {QStringLiteral("year_pack.indicators_version"), i});
        if (!versions.formVersions.empty())
            tx.execute(kUpsert, {QStringLiteral("year_pack.forms_versions"),
                                 QString::fromUtf8(updates_wire::formVersionsToCompactJson(versions.formVersions))});
    });
}

std::optional<YearPersistedVersions> LocalYearPackMetaStore::readMigratingFromUpdateState(const UpdatePaths &paths,
                                                                                          PersistedUpdateState &state,
                                                                                          const QString &storageRoot,
                                                                                          int year)
{
    if (auto stored = read())
        return stored;
    const std::optional<YearPersistedVersions> kept = state.yearVersionsFor(storageRoot, year);
    // write() returns silently on a blank pack version, and the entry would then be cleared
    // without having been stored; this check rules that out.
    if (!kept || kept->packVersion.value_or(QString()).trimmed().isEmpty())
        return std::nullopt;
    try {
        // The order protects the record: if write() throws, the state keeps its entry and the next
        // call tries again; if only save() throws, the rows are already stored and the next call
        // ends at read().
        write(*kept);
        state.clearYearVersionsFor(storageRoot, year);
        state.save(paths);
        AppLogger::instance().info(QStringLiteral("Версия пакета %1 перенесена из update_state в main.db: %2")
                                       .arg(year)
                                       .arg(*kept->packVersion),
                                   kTag);
    } catch (const std::exception &e) {
        AppLogger::instance().warning(QStringLiteral("Не удалось перенести yearVersions в main.db: ") + exceptionText(e),
                                      kTag);
    }
    return kept;
}
