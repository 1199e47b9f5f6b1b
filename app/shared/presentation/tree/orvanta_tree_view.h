#pragma once

#include "shared/presentation/tree/orvanta_tree_node_data.h"

#include <QHash>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QStackedWidget;
class QTimer;

// One drawn row of the tree (exposed for owners' tests and the delegate).
struct OrvantaTreeRow {
    enum class Box { none, leaf, cascade };

    int node = -1; // index into the view's flattened nodes
    QString key;
    QString title;
    int depth = 0;
    bool expandable = false;
    bool drawnExpanded = false;
    bool loading = false;
    Box box = Box::none;
    // ticked / unticked / mixed (none)
    std::optional<bool> boxValue = false;
    bool boxEnabled = true;
    bool selected = false;
    bool bold = false;
    // (start, length) of each highlighted occurrence of the query
    QList<std::pair<int, int>> highlights;
};

// The one tree component of the program: optional heading and search with
// highlighting, expand and collapse, lazily loaded children, selection in two
// modes, check boxes on leaves with tri-state parents. It keeps only view
// state (expanded keys, the loading key, the search text); selection and
// checks belong to the owner, who sets a new config after each callback.
//
// Rows are a flat model rebuilt on every change and painted by a delegate,
// so thousands of nodes filter per keystroke without a widget per row.
class OrvantaTreeView : public QWidget {
    Q_OBJECT
public:
    enum class Region { expander, title, checkbox };

    explicit OrvantaTreeView(QWidget *parent = nullptr);
    ~OrvantaTreeView() override;

    // The first call creates the view's state, later calls update it.
    void setConfig(OrvantaTreeViewConfig config);
    const OrvantaTreeViewConfig &config() const { return _config; }

    // View state.
    QString searchText() const;
    void setSearchText(const QString &text);
    const QSet<QString> &expandedKeys() const { return _expanded; }
    std::optional<QString> loadingKey() const { return _loadingKey; }
    bool isFilterActive() const;

    const std::vector<OrvantaTreeRow> &rows() const { return _rows; }
    QStringList visibleKeys() const;
    const OrvantaTreeRow *rowFor(const QString &key) const;
    // What is shown instead of rows: "busy", "message", "rows".
    QString contentKind() const;

    // The user's gestures on a row, as the mouse handling performs them.
    void clickRow(const QString &key, Region region);
    void doubleClickRow(const QString &key);
    void secondaryClickRow(const QString &key, const QPoint &globalPos);

    // The keys of the check leaves under a node (loaded nodes only), as an
    // owner needs them to apply a cascade tick.
    QStringList checkLeafKeysUnder(const QString &key) const;
    // The node of a key (first depth first), or null.
    const OrvantaTreeNodeData *node(const QString &key) const;

    // The region of a row a point of the rows viewport falls in.
    Region regionAt(const QString &key, const QPoint &viewportPos) const;
    QWidget *rowsViewport() const;
    QRect rowRect(const QString &key) const;

signals:
    void rowsRebuilt();

private:
    struct Flat;
    class RowsView;
    class RowsModel;
    class RowDelegate;
    friend class RowsView;
    friend class RowDelegate;

    void index();
    void rebuildRows();
    void toggle(int node);
    void applySoleRootRule(const QList<OrvantaTreeNodeData> *previous);
    void schedulePathToSelection();
    void handleTitleClick(const OrvantaTreeRow &row);
    void handleDoubleClick(const OrvantaTreeRow &row);
    bool hasDistinctDoubleClick(const OrvantaTreeRow &row) const;
    void onViewportClick(const QPoint &pos, Qt::MouseButton button, const QPoint &globalPos);
    void onViewportDoubleClick(const QPoint &pos);
    bool isExpandable(int node) const;
    bool isCheckLeaf(int node) const;
    bool isCascadeParent(int node) const;
    int rowIndexOf(const QString &key) const;

    OrvantaTreeViewConfig _config;
    bool _created = false;
    std::vector<Flat> _flat;
    std::vector<int> _roots;
    QHash<QString, int> _byKey;
    std::vector<OrvantaTreeRow> _rows;
    QSet<QString> _expanded;
    std::optional<QString> _loadingKey;
    QString _query;
    QString _lowerQuery;

    QLabel *_heading;
    QLineEdit *_search;
    QStackedWidget *_content;
    QLabel *_message;
    QWidget *_busy;
    RowsView *_view;
    RowsModel *_model;
    QTimer *_singleClickTimer;
    QTimer *_spinTimer;
    int _spinPhase = 0;
    QString _pendingClickKey;
};
