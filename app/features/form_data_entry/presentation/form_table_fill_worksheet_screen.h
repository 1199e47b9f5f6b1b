#pragma once

#include "features/form_data_entry/domain/form_table_summary_breakdown.h"
#include "features/form_data_entry/presentation/form_table_fill_view_model.h"
#include "shared/presentation/menu/orvanta_menu_entry.h"
#include "features/form_data_entry/presentation/form_table_data_only_edit_controller.h"
#include "features/form_data_entry/presentation/form_table_data_operation_dialogs.h"
#include "features/form_data_entry/presentation/form_table_worksheet_freeze_headers_control.h"
#include "shared/data/form_table_control_violation.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "worksheet/core/data/sparse_worksheet_data.h"
#include "worksheet_view/interaction/undo_manager.h"
#include "worksheet_view/view/worksheet.h"
#include "worksheet_view/view/worksheet_controller.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class ElidedLinesLabel;
class OrvantaElidedLabel;
class FormTableFillMenuPart;
class FormTableEscapePop;
class FormTableCellHighlightController;
class FormTableControlErrorsOverlayController;
class FormTableStructureEditController;
class FormTableTitleEditController;
class OrvantaReadOnlyTableOverlayController;
class OrvantaBreadcrumbBar;
class FormTableWorksheetMiddlePan;
class FormTableWorksheetZoomControl;
class QLabel;
class QStackedWidget;
class QToolButton;
class OrvantaMenuBarRow;

// One table of one organisation or summary report on the grid, bound to its
// view model: the screen reads the figures the user typed or pasted out of
// the grid and hands them to the view model's save chain, and shows what the
// view model reads, checks and steps to (tints, panels, notices, dialogs).
class FormTableFillWorksheetScreen : public QWidget {
    Q_OBJECT
public:
    FormTableFillWorksheetScreen(std::shared_ptr<const AppContext> context, FormTableFillScreenParams params,
                                 QWidget *parent = nullptr);
    ~FormTableFillWorksheetScreen() override;

    FormTableFillViewModel *viewModel() const { return _viewModel; }
    FormTableStructureEditController *structureEdit() const { return _structureEdit; }
    const FormTableFillScreenParams &params() const { return _viewModel->params(); }
    bool isLoading() const { return _viewModel->isLoading(); }
    const std::optional<QString> &loadError() const { return _viewModel->loadError(); }
    const QString &screenTitle() const { return _viewModel->screenTitle(); }
    const std::optional<FormTableLayoutForEntry> &layoutForEntry() const { return _viewModel->layout(); }
    const CellValueMap &values() const { return _viewModel->values(); }
    const QList<FormDataTableNavItem> &navItems() const { return _viewModel->navItems(); }
    worksheet::SparseWorksheetData *worksheetData() const { return _worksheetData.get(); }
    worksheet::Worksheet *grid() const { return _grid; }
    worksheet::WorksheetController *worksheetController() const { return _controller.get(); }
    FormTableDataOnlyEditController *editController() const { return _editController.get(); }
    FormTableControlErrorsOverlayController *errorsOverlay() const { return _errorsOverlay; }
    FormTableTitleEditController *titleEdit() const { return _titleEdit; }
    bool controlCheckMode() const { return _viewModel->controlCheckMode(); }
    const QList<FormTableControlViolation> &controlViolations() const { return _viewModel->controlViolations(); }
    int controlViolationIndex() const { return _viewModel->controlViolationIndex(); }
    bool freezeHeaders() const { return _viewModel->freezeHeaders(); }
    double savedZoom() const { return _viewModel->savedZoom(); }
    bool isPersistIdle() const { return _viewModel->isPersistIdle(); }
    bool isLeaving() const { return _viewModel->isLeaving(); }
    bool isRecalculating() const { return _viewModel->isRecalculating(); }
    FormTableRecalculationProgressDialog *recalculationProgress() const { return _recalculationProgress; }
    // The status lines as shown.
    QString focusedDataCellLine() const;
    // The status line as shown.
    QString shownStatusLine() const;
    QString currentViolationDescriptionText() const;
    static inline const QString &kPlannedCellReadOnly = FormTableFillViewModel::kPlannedCellReadOnly;
    QToolButton *previousButton() const { return _previous; }
    QToolButton *nextButton() const { return _next; }
    FormTableWorksheetFreezeHeadersControl *freezeSwitch() const { return _freeze; }
    FormTableWorksheetZoomControl *zoomControl() const { return _zoom; }
    FormTableWorksheetMiddlePan *middlePan() const { return _middlePan; }
    OrvantaMenuBarRow *menuRow() const { return _menus; }
    OrvantaBreadcrumbBar *breadcrumb() const { return _breadcrumb; }
    FormTableFillMenuPart *formulaMenu() const { return _formulaMenu; }
    FormTableEscapePop *escapePop() const { return _escapePop; }
    // A calculated table with the focus on a data cell.
    bool hasDataCellSelection() const;
    FormTableCellHighlightController *cellHighlight() const { return _cellHighlight; }
    OrvantaReadOnlyTableOverlayController *summaryBreakdownOverlay() const { return _summaryBreakdownOverlay; }
    QLabel *legendLine() const { return _legendLine; }
    ElidedLinesLabel *violationLine() const { return _violationLine; }
    // The status line of a focused cell on a planned line of a draft.
    QLabel *plannedCellLine() const { return _plannedLine; }

    // The user's commands (menus, keys and buttons call these).
    void navigateBackFromTable();
    void goHome();
    void goAdjacentTableOrViolation(int delta);
    void runTableControlFromHotkey();
    void toggleControlCheckMode();
    void setFreezeHeadersEnabled(bool enabled);
    void applyControlViolationSelection(int index);
    void clearTable();
    void recalculateSummaryTable();
    // The whole table from a transfer file, from its workbook, or to Excel.
    void importTableFromTransferFile();
    void importTableFromExcel();
    void exportTableToExcel();
    void openSummaryBreakdown(FormTableSummaryBreakdownKind kind);
    // Runs done once every queued write and the pending edit are saved.
    void flushPendingSaves(std::function<void()> done);
    // Saves what is pending, then reads the table again (layout, values,
    // grid); done runs once the reload ended.
    void reloadTable(std::function<void()> done);

    // The questions before clearing and recalculating (tests replace them).
    using Confirm = std::function<bool(QWidget *parent, const FormTableQuestion &question)>;
    void setConfirm(Confirm confirm) { _confirm = std::move(confirm); }
    // The file dialogs of the table operations (tests replace them): open
    // answers a path or none, save likewise.
    using PickOpenFile = std::function<std::optional<QString>(QWidget *, const QString &title, const QString &dir,
                                                              const QString &filter)>;
    using PickSaveFile = std::function<std::optional<QString>(const QString &title, const QString &name)>;
    void setFilePickers(PickOpenFile open, PickSaveFile save)
    {
        _pickOpenFile = std::move(open);
        _pickSaveFile = std::move(save);
    }

signals:
    void loaded();
    // A write of the chain ended; written tells whether it stored anything.
    void persisted(bool written);
    void persistIdle();
    // The recheck after saves begins (its 200 ms wait is over).
    void controlRecheckStarted();
    void controlCheckApplied();
    // A recalculation ended (done or failed); its dialog is gone.
    void recalculationFinished();
    // An export to Excel ended (opened, saved, cancelled or failed).
    void excelExportFinished();
    void left();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildFrame();
    void onLoaded();
    void applyViewPreferences();
    void rebuildWorksheetData();
    void rebuildGrid();
    void onStructureDraftChanged();
    void refreshInteractive();
    void refreshStatus();
    void refreshToolbar();
    QList<OrvantaMenuEntry> menuEntries();
    bool isDataCell(worksheet::CellCoordinate cell) const;
    // A data cell of a line a structure draft inserts or deletes: its figure
    // has no stored place until the draft is applied, so it takes no input.
    bool isPlannedDataCell(worksheet::CellCoordinate cell) const;
    bool acceptsEdit(worksheet::CellCoordinate cell);
    // What the cell holds after an edit: the text the user typed wins over
    // what the grid made of it.
    FormTableCellEntry entryOfCell(worksheet::CellCoordinate cell);
    QString statusBarValueFor(worksheet::CellCoordinate cell) const;
    const std::optional<FormTableLayoutForEntry> &layout() const { return _viewModel->layout(); }

    void onWorksheetDataChanged(const worksheet::DataChangeEvent &event);
    void onEditControllerChanged();
    void onSelectionChanged();
    void syncSelectionHeaderTints();
    void onZoomChanged();
    // Runs a restyling of the store whose notices are not saved.
    void restyleWithoutSaving(const std::function<void()> &restyle);
    void persistCells(const QList<worksheet::CellCoordinate> &cells, std::function<void()> next);
    struct PersistRun;
    void persistCellSlice(const std::shared_ptr<PersistRun> &run);
    void revertCellToStored(worksheet::CellCoordinate cell, double value);
    // The cell shows the figure in the table's number format (empty for 0).
    void showFigure(worksheet::CellCoordinate cell, double value);
    void flushDebouncedEditPersist();
    void flushZoomPersist();

    void onCheckApplied(bool notify, bool openPanel);
    void onViolationSelected();
    void refreshControlHighlightTints();
    // After the current violation changed: restyles only its cells and
    // those of the one shown before.
    void refreshViolationTints();
    // Takes the shown grid's data cell.
    std::optional<worksheet::Argb> controlTintForDataCell(int dataRow, int dataColumn) const;
    // The ways between the data cells of the grid shown and of the stored
    // table (they differ while a structure draft is open).
    std::optional<std::pair<int, int>> storedDataCellOf(int dataRow, int dataColumn) const;
    std::optional<std::pair<int, int>> shownDataCellOf(int dataRow, int dataColumn) const;
    void ensureControlErrorsPanelOpen();
    void scrollToControlViolation();
    void notice(const QString &text);

    std::shared_ptr<const AppContext> _context;
    FormTableFillViewModel *_viewModel = nullptr;

    std::unique_ptr<worksheet::SparseWorksheetData> _worksheetData;
    std::unique_ptr<worksheet::UndoManager> _undoManager;
    std::unique_ptr<worksheet::WorksheetController> _controller;
    std::unique_ptr<FormTableDataOnlyEditController> _editController;
    worksheet::DataChangeStream::Subscription _dataSubscription;
    // Set only while the screen itself restyles the store.
    bool _suppressPersist = false;
    // Per notice raised by the store and not yet delivered: whether the
    // screen's own restyling raised it.
    std::deque<bool> _ownNotices;
    QMetaObject::Connection _raiseWatch;
    quint64 _storeGeneration = 0;
    std::optional<worksheet::CellCoordinate> _focusCell;
    QSet<worksheet::CellCoordinate> _selectionHeaderTargets;

    QTimer _editPersistTimer;
    bool _trackingEdit = false;
    std::optional<worksheet::CellCoordinate> _trackedEditCell;
    std::optional<worksheet::CellValue> _preEditValue;
    // The text last typed in the open editor, and the committed texts whose
    // store change has not been read yet: a committed data cell is read from
    // what the user typed, never from the grid's own detection.
    QString _lastEditText;
    QHash<worksheet::CellCoordinate, QString> _committedTexts;

    double _lastZoom = 1.0;
    QTimer _zoomSaveTimer;

    // The keys that carry a violation tint in the grid store now.
    QSet<QString> _violationTintedKeys;
    FormTableControlErrorsOverlayController *_errorsOverlay = nullptr;
    FormTableTitleEditController *_titleEdit = nullptr;
    FormTableCellHighlightController *_cellHighlight = nullptr;
    OrvantaReadOnlyTableOverlayController *_summaryBreakdownOverlay = nullptr;
    QPointer<FormTableRecalculationProgressDialog> _recalculationProgress;

    Confirm _confirm;
    FormTableFillMenuPart *_formulaMenu = nullptr;
    FormTableEscapePop *_escapePop = nullptr;
    bool _formulaMenuEnabled = false;

    OrvantaBreadcrumbBar *_breadcrumb = nullptr;
    QWidget *_toolbar = nullptr;
    FormTableStructureEditController *_structureEdit = nullptr;
    OrvantaMenuBarRow *_menus = nullptr;
    PickOpenFile _pickOpenFile;
    PickSaveFile _pickSaveFile;
    QToolButton *_previous = nullptr;
    QToolButton *_next = nullptr;
    QToolButton *_control = nullptr;
    QToolButton *_undo = nullptr;
    QToolButton *_redo = nullptr;
    FormTableWorksheetFreezeHeadersControl *_freeze = nullptr;
    FormTableWorksheetZoomControl *_zoom = nullptr;
    FormTableWorksheetMiddlePan *_middlePan = nullptr;
    QWidget *_status = nullptr;
    OrvantaElidedLabel *_focusLine = nullptr;
    ElidedLinesLabel *_violationLine = nullptr;
    QLabel *_plannedLine = nullptr;
    QLabel *_legendLine = nullptr;
    QStackedWidget *_content = nullptr;
    QWidget *_progress = nullptr;
    QLabel *_message = nullptr;
    QWidget *_gridBox = nullptr;
    QPointer<worksheet::Worksheet> _grid;
};
