#pragma once

#include "features/form_controls/domain/control_comment_lookup.h"

#include <QHash>
#include <QList>
#include <QPair>

// Remembers every answer of another look-up for the length of one run of
// generations (a review, an audit), so that hundreds of controls over the
// same tables read each table and its side titles once. Build one per run:
// what it holds goes stale when the catalogue changes.
class CachedControlCommentLookup : public ControlCommentLookup {
public:
    explicit CachedControlCommentLookup(ControlCommentLookup &source) : _source(source) {}

    std::optional<ControlCommentTableMeta> findTable(const QString &form, const QString &tableInner) override;
    QString rowTitle(const ControlCommentTableMeta &table, int dataRow) override;

private:
    ControlCommentLookup &_source;
    QHash<QPair<QString, QString>, std::optional<ControlCommentTableMeta>> _tables;
    QHash<QPair<qint64, int>, QString> _titles;
};
