#pragma once

#include "core/database/local_database.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <memory>
#include <type_traits>

// Opens a user-data file (data0.db, data<id>.db): schema version 1, only
// foreign keys switched on, tables made sure of at every open.
// walAtOpen false leaves the file's journal mode as it stands; the caller
// switches it to WAL before it first writes.
std::shared_ptr<LocalDatabase> openUserFormDataDatabase(const QString &path, bool singleInstance = true,
                                                        bool walAtOpen = true);

// Creates "data" and "summary_data" when missing and renames the old
// hospital_id column of "summary_data" to report_id.
void ensureUserFormDataSchema(LocalDatabase &database);

// Opens the user-data file at path (not as the single instance) for one
// piece of work and closes it again, also when the work throws; answers what
// the work answers.
template <typename F>
auto withUserFormDataDatabase(const QString &path, F &&work)
{
    auto database = openUserFormDataDatabase(path, false);
    try {
        if constexpr (std::is_void_v<decltype(work(*database))>) {
            work(*database);
            database->close();
        } else {
            auto result = work(*database);
            database->close();
            return result;
        }
    } catch (...) {
        database->close();
        throw;
    }
}

// The arguments of "year = ? AND table_id IN (?, …)": the year, then each id.
inline QVariantList yearAndIds(int year, const QList<qint64> &ids)
{
    QVariantList args{year};
    for (qint64 id : ids)
        args.append(id);
    return args;
}
