#pragma once

#include "shared/data/organisation_tree.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QListView;
class QStackedWidget;

// Ticks any part of the administration structure: an expander and a
// tri-state box on every row; ticking a node ticks its whole subtree (its
// own id included). Every click on a box hands the complete new set of
// ticked ids to onChanged; the owner stores it and sets it back.
class SummaryAdminCheckTree : public QWidget {
    Q_OBJECT
public:
    struct Row {
        qint64 id = 0;
        QString title;
        int depth = 0;
        bool hasChildren = false;
        bool expanded = false;
        // ticked / unticked / mixed (none)
        std::optional<bool> box = false;
    };

    explicit SummaryAdminCheckTree(QWidget *parent = nullptr);
    ~SummaryAdminCheckTree() override;

    void setNodes(const QList<OrganisationTreeNode> &nodes);
    void setSelectedIds(const QSet<qint64> &ids);
    void setOnChanged(std::function<void(const QSet<qint64> &)> onChanged);
    void setTitle(const QString &title);

    const std::vector<Row> &rows() const { return _rows; }
    const Row *rowFor(qint64 id) const;
    const QSet<qint64> &expandedIds() const { return _expanded; }
    bool showsEmptyText() const;
    QString titleText() const;

    void toggleExpanded(qint64 id);
    // A click on the node's box.
    void clickBox(qint64 id);

    // The node's own id followed by the subtree ids of its children.
    static QList<qint64> subtreeIds(const OrganisationTreeNode &node);

private:
    class Model;
    class Delegate;
    class View;
    friend class Delegate;
    friend class View;

    void rebuild();
    const OrganisationTreeNode *find(qint64 id) const;

    QList<OrganisationTreeNode> _nodes;
    QSet<qint64> _selected;
    QSet<qint64> _expanded;
    std::function<void(const QSet<qint64> &)> _onChanged;
    std::vector<Row> _rows;

    QLabel *_header;
    QStackedWidget *_stack;
    QLabel *_empty;
    View *_view;
    Model *_model;
};
