#pragma once

#include "features/report_forms/data/form_record.h"

#include <QListWidget>
#include <QWidget>
#include <functional>
#include <optional>

class OrvantaMenuBarRow;
class QLabel;
class QStackedWidget;

// What the forms panel asks of its owner.
struct FormsListActions {
    std::function<void(qint64)> select;
    std::function<void(qint64)> edit;
    std::function<void()> add;
    std::function<void(qint64)> remove;
    std::function<void()> import;
    std::function<void(qint64)> exportForm;
    std::function<void(qint64)> exportFormulas;
    std::function<void(qint64)> importFormulas;
    // Old position and drop position, counted before the row is taken out.
    std::function<void(int, int)> reorder;
};

// The list of forms; rows are dragged only by their handle.
class FormsListView : public QListWidget {
    Q_OBJECT
public:
    explicit FormsListView(QWidget *parent = nullptr);

    std::function<void(int from, int to)> onReorder;
    // The handle's area of a row, in viewport coordinates.
    QRect handleRect(int row) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions actions) override;
    void dropEvent(QDropEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    int _pressedRow = -1;
    bool _pressedOnHandle = false;
};

class FormsListPanel : public QWidget {
    Q_OBJECT
public:
    explicit FormsListPanel(FormsListActions actions, QWidget *parent = nullptr);

    void setForms(const QList<FormRecord> &forms, std::optional<qint64> selectedFormId);

    OrvantaMenuBarRow *menuBar() const { return _menu; }
    FormsListView *list() const { return _list; }
    QLabel *emptyHint() const { return _empty; }
    // The context menu of a row, built as a right click builds it.
    QMenu *contextMenuFor(int row, QWidget *parent);
    static QString rowText(const FormRecord &form);

protected:
    // A double click edits the row under the pointer. Taken from the
    // viewport itself: the first click of it may redraw the rows for the
    // new selection, and the view's own signal then never comes.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildMenu();
    std::optional<FormRecord> formAt(int row) const;

    FormsListActions _actions;
    QList<FormRecord> _forms;
    std::optional<qint64> _selected;
    OrvantaMenuBarRow *_menu;
    QStackedWidget *_body;
    FormsListView *_list;
    QLabel *_empty;
};
