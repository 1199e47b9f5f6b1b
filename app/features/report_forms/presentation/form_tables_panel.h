#pragma once

#include "features/report_forms/data/form_table_record.h"

#include <QWidget>
#include <functional>
#include <optional>

class OrvantaMenuBarRow;
class QLabel;
class QListWidget;
class QMenu;
class QStackedWidget;

struct FormTablesActions {
    std::function<void(std::optional<qint64>)> select;
    std::function<void(qint64)> edit;
    std::function<void(qint64)> remove;
    std::function<void()> add;
};

// The tables of the selected form, ordered by name as its characters read.
class FormTablesPanel : public QWidget {
    Q_OBJECT
public:
    explicit FormTablesPanel(FormTablesActions actions, QWidget *parent = nullptr);

    void setData(std::optional<qint64> formId, const std::optional<QString> &formName,
                 const QList<FormTableRecord> &tables, std::optional<qint64> selectedTableId);

    OrvantaMenuBarRow *menuBar() const { return _menu; }
    QListWidget *list() const { return _list; }
    QLabel *hint() const { return _hint; }
    QLabel *heading() const { return _heading; }
    QMenu *contextMenuFor(int row, QWidget *parent);
    const QList<FormTableRecord> &shownTables() const { return _tables; }

protected:
    // A double click edits the row under the pointer. Taken from the
    // viewport itself: the first click of it may redraw the rows for the
    // new selection, and the view's own signal then never comes.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildMenu();

    FormTablesActions _actions;
    QList<FormTableRecord> _tables;
    std::optional<qint64> _selected;
    QStackedWidget *_pages;
    QLabel *_hint;
    QLabel *_heading;
    OrvantaMenuBarRow *_menu;
    QStackedWidget *_body;
    QListWidget *_list;
    QLabel *_empty;
};
