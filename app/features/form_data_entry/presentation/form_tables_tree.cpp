/*
 * Turns a list of forms into tree nodes and wires the tree's gestures to the given actions. Each
 * node carries a key built from its ids, and the load and double-tap handlers parse that key to
 * tell a form from a table.
 */
#include "features/form_data_entry/presentation/form_tables_tree.h"

#include "features/form_data_entry/domain/form_tree_keys.h"

#include <QPointer>
#include <QTimer>

void fillFormTablesTree(OrvantaTreeViewConfig &config, QObject *owner, const QList<FormTablesTreeForm> &forms,
                        FormTablesTreeActions actions)
{
    for (const FormTablesTreeForm &f : forms) {
        OrvantaTreeNodeData node;
        node.key = formTreeKey(f.id);
        node.title = f.title;
        node.value = f.id;
        // Tables not loaded yet differ from an empty list: the first makes a lazily loaded node,
        // the second a form without children.
        if (!f.tables) {
            node.hasLazyChildren = true;
        } else {
            for (const FormTablesTreeForm::Table &t : *f.tables) {
                OrvantaTreeNodeData leaf;
                leaf.key = tableTreeKey(f.id, t.id);
                leaf.title = t.title;
                leaf.value = t.id;
                node.children.append(leaf);
            }
        }
        config.nodes.append(node);
    }
    QPointer<QObject> self(owner);
    config.onSelected = [self, select = actions.select](const OrvantaTreeNodeData &node) {
        // The key is copied, since the node reference may not outlive this call.
        if (self && select)
            QTimer::singleShot(0, self, [select, key = node.key] { select(key); });
    };
    config.onLoadChildren = [self, load = actions.loadTables](const QString &key, std::function<void()> done) {
        const auto parsed = parseFormTreeKey(key);
        if (!self || !load || !parsed || parsed->tableId) {
            // done is called even when nothing is loaded, so the tree is not left waiting.
            done();
            return;
        }
        load(parsed->formId, std::move(done));
    };
    config.onLeafDoubleTap = [self, open = actions.openTable](const OrvantaTreeNodeData &node) {
        const auto parsed = parseFormTreeKey(node.key);
        // A form's key has no table id, so it opens nothing.
        if (self && open && parsed && parsed->tableId)
            open(*parsed->tableId);
    };
    config.onNodeSecondaryTap = [self, menu = actions.showMenu](const OrvantaTreeNodeData &node, const QPoint &pos) {
        if (self && menu)
            QTimer::singleShot(0, self, [menu, key = node.key, pos] { menu(key, pos); });
    };
}
