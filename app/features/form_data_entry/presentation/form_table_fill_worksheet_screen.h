#pragma once

#include "features/form_data_entry/data/cell_value_map.h"
#include "features/form_data_entry/data/form_data_table_nav_item.h"
#include "features/form_data_entry/data/form_table_summary_breakdown.h"
#include "features/form_data_entry/domain/form_table_control_errors_panel_caption.h"
#include "shared/presentation/menu/orvanta_menu_entry.h"
#include "features/form_data_entry/presentation/form_table_data_only_edit_controller.h"
#include "features/form_data_entry/presentation/form_table_data_operation_dialogs.h"
#include "shared/data/form_table_control_violation.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/domain/formula_cell_table.h"
#include "shared/domain/intra_table_control_evaluator.h"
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
class CalculatedFormulaMenuController;
class FormDataEntryRepository;
class FormTableEscapePop;
class FormTableCellHighlightController;
class FormTableControlErrorsOverlayController;
class FormTableTitleEditController;
class OrvantaReadOnlyTableOverlayController;
class OrvantaBreadcrumbBar;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QToolButton;
class SerialExecutor;
class UserSettingsRepository;
class OrvantaMenuBarRow;

// Which table the fill screen opens, for whom: exactly one of hospitalId and
// summaryReportId is given.
struct FormTableFillScreenParams {
    std::optional<qint64> hospitalId;
    qint64 tableId = 0;
    std::optional<qint64> summaryReportId;
    bool returnToCalculatedForms = false;
};

// One table of one organisation or summary report on the grid. Every change
// of a data cell is saved as it is made, through one serial chain of writes
// run on the year pair's executor; the table's own controls are checked on
// demand and again after saves while the check mode is on. Nothing here
// blocks the UI thread: store calls and control evaluation run on the
// executor, and each continuation first checks that the screen still
// exists.
class FormTableFillWorksheetScreen : public QWidget {
    Q_OBJECT
public:
    FormTableFillWorksheetScreen(std::shared_ptr<const AppContext> context, FormTableFillScreenParams params,
                                 QWidget *parent = nullptr);
    ~FormTableFillWorksheetScreen() override;

    const FormTableFillScreenParams &params() const { return _params; }
    bool isLoading() const { return _loading; }
    const std::optional<QString> &loadError() const { return _loadError; }
    const QString &screenTitle() const { return _screenTitle; }
    const std::optional<FormTableLayoutForEntry> &layoutForEntry() const { return _layout; }
    const CellValueMap &values() const { return _values; }
    const QList<FormDataTableNavItem> &navItems() const { return _navItems; }
    worksheet::SparseWorksheetData *worksheetData() const { return _worksheetData.get(); }
    worksheet::Worksheet *grid() const { return _grid; }
    worksheet::WorksheetController *worksheetController() const { return _controller.get(); }
    FormTableDataOnlyEditController *editController() const { return _editController.get(); }
    FormTableControlErrorsOverlayController *errorsOverlay() const { return _errorsOverlay; }
    FormTableTitleEditController *titleEdit() const { return _titleEdit; }
    bool controlCheckMode() const { return _controlCheckMode; }
    const QList<FormTableControlViolation> &controlViolations() const { return _controlViolations; }
    int controlViolationIndex() const { return _controlViolationIndex; }
    bool freezeHeaders() const { return _freezeHeaders; }
    double savedZoom() const { return _savedZoom; }
    bool isPersistIdle() const { return !_chainRunning && _chain.empty(); }
    bool isLeaving() const { return _leaving; }
    bool isRecalculating() const { return _busy; }
    FormTableRecalculationProgressDialog *recalculationProgress() const { return _recalculationProgress; }
    // The status lines as shown.
    QString focusedDataCellLine() const;
    QString currentViolationDescriptionText() const;
    QToolButton *previousButton() const { return _previous; }
    QToolButton *nextButton() const { return _next; }
    QCheckBox *freezeSwitch() const { return _freeze; }
    OrvantaMenuBarRow *menuRow() const { return _menus; }
    OrvantaBreadcrumbBar *breadcrumb() const { return _breadcrumb; }
    CalculatedFormulaMenuController *formulaMenu() const { return _formulaMenu; }
    FormTableEscapePop *escapePop() const { return _escapePop; }
    // A calculated table with the focus on a data cell.
    bool hasDataCellSelection() const;
    FormTableCellHighlightController *cellHighlight() const { return _cellHighlight; }
    OrvantaReadOnlyTableOverlayController *summaryBreakdownOverlay() const { return _summaryBreakdownOverlay; }
    QLabel *legendLine() const { return _legendLine; }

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
    void openSummaryBreakdown(FormTableSummaryBreakdownKind kind);
    // Runs done once every queued write and the pending edit are saved.
    void flushPendingSaves(std::function<void()> done);
    // Saves what is pending, then reads the table again (layout, values,
    // grid); done runs once the reload ended.
    void reloadTable(std::function<void()> done);

    // The questions before clearing and recalculating (tests replace them).
    using Confirm = std::function<bool(QWidget *parent, const FormTableQuestion &question)>;
    void setConfirm(Confirm confirm) { _confirm = std::move(confirm); }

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
    void left();

protected:
    void showEvent(QShowEvent *event) override;

private:
    using Link = std::function<void(std::function<void()> next)>;
    struct Patch {
        qint64 column = 0;
        qint64 row = 0;
        double value = 0;
        QString key;
    };

    void buildFrame();
    void load();
    void applySavedWorksheetUi(std::function<void()> then);
    void rebuildWorksheetData();
    void rebuildGrid();
    void refreshInteractive();
    void refreshStatus();
    void refreshToolbar();
    QList<OrvantaMenuEntry> menuEntries();
    bool isDataCell(worksheet::CellCoordinate cell) const;
    std::optional<Patch> patchFor(worksheet::CellCoordinate cell, double value) const;
    std::optional<double> numberOfCell(worksheet::CellCoordinate cell);
    QString statusBarValueFor(worksheet::CellCoordinate cell) const;

    void onWorksheetDataChanged(const worksheet::DataChangeEvent &event);
    void onEditControllerChanged();
    void onSelectionChanged();
    void onZoomChanged();
    // Runs a restyling of the store whose notices are not saved.
    void restyleWithoutSaving(const std::function<void()> &restyle);
    void enqueue(Link link);
    void runNextLink();
    void persistCells(const QList<worksheet::CellCoordinate> &cells, std::function<void()> next);
    struct PersistRun;
    void persistCellSlice(const std::shared_ptr<PersistRun> &run);
    void applyWrittenPatches(const QList<Patch> &patches, qsizetype from, std::function<void()> next);
    void persistNumber(worksheet::CellCoordinate cell, double value, std::function<void()> next);
    void writePatches(QList<Patch> patches, std::function<void()> next);
    void revertCellToStored(worksheet::CellCoordinate cell, double value);
    void flushDebouncedEditPersist();
    void persistWorksheetUi();
    void flushZoomPersist();
    void leaveAfterFlush(std::function<void()> navigate);

    void scheduleControlRecheckAfterEdit();
    void runControlRecheckWhenIdle();
    void runControlCheck(bool notify, bool openErrorsPanel, bool reloadControls);
    void disableControlCheckMode();
    void syncControlHighlightSets();
    void refreshControlHighlightTints();
    // After the current violation changed: restyles only its cells and
    // those of the one shown before.
    void refreshViolationTints();
    std::optional<worksheet::Argb> controlTintForDataCell(int dataRow, int dataColumn) const;
    void ensureControlErrorsPanelOpen();
    void stepControlViolation(int delta);
    void scrollToControlViolation();
    FormTableControlErrorsPanelCaption controlErrorsPanelCaption() const;
    void goAdjacentTable(int delta);
    std::optional<int> tableNavIndex() const;
    void notice(const QString &text);

    std::shared_ptr<const AppContext> _context;
    FormTableFillScreenParams _params;
    std::shared_ptr<FormDataEntryRepository> _repository;
    std::shared_ptr<SerialExecutor> _executor;
    std::shared_ptr<UserSettingsRepository> _userSettings;
    std::optional<qint64> _userId;

    bool _loading = true;
    bool _loadStarted = false;
    std::optional<QString> _loadError;
    QString _screenTitle = QStringLiteral("Таблица");
    std::optional<FormTableLayoutForEntry> _layout;
    CellValueMap _values;
    // The same values in the evaluator's form, kept in step with every save.
    std::shared_ptr<FormulaCellTable> _cellTable;
    std::optional<int> _year;
    std::optional<QString> _formName;
    std::optional<QString> _tableName;
    std::optional<qint64> _formId;
    std::optional<QString> _storageTitle;
    QString _reportLevelTitle = QStringLiteral("Годовой");
    std::optional<QString> _hospitalTitle;
    std::optional<QString> _summaryReportTitle;
    QList<FormDataTableNavItem> _navItems;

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

    std::deque<Link> _chain;
    bool _chainRunning = false;
    QList<std::function<void()>> _idleWaiters;

    QTimer _editPersistTimer;
    bool _trackingEdit = false;
    std::optional<worksheet::CellCoordinate> _trackedEditCell;
    std::optional<worksheet::CellValue> _preEditValue;
    // The text last typed in the open editor, and the committed texts whose
    // store change has not been read yet: a committed data cell is read from
    // what the user typed, never from the grid's own detection.
    QString _lastEditText;
    QHash<worksheet::CellCoordinate, QString> _committedTexts;

    double _savedZoom = 1.0;
    double _lastZoom = 1.0;
    QTimer _zoomSaveTimer;
    bool _freezeHeaders = true;
    bool _leaving = false;

    bool _controlCheckMode = false;
    QList<FormTableControlViolation> _controlViolations;
    int _controlViolationIndex = 0;
    QSet<QString> _controlLeftHighlightKeys;
    QSet<QString> _controlRightHighlightKeys;
    // The keys that carry a violation tint in the grid store now.
    QSet<QString> _violationTintedKeys;
    QTimer _controlRecheckTimer;
    std::optional<PreparedIntraControls> _preparedControls;
    // Checks may finish out of order; only a newer result than the one shown
    // is applied.
    quint64 _checkSequence = 0;
    quint64 _appliedCheckSequence = 0;
    FormTableControlErrorsOverlayController *_errorsOverlay = nullptr;
    FormTableTitleEditController *_titleEdit = nullptr;
    FormTableCellHighlightController *_cellHighlight = nullptr;
    OrvantaReadOnlyTableOverlayController *_summaryBreakdownOverlay = nullptr;
    // A recalculation of the summary table is running.
    bool _busy = false;
    QPointer<FormTableRecalculationProgressDialog> _recalculationProgress;

    Confirm _confirm;
    CalculatedFormulaMenuController *_formulaMenu = nullptr;
    FormTableEscapePop *_escapePop = nullptr;
    bool _formulaMenuEnabled = false;

    OrvantaBreadcrumbBar *_breadcrumb = nullptr;
    QWidget *_toolbar = nullptr;
    OrvantaMenuBarRow *_menus = nullptr;
    QToolButton *_previous = nullptr;
    QToolButton *_next = nullptr;
    QToolButton *_control = nullptr;
    QToolButton *_undo = nullptr;
    QToolButton *_redo = nullptr;
    QCheckBox *_freeze = nullptr;
    QToolButton *_zoomOut = nullptr;
    QToolButton *_zoomIn = nullptr;
    QLabel *_zoomLabel = nullptr;
    QWidget *_status = nullptr;
    QLabel *_focusLine = nullptr;
    QLabel *_violationLine = nullptr;
    QLabel *_legendLine = nullptr;
    QStackedWidget *_content = nullptr;
    QWidget *_progress = nullptr;
    QLabel *_message = nullptr;
    QWidget *_gridBox = nullptr;
    QPointer<worksheet::Worksheet> _grid;
};
