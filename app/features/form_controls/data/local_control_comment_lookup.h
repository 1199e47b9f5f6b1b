#pragma once

#include "features/form_controls/domain/control_comment_lookup.h"
#include "shared/services/formula/table_axis_title_resolver.h"

class LocalDatabase;

// The comment generator's look-ups over the year's main database. Nothing
// is kept: wrap it in CachedControlCommentLookup for a run.
class LocalControlCommentLookup : public ControlCommentLookup {
public:
    explicit LocalControlCommentLookup(LocalDatabase &database) : _database(database), _titles(database) {}

    std::optional<ControlCommentTableMeta> findTable(const QString &form, const QString &tableInner) override;
    QString rowTitle(const ControlCommentTableMeta &table, int dataRow) override;

private:
    LocalDatabase &_database;
    TableAxisTitleResolver _titles;
};
