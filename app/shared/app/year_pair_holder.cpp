#include "shared/app/year_pair_holder.h"

#include "core/utils/app_error.h"

YearSqliteDatabases YearPairHolder::current() const
{
    std::lock_guard lock(_mutex);
    if (!_databases)
        throw AppError::state(QStringLiteral("Базы данных года не открыты"));
    return *_databases;
}

std::optional<YearSqliteDatabases> YearPairHolder::tryCurrent() const
{
    std::lock_guard lock(_mutex);
    return _databases;
}

void YearPairHolder::set(YearSqliteDatabases databases)
{
    std::lock_guard lock(_mutex);
    _databases = std::move(databases);
}

std::optional<YearSqliteDatabases> YearPairHolder::take()
{
    std::lock_guard lock(_mutex);
    std::optional<YearSqliteDatabases> taken = std::move(_databases);
    _databases.reset();
    return taken;
}
