#pragma once

#include "features/form_data_entry/domain/form_table_title_targets.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "worksheet/core/models/cell_range.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class QMenu;
class TableTitleEditDialog;
class TableTitleEditViewModel;
class TableTitleMergeConfirmDialog;
class QWidget;

// Title editing on the table fill screen: a double tap or F2 on a title
// cell opens the title dialog for that one cell, the context menu on title
// cells edits the selected ones or merges them. Supervisors only. One title
// operation runs at a time (a second request, such as the second report of
// one double tap, is ignored); a saved edit or merge reloads the table.
class FormTableTitleEditController : public QObject {
    Q_OBJECT
public:
    // What the controller needs of its screen.
    struct Host {
        std::function<std::optional<FormTableLayoutForEntry>()> layout;
        std::function<std::optional<worksheet::CellRange>()> selectedRange;
        // Flushes the screen's pending writes and reloads the table; done
        // runs when the reload ended (also after a failed one).
        std::function<void(std::function<void()> done)> reload;
        std::function<void(const QString &)> notice;
        // The structure draft's planned grid, when one is shown.
        std::function<std::optional<TitleDraftSlots>()> draftSlots;
        // The planned title of a row or column the draft inserts.
        std::function<void(const TitleEditCellAction &)> editDraftTitle;
        // The controls highlight mode: a double tap on a data cell opens
        // that cell's controls instead.
        std::function<bool()> controlsHighlightMode;
        std::function<void(worksheet::CellCoordinate)> openCellControls;
    };

    // titles: the writes of the table's titles.
    FormTableTitleEditController(std::shared_ptr<const AppContext> context,
                                 std::shared_ptr<const TableTitleEditViewModel> titles, QWidget *screen, Host host);

    // The grid's callbacks.
    void onWorksheetEditCellForTitle(worksheet::CellCoordinate cell);
    void onWorksheetCellSecondaryTap(worksheet::CellCoordinate cell, QPoint globalPosition);

    bool canEditTableTitles() const;
    void openTableTitleEdit(const TableTitleEditTargets &targets);
    void mergeSelectedTitleCells(worksheet::CellCoordinate cell);
    bool titleEditBusy() const { return _titleEditBusy; }
    // The cell-controls hooks of the highlight modes.
    void setCellControlsHooks(std::function<bool()> controlsHighlightMode,
                              std::function<void(worksheet::CellCoordinate)> openCellControls);

    // What is open now (for the screen's tests).
    TableTitleEditDialog *titleDialog() const;
    TableTitleMergeConfirmDialog *mergeConfirmDialog() const;
    QMenu *titleMenu() const;

signals:
    // A title dialog or a merge ended (after the reload when it saved).
    void titleEditFinished(bool saved);
    void mergeFinished(bool merged);

private:
    bool isShown() const;
    std::optional<FormTableTitleTargets> targetsResolver() const;

    std::shared_ptr<const AppContext> _context;
    std::shared_ptr<const TableTitleEditViewModel> _titles;
    QPointer<QWidget> _screen;
    Host _host;
    bool _titleEditBusy = false;
    QPointer<QObject> _dialog;
    QPointer<QObject> _mergeConfirm;
    QPointer<QObject> _menu;
};
