#pragma once

#include "features/form_data_entry/domain/form_tables_tree_form.h"
#include "shared/presentation/tree/orvanta_tree_view.h"

#include <QList>
#include <QString>

#include <functional>

class QObject;
class QPoint;

// What the tree does on the user's gestures. Keys are those of
// form_tree_keys.h.
struct FormTablesTreeActions {
    std::function<void(const QString &key)> select;
    std::function<void(qint64 formId, std::function<void()> done)> loadTables;
    std::function<void(qint64 tableId)> openTable;
    std::function<void(const QString &key, const QPoint &globalPos)> showMenu;
};

// Fills the nodes and handlers of the tree of forms with their tables, as
// the form entry, the calculated forms and the summary report's forms
// screens show it. The selection and the context menu are handled after the
// tree has finished its own handling of the click (a queued call), and only
// while `owner` lives.
void fillFormTablesTree(OrvantaTreeViewConfig &config, QObject *owner, const QList<FormTablesTreeForm> &forms,
                        FormTablesTreeActions actions);
