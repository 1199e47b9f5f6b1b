#pragma once

#include "core/database/local_database.h"
#include "core/database/year_sqlite_databases.h"
#include "shared/services/config/app_runtime_config.h"
#include "shared/services/database/year_database_session_service.h"

#include <QString>

// The year `settings` names, opened the way the program opens it, filled
// with `forms` entered forms of two tables each, (1000) and (2000), and
// closed again: what the start-up benches open.
inline void writeYearOfForms(const QString &root, const AppRuntimeConfig &settings, int forms)
{
    YearSqliteDatabases pair = YearDatabaseSessionService(root).openYearDatabasesForConfig(settings);
    pair.main->transaction([forms](LocalDatabase &tx) {
        for (int f = 0; f < forms; ++f) {
            const qint64 form = tx.rawInsert("INSERT INTO forms (form_name, title, sort, calculated) VALUES (?, ?, ?, 0)",
                                             {QStringLiteral("Ф%1").arg(f + 1), QStringLiteral("Форма %1").arg(f + 1), f});
            for (int t = 0; t < 2; ++t)
                tx.rawInsert("INSERT INTO form_tables (form_id, table_name, title, fixed_columns, fixed_rows, "
                             "float_type, scan) VALUES (?, ?, ?, 2, 2, 0, 0)",
                             {form, QStringLiteral("(%1)").arg(1000 * (t + 1)), QStringLiteral("Таблица")});
        }
        return 0;
    });
    pair.closeBoth();
}
