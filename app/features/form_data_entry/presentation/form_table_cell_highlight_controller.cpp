/*
 * Colours the data cells of a table by its controls or by its formulas, one mode at a time.
 * toggle() starts a build on the host's executor; the result comes back to this object, which
 * stores it, syncs the hatch, asks the host to refresh tints and then ends the build through
 * finishBuild(). While _busy is set, further toggles are ignored. reset() raises _generation, and
 * pending steps that hold an older number drop their result. Lookups use keys of the stored table,
 * while grid events and the hatch use shown cells, so coordinates are translated between the two
 * through the host's callbacks.
 */
#include "features/form_data_entry/presentation/form_table_cell_highlight_controller.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "features/calculated_forms/data/calculation_conditions_repository.h"
#include "features/form_data_entry/data/form_table_highlight_controls_store.h"
#include "features/form_data_entry/presentation/form_table_cell_controls_overlay_controller.h"
#include "features/form_data_entry/presentation/form_table_highlight_progress_dialog.h"
#include "features/form_data_entry/presentation/form_table_must_be_zero_hatch_overlay.h"
#include "shared/domain/cell_index_mapping.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/services/logging/app_logger.h"
#include "worksheet_view/view/worksheet.h"
#include "worksheet_view/view/worksheet_controller.h"

#include <QWidget>
#include <algorithm>
#include <mutex>

using namespace worksheet;

namespace {

const QString kTag = QStringLiteral("FormTableWorksheet");

} // namespace

// The build's latest progress, written by the executor and read by the UI.
struct FormTableCellHighlightController::SharedProgress {
    // Guards both fields below. The object is held by shared_ptr on both sides, so the job can go
    // on writing after closeDialog() has let go of it.
    std::mutex mutex;
    FormTableHighlightBuildProgress progress;
    bool fresh = false;
};

FormTableCellHighlightController::FormTableCellHighlightController(QWidget *screen, FormTableCellHighlightHost host)
    : QObject(screen), _screen(screen), _host(std::move(host)),
      _cellControlsOverlay(new FormTableCellControlsOverlayController(this))
{
    _progressTimer.setInterval(30);
    // Polling keeps the job from touching widgets. Reports that arrive between two ticks overwrite
    // one another, so only the latest is displayed, and `fresh` avoids redrawing an unchanged one.
    connect(&_progressTimer, &QTimer::timeout, this, [this] {
        if (!_progress || !_dialog)
            return;
        std::lock_guard lock(_progress->mutex);
        if (_progress->fresh) {
            _progress->fresh = false;
            _dialog->setProgress(_progress->progress);
        }
    });
}

// The overlay controller is a child object and is deleted only after this body, in the QObject
// destructor, so it can still be called here.
FormTableCellHighlightController::~FormTableCellHighlightController()
{
    _cellControlsOverlay->remove();
    closeDialog();
}

std::optional<Argb> FormTableCellHighlightController::rgbColor(const std::optional<FormTableHighlightRgb> &rgb)
{
    if (!rgb)
        return std::nullopt;
    // Wraps any int into 0..255, negative ones too: 300 becomes 44, and -1 becomes (-1 + 256) %
    // 256 = 255. Without this, a large or negative channel would spill into its neighbours in the
    // packed value. For example, (255, 255, 100) packs to 0xFFFFFF64.
    auto channel = [](int v) { return Argb(((v % 256) + 256) % 256); };
    return Argb(0xFF000000u) | channel(rgb->red) << 16 | channel(rgb->green) << 8 | channel(rgb->blue);
}

// The arguments go straight into the key, so they must be indices of the stored table, counted
// without fixed rows and columns, as storedDataCellAt() returns them.
std::optional<Argb> FormTableCellHighlightController::persistentTint(int dataRow, int dataColumn) const
{
    switch (_mode) {
    case FormTableCellHighlightMode::controls:
        if (!_controlIndex)
            return std::nullopt;
        return rgbColor(FormTableCellHighlight::controlRgb((*_controlIndex)[controlHighlightCellKey(dataRow, dataColumn)]));
    case FormTableCellHighlightMode::formulas: {
        const auto it = _formulaMasks.constFind(controlHighlightCellKey(dataRow, dataColumn));
        // A cell missing from the map gets no tint at all, as distinct from the tint of some mask
        // value.
        if (it == _formulaMasks.cend())
            return std::nullopt;
        return rgbColor(FormTableCellHighlight::formulaRgb(*it));
    }
    case FormTableCellHighlightMode::off:
        break;
    }
    return std::nullopt;
}

QString FormTableCellHighlightController::legendText() const
{
    switch (_mode) {
    case FormTableCellHighlightMode::controls:
        return QStringLiteral("Подсветка контролей: жёлтый — внутритабличные, голубой — межтабличные, розовый — "
                              "межформенные; штриховка — контроль «= 0». Двойной щелчок по ячейке — список контролей.");
    case FormTableCellHighlightMode::formulas:
        return QStringLiteral("Подсветка формул: жёлтый — по ячейке, зелёный — по строке, синий — по графе.");
    case FormTableCellHighlightMode::off:
        break;
    }
    return {};
}

// The checked and enabled states are taken at the moment of the call, so an entry built earlier
// does not follow later changes of _mode or _busy.
OrvantaMenuEntry FormTableCellHighlightController::menuEntry()
{
    auto check = [this](const QString &title, const QString &id, FormTableCellHighlightMode mode) {
        OrvantaMenuEntry e = OrvantaMenuEntry::item(title, id, [this, mode] { toggle(mode); }, !_busy);
        e.checkable = true;
        e.checked = _mode == mode;
        return e;
    };
    return OrvantaMenuEntry::submenu(
        QStringLiteral("Подсветка"), QStringLiteral("table_highlight"),
        {check(QStringLiteral("Формулы (для ф47)"), QStringLiteral("table_highlight_formulas"),
               FormTableCellHighlightMode::formulas),
         check(QStringLiteral("Контроли"), QStringLiteral("table_highlight_controls"),
               FormTableCellHighlightMode::controls)});
}

// Choosing the current mode turns it off at once. Choosing the other one leaves the present
// highlight in place until the new data has arrived, so a failed load keeps the old mode.
void FormTableCellHighlightController::toggle(FormTableCellHighlightMode mode)
{
    if (_busy || mode == FormTableCellHighlightMode::off)
        return;
    if (mode == _mode) {
        _mode = FormTableCellHighlightMode::off;
        // The data is dropped before the hatch and the tints are refreshed, since both read it.
        _formulaMasks.clear();
        _controlIndex.reset();
        _cellControlsOverlay->remove();
        syncHatch();
        if (_host.refreshTints)
            _host.refreshTints();
        if (_host.changed)
            _host.changed();
        emit applied();
        return;
    }
    if (mode == FormTableCellHighlightMode::formulas)
        enableFormulaHighlight();
    else
        enableControlHighlight();
}

// Ends any mode and any running build. The job itself is not stopped; its result is ignored.
// Unlike switching off in toggle(), this calls neither refreshTints nor changed and does not emit
// applied().
void FormTableCellHighlightController::reset()
{
    // Makes pending callbacks stale: a build started at generation 3 finds 4 and returns. Those
    // callbacks then skip finishBuild(), which is why _busy and the dialog are cleared here.
    ++_generation;
    _mode = FormTableCellHighlightMode::off;
    _formulaMasks.clear();
    _controlIndex.reset();
    _cellControlsOverlay->remove();
    if (_busy) {
        _busy = false;
        closeDialog();
    }
    syncHatch();
}

void FormTableCellHighlightController::notice(const QString &text)
{
    if (_screen)
        OrvantaNotice::show(_screen, text);
}

// May be called with no dialog open and more than once per build: the success path of the controls
// build closes it early, and finishBuild() calls it again.
void FormTableCellHighlightController::closeDialog()
{
    _progressTimer.stop();
    if (_dialog) {
        _dialog->hide();
        _dialog->deleteLater();
    }
    _dialog = nullptr;
    _progress.reset();
}

void FormTableCellHighlightController::finishBuild()
{
    // Cleared before the host is told, so that a menu rebuilt in its `changed` callback has its
    // entries enabled again.
    _busy = false;
    closeDialog();
    if (_host.changed)
        _host.changed();
    emit applied();
}

void FormTableCellHighlightController::enableControlHighlight()
{
    const std::optional<FormTableLayoutForEntry> layout = _host.layout ? _host.layout() : std::nullopt;
    const std::optional<QString> formName = _host.formName ? _host.formName() : std::nullopt;
    const std::optional<QString> tableName = _host.tableName ? _host.tableName() : std::nullopt;
    // Leaves before _busy is set. A return after that point without finishBuild() would keep the
    // menu disabled.
    if (!layout || !formName || !tableName || !_screen)
        return;
    _busy = true;
    if (_host.changed)
        _host.changed();
    _progress = std::make_shared<SharedProgress>();
    _dialog = new FormTableHighlightProgressDialog(_screen->window());
    _dialog->show();
    _progressTimer.start();
    // Taken before the pause, so that a reset() during the 40 ms also cancels the build before
    // anything is submitted.
    const quint64 generation = _generation;
    // A short pause lets the dialog paint before the work starts.
    QTimer::singleShot(40, this, [this, generation, layout, formName, tableName] {
        if (generation != _generation)
            return;
        // The job gets its own copies and does not capture `this`, as it runs on the executor and
        // may still be working when this controller is gone. The optionals it dereferences were
        // checked above.
        auto repository = _host.repository;
        const qint64 tableId = _host.tableId;
        auto progress = _progress;
        orvanta::async::whenDone(
            _host.executor->submit([repository, tableId, layout, formName, tableName, progress] {
                const QList<FormTableHighlightControl> controls = repository->loadTableHighlightControls(tableId);
                return FormTableCellHighlight::controlIndexReporting(
                    controls, *formName, *layout,
                    [progress](const FormTableHighlightBuildProgress &p) {
                        // Runs on the executor's side. The lock is held just for the copy, so the
                        // build hardly waits for the UI.
                        std::lock_guard lock(progress->mutex);
                        progress->progress = p;
                        progress->fresh = true;
                    },
                    *tableName);
            }),
            this,
            [this, generation](FormTableControlHighlightIndex index) {
                // A load since then has already ended this build.
                if (generation != _generation)
                    return;
                closeDialog();
                // Mode and index are both set before the hatch and the tints are refreshed;
                // persistentTint() gives no colour when the mode is on but the index is absent.
                _mode = FormTableCellHighlightMode::controls;
                _formulaMasks.clear();
                _controlIndex = std::move(index);
                syncHatch();
                if (_host.refreshTints)
                    _host.refreshTints();
                // An empty result still leaves the mode on, so the menu entry stays checked and a
                // double tap opens an empty list.
                if (_controlIndex->size() == 0)
                    notice(QStringLiteral("Для этой таблицы контроли не найдены"));
                finishBuild();
            },
            [this, generation](const QString &message) {
                // An outdated failure is dropped without a log entry or a notice.
                if (generation != _generation)
                    return;
                if (_host.logger)
                    _host.logger->error(QStringLiteral("Подсветка контролей tableId=%1").arg(_host.tableId), kTag,
                                        message);
                notice(QStringLiteral("Не удалось загрузить контроли: ") + message);
                finishBuild();
            });
    });
}

// Works like the controls build but without a dialog or progress reports, and it needs only the
// layout. _busy is set before submitting and is released by finishBuild() on success and on
// failure, or by reset().
void FormTableCellHighlightController::enableFormulaHighlight()
{
    const std::optional<FormTableLayoutForEntry> layout = _host.layout ? _host.layout() : std::nullopt;
    if (!layout)
        return;
    _busy = true;
    if (_host.changed)
        _host.changed();
    auto conditions = _host.conditions;
    const qint64 tableId = _host.tableId;
    // Only the data area counts: 10 columns in total with 2 fixed give 8. A layout with more fixed
    // than total columns gives 0, not a negative size.
    const int dataColumns = std::max(0, layout->totalColumns - layout->fixedColumns);
    const int dataRows = std::max(0, layout->totalRows - layout->fixedRows);
    const quint64 generation = _generation;
    orvanta::async::whenDone(
        _host.executor->submit([conditions, tableId, dataColumns, dataRows] {
            return FormTableCellHighlight::formulaMasks(conditions->loadCalculatedConditions(tableId), dataColumns,
                                                        dataRows);
        }),
        this,
        [this, generation](QMap<QString, int> masks) {
            if (generation != _generation)
                return;
            _mode = FormTableCellHighlightMode::formulas;
            _formulaMasks = std::move(masks);
            // The controls data and its window belong to the other mode, so they go as soon as the
            // formulas take over.
            _controlIndex.reset();
            _cellControlsOverlay->remove();
            syncHatch();
            if (_host.refreshTints)
                _host.refreshTints();
            if (_formulaMasks.isEmpty())
                notice(QStringLiteral("В таблице нет формул расчёта"));
            finishBuild();
        },
        [this, generation](const QString &message) {
            if (generation != _generation)
                return;
            if (_host.logger)
                _host.logger->error(QStringLiteral("Подсветка формул tableId=%1").arg(_host.tableId), kTag, message);
            notice(QStringLiteral("Не удалось загрузить формулы: ") + message);
            finishBuild();
        });
}

// Returns a reference to the host's layout or to `scratch`. The caller supplies `scratch` because
// a local value would be gone on return, so it must live as long as the reference is used.
const std::optional<FormTableLayoutForEntry> &
FormTableCellHighlightController::shownLayout(std::optional<FormTableLayoutForEntry> &scratch) const
{
    if (_host.shownLayout)
        return _host.shownLayout();
    scratch = _host.layout ? _host.layout() : std::nullopt;
    return scratch;
}

bool FormTableCellHighlightController::isDataCell(CellCoordinate cell) const
{
    return storedDataCellAt(cell).has_value();
}

// Takes a cell of the shown grid, fixed part included. With 3 fixed rows and 2 fixed columns, cell
// (5, 3) is data cell (2, 1), and a cell in the fixed part gives nullopt. The host's mapping then
// turns the shown indices into stored ones; without a mapping the two are taken as equal.
std::optional<std::pair<int, int>> FormTableCellHighlightController::storedDataCellAt(CellCoordinate cell) const
{
    std::optional<FormTableLayoutForEntry> scratch;
    const std::optional<FormTableLayoutForEntry> &layout = shownLayout(scratch);
    if (!layout || cell.row < layout->fixedRows || cell.column < layout->fixedColumns)
        return std::nullopt;
    const int dataRow = cell.row - layout->fixedRows;
    const int dataColumn = cell.column - layout->fixedColumns;
    if (_host.storedDataCell)
        return _host.storedDataCell(dataRow, dataColumn);
    return std::pair{dataRow, dataColumn};
}

// Only a double tap on a data cell in controls mode is intercepted; other edit triggers and fixed
// cells are not.
bool FormTableCellHighlightController::interceptsDoubleTap(CellCoordinate cell, EditTrigger trigger) const
{
    return trigger == EditTrigger::doubleTap && _mode == FormTableCellHighlightMode::controls && isDataCell(cell);
}

void FormTableCellHighlightController::openCellControls(CellCoordinate cell)
{
    if (_mode != FormTableCellHighlightMode::controls || !_controlIndex || !_screen)
        return;
    // The unmapped layout is used for the column number, because the indices below already refer
    // to the stored table, whose fixed columns may differ from the shown ones.
    const std::optional<FormTableLayoutForEntry> layout = _host.layout ? _host.layout() : std::nullopt;
    const auto stored = storedDataCellAt(cell);
    if (!layout || !stored)
        return;
    const auto [dataRow, dataColumn] = *stored;
    // Null when no control touches the cell; the window then opens with an empty list and its
    // message.
    const FormTableControlCellHighlight *entry = (*_controlIndex)[controlHighlightCellKey(dataRow, dataColumn)];
    // The title names the cell as the controls do: by the stored table.
    _cellControlsOverlay->show(_screen->window(), entry ? entry->controls : QList<FormTableHighlightControl>(),
                               dataColumn + layout->fixedColumns + 1, dataRow + 1);
}

// May be called repeatedly with the same grid: the hatch and the connection are made only when the
// grid changes, so one request does not open the list twice. The controller is passed on at each
// call, as it can change while the grid stays. A null grid just removes the hatch.
void FormTableCellHighlightController::attachGrid(Worksheet *grid, WorksheetController *controller)
{
    if (grid != _grid) {
        if (_hatch)
            delete _hatch.data();
        _grid = grid;
        if (grid) {
            _hatch = new FormTableMustBeZeroHatchOverlay(grid);
            connect(grid, &Worksheet::editCellRequested, this, [this](CellCoordinate cell) { openCellControls(cell); });
        }
    }
    if (_hatch)
        _hatch->setController(controller);
    syncHatch();
}

// Must run after a change of mode, index or layout, since the hatch gets copies of the current
// state and does not ask for it. Outside controls mode it receives no keys and is hidden.
void FormTableCellHighlightController::syncHatch()
{
    if (!_hatch)
        return;
    std::optional<FormTableLayoutForEntry> scratch;
    _hatch->setLayoutForEntry(shownLayout(scratch));
    QStringList keys;
    if (_mode == FormTableCellHighlightMode::controls && _controlIndex) {
        for (const QString &key : _controlIndex->mustBeZeroKeys()) {
            if (!_host.shownDataCell) {
                keys.append(key);
                continue;
            }
            // The index holds stored cells while the hatch draws on shown ones. A key that cannot
            // be parsed, or whose cell has no shown place, is skipped, so no hatching lands on a
            // wrong cell.
            const auto indices = dataGridIndicesFromControlHighlightKey(key);
            const auto shown = indices ? _host.shownDataCell(indices->row, indices->column) : std::nullopt;
            if (shown)
                keys.append(controlHighlightCellKey(shown->first, shown->second));
        }
    }
    _hatch->setMustBeZeroKeys(keys);
    _hatch->setHatchVisible(_mode == FormTableCellHighlightMode::controls);
}
