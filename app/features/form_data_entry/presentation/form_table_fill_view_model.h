#pragma once

#include "features/table_structure/data/local_table_axis_mutation_planner.h"
#include "features/table_structure/domain/axis_mutation_planned_grid.h"

#include <variant>

#include "shared/data/cell_value_map.h"
#include "features/form_data_entry/data/form_data_table_nav_item.h"
#include "features/form_data_entry/data/form_table_fill_context.h"
#include "features/form_data_entry/domain/form_table_summary_breakdown.h"
#include "features/form_data_entry/domain/form_table_cell_highlight.h"
#include "features/form_data_entry/domain/form_table_control_errors_panel_caption.h"
#include "shared/data/form_table_control_violation.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/domain/axis_mutation_records.h"
#include "shared/domain/formula_cell_table.h"
#include "shared/domain/intra_table_control_evaluator.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class AppContext;
class AppLogger;
class FormDataEntryRepository;
struct FormTableFillSummaryTable;
class SerialExecutor;
class TableTitleEditViewModel;
class UserSettingsRepository;

// Which table the fill screen opens, for whom: exactly one of hospitalId and
// summaryReportId is given.
struct FormTableFillScreenParams {
    std::optional<qint64> hospitalId;
    qint64 tableId = 0;
    std::optional<qint64> summaryReportId;
    bool returnToCalculatedForms = false;
};

// One figure of the table to be stored, by its stored address.
struct FormTableCellPatch {
    qint64 column = 0;
    qint64 row = 0;
    double value = 0;
    QString key;

    bool operator==(const FormTableCellPatch &) const = default;
};

// What a grid cell holds once an edit, paste or clear ended: the text typed
// or pasted, the figure the grid already made of it (an empty cell is 0), or
// something that is never a figure of a table (a formula, a date).
using FormTableCellEntry = std::variant<std::monostate, QString, double>;

// What the entry of one grid cell comes to.
struct FormTableCellInput {
    enum class Kind {
        // Not a data cell of the grid: nothing happens.
        outside,
        // Nothing to store and nothing to show (a formula left in a cell, a
        // refused fraction the store holds already).
        ignored,
        // A data cell of a row or column the structure draft inserts or
        // deletes: the cell shows `shown` again.
        plannedLine,
        // A typed text that is no figure: the cell shows `shown` again.
        notANumber,
        // A fraction in a table of whole numbers: the cell shows `shown` again.
        wholeNumbersOnly,
        // A figure the table takes: the cell shows `shown` in the table's
        // number format; `patch` stores it (none when the store holds it).
        figure,
    };
    Kind kind = Kind::outside;
    double shown = 0;
    std::optional<FormTableCellPatch> patch;
    // The refusal's notice; empty for the other kinds.
    QString notice;

    bool operator==(const FormTableCellInput &) const = default;
};

// What the fill screen shows, without its widgets: the table read from the
// store, the serial chain that saves its figures, the control check with its
// current violation, the view preferences and where the steps lead. Every
// store call runs on the year pair's executor; a continuation runs only while
// the view model exists. The screen binds the grid and its panels to it; they
// read and write through it. The work of a summary's or a calculated table
// comes from the extensions of those kinds (form_table_fill_extension.h).
class FormTableFillViewModel : public QObject {
    Q_OBJECT
public:
    using Link = std::function<void(std::function<void()> next)>;

    FormTableFillViewModel(std::shared_ptr<const AppContext> context, FormTableFillScreenParams params,
                           QObject *parent = nullptr);
    ~FormTableFillViewModel() override;

    const FormTableFillScreenParams &params() const { return _params; }

    // --- The table ------------------------------------------------------------
    bool isLoading() const { return _loading; }
    const std::optional<QString> &loadError() const { return _loadError; }
    const QString &screenTitle() const { return _screenTitle; }
    // The layout and values as shown: the planned grid while a structure
    // draft is open, else the stored table.
    const std::optional<FormTableLayoutForEntry> &layout() const { return _plannedGrid ? _shownLayout : _layout; }
    const CellValueMap &values() const { return _plannedGrid ? _shownValues : storedValues(); }
    // The stored values by stored column and row, as the grid is built from
    // them; none while a structure draft is shown (values() then) or before
    // the table is read.
    const FormulaCellTable *storedCellTable() const { return _plannedGrid ? nullptr : _cellTable.get(); }
    const std::optional<FormTableLayoutForEntry> &storedLayout() const { return _layout; }
    const QList<FormDataTableNavItem> &navItems() const { return _navItems; }
    std::optional<int> year() const { return _year; }
    const std::optional<QString> &formName() const { return _formName; }
    const std::optional<QString> &tableName() const { return _tableName; }
    std::optional<qint64> formId() const { return _formId; }
    const std::optional<QString> &storageTitle() const { return _storageTitle; }
    const QString &reportLevelTitle() const { return _reportLevelTitle; }
    const std::optional<QString> &hospitalTitle() const { return _hospitalTitle; }
    const std::optional<QString> &summaryReportTitle() const { return _summaryReportTitle; }
    // The layout has cells to fill.
    bool hasDataArea() const;
    // Reads the view preferences, then the table; loaded() follows, also on
    // failure.
    void load();
    // Marks the table as being read again (the screen shows the spinner).
    void beginReload() { _loading = true; }

    // --- View preferences ---------------------------------------------------
    double savedZoom() const { return _savedZoom; }
    bool freezeHeaders() const { return _freezeHeaders; }
    void setFreezeHeaders(bool enabled) { _freezeHeaders = enabled; }
    // Stores zoom and frozen headers; a failure is only logged.
    void saveViewPreferences(double zoom);
    // Saves the zoom when it moved away from the saved one.
    void saveZoomIfChanged(double zoom);

    // --- Saving ---------------------------------------------------------------
    // The stored figure at the stored address (0 when none).
    double storedValue(qint64 column, qint64 row) const;
    // The patch that stores value at the grid cell (0-based, whole table),
    // none for a cell outside the data area or a value that equals the
    // stored one within 1e-12.
    std::optional<FormTableCellPatch> patchFor(int gridRow, int gridColumn, double value) const;
    // Whether the table takes the figure: a table without decimals takes
    // whole numbers only (a fraction was stored and later shown rounded).
    bool acceptsNumber(double value) const;
    static const QString kWholeNumbersOnly;
    static const QString kNotANumber;
    static const QString kPlannedCellReadOnly;
    // Whether the grid cell (0-based, whole table as shown) is a data cell of
    // a row or column the structure draft inserts or deletes.
    bool isPlannedDataCell(int gridRow, int gridColumn) const;
    // The one reading of a grid cell's entry: parsed, refused where the table
    // or the draft does not take it, and mapped to its stored address.
    FormTableCellInput cellInput(const FormTableCellEntry &entry, int gridRow, int gridColumn) const;
    // Queues the store of what is typed in an open editor; a text that is not
    // a figure (yet) stores nothing.
    void enqueueTypedText(const QString &text, int gridRow, int gridColumn);
    // The table can be written (loaded, for an organisation or a summary).
    bool canWrite() const;
    // Runs link after every link queued before; next() of the link starts
    // the one after it on a later turn of the event loop.
    void enqueue(Link link);
    bool isPersistIdle() const { return !_chainRunning && _chain.empty(); }
    // Stores the patches as one batch, then updates the copy of the stored
    // values; next runs either way. A failure is noticed and logged.
    void writePatches(QList<FormTableCellPatch> patches, std::function<void()> next);
    // Queues the store of one figure of a grid cell.
    void enqueueNumber(int gridRow, int gridColumn, double value);
    // Figures typed while the server could not be reached: kept, in order,
    // and sent again (every resend interval, and before any later write)
    // until they are stored; the cells keep showing them meanwhile.
    const QList<FormTableCellPatch> &unsentPatches() const { return _unsent; }
    void setResendIntervalMs(int ms) { _resendTimer.setInterval(ms); }
    static const QString kNoConnection;
    static const QString kConnectionBack;
    // The screen's own pending input, flushed before the chain is waited for.
    void setPendingInputFlush(std::function<void()> flush) { _pendingInputFlush = std::move(flush); }
    // Whether the user is typing in a cell now: a recheck waits for the end.
    void setEditingProbe(std::function<bool()> probe) { _editingProbe = std::move(probe); }
    // done runs once the pending input and every queued write are saved.
    void flushPendingSaves(std::function<void()> done);

    // The figure shown at a shown cell's stored-style address.
    double shownValue(qint64 column, qint64 row) const;
    // The figure shown at a grid cell (0-based, whole table as shown).
    double shownValueAt(int gridRow, int gridColumn) const;

    // --- Structure draft ------------------------------------------------------
    const std::optional<AxisMutationBatch> &structureDraft() const { return _structureDraft; }
    const std::optional<AxisMutationPlannedGrid> &plannedGrid() const { return _plannedGrid; }
    // The stored table's 0-based cell a shown cell stands for; none on a new
    // or deleted row or column.
    std::optional<std::pair<int, int>> baseCellOf(int shownRow, int shownColumn) const;
    // The request of one insert or delete at a stored cell (or none selected),
    // or the message that refuses it.
    std::variant<TableAxisMutationPlanRequest, QString> structureRequest(FormulaAxisKind axis, bool after,
                                                                          FormulaAxisMutationOp operation,
                                                                          AxisMutationZone zone, int count,
                                                                          std::optional<std::pair<int, int>> base) const;
    std::variant<TableAxisMutationPlanRequest, QString> rowMoveRequest(int delta, std::pair<int, int> base) const;
    // Plans on the year's worker; done(true) after the draft was read again.
    void planStructureEdit(const TableAxisMutationPlanRequest &request, std::function<void(bool)> done);
    void reloadStructureDraft();
    // Shows or drops the planned grid without asking the journal.
    void setStructureDraft(std::optional<AxisMutationBatch> draft);

    // --- Control check --------------------------------------------------------
    bool controlCheckMode() const { return _controlCheckMode; }
    const QList<FormTableControlViolation> &controlViolations() const { return _controlViolations; }
    int controlViolationIndex() const { return _controlViolationIndex; }
    // The cell keys of the current violation's two sides (empty outside the
    // check mode).
    const QSet<QString> &leftHighlightKeys() const { return _leftKeys; }
    const QSet<QString> &rightHighlightKeys() const { return _rightKeys; }
    QString currentViolationDescription() const;
    FormTableControlErrorsPanelCaption errorsPanelCaption() const;
    // Turns the check mode on and checks the saved values with freshly read
    // controls; checkFinished follows.
    void startControlCheck();
    void disableControlCheckMode();
    // Selects the violation (clamped); false when there is none.
    bool selectViolation(int index);
    // Steps by delta when there are at least two violations.
    bool stepViolation(int delta);
    // After a save in the check mode: a recheck 200 ms later.
    void scheduleControlRecheck();

    // --- Navigation -----------------------------------------------------------
    std::optional<int> tableNavIndex() const;
    // The route of the table delta steps away, none past either end.
    std::optional<QString> adjacentTablePath(int delta) const;
    // Where "back" leads when there is nothing to pop.
    QString backFallbackPath() const;
    bool isLeaving() const { return _leaving; }
    // Saves what is pending and the zoom, tells the form entry screen which
    // table it returns from, emits left() and runs navigate; a second call
    // while leaving does nothing.
    void leave(double zoom, bool stageReturn, std::function<void()> navigate);

    // --- Exchange of the whole table with files -------------------------------
    // «<form>Т<table>» of the dialogs and notices.
    QString formTableLabel() const;
    // Replaces the table's values with the file's lines that resolve to it,
    // then reads the table again; the outcome is a notice.
    void importTransferText(const QString &text, bool formFieldIsId, const QString &fileName);
    // Replaces an organisation's table with the sheet's data area; a sheet
    // that cannot be read whole changes nothing.
    void importExcelBytes(const QByteArray &bytes);
    // The organisation's stored table as a one-sheet workbook (done gets the
    // bytes, or none with the failure text).
    void buildExcelWorkbook(std::function<void(std::optional<QByteArray> bytes, const QString &error)> done);

    // --- Clearing and recalculation ------------------------------------------
    // Deletes the table's stored values, then reads the table again.
    void clearStoredValues();
    bool isRecalculating() const { return _busy; }
    void setRecalculating(bool busy) { _busy = busy; }
    // The table of a calculated form (its recalculation may round).
    bool isCalculatedTable() const;
    // Recalculates the summary or calculated table; valuesReplaced follows
    // on success, finish runs either way.
    void recalculate(bool round, std::function<void()> finish);

    // --- What the screen's panels and dialogs read and write ------------------
    // Every one runs on the year's worker; the future carries the failure.
    // The stored table's controls, indexed by the data cells they touch;
    // progress is called from the worker.
    QFuture<FormTableControlHighlightIndex>
    buildControlHighlightIndex(FormTableLayoutForEntry layout, QString formName, QString tableName,
                               std::function<void(const FormTableHighlightBuildProgress &)> progress) const;
    // The calculation conditions of the table as masks of its data cells
    // (none where no calculated kind is added).
    QFuture<QMap<QString, int>> loadFormulaMasks(int dataColumns, int dataRows) const;
    // The per-organisation breakdown of a summary table's data cell (0-based
    // data column and row), its data row or its data column.
    QFuture<std::optional<FormTableSummaryBreakdownTable>>
    loadSummaryBreakdown(qint64 dataColumn, qint64 dataRow, FormTableSummaryBreakdownKind kind) const;
    // The title writes of this table (the title dialog, merging).
    std::shared_ptr<TableTitleEditViewModel> titleEditing() const;
    // The structure journal of this table, newest first as the store lists it.
    std::optional<QFuture<QList<AxisMutationIndexEntry>>> listStructureBatches() const;
    // Stores the draft as it is now (its planned titles edited). Both are
    // none where the program has no structure store.
    std::optional<QFuture<void>> saveStructureDraft(AxisMutationBatch batch) const;

signals:
    void viewPreferencesRead();
    void loaded();
    // A write of the chain ended; written tells whether it stored anything.
    void persisted(bool written);
    void persistIdle();
    void notice(const QString &text);
    // The recheck after saves begins (its 200 ms wait is over).
    void controlRecheckStarted();
    // A check's result was taken: violations and index are the new ones.
    // openPanel: started by the user (the panel opens at the first one).
    void checkApplied(bool notify, bool openPanel);
    void checkFailed();
    void checkModeChanged();
    // The current violation changed (stepping or selection).
    void violationSelected();
    // The stored values were replaced (recalculation).
    void valuesReplaced();
    void left();
    // The structure draft (and with it the shown grid) changed.
    void structureDraftChanged();

private:
    // The table as the work of a summary's kind needs it.
    FormTableFillSummaryTable summaryTable() const;
    void readViewPreferences(std::function<void()> then);
    // What the worker reads of the table for load.
    struct TableRead {
        std::optional<FormTableFillContext> context;
        std::optional<QString> summaryTitle;
        QString levelTitle = QStringLiteral("Годовой");
    };
    // Reads the table on the worker and hands its taking-in (or the
    // failure) to whenPreferencesRead, which runs it once the view
    // preferences are read.
    void readTable(const std::function<void(std::function<void()>)> &whenPreferencesRead);
    void takeInTable(int year, TableRead &read);
    void fail(const QString &message);
    void runNextLink();
    void applyWrittenPatches(const QList<FormTableCellPatch> &patches, qsizetype from, std::function<void()> next);
    void keepUnsent(const QList<FormTableCellPatch> &patches);
    bool hasUnsent(const QString &key) const;
    void runControlCheck(bool notify, bool openPanel, bool reloadControls);
    void runControlRecheckWhenIdle();
    void syncHighlightSets();
    void setValues(const CellValueMap &values);
    void setValues(const StoredCells &cells);
    void putStoredValue(qint64 column, qint64 row, double value, const QString &key);
    // The stored values keyed, built when first asked for and then kept in
    // step with every save.
    const CellValueMap &storedValues() const;

    std::shared_ptr<const AppContext> _context;
    FormTableFillScreenParams _params;
    std::shared_ptr<FormDataEntryRepository> _repository;
    std::shared_ptr<SerialExecutor> _executor;
    std::shared_ptr<UserSettingsRepository> _userSettings;
    std::optional<qint64> _userId;
    AppLogger *_logger = nullptr;

    bool _loading = true;
    std::optional<QString> _loadError;
    QString _screenTitle = QStringLiteral("Таблица");
    std::optional<FormTableLayoutForEntry> _layout;
    // The stored values in the evaluator's form, kept in step with every
    // save; what the table holds outside its grid is kept beside it, keyed.
    std::shared_ptr<FormulaCellTable> _cellTable;
    // Checks running over _cellTable itself: a write while any runs goes to
    // a copy of the table, so that a check reads the values of its start
    // without each check copying them all.
    int _cellTableChecks = 0;
    CellValueMap _outsideValues;
    mutable std::optional<CellValueMap> _keyedValues;
    std::optional<int> _year;
    std::optional<QString> _formName;
    std::optional<QString> _tableName;
    std::optional<qint64> _formId;
    std::optional<QString> _storageTitle;
    QString _reportLevelTitle = QStringLiteral("Годовой");
    std::optional<QString> _hospitalTitle;
    std::optional<QString> _summaryReportTitle;
    QList<FormDataTableNavItem> _navItems;
    std::optional<AxisMutationBatch> _structureDraft;
    std::optional<AxisMutationPlannedGrid> _plannedGrid;
    std::optional<FormTableLayoutForEntry> _shownLayout;
    CellValueMap _shownValues;

    double _savedZoom = 1.0;
    bool _freezeHeaders = true;

    std::deque<Link> _chain;
    bool _chainRunning = false;
    QList<std::function<void()>> _idleWaiters;
    std::function<void()> _pendingInputFlush;
    std::function<bool()> _editingProbe;
    bool _leaving = false;
    bool _busy = false;

    bool _controlCheckMode = false;
    QList<FormTableControlViolation> _controlViolations;
    int _controlViolationIndex = 0;
    QSet<QString> _leftKeys;
    QSet<QString> _rightKeys;
    QTimer _recheckTimer;
    QList<FormTableCellPatch> _unsent;
    bool _noConnectionNoticed = false;
    QTimer _resendTimer;
    std::optional<PreparedIntraControls> _preparedControls;
    // Checks may finish out of order; only a newer result than the one shown
    // is applied.
    quint64 _checkSequence = 0;
    quint64 _appliedCheckSequence = 0;
};
