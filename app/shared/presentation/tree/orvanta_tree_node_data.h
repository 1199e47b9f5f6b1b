#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

// One node of a tree as its owner builds it. Keys identify nodes within a
// tree (owners prefix them by kind); where a key repeats, the first node
// found depth first counts.
struct OrvantaTreeNodeData {
    QString key;
    QString title;
    // The owner's payload; the view never reads it.
    QVariant value;
    // Loaded children in display order.
    QList<OrvantaTreeNodeData> children;
    // Children may be loaded on demand through onLoadChildren.
    bool hasLazyChildren = false;

    bool hasChildren() const { return !children.isEmpty(); }
};

enum class OrvantaTreeSelectionMode {
    anyNode,    // every row can be selected
    leavesOnly, // only rows without loaded children
};

// The inputs of OrvantaTreeView; the owner sets a new config to change them.
struct OrvantaTreeViewConfig {
    std::optional<QString> title;
    QList<OrvantaTreeNodeData> nodes;
    std::optional<QString> selectedKey;
    std::function<void(const OrvantaTreeNodeData &)> onSelected;
    OrvantaTreeSelectionMode selectionMode = OrvantaTreeSelectionMode::anyNode;
    std::function<void(const OrvantaTreeNodeData &)> onLeafDoubleTap;
    std::function<void(const OrvantaTreeNodeData &)> onNodeDoubleTap;
    // Global pointer position (context menus).
    std::function<void(const OrvantaTreeNodeData &, const QPoint &)> onNodeSecondaryTap;
    // Loads the children of a lazy node; the owner rebuilds the view with
    // them and then calls done (also after a failure).
    std::function<void(const QString &key, std::function<void()> done)> onLoadChildren;
    std::optional<QString> emptyMessage;
    bool loading = false;
    bool showCheckboxes = false;
    bool cascadeCheckboxes = false;
    QSet<QString> checkedKeys;
    bool emphasizeChecked = false;
    bool checkboxesEnabled = true;
    std::function<void(const OrvantaTreeNodeData &, bool)> onCheckChanged;
    bool showSearch = false;
    QString searchHint = QStringLiteral("Поиск…");
    QMargins padding{0, 0, 0, 0};
};
