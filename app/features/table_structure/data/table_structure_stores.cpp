#include "features/table_structure/data/table_structure_stores.h"

#include "features/table_structure/data/local_table_structure_repository.h"
#include "shared/app/store_builders.h"
#include "shared/app/year_pair_holder.h"

void provideTableStructureStores(StoreBuilders &builders)
{
    // Structure edits rewrite the files of the year directly: over the
    // server every call says so.
    const auto pair = builders.pair();
    const QString root = builders.applicationRoot();
    builders.provide<TableStructureRepository>(
        [pair, root]() -> std::shared_ptr<TableStructureRepository> {
            return std::make_shared<LocalTableStructureRepository>(pair->current(), root);
        },
        [] { return std::make_shared<UnavailableTableStructureRepository>(); });
}
