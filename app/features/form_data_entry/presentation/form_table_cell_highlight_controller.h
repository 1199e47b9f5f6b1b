#pragma once

#include "features/form_data_entry/domain/form_table_cell_highlight.h"
#include "features/form_data_entry/presentation/form_table_highlight_progress_dialog.h"
#include "features/form_data_entry/presentation/form_table_must_be_zero_hatch_overlay.h"
#include "shared/data/form_table_layout_for_entry.h"
#include "shared/presentation/menu/orvanta_menu_entry.h"
#include "worksheet/core/models/cell_style.h"
#include "worksheet_view/interaction/edit_controller.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class AppLogger;
class CalculationConditionsRepository;
class FormTableHighlightControlsStore;
class FormTableCellControlsOverlayController;
class SerialExecutor;
class QWidget;

namespace worksheet {
class Worksheet;
class WorksheetController;
}

// What the highlight needs of the table fill screen it colours.
struct FormTableCellHighlightHost {
    qint64 tableId = 0;
    std::shared_ptr<FormTableHighlightControlsStore> repository;
    std::shared_ptr<CalculationConditionsRepository> conditions;
    std::shared_ptr<SerialExecutor> executor;
    AppLogger *logger = nullptr;
    // The stored table's layout: controls and conditions name its cells,
    // and the tints, the index and the cell controls speak of them.
    std::function<std::optional<FormTableLayoutForEntry>()> layout;
    // While a structure draft is open the grid shows the planned table: its
    // layout and the ways between its data cells (0-based data row, data
    // column) and the stored ones; none on a new or deleted row or column.
    // Left empty, the grid is the stored table.
    std::function<const std::optional<FormTableLayoutForEntry> &()> shownLayout;
    std::function<std::optional<std::pair<int, int>>(int dataRow, int dataColumn)> storedDataCell;
    std::function<std::optional<std::pair<int, int>>(int dataRow, int dataColumn)> shownDataCell;
    std::function<std::optional<QString>()> formName;
    std::function<std::optional<QString>()> tableName;
    // Writes the tints of every data cell again (the violation tints first,
    // then persistentTint).
    std::function<void()> refreshTints;
    // The mode or the busy flag changed: menus and the legend follow.
    std::function<void()> changed;
};

// The two persistent highlight modes of the table fill screen: by the
// controls that touch each data cell (with the «= 0» hatching and the cell
// controls window) and by the calculation conditions of a calculated form.
// Building a mode reads the store on the executor; the index of the controls
// is built there too, so that a table touched by thousands of controls never
// holds the UI thread while its progress dialog moves.
class FormTableCellHighlightController : public QObject {
    Q_OBJECT
public:
    // screen: the widget whose window the dialog and the cell controls window
    // float over, and where notices are shown.
    FormTableCellHighlightController(QWidget *screen, FormTableCellHighlightHost host);
    ~FormTableCellHighlightController() override;

    FormTableCellHighlightMode mode() const { return _mode; }
    bool isBusy() const { return _busy; }
    const QMap<QString, int> &formulaMasks() const { return _formulaMasks; }
    const std::optional<FormTableControlHighlightIndex> &controlIndex() const { return _controlIndex; }
    FormTableCellControlsOverlayController *cellControlsOverlay() const { return _cellControlsOverlay; }
    FormTableMustBeZeroHatchOverlay *hatchOverlay() const { return _hatch; }
    FormTableHighlightProgressDialog *progressDialog() const { return _dialog; }

    // The menu action: the mode in force goes off, another one is built.
    // Ignored while a build runs.
    void toggle(FormTableCellHighlightMode mode);
    // A load of the table: highlighting off, the cell controls window closed,
    // a build under way forgotten.
    void reset();

    // The colour of a data cell of the stored table in the mode in force.
    std::optional<worksheet::Argb> persistentTint(int dataRow, int dataColumn) const;
    static std::optional<worksheet::Argb> rgbColor(const std::optional<FormTableHighlightRgb> &rgb);
    // The status line of the mode in force; empty when off.
    QString legendText() const;
    // The "Подсветка" menu with its two check items.
    OrvantaMenuEntry menuEntry();

    // In the controls mode a double tap on a data cell lists its controls
    // instead of opening the editor.
    bool interceptsDoubleTap(worksheet::CellCoordinate cell, worksheet::EditTrigger trigger) const;
    // The grid's edit request (double tap, F2) on a data cell in the
    // controls mode opens the cell controls window.
    void openCellControls(worksheet::CellCoordinate cell);
    // Lays the hatching over this grid (again after every rebuild of it).
    void attachGrid(worksheet::Worksheet *grid, worksheet::WorksheetController *controller);

signals:
    // A build ended (switched on, failed or dropped) or the mode went off.
    void applied();

private:
    void enableControlHighlight();
    void enableFormulaHighlight();
    void finishBuild();
    void closeDialog();
    void syncHatch();
    bool isDataCell(worksheet::CellCoordinate cell) const;
    // The host's own where it hands one out (a copy would take thousands
    // of title records along), else the stored table's, kept in scratch.
    const std::optional<FormTableLayoutForEntry> &shownLayout(std::optional<FormTableLayoutForEntry> &scratch) const;
    // The stored data cell a grid cell stands for.
    std::optional<std::pair<int, int>> storedDataCellAt(worksheet::CellCoordinate cell) const;
    void notice(const QString &text);

    QPointer<QWidget> _screen;
    FormTableCellHighlightHost _host;
    FormTableCellHighlightMode _mode = FormTableCellHighlightMode::off;
    QMap<QString, int> _formulaMasks;
    std::optional<FormTableControlHighlightIndex> _controlIndex;
    bool _busy = false;
    // Raised by every load, so a build that outlived its table is dropped.
    quint64 _generation = 0;
    FormTableCellControlsOverlayController *_cellControlsOverlay;
    QPointer<FormTableMustBeZeroHatchOverlay> _hatch;
    QPointer<worksheet::Worksheet> _grid;
    QPointer<FormTableHighlightProgressDialog> _dialog;
    QTimer _progressTimer;
    struct SharedProgress;
    std::shared_ptr<SharedProgress> _progress;
};
