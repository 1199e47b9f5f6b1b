#pragma once

#include "core/database/year_sqlite_databases.h"

#include <memory>
#include <mutex>
#include <optional>

// The year pair open now. The local root replaces it only on the year's
// serial executor (every reopening runs there), and the repository builders
// read it when they build, so a store built inside work submitted to the
// executor always works on the pair open at that moment.
class YearPairHolder {
public:
    YearPairHolder() = default;
    explicit YearPairHolder(YearSqliteDatabases databases) : _databases(std::move(databases)) {}

    // Throws the state error "Базы данных года не открыты" while none is open.
    YearSqliteDatabases current() const;
    std::optional<YearSqliteDatabases> tryCurrent() const;
    void set(YearSqliteDatabases databases);
    // Hands the pair over (to be closed or replaced); none is open afterwards.
    std::optional<YearSqliteDatabases> take();

private:
    mutable std::mutex _mutex;
    std::optional<YearSqliteDatabases> _databases;
};
