/*
 * Declares the report levels screen and the replaceable set of dialogs it opens. The screen shares
 * its view model and redraws from it, while the dialogs are plain function objects whose results
 * decide whether the list is reloaded or a deletion goes ahead.
 */
#pragma once

#include "features/report_levels/presentation/report_levels_view_model.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class OrvantaBreadcrumbBar;
class OrvantaMenuBarRow;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;

// The dialogs the report levels screen opens; tests put their own in.
struct ReportLevelsScreenDialogs {
    // The result of create and rename tells whether something was saved, and only true leads to a
    // reload.
    std::function<bool(QWidget *, const ReportLevelsViewModel &)> create = showCreate;
    std::function<bool(QWidget *, const ReportLevelsViewModel &, const SubReport &)> rename = showRename;
    std::function<void(QWidget *, const ReportLevelsViewModel &)> sum = showSum;
    // True means the user agreed; with false nothing is deleted.
    std::function<bool(QWidget *, const QString &title, const QString &text)> confirmDelete = askDelete;

    static bool showCreate(QWidget *, const ReportLevelsViewModel &);
    static bool showRename(QWidget *, const ReportLevelsViewModel &, const SubReport &);
    static void showSum(QWidget *, const ReportLevelsViewModel &);
    static bool askDelete(QWidget *, const QString &title, const QString &text);
};


// "Управление уровнями отчёта": the active report levels, their creation,
// renaming, order, deletion and summing.
class ReportLevelsScreen : public QWidget {
    Q_OBJECT
public:
    using Dialogs = ReportLevelsScreenDialogs;

    // The view model must not be null, as the constructor connects to it and draws from it at
    // once. A null context is tolerated by the navigation buttons.
    ReportLevelsScreen(std::shared_ptr<const AppContext> context, std::shared_ptr<ReportLevelsViewModel> viewModel,
                       Dialogs dialogs = {}, QWidget *parent = nullptr);

    std::optional<qint64> selectedId() const { return _selected; }
    void select(std::optional<qint64> id);
    OrvantaMenuBarRow *menuBar() const { return _menu; }
    QListWidget *list() const { return _list; }
    QLabel *hint() const { return _hint; }
    QLabel *errorLabel() const { return _error; }

    // The row menu's entries for a level: (title, value, enabled).
    struct RowAction {
        QString title;
        // Identifies the action for runRowAction(); empty for a separator.
        QString value;
        bool enabled = true;
    };
    QList<RowAction> rowActions(qint64 id) const;
    void runRowAction(qint64 id, const QString &value);

    void onAdd();
    void onSum();
    void onDeleteSelected();
    void confirmAndDelete(const SubReport &level);
    void editTitle(const SubReport &level);

private:
    void render();
    void buildMenuBar();
    std::optional<SubReport> findReport(qint64 id) const;
    void showRowContextMenu(qint64 id, const QPoint &globalPos);

    std::shared_ptr<const AppContext> _context;
    std::shared_ptr<ReportLevelsViewModel> _viewModel;
    Dialogs _dialogs;
    // Kept as an id and not as a row or item, because each render() recreates the items and a move
    // changes the rows.
    std::optional<qint64> _selected;
    // The list generation render() last saw; a different number makes it check whether the
    // selected level still exists.
    quint64 _seenGeneration = 0;

    // These widgets belong to their Qt parents inside the screen, so the raw pointers are never
    // deleted here.
    OrvantaBreadcrumbBar *_breadcrumb;
    QStackedWidget *_pages;
    OrvantaMenuBarRow *_menu;
    QLabel *_error;
    QLabel *_hint;
    QListWidget *_list;
};
