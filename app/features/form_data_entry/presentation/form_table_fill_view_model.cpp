/*
 * Carries figures typed or imported into one table to the store and keeps the screen's copy of the
 * stored values in step. Store work runs on the serial executor, and its answers come back to this
 * object, which updates its copy and emits signals. Typed figures pass through a chain of links
 * that run one after another; a control check, an import, a clearing, a recalculation and leaving
 * the screen first call flushPendingSaves and go on once that chain is empty. A structure draft is
 * laid over the stored layout, so shown addresses are mapped back to stored ones before a write.
 */
#include "features/form_data_entry/presentation/form_table_fill_view_model.h"

#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "core/utils/app_error.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/form_data_entry/data/form_data_entry_repository.h"
#include "shared/data/form_table_cell_coordinates.h"
#include "features/form_data_entry/domain/form_table_control_violation_steps.h"
#include "features/form_data_entry/domain/form_table_entry_number.h"
#include "features/form_data_entry/domain/transfer_load_notices.h"
#include "shared/domain/whole_number_cells.h"
#include "features/form_data_entry/presentation/form_data_entry_view_model.h"
#include "features/form_data_entry/presentation/form_table_fill_extension.h"
#include "features/form_data_entry/presentation/table_title_edit_view_model.h"
#include "features/form_printing/data/form_data_print_store.h"
#include "features/form_transfer/data/form_data_transfer_store.h"
#include "features/form_printing/domain/form_print_mapping.h"
#include "features/form_transfer/domain/form_table_excel_import.h"
#include "shared/data/form_data_file_codec.h"
#include "features/form_transfer/domain/form_table_excel_workbook.h"
#include "features/report_levels/data/sub_reports_repository.h"
#include "features/user_settings/data/user_settings_repository.h"
#include "shared/app/app_context.h"
#include "shared/app/repository_builder.h"
#include "features/table_structure/data/table_structure_repository.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"
#include "shared/services/logging/app_logger.h"

#include <QPointer>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <utility>

namespace steps = form_table_control_violation_steps;

namespace {

const QString kTag = QStringLiteral("FormTableWorksheet");
// Stored values updated per turn of the event loop after a large batch: a
// slice stays well within one frame.
constexpr qsizetype kCellsPerTurn = 2000;

// A grid index (0-based, header rows and side-title columns included) as the
// store numbers cells: from 1, and one more.
qint64 storedIndex(int gridIndex)
{
    // Grid index 0 is stored index 2, so a table of 10 rows uses stored rows 2 to 11. The "total
    // plus 2" sizes in setValues leave room for exactly this shift.
    return qint64(gridIndex) + 2;
}

// The column comes first: column 5, row 7 gives "5_7". Patches, waiting figures and the keyed maps
// are matched by this text, so they must be built with the same order.
QString cellKey(qint64 column, qint64 row)
{
    return QString::number(column) + u'_' + QString::number(row);
}

} // namespace

FormTableFillSummaryTable FormTableFillViewModel::summaryTable() const
{
    // The zeros only fill in for a missing report or year; recalculate checks both before it gets
    // here.
    return FormTableFillSummaryTable{_params.summaryReportId.value_or(0), _params.tableId, _year.value_or(0)};
}

FormTableFillViewModel::FormTableFillViewModel(std::shared_ptr<const AppContext> context,
                                               FormTableFillScreenParams params, QObject *parent)
    : QObject(parent), _context(std::move(context)), _params(params)
{
    _repository = _context->get<RepositoryBuilder<FormDataEntryRepository>>()->build();
    _executor = _context->get<SerialExecutor>();
    _logger = &_context->logger();
    // Each start of a running timer begins the 200 ms again, so a quick run of saves leads to one
    // check after the last of them.
    _recheckTimer.setSingleShot(true);
    _recheckTimer.setInterval(200);
    connect(&_recheckTimer, &QTimer::timeout, this, [this] { runControlRecheckWhenIdle(); });
    // Single shot, started anew by keepUnsent after each failed try. Retries therefore follow one
    // another about 3 s after each failure and end by themselves once a write gets through.
    _resendTimer.setSingleShot(true);
    _resendTimer.setInterval(3000);
    connect(&_resendTimer, &QTimer::timeout, this, [this] {
        if (_unsent.isEmpty())
            return;
        // The retry is a link of the chain, so it cannot overtake a write under way. The list is
        // tested again inside the link because an earlier link may have sent the waiting figures
        // by then.
        enqueue([this](std::function<void()> next) {
            if (_unsent.isEmpty())
                next();
            else
                writePatches({}, next);
        });
    });
}

FormTableFillViewModel::~FormTableFillViewModel()
{
    _recheckTimer.stop();
    _resendTimer.stop();
}

const QString FormTableFillViewModel::kNoConnection =
    QStringLiteral("Нет связи с сервером: введённое пока не сохранено и будет отправлено, как только связь вернётся");
const QString FormTableFillViewModel::kConnectionBack = QStringLiteral("Связь с сервером восстановлена: введённое сохранено");

bool FormTableFillViewModel::hasDataArea() const
{
    // False before the layout is read and for a table made of headers only.
    return _layout && _layout->totalColumns > _layout->fixedColumns && _layout->totalRows > _layout->fixedRows;
}

bool FormTableFillViewModel::isCalculatedTable() const
{
    // A table opened from the calculated forms counts as calculated even before its layout is
    // read. The answer decides which extension recalculate asks for its work.
    return _params.returnToCalculatedForms || (_layout && _layout->isCalculatedForm);
}

// --- Loading ----------------------------------------------------------------

void FormTableFillViewModel::fail(const QString &message)
{
    _logger->error(QStringLiteral("Ошибка загрузки таблицы (tableId=%1)").arg(_params.tableId), kTag, message);
    _loading = false;
    _loadError = message;
    // A failed load ends with the same signal as a good one; _loadError tells them apart.
    emit loaded();
}

// Calls then on each outcome: at once when there is no settings store, otherwise after the answer
// or the error. load depends on this, because its gate keeps the table back until then has run.
// Without a settings store viewPreferencesRead is not emitted.
void FormTableFillViewModel::readViewPreferences(std::function<void()> then)
{
    // The id of a service manager is not taken, so for that session the settings are read and
    // saved with _userId as it stood.
    if (auto session = _context->find<AppUserSessionService>()) {
        if (session->currentSession() && !session->isServiceManager())
            _userId = session->currentSession()->id();
    }
    if (auto builder = _context->find<RepositoryBuilder<UserSettingsRepository>>())
        _userSettings = builder->build();
    if (!_userSettings) {
        then();
        return;
    }
    auto settings = _userSettings;
    const auto userId = _userId;
    orvanta::async::whenDone(
        _executor->submit([settings, userId] { return settings->load(userId); }), this,
        [this, then](UserUiConfig config) {
            _savedZoom = config.resolvedWorksheetZoom();
            _freezeHeaders = config.worksheetFreezeHeaders.value_or(true);
            emit viewPreferencesRead();
            then();
        },
        [this, then](const QString &message) {
            // The table still opens, at the defaults; the spinner never stays.
            _logger->error(QStringLiteral("Чтение настроек вида таблицы"), kTag, message);
            _savedZoom = 1.0;
            _freezeHeaders = true;
            emit viewPreferencesRead();
            then();
        });
}

// Also run again after an import or a clearing, to take in what the store now holds. Such a reload
// replaces the screen's copy of the values, ends the check mode and reads the structure draft
// anew.
void FormTableFillViewModel::load()
{
    // The preferences and the table are read side by side; the table is
    // taken in only once the preferences are, so that its first frame has
    // the saved zoom and freeze, as when one read followed the other.
    // A read that cannot start ends here and now; it is still reported
    // through the event loop, after the caller has returned, as every read is.
    struct Gate {
        bool preferencesRead = false;
        bool starting = true;
        std::function<void()> table;
    };
    const auto gate = std::make_shared<Gate>();
    readViewPreferences([gate] {
        gate->preferencesRead = true;
        // The slot is emptied before the call, so the held function cannot run twice and the gate
        // lets go of what it captured.
        if (gate->table)
            std::exchange(gate->table, {})();
    });
    // Three cases meet here. If the table comes first, its function is held in the gate. If the
    // preferences came first and readTable is still on the stack, as when there is no settings
    // store and no session, the report is put off to the event loop. Otherwise it runs right here.
    readTable([this, gate](std::function<void()> takeIn) {
        if (!gate->preferencesRead)
            gate->table = std::move(takeIn);
        else if (gate->starting)
            QTimer::singleShot(0, this, std::move(takeIn));
        else
            takeIn();
    });
    gate->starting = false;
}

// Applies nothing by itself: success and failure alike are wrapped in a function and handed to
// whenPreferencesRead, which decides when that function runs.
void FormTableFillViewModel::readTable(const std::function<void(std::function<void()>)> &whenPreferencesRead)
{
    const auto scope = _context->find<OrvantaSessionScope>();
    if (!scope) {
        whenPreferencesRead([this] {
            _loading = false;
            _loadError = QStringLiteral("Нет данных сессии");
            emit loaded();
        });
        return;
    }
    const AppRuntimeConfig config = scope->data().config;
    const int year = config.year;
    try {
        _storageTitle = config.resolvedActiveEntry(scope->data().applicationRoot).title;
    } catch (const std::exception &) {
        // The text is taken now because the current exception exists only inside this catch block,
        // while the function that reports it may run later.
        whenPreferencesRead([this, message = orvanta::async::errorText(std::current_exception())] { fail(message); });
        return;
    }
    // The worker's function gets copies and shared pointers, not this object, so the view model
    // may be destroyed while the read is still running.
    auto repository = _repository;
    const FormTableFillScreenParams params = _params;
    const auto levels = _context->find<RepositoryBuilder<SubReportsRepository>>();
    const std::optional<qint64> levelId = config.activeSubReportId;
    using Result = TableRead;
    orvanta::async::whenDone(
        // Handed over as one pointer: the future would otherwise copy the
        // whole context (thousands of title records) out of its store.
        _executor->submit([repository, params, year, levels, levelId] {
            auto shared = std::make_shared<Result>();
            Result &r = *shared;
            if (levelId && levels) {
                const QString title = levels->build()->loadActiveTitleById(*levelId).value_or(QString()).trimmed();
                if (!title.isEmpty())
                    r.levelTitle = title;
            }
            if (params.summaryReportId) {
                r.context = repository->loadSummaryTableFillContext(*params.summaryReportId, params.tableId, year);
                // The title is read only along with a context; without one takeInTable reports the
                // table as not found and uses nothing else from the answer.
                if (r.context)
                    r.summaryTitle = repository->loadSummaryReportTitle(*params.summaryReportId);
            } else {
                r.context = repository->loadTableFillContext(params.hospitalId.value_or(0), params.tableId, year);
            }
            return shared;
        }),
        this,
        [this, year, whenPreferencesRead](std::shared_ptr<Result> read) {
            whenPreferencesRead([this, year, read] { takeInTable(year, *read); });
        },
        [this, whenPreferencesRead](const QString &message) {
            whenPreferencesRead([this, message] { fail(message); });
        });
}

void FormTableFillViewModel::takeInTable(int year, TableRead &r)
{
    _loading = false;
    if (!r.context) {
        _loadError = QStringLiteral("Таблица не найдена");
        emit loaded();
        return;
    }
    // Clears the error of an earlier load, since one view model may load more than once.
    _loadError.reset();
    _year = year;
    // The layout has to be in place before setValues below, which takes the size of the dense
    // table from it.
    _layout = std::move(r.context->layout);
    _screenTitle = r.context->screenTitle;
    _formName = r.context->formName;
    _tableName = r.context->tableName;
    _hospitalTitle = r.context->hospitalTitle;
    _summaryReportTitle = r.summaryTitle;
    _reportLevelTitle = r.levelTitle;
    _navItems = r.context->navItems;
    _formId = r.context->formId;
    setValues(r.context->cellValues);
    // What follows belongs to the table as it was read before: violations point at cells by key,
    // prepared controls and the planned grid were made for the old layout. Keeping them would mix
    // old addresses with the new grid.
    _controlCheckMode = false;
    _controlViolations.clear();
    _controlViolationIndex = 0;
    _leftKeys.clear();
    _rightKeys.clear();
    _preparedControls.reset();
    _structureDraft.reset();
    _plannedGrid.reset();
    _shownLayout.reset();
    _shownValues.clear();
    emit loaded();
    // Read after loaded() is out, so the table appears without waiting for the draft. A draft that
    // does exist arrives later and is announced by structureDraftChanged.
    reloadStructureDraft();
}

void FormTableFillViewModel::setValues(const CellValueMap &values)
{
    StoredCells cells;
    cells.reserve(values.size());
    CellValueMap unreadable;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (const auto key = parseCellValueKey(it.key()))
            cells.append({key->first, key->second, *it});
        else if (!FormTableEntryNumber::isZero(*it))
            unreadable.insert(it.key(), *it);
    }
    // This call empties _outsideValues, so the figures with unreadable keys are kept aside and put
    // in only after it. They belong to no cell of the grid but stay in what storedValues gives.
    setValues(cells);
    _outsideValues.insert(unreadable);
}

// Splits the figures between two places: the dense table for the addresses it holds, and
// _outsideValues for the rest, such as cells beyond the layout or everything when there is no
// layout. Zeros are skipped, because a cell without an entry reads as 0.
void FormTableFillViewModel::setValues(const StoredCells &cells)
{
    // Only a cache put together from the two places below; storedValues builds it again when
    // asked.
    _keyedValues.reset();
    _outsideValues.clear();
    // A new object rather than a refill of the old one: a control check on the worker may still be
    // reading the old table, and it keeps that one alive through its own pointer.
    _cellTable = _layout ? std::make_shared<FormulaCellTable>(_layout->totalColumns + 2, _layout->totalRows + 2)
                         : nullptr;
    _cellTableChecks = 0;
    for (const StoredCell &c : cells) {
        if (FormTableEntryNumber::isZero(c.value))
            continue;
        if (_cellTable && _cellTable->holds(c.column, c.row))
            _cellTable->set(c.column, c.row, c.value);
        else
            _outsideValues.insert(cellKey(c.column, c.row), c.value);
    }
}

// Changes one cell of the screen's copy after the store has accepted it. The key must be the one
// cellKey gives for the same column and row, since both maps are addressed by it.
void FormTableFillViewModel::putStoredValue(qint64 column, qint64 row, double value, const QString &key)
{
    const bool zero = FormTableEntryNumber::isZero(value);
    if (_cellTable && _cellTable->holds(column, row)) {
        // The count says that a check is reading this table on the worker, so the write goes to a
        // copy. Nobody reads the copy yet, so its count starts at 0, and the next cells of the
        // same batch are written to it without copying again.
        if (_cellTableChecks > 0) {
            _cellTable = std::make_shared<FormulaCellTable>(*_cellTable);
            _cellTableChecks = 0;
        }
        _cellTable->set(column, row, zero ? 0.0 : value);
    } else if (zero) {
        _outsideValues.remove(key);
    } else {
        _outsideValues.insert(key, value);
    }
    // The keyed map is followed only if it has been built. Otherwise it is left unbuilt, and
    // storedValues will find the new figure in the two places above.
    if (_keyedValues) {
        if (zero)
            _keyedValues->remove(key);
        else
            _keyedValues->insert(key, value);
    }
}

// Builds the keyed map on the first request and then hands out the same one. The reference is good
// until setValues drops the map, so it should not be held across a load or a recalculation.
const CellValueMap &FormTableFillViewModel::storedValues() const
{
    if (!_keyedValues) {
        _keyedValues.emplace(_outsideValues);
        if (_cellTable)
            _cellTable->forEachNonZero(
                [this](qint64 column, qint64 row, double value) { _keyedValues->insert(cellKey(column, row), value); });
    }
    return *_keyedValues;
}

// --- View preferences -------------------------------------------------------

void FormTableFillViewModel::saveViewPreferences(double zoom)
{
    // Set before the write and kept even if that fails, so saveZoomIfChanged does not ask for the
    // same zoom again.
    _savedZoom = zoom;
    if (!_userSettings)
        return;
    UserUiConfig config;
    config.worksheetZoom = zoom;
    config.worksheetFreezeHeaders = _freezeHeaders;
    auto settings = _userSettings;
    const auto userId = _userId;
    auto logger = _logger;
    // Preference writes are never shown to the user when they fail.
    orvanta::async::whenDone(
        _executor->submit([settings, config, userId] { settings->save(config, userId); }), this, [] {},
        [logger](const QString &message) { logger->warning(QStringLiteral("Настройки вида таблицы: ") + message, kTag); });
}

void FormTableFillViewModel::saveZoomIfChanged(double zoom)
{
    // Smaller differences count as rounding: going from 1.0 to 1.0004 writes nothing, going from
    // 1.0 to 1.001 does.
    if (std::abs(zoom - _savedZoom) >= 0.0005)
        saveViewPreferences(zoom);
}

// --- Saving -------------------------------------------------------------------

double FormTableFillViewModel::storedValue(qint64 column, qint64 row) const
{
    // The dense copy answers without building the key: a pasted block
    // compares thousands of cells on the UI thread.
    if (_cellTable && _cellTable->holds(column, row))
        return _cellTable->at(column, row);
    // A cell without an entry counts as 0, so typing 0 into an empty cell gives patchFor nothing
    // to write, unless an earlier figure for that cell is still waiting to be sent.
    return _outsideValues.value(cellKey(column, row), 0.0);
}

// Turns a figure at a shown grid position into a write at a stored address. The result is empty
// when there is nothing to write: a header cell, a draft line with no stored counterpart, a figure
// equal to the stored one, or a fraction in a whole-number table.
std::optional<FormTableCellPatch> FormTableFillViewModel::patchFor(int gridRow, int gridColumn, double value) const
{
    // A shown cell of a draft is stored at the address of the stored row and
    // column it stands for; new and deleted ones take nothing.
    if (_plannedGrid) {
        const auto base = baseCellOf(gridRow, gridColumn);
        if (!base)
            return std::nullopt;
        gridRow = base->first;
        gridColumn = base->second;
    }
    if (!_layout || gridRow < _layout->fixedRows || gridColumn < _layout->fixedColumns)
        return std::nullopt;
    // With 2 header rows and 1 side column the first data cell is grid row 2, column 1. It is
    // stored as row 4, column 3, under the key "3_4".
    const qint64 column = storedIndex(gridColumn);
    const qint64 row = storedIndex(gridRow);
    // A figure waiting to be sent is replaced even by the stored one.
    if ((FormTableEntryNumber::same(value, storedValue(column, row)) && !hasUnsent(cellKey(column, row)))
        || !acceptsNumber(value))
        return std::nullopt;
    return FormTableCellPatch{column, row, value, cellKey(column, row)};
}

const QString FormTableFillViewModel::kWholeNumbersOnly = QStringLiteral("В этой таблице только целые числа");
const QString FormTableFillViewModel::kNotANumber = QStringLiteral("В ячейку можно ввести только число");
const QString FormTableFillViewModel::kPlannedCellReadOnly =
    QStringLiteral("Новые и удаляемые строки и графы черновика структуры не заполняются, пока правки не применены");

// The positions are those of the shown grid. One planned line is enough: a new row makes its cells
// read-only in the kept columns too, because such a cell has no stored address to write to.
bool FormTableFillViewModel::isPlannedDataCell(int gridRow, int gridColumn) const
{
    const std::optional<FormTableLayoutForEntry> &shown = layout();
    return _plannedGrid && shown && gridRow >= shown->fixedRows && gridColumn >= shown->fixedColumns
           && (_plannedGrid->rowKind(gridRow) != AxisMutationPreviewSlotKind::kept
               || _plannedGrid->columnKind(gridColumn) != AxisMutationPreviewSlotKind::kept);
}

// Judges an entry without writing it. A refusal carries the earlier figure and a notice, an
// ignored entry asks for nothing, and a figure comes with the patch to store. A position in the
// headers or outside the table gets the input as it was built, with no kind set here.
FormTableCellInput FormTableFillViewModel::cellInput(const FormTableCellEntry &entry, int gridRow,
                                                     int gridColumn) const
{
    using Kind = FormTableCellInput::Kind;
    FormTableCellInput input;
    const std::optional<FormTableLayoutForEntry> &shown = layout();
    if (!shown || gridRow < shown->fixedRows || gridColumn < shown->fixedColumns || gridRow >= shown->totalRows
        || gridColumn >= shown->totalColumns)
        return input;
    const double before = shownValueAt(gridRow, gridColumn);
    auto refuse = [&](Kind kind, const QString &notice) {
        input.kind = kind;
        input.shown = before;
        input.notice = notice;
        return input;
    };
    if (isPlannedDataCell(gridRow, gridColumn))
        return refuse(Kind::plannedLine, kPlannedCellReadOnly);
    const QString *text = std::get_if<QString>(&entry);
    std::optional<double> number;
    if (text)
        number = FormTableEntryNumber::parse(*text);
    else if (const double *figure = std::get_if<double>(&entry))
        number = *figure;
    // Text that does not parse is refused aloud, while an entry that is neither text nor a number
    // is passed over without a notice.
    if (!number) {
        if (text)
            return refuse(Kind::notANumber, kNotANumber);
        input.kind = Kind::ignored;
        return input;
    }
    // If a whole-number table already holds 2.5, entering 2.5 again is ignored and the cell stays
    // as it is, while 2.7 is refused with a notice.
    if (!acceptsNumber(*number)) {
        // What the store already holds stays, rounded as it is shown.
        if (FormTableEntryNumber::same(*number, before)) {
            input.kind = Kind::ignored;
            return input;
        }
        return refuse(Kind::wholeNumbersOnly, kWholeNumbersOnly);
    }
    input.kind = Kind::figure;
    input.shown = *number;
    // May be empty although the kind is a figure: the entry is valid but equals what is stored,
    // and nothing waits to be sent for that cell.
    input.patch = patchFor(gridRow, gridColumn, *number);
    return input;
}

// Text that is not a number is dropped here without a word; the notice for it comes from
// cellInput.
void FormTableFillViewModel::enqueueTypedText(const QString &text, int gridRow, int gridColumn)
{
    if (const std::optional<double> number = FormTableEntryNumber::parse(text))
        enqueueNumber(gridRow, gridColumn, *number);
}

bool FormTableFillViewModel::acceptsNumber(double value) const
{
    // The store's own rule, so that typing refuses what the store would.
    return !_layout || _layout->floatType || isWholeFigure(value);
}

bool FormTableFillViewModel::canWrite() const
{
    return _layout && _year && (_params.hospitalId || _params.summaryReportId);
}

// A link has to call next once its work is over, on failure as well. The chain moves on only then,
// so a link that kept quiet would hold up the later saves and whoever waits in flushPendingSaves.
// On an idle chain the link starts inside this very call.
void FormTableFillViewModel::enqueue(Link link)
{
    _chain.push_back(std::move(link));
    if (!_chainRunning)
        runNextLink();
}

void FormTableFillViewModel::runNextLink()
{
    if (_chain.empty()) {
        // The flag goes down before the waiters are called, so a save queued by one of them starts
        // the chain again. The list is swapped out first, which means a waiter added during these
        // calls is kept for the next idle moment instead of changing the list being walked.
        _chainRunning = false;
        const auto waiters = std::exchange(_idleWaiters, {});
        for (const auto &w : waiters)
            w();
        emit persistIdle();
        return;
    }
    _chainRunning = true;
    Link link = std::move(_chain.front());
    _chain.pop_front();
    QPointer<FormTableFillViewModel> self(this);
    // The next link starts from the event loop and not from within next(). Links that finish at
    // once, such as a long run of unchanged cells, would otherwise nest one call inside another.
    // If the view model is gone by then, the chain simply ends.
    link([self] {
        if (self)
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->runNextLink();
            });
    });
}

void FormTableFillViewModel::enqueueNumber(int gridRow, int gridColumn, double value)
{
    enqueue([this, gridRow, gridColumn, value](std::function<void()> next) {
        if (!canWrite()) {
            next();
            return;
        }
        // Worked out when the link runs, not when it is queued, so it is compared with what the
        // earlier links have already stored. If 5 is queued twice for one cell, the second link
        // finds 5 stored and writes nothing.
        const std::optional<FormTableCellPatch> patch = patchFor(gridRow, gridColumn, value);
        if (!patch) {
            next();
            return;
        }
        writePatches({*patch}, next);
    });
}

// Tells patchFor that a cell has an older figure on its way. With 5 stored and 7 waiting, typing 5
// again must still give a patch; otherwise the 7 would be sent later and win over what was typed
// last.
bool FormTableFillViewModel::hasUnsent(const QString &key) const
{
    for (const FormTableCellPatch &p : _unsent)
        if (p.key == key)
            return true;
    return false;
}

// Keeps one figure per cell: if 5 and then 7 are entered without a connection, only 7 waits.
// Starting the timer again sets the next try 3 s after the latest failure.
void FormTableFillViewModel::keepUnsent(const QList<FormTableCellPatch> &patches)
{
    for (const FormTableCellPatch &p : patches) {
        bool replaced = false;
        for (FormTableCellPatch &kept : _unsent)
            if (kept.key == p.key) {
                kept = p;
                replaced = true;
            }
        if (!replaced)
            _unsent << p;
    }
    _resendTimer.start();
}

// Sends the patches in one batch and calls next when the answer has been dealt with. An empty list
// is a valid request: the resend timer and flushPendingSaves use it to send only what is waiting.
void FormTableFillViewModel::writePatches(QList<FormTableCellPatch> patches, std::function<void()> next)
{
    if (!_year) {
        next();
        return;
    }
    // The waiting list is emptied into this batch, and keepUnsent fills it again if the store
    // still cannot be reached. Merging by key leaves one change per cell, so the batch does not
    // depend on the order in which the store applies its changes.
    if (!_unsent.isEmpty()) {
        // What waits to be sent goes first; a later figure of a cell wins.
        QList<FormTableCellPatch> merged = std::exchange(_unsent, {});
        for (const FormTableCellPatch &p : patches) {
            bool replaced = false;
            for (FormTableCellPatch &m : merged)
                if (m.key == p.key) {
                    m = p;
                    replaced = true;
                }
            if (!replaced)
                merged << p;
        }
        patches = merged;
    }
    if (patches.isEmpty()) {
        next();
        return;
    }
    QList<CellValueChange> changes;
    changes.reserve(patches.size());
    for (const FormTableCellPatch &p : patches)
        changes << CellValueChange{p.column, p.row, p.value};
    auto repository = _repository;
    const FormTableFillScreenParams params = _params;
    const int year = *_year;
    orvanta::async::whenDone(
        _executor->submit([repository, changes, params, year] {
            // Only an Unavailable error becomes false and leads to another try. Other errors leave
            // the worker as exceptions and end in the handler below, which reports them and does
            // not queue the figures again.
            try {
                if (params.summaryReportId)
                    repository->putSummaryCellValuesBatch(changes, 0, *params.summaryReportId, params.tableId, year);
                else
                    repository->putCellValuesBatch(changes, params.hospitalId.value_or(0), params.tableId, year);
            } catch (const AppError &e) {
                // Out of reach (or busy): the figures wait and go again.
                if (e.kind() == AppError::Kind::Unavailable)
                    return false;
                throw;
            }
            return true;
        }),
        this,
        [this, patches, next](bool stored) {
            if (!stored) {
                keepUnsent(patches);
                // The flag limits the log to one line per outage and lets the first write that
                // gets through announce the connection. The notice to the user is sent on each
                // failed try.
                if (!_noConnectionNoticed) {
                    _noConnectionNoticed = true;
                    _logger->warning(QStringLiteral("Нет связи с сервером: ячейки tableId=%1 ждут отправки")
                                         .arg(_params.tableId),
                                     kTag);
                }
                emit notice(kNoConnection);
                emit persisted(false);
                // The chain goes on although nothing was stored; otherwise leaving the screen
                // would wait for the connection. An idle chain therefore means that no write is
                // under way, not that each figure has reached the store.
                next();
                return;
            }
            if (std::exchange(_noConnectionNoticed, false))
                emit notice(kConnectionBack);
            applyWrittenPatches(patches, 0, next);
        },
        [this, next](const QString &message) {
            _logger->error(QStringLiteral("Сохранение ячеек tableId=%1").arg(_params.tableId), kTag, message);
            emit notice(QStringLiteral("Не удалось сохранить: ") + message);
            emit persisted(false);
            next();
        });
}

// Brings the screen's copy in line with a batch the store has accepted. next is passed from slice
// to slice and called only after the last one.
void FormTableFillViewModel::applyWrittenPatches(const QList<FormTableCellPatch> &patches, qsizetype from,
                                                 std::function<void()> next)
{
    // The copy follows a slice per turn; the chain waits for the last slice,
    // so nothing reads it half updated.
    const qsizetype end = std::min(from + kCellsPerTurn, patches.size());
    // A batch of 5000 cells takes three turns: 0 to 1999, 2000 to 3999 and 4000 to 4999.
    for (qsizetype i = from; i < end; ++i) {
        const FormTableCellPatch &p = patches[i];
        putStoredValue(p.column, p.row, p.value, p.key);
    }
    if (end < patches.size()) {
        QTimer::singleShot(0, this, [this, patches, end, next] { applyWrittenPatches(patches, end, next); });
        return;
    }
    // A patch carries the stored address, while the draft may show that cell in another row or
    // column, so the shown values are worked out again as a whole.
    if (_plannedGrid)
        _shownValues = _plannedGrid->shownValues(storedValues());
    emit persisted(true);
    // An unset probe counts as not editing. It is asked once more before the check itself, because
    // an edit may begin before the timer fires.
    if (!(_editingProbe && _editingProbe()))
        scheduleControlRecheck();
    next();
}

// Calls done once the saves asked for so far have been tried. The order matters: the input still
// held by the screen is handed over first, then what waits to be sent is queued, and only on the
// next turn is the chain tested for being idle. done is not called within this call, and not at
// all if the view model is destroyed first.
void FormTableFillViewModel::flushPendingSaves(std::function<void()> done)
{
    if (_pendingInputFlush)
        _pendingInputFlush();
    // One more try for what waits to be sent.
    if (!_unsent.isEmpty())
        enqueue([this](std::function<void()> next) { writePatches({}, next); });
    // The grid's change notices of this turn reach the chain first.
    QPointer<FormTableFillViewModel> self(this);
    QTimer::singleShot(0, this, [self, done] {
        if (!self)
            return;
        if (self->isPersistIdle()) {
            done();
            return;
        }
        self->_idleWaiters << done;
    });
}

// --- Control check ----------------------------------------------------------

QString FormTableFillViewModel::currentViolationDescription() const
{
    if (!_controlCheckMode || _controlViolations.isEmpty())
        return {};
    return steps::currentViolationDescription(_controlViolations, _controlViolationIndex);
}

FormTableControlErrorsPanelCaption FormTableFillViewModel::errorsPanelCaption() const
{
    FormTableControlErrorsPanelCaption caption;
    caption.year = _year;
    caption.storageTitle = _storageTitle;
    caption.reportLevelTitle = _reportLevelTitle;
    caption.entityTitle = _params.summaryReportId ? std::nullopt : _hospitalTitle;
    caption.contextLabel = _screenTitle;
    return caption;
}

void FormTableFillViewModel::syncHighlightSets()
{
    _leftKeys.clear();
    _rightKeys.clear();
    if (!_controlCheckMode || _controlViolations.isEmpty())
        return;
    // The list may have become shorter since the index was set: index 4 with 3 violations left
    // becomes 2. Without this the access below would run past the end.
    _controlViolationIndex = std::clamp(_controlViolationIndex, 0, int(_controlViolations.size()) - 1);
    const FormTableControlViolation &v = _controlViolations[_controlViolationIndex];
    _leftKeys = v.leftCellKeys;
    _rightKeys = v.rightCellKeys;
}

void FormTableFillViewModel::startControlCheck()
{
    _controlCheckMode = true;
    emit checkModeChanged();
    // A check started by hand notifies, opens the panel at the first violation and reads the
    // controls from the store. The automatic rechecks pass false for all three: they stay quiet,
    // keep the selected violation where they can and use the controls already prepared.
    runControlCheck(true, true, true);
}

void FormTableFillViewModel::disableControlCheckMode()
{
    if (!_controlCheckMode)
        return;
    // A check already on the worker is not stopped; when its answer comes it finds the mode off
    // and its violations are dropped.
    _controlCheckMode = false;
    _controlViolations.clear();
    _controlViolationIndex = 0;
    _leftKeys.clear();
    _rightKeys.clear();
    _recheckTimer.stop();
    emit checkModeChanged();
}

// An index beyond either end is pulled to the nearest violation. False only when there are none.
bool FormTableFillViewModel::selectViolation(int index)
{
    if (_controlViolations.isEmpty())
        return false;
    _controlViolationIndex = std::clamp(index, 0, int(_controlViolations.size()) - 1);
    syncHighlightSets();
    emit violationSelected();
    return true;
}

bool FormTableFillViewModel::stepViolation(int delta)
{
    if (_controlViolations.size() < 2)
        return false;
    // There is no wrapping round: a step past the last violation stays on the last, still emits
    // violationSelected and returns true.
    return selectViolation(_controlViolationIndex + delta);
}

void FormTableFillViewModel::scheduleControlRecheck()
{
    if (_controlCheckMode)
        _recheckTimer.start();
}

// Emits its signal before the flush, so the screen hears of the recheck even if it is then put off
// or dropped.
void FormTableFillViewModel::runControlRecheckWhenIdle()
{
    emit controlRecheckStarted();
    QPointer<FormTableFillViewModel> self(this);
    flushPendingSaves([self] {
        // Tested after the flush, since the mode may have been switched off or an edit begun while
        // the saves ran. During an edit the check is put off by another timer interval.
        if (!self || !self->_controlCheckMode)
            return;
        if (self->_editingProbe && self->_editingProbe()) {
            self->scheduleControlRecheck();
            return;
        }
        self->runControlCheck(false, false, false);
    });
}

// Checks the saved values on the worker and applies the outcome on the UI thread. The worker gets
// copies of the layout and the names and shares the table of values, which stays unchanged as long
// as the check is counted as its reader.
void FormTableFillViewModel::runControlCheck(bool notify, bool openPanel, bool reloadControls)
{
    // Numbered when asked for, before the flush. If check 5 has been applied and the answer of
    // check 4 comes after it, 4 is dropped, so an older result cannot replace a newer one.
    const quint64 sequence = ++_checkSequence;
    QPointer<FormTableFillViewModel> self(this);
    // Only saved values are checked: the chain goes first.
    flushPendingSaves([self, notify, openPanel, reloadControls, sequence] {
        if (!self || !self->_controlCheckMode || !self->_layout || !self->_formName || !self->_tableName)
            return;
        auto repository = self->_repository;
        const qint64 tableId = self->_params.tableId;
        const FormTableLayoutForEntry layout = *self->_layout;
        const QString formName = *self->_formName;
        const QString tableName = *self->_tableName;
        // Without a reload the controls kept from the last answered check are used. If there are
        // none yet, the worker still reads and prepares them.
        const std::optional<PreparedIntraControls> prepared = reloadControls ? std::nullopt : self->_preparedControls;
        // The values as they are now, shared with the screen until it writes
        // (putStoredValue then writes to a copy).
        std::shared_ptr<const FormulaCellTable> cells = self->_cellTable;
        // Counted on the UI thread before the work is submitted, so no write can reach the table
        // between handing it over and marking it as read. With no table an empty one is checked,
        // and there is nothing to count.
        if (cells)
            ++self->_cellTableChecks;
        else
            cells = std::make_shared<const FormulaCellTable>();
        // Ends the check's hold on the screen's table, whatever its outcome.
        const auto release = [cells](FormTableFillViewModel &vm) {
            // After a write during the check or a reload, _cellTable is another object with a
            // count of its own, which this check must not lower.
            if (vm._cellTable == cells && vm._cellTableChecks > 0)
                --vm._cellTableChecks;
        };
        struct Result {
            PreparedIntraControls prepared;
            QList<FormTableControlViolation> violations;
        };
        orvanta::async::whenDone(
            self->_executor->submit([repository, tableId, layout, formName, tableName, prepared, cells] {
                IntraTableControlEvaluator evaluator;
                Result r;
                r.prepared = prepared ? *prepared : evaluator.prepare(repository->loadIntraTableControls(tableId));
                r.violations = evaluator.evaluate(formName, layout, r.prepared, tableName, *cells);
                return r;
            }),
            self.data(),
            [self, notify, openPanel, sequence, release](Result r) {
                // Comes before the early returns, so an answer that is too old or no longer wanted
                // also gives up its hold on the table. Otherwise the count would stay up and cost
                // a needless copy at the next write.
                release(*self);
                if (sequence <= self->_appliedCheckSequence)
                    return;
                self->_appliedCheckSequence = sequence;
                self->_preparedControls = r.prepared;
                if (!self->_controlCheckMode)
                    return;
                // preservedIndex needs the list the current index was chosen from, so that list is
                // copied before it is replaced.
                const QList<FormTableControlViolation> old = self->_controlViolations;
                self->_controlViolations = r.violations;
                self->_controlViolationIndex =
                    openPanel ? 0 : steps::preservedIndex(r.violations, old, self->_controlViolationIndex);
                self->syncHighlightSets();
                for (const FormTableControlViolation &v : r.violations)
                    if (v.notComputed)
                        self->_logger->warning(QStringLiteral("Не вычислено: ") + v.leftExpression + u' ' + v.relation
                                                   + u' ' + v.rightExpression,
                                               kTag);
                emit self->checkApplied(notify, openPanel);
            },
            [self, release](const QString &message) {
                release(*self);
                self->_logger->error(QStringLiteral("Проверка контроля tableId=%1").arg(self->_params.tableId), kTag,
                                     message);
                emit self->notice(QStringLiteral("Проверка контроля: ") + message);
                emit self->checkFailed();
            });
    });
}

// --- Navigation ---------------------------------------------------------------

std::optional<int> FormTableFillViewModel::tableNavIndex() const
{
    for (int i = 0; i < _navItems.size(); ++i)
        if (_navItems[i].tableId == _params.tableId)
            return i;
    return std::nullopt;
}

// Gives the route of a neighbouring table, with delta -1 for the one before and 1 for the one
// after. At the first table -1 leads to target -1 and so to no path; the same goes for a step past
// the last one and for a table missing from the list.
std::optional<QString> FormTableFillViewModel::adjacentTablePath(int delta) const
{
    const std::optional<int> at = tableNavIndex();
    if (!at)
        return std::nullopt;
    const int target = *at + delta;
    if (target < 0 || target >= _navItems.size())
        return std::nullopt;
    const qint64 tableId = _navItems[target].tableId;
    if (_params.hospitalId)
        return QStringLiteral("/form-data-entry/table/%1/%2").arg(*_params.hospitalId).arg(tableId);
    // The query passes on that the screen was opened from the calculated forms, which is what
    // backFallbackPath goes by after the move.
    if (_params.summaryReportId)
        return QStringLiteral("/summary-reports/table/%1/%2").arg(*_params.summaryReportId).arg(tableId)
               + (_params.returnToCalculatedForms ? QStringLiteral("?return=calculated-forms") : QString());
    return std::nullopt;
}

QString FormTableFillViewModel::backFallbackPath() const
{
    if (_params.hospitalId)
        return QStringLiteral("/form-data-entry");
    if (_params.returnToCalculatedForms)
        return QStringLiteral("/calculated-forms");
    return QStringLiteral("/summary-reports/%1/forms").arg(_params.summaryReportId.value_or(0));
}

// Leaves in a fixed order: saves, zoom, staged return, left(), navigation. The return is staged
// for an organisation's table only and has to be in place before the navigation shows the screen
// that takes it up.
void FormTableFillViewModel::leave(double zoom, bool stageReturn, std::function<void()> navigate)
{
    // A second request, for instance another Escape while the saves are still running, is ignored,
    // so navigate runs once.
    if (_leaving)
        return;
    _leaving = true;
    QPointer<FormTableFillViewModel> self(this);
    flushPendingSaves([self, zoom, stageReturn, navigate] {
        if (!self)
            return;
        self->saveZoomIfChanged(zoom);
        if (stageReturn && self->_params.hospitalId) {
            if (auto viewModel = self->_context->find<FormDataEntryViewModel>())
                viewModel->stageReturnFromTable(
                    FormDataEntryTableReturn{*self->_params.hospitalId, self->_params.tableId, self->_formId});
        }
        emit self->left();
        // Comes last because the navigation may take the screen down and this object with it;
        // nothing after it touches the view model.
        navigate();
    });
}

// --- Clearing and recalculation -----------------------------------------------

QString FormTableFillViewModel::formTableLabel() const
{
    // Form name, the letter Т and table name in one word: form 30 with table 1000 reads 30Т1000.
    return _formName.value_or(QString()) + QStringLiteral("Т") + _tableName.value_or(QString());
}

// Looks through the text for a line of this year, form and table first, and only then lets the
// store import it. The text goes to the store whole; the search here decides only whether there is
// something to import.
void FormTableFillViewModel::importTransferText(const QString &text, bool formFieldIsId, const QString &fileName)
{
    if (!_year || !_layout || (!_params.hospitalId && !_params.summaryReportId))
        return;
    // A file without a line for this table would leave it empty: it changes nothing and says so.
    const QStringList tableKeys = formPrintTableNameLookupKeys(_tableName.value_or(QString()));
    // A table name may be written in several ways, so both sides are turned into lookup keys and
    // one key in common is enough.
    const QSet<QString> wanted(tableKeys.begin(), tableKeys.end());
    const QString formUpper = _formName.value_or(QString()).trimmed().toUpper();
    bool matches = false;
    for (const FormDataFileCellLine &line : parseFormDataFileText(text)) {
        if (line.year != *_year)
            continue;
        // The form field holds either the form's id or its name, as the caller says. Ids are
        // compared as text, names without regard to case; a file with ids matches nothing while
        // _formId is not known.
        const bool formOk = formFieldIsId ? (_formId && line.form.trimmed() == QString::number(*_formId))
                                          : line.form.trimmed().toUpper() == formUpper;
        if (!formOk)
            continue;
        for (const QString &k : formPrintTableNameLookupKeys(line.table))
            if (wanted.contains(k)) {
                matches = true;
                break;
            }
        if (matches)
            break;
    }
    if (!matches) {
        emit notice(QStringLiteral("В файле %1 нет данных таблицы %2 за %3 год: таблица не изменена")
                        .arg(fileName, formTableLabel())
                        .arg(*_year));
        return;
    }
    QPointer<FormTableFillViewModel> self(this);
    // A cell save that ended after the import would put an old figure over an imported one, so the
    // chain is emptied first.
    flushPendingSaves([self, text, formFieldIsId, fileName] {
        if (!self || !self->_year)
            return;
        auto transfer = self->_context->get<RepositoryBuilder<FormDataTransferStore>>()->build();
        const FormTableFillScreenParams params = self->_params;
        const int year = *self->_year;
        const std::optional<FormTableLayoutForEntry> layout = self->_layout;
        const QString label = self->formTableLabel();
        orvanta::async::whenDone(
            self->_executor->submit([transfer, params, year, layout, text, formFieldIsId] {
                if (params.summaryReportId)
                    return transfer->importSummaryTableFromLegacyText(layout, *params.summaryReportId, params.tableId,
                                                                      text, formFieldIsId, year);
                return transfer->importTableFromOvtText(params.hospitalId.value_or(0), layout, params.tableId, text,
                                                        formFieldIsId, year);
            }),
            self.data(),
            [self, label, fileName, year](const TransferFileImportReport &report) {
                // The grid is read again only when the report counts a table as taken in; the
                // notice goes out in either case.
                if (report.tables > 0)
                    self->load();
                emit self->notice(transferTableLoadNotice(report, label, fileName, year));
            },
            [self](const QString &message) {
                self->_logger->error(QStringLiteral("Подгрузка из файла передачи tableId=%1").arg(self->_params.tableId),
                                     kTag, message);
                emit self->notice(QStringLiteral("Подгрузка таблицы: ") + message);
            });
    });
}

// Works for an organisation's table; for a summary report it returns without a notice.
void FormTableFillViewModel::importExcelBytes(const QByteArray &bytes)
{
    if (!_year || !_layout || !_params.hospitalId)
        return;
    // Parsing and the check for fractions come before the flush, so a sheet that is turned down
    // touches neither the store nor the chain of saves.
    const FormTableExcelImportResult read = importFormTableFromXlsxBytes(bytes, _formName.value_or(QString()), *_layout,
                                                                         _tableName.value_or(QString()));
    if (!read.ok) {
        emit notice(read.message.isEmpty() ? QStringLiteral("Ошибка разбора Excel") : read.message);
        return;
    }
    // A sheet that brings a fraction to a whole-number table is refused
    // whole, before anything is written: the table keeps every old value
    // (the store would refuse it too, naming only the first cell).
    const QStringList refused = refusedFractionLabels(_layout->floatType, _layout->fixedRows, read.values);
    if (!refused.isEmpty()) {
        emit notice(excelSheetRefusedNotice(formTableLabel(), refused));
        return;
    }
    QPointer<FormTableFillViewModel> self(this);
    flushPendingSaves([self, read] {
        if (!self || !self->_year)
            return;
        auto repository = self->_repository;
        const FormTableFillScreenParams params = self->_params;
        const int year = *self->_year;
        const CellValueMap values = read.values;
        orvanta::async::whenDone(
            self->_executor->submit([repository, params, year, values] {
                repository->replaceCellValuesForTable(values, params.hospitalId.value_or(0), params.tableId, year);
            }),
            self.data(),
            [self, read] {
                self->load();
                QString text = QStringLiteral("Подгрузка из Excel: записано ячеек %1.").arg(read.values.size());
                if (read.skippedCells > 0)
                    text += QStringLiteral(" Пропущено ячеек с текстом: %1 (первая — %2).")
                                .arg(read.skippedCells)
                                .arg(read.firstSkippedCell);
                emit self->notice(text);
            },
            [self](const QString &message) {
                self->_logger->error(QStringLiteral("Импорт из Excel tableId=%1").arg(self->_params.tableId), kTag,
                                     message);
                emit self->notice(QStringLiteral("Не удалось записать данные: ") + message);
            });
    });
}

// Builds the workbook on the worker from what the store holds at that moment, not from the
// screen's copy. done gets either the bytes and an empty error, or no bytes and the message. It is
// not called when the year, the layout or the organisation is missing, so callers should not wait
// for it then.
void FormTableFillViewModel::buildExcelWorkbook(
    std::function<void(std::optional<QByteArray> bytes, const QString &error)> done)
{
    if (!_year || !_layout || !_params.hospitalId)
        return;
    auto repository = _repository;
    auto printStore = _context->get<RepositoryBuilder<FormDataPrintStore>>()->build();
    const FormTableFillScreenParams params = _params;
    const int year = *_year;
    const FormTableLayoutForEntry layout = *_layout;
    const QString title = _screenTitle;
    const QString sheet = formTableExcelSheetName(_formName.value_or(QString()), _tableName.value_or(QString()));
    QPointer<FormTableFillViewModel> self(this);
    orvanta::async::whenDone(
        _executor->submit([repository, printStore, params, year, layout, title, sheet]() -> QByteArray {
            const QList<TableTitleCell> titles = printStore->loadTableTitlesForExcelExport(params.tableId);
            const CellValueMap values = repository->loadCellValues(params.hospitalId.value_or(0), params.tableId, year);
            const auto bytes = buildFormTableExcelBytes(values, layout.floatType, layout, title, sheet, titles);
            // Thrown rather than returned, so a book that could not be built reaches the caller by
            // the same way as a failed read.
            if (!bytes)
                throw AppError::state(QStringLiteral("Не удалось сформировать книгу Excel"));
            return *bytes;
        }),
        this, [done](QByteArray bytes) { done(bytes, QString()); },
        [self, done](const QString &message) {
            if (self)
                self->_logger->error(QStringLiteral("Выгрузка в Excel tableId=%1").arg(self->_params.tableId), kTag,
                                     message);
            done(std::nullopt, message);
        });
}

void FormTableFillViewModel::clearStoredValues()
{
    if (!_year || (!_params.hospitalId && !_params.summaryReportId))
        return;
    QPointer<FormTableFillViewModel> self(this);
    // A save left in the chain would put its figure back after the clearing, so the chain goes
    // first. Once the store is cleared, load() takes in the empty table instead of the copy being
    // wiped by hand.
    flushPendingSaves([self] {
        if (!self || !self->_year)
            return;
        auto repository = self->_repository;
        const FormTableFillScreenParams params = self->_params;
        const int year = *self->_year;
        orvanta::async::whenDone(
            self->_executor->submit([repository, params, year] {
                if (params.summaryReportId)
                    repository->clearSummaryCellValuesForTable(0, *params.summaryReportId, params.tableId, year);
                else
                    repository->clearCellValuesForTable(params.hospitalId.value_or(0), params.tableId, year);
            }),
            self.data(), [self] { self->load(); },
            [self](const QString &message) {
                self->_logger->error(QStringLiteral("Очистка таблицы tableId=%1").arg(self->_params.tableId), kTag,
                                     message);
                emit self->notice(QStringLiteral("Не удалось очистить таблицу: ") + message);
            });
    });
}

// As long as the view model lives, finish is called once on each outcome: nothing to recalculate,
// success or failure. A caller can therefore leave it to finish to close what it opened for the
// wait.
void FormTableFillViewModel::recalculate(bool round, std::function<void()> finish)
{
    QPointer<FormTableFillViewModel> self(this);
    const bool calculated = isCalculatedTable();
    flushPendingSaves([self, calculated, round, finish] {
        if (!self || !self->_year || !self->_params.summaryReportId) {
            finish();
            return;
        }
        const auto extension = form_table_fill_extensions::of(calculated ? FormTableFillKind::calculated
                                                                         : FormTableFillKind::summary);
        // The extension is asked here, on the UI thread, and only the function it gives runs on
        // the worker. That function must carry with it whatever it needs.
        std::function<CellValueMap()> work =
            extension ? extension->recalculation(*self->_context, self->summaryTable(), round) : nullptr;
        // A missing extension is turned into work that fails, so it goes through the same handler
        // as a failed recalculation and finish is still called.
        if (!work)
            work = [] () -> CellValueMap { throw AppError(QStringLiteral("Пересчёт таблицы этого вида недоступен")); };
        orvanta::async::whenDone(
            self->_executor->submit(std::move(work)),
            self.data(),
            [self, finish](CellValueMap values) {
                // The new values come with the answer, so there is no load() and the check mode
                // stays on. That is why a recheck is scheduled below.
                self->setValues(values);
                emit self->valuesReplaced();
                finish();
                emit self->notice(QStringLiteral("Готово!"));
                self->scheduleControlRecheck();
            },
            [self, finish](const QString &message) {
                self->_logger->error(QStringLiteral("Пересчёт таблицы свода tableId=%1 summaryReportId=%2")
                                         .arg(self->_params.tableId)
                                         .arg(self->_params.summaryReportId.value_or(0)),
                                     kTag, message);
                finish();
                emit self->notice(QStringLiteral("Не удалось пересчитать таблицу: ") + message);
            });
    });
}

// --- Structure draft ------------------------------------------------------------

double FormTableFillViewModel::shownValue(qint64 column, qint64 row) const
{
    // With a draft the numbers count lines of the shown grid. If one new row is drafted above it,
    // a figure stored in row 5 is asked for as row 6.
    if (!_plannedGrid)
        return storedValue(column, row);
    return _shownValues.value(cellKey(column, row), 0.0);
}

double FormTableFillViewModel::shownValueAt(int gridRow, int gridColumn) const
{
    return shownValue(storedIndex(gridColumn), storedIndex(gridRow));
}

// Both positions are 0-based grid positions. Without a draft the cell stands for itself; with one
// the result is empty when its row or its column has no stored counterpart.
std::optional<std::pair<int, int>> FormTableFillViewModel::baseCellOf(int shownRow, int shownColumn) const
{
    if (!_plannedGrid)
        return std::pair{shownRow, shownColumn};
    const auto r = _plannedGrid->storedRow(shownRow);
    const auto c = _plannedGrid->storedColumn(shownColumn);
    if (!r || !c)
        return std::nullopt;
    return std::pair{*r, *c};
}

// Turns a selected stored cell into a request for the planner, or gives the text that tells the
// user why it cannot. schemaPivot counts from 1 over the whole grid, headers included.
// formulaPivot counts rows from the first data row, but columns over the whole grid, and it is set
// for the data zone only.
std::variant<TableAxisMutationPlanRequest, QString>
FormTableFillViewModel::structureRequest(FormulaAxisKind axis, bool after, FormulaAxisMutationOp operation,
                                         AxisMutationZone zone, int count, std::optional<std::pair<int, int>> base) const
{
    if (!_layout || !_formName || !_tableName)
        return QStringLiteral("Таблица ещё не загружена");
    const int F = _layout->fixedRows, G = _layout->fixedColumns;
    const bool rows = axis == FormulaAxisKind::row;
    const bool insert = operation == FormulaAxisMutationOp::insert;
    const bool emptyAxis = insert
        && (zone == AxisMutationZone::fixed ? (rows ? F == 0 : G == 0)
                                             : (rows ? _layout->totalRows - F < 1 : _layout->totalColumns - G < 1));
    TableAxisMutationPlanRequest r;
    r.formName = *_formName;
    r.tableName = *_tableName;
    r.axis = axis;
    r.operation = operation;
    r.zone = zone;
    // Only an insert takes the count and the "after" side; another operation concerns the one
    // selected line.
    r.count = insert ? count : 1;
    const int shift = insert && after ? 1 : 0;
    // Without a selected cell a position is clear only when the zone is still empty, as the new
    // line is then its first. With 3 header rows and no data rows this gives schemaPivot 4 and
    // formulaPivot 1.
    if (!base) {
        if (!emptyAxis)
            return QStringLiteral("Выберите ячейку для определения позиции");
        if (zone == AxisMutationZone::fixed) {
            r.schemaPivot = 1;
        } else if (rows) {
            r.schemaPivot = F + 1;
            r.formulaPivot = 1;
        } else {
            r.schemaPivot = G + 1;
            r.formulaPivot = G + 1;
        }
        return r;
    }
    const int row = base->first + 1, column = base->second + 1;
    if (zone == AxisMutationZone::fixed) {
        // A cell in the headers gives its own line, one further for "after". A cell beyond them
        // gives the line right behind the last header: with F = 3 a cell in row 8 gives 4.
        if (rows)
            r.schemaPivot = row <= F ? row + shift : F + 1;
        else
            r.schemaPivot = column <= G ? column + shift : G + 1;
        return r;
    }
    if (rows) {
        if (row <= F)
            return QStringLiteral("Для строки данных выберите ячейку в области данных");
        // With 3 header rows and the cell at 0-based row 5, row is 6. Inserting before it gives
        // schemaPivot 6 and formulaPivot 3, inserting after it 7 and 4.
        r.schemaPivot = row + shift;
        r.formulaPivot = row - F + shift;
    } else {
        if (column <= G)
            return QStringLiteral("Для графы данных выберите ячейку в области данных");
        r.schemaPivot = column + shift;
        r.formulaPivot = column + shift;
    }
    return r;
}

std::variant<TableAxisMutationPlanRequest, QString> FormTableFillViewModel::rowMoveRequest(int delta,
                                                                                           std::pair<int, int> base) const
{
    if (!_layout || !_formName || !_tableName)
        return QStringLiteral("Таблица ещё не загружена");
    const int F = _layout->fixedRows;
    const int row = base.first + 1;
    if (row <= F)
        return QStringLiteral("Перенос доступен только для строк области данных");
    // The target is counted among the data rows from 1. With 3 header rows out of 10 rows, the
    // first data row may move by 1 to 6, while -1 would give 0 and is refused.
    const int target = row - F + delta;
    if (target < 1 || target > std::max(_layout->totalRows - F, 0))
        return delta < 0 ? QStringLiteral("Нельзя сдвинуть выше первой строки данных")
                         : QStringLiteral("Нельзя сдвинуть ниже последней строки данных");
    TableAxisMutationPlanRequest r;
    r.formName = *_formName;
    r.tableName = *_tableName;
    r.axis = FormulaAxisKind::row;
    r.operation = FormulaAxisMutationOp::move;
    r.zone = AxisMutationZone::data;
    // Names the row being moved, not its destination. The distance goes into count without a sign,
    // so the direction is carried by moveDelta alone.
    r.schemaPivot = row;
    r.count = std::abs(delta);
    r.moveDelta = delta;
    return r;
}

// Lays a draft over the stored grid, or takes the present one off when given none. From then on
// the shown layout and values come from the planned grid, while the stored ones stay as they are.
void FormTableFillViewModel::setStructureDraft(std::optional<AxisMutationBatch> draft)
{
    // A batch that is no longer in the draft state, or that holds no operations, is treated as no
    // draft.
    if (draft && (draft->meta.status != AxisMutationBatchStatus::draft || draft->ops.isEmpty()))
        draft.reset();
    // A journal written by hand may ask for millions of slots; the planned
    // grid is laid out slot by slot, so such a draft is not shown.
    if (draft) {
        qint64 newSlots = 0;
        // A negative count adds 0, so it cannot offset the large inserts this sum is there to
        // catch.
        for (const auto &op : draft->ops)
            newSlots += op.operation == FormulaAxisMutationOp::insert ? std::max<qint64>(op.count, 0) : 0;
        if (newSlots > TableAxisMutationPlanner::kMaxInsertCount * 10) {
            _logger->warning(QStringLiteral("Черновик структуры %1 не показан: %2 новых строк и граф")
                                 .arg(draft->meta.id)
                                 .arg(newSlots),
                             QStringLiteral("AxisMutation"));
            emit notice(QStringLiteral("Черновик структуры слишком велик для показа (%1 новых строк и граф)").arg(newSlots));
            draft.reset();
        }
    }
    // Every opening reads the draft; most tables have none, and then the
    // grid just built for the opening stands as it is.
    if (!draft && !_structureDraft && !_plannedGrid)
        return;
    _structureDraft = draft;
    _plannedGrid.reset();
    _shownLayout.reset();
    _shownValues.clear();
    if (_structureDraft && _layout) {
        _plannedGrid = AxisMutationPlannedGrid::build(*_layout, *_structureDraft);
        _shownLayout = _plannedGrid->layout;
        _shownValues = _plannedGrid->shownValues(storedValues());
    }
    // Emitted also when a draft has just been taken off, so that the grid goes back to the stored
    // layout.
    emit structureDraftChanged();
}

void FormTableFillViewModel::reloadStructureDraft()
{
    if (!_formName || !_tableName)
        return;
    const auto builder = _context->find<RepositoryBuilder<TableStructureRepository>>();
    if (!builder)
        return;
    const QString form = *_formName, table = *_tableName;
    orvanta::async::whenDone(
        _executor->submit([builder, form, table] {
            auto store = builder->build();
            // Called before openDraft within the same piece of work, so the draft is read from the
            // store as the recovery leaves it.
            store->recoverInterrupted();
            return store->openDraft(form, table);
        }),
        this, [this](std::optional<AxisMutationBatch> draft) { setStructureDraft(std::move(draft)); },
        [this](const QString &message) {
            // Only logged: the table stays open and can be filled without its draft.
            _logger->warning(QStringLiteral("Не удалось загрузить черновик структуры: ") + message, QStringLiteral("AxisMutation"));
        });
}

// Adds one edit to the draft and shows the result. done gets true only after the draft has been
// read back and laid out, so the caller finds the new grid in place.
void FormTableFillViewModel::planStructureEdit(const TableAxisMutationPlanRequest &request, std::function<void(bool)> done)
{
    const auto builder = _context->find<RepositoryBuilder<TableStructureRepository>>();
    if (!builder) {
        emit notice(QStringLiteral("Правка структуры доступна только с локальной БД"));
        done(false);
        return;
    }
    orvanta::async::whenDone(
        _executor->submit([builder, request] {
            auto store = builder->build();
            // Planning and reading back are one piece of work on the serial executor, so no other
            // work queued there comes between them.
            store->plan(request);
            return store->openDraft(request.formName, request.tableName);
        }),
        this,
        [this, done](std::optional<AxisMutationBatch> draft) {
            setStructureDraft(std::move(draft));
            done(true);
        },
        [this, done](const QString &message) {
            // This text is a full sentence and goes out without the prefix. It is recognised by
            // its exact wording, so here and where the error is raised the text has to be changed
            // together.
            emit notice(message == QStringLiteral("Правка структуры доступна только с локальной БД")
                            ? message
                            : QStringLiteral("Ошибка: ") + message);
            done(false);
        });
}

// --- What the screen's panels and dialogs read and write ----------------------

QFuture<FormTableControlHighlightIndex> FormTableFillViewModel::buildControlHighlightIndex(
    FormTableLayoutForEntry layout, QString formName, QString tableName,
    std::function<void(const FormTableHighlightBuildProgress &)> progress) const
{
    // The controls are read and the index is built on the worker, and progress is handed over to
    // that build. It must therefore not touch widgets directly; the caller brings its reports to
    // the UI thread.
    auto repository = _repository;
    const qint64 tableId = _params.tableId;
    return _executor->submit([repository, tableId, layout = std::move(layout), formName = std::move(formName),
                              tableName = std::move(tableName), progress = std::move(progress)] {
        const QList<FormTableHighlightControl> controls = repository->loadTableHighlightControls(tableId);
        return FormTableCellHighlight::controlIndexReporting(controls, formName, layout, progress, tableName);
    });
}

QFuture<QMap<QString, int>> FormTableFillViewModel::loadFormulaMasks(int dataColumns, int dataRows) const
{
    const auto extension = form_table_fill_extensions::of(FormTableFillKind::calculated);
    std::function<QMap<QString, int>()> work =
        extension ? extension->formulaMasks(*_context, _params.tableId, dataColumns, dataRows) : nullptr;
    // An empty map stands for a missing extension as well as for one with no work to give, so the
    // caller always gets a future and has one way of handling it.
    if (!work)
        work = [] { return QMap<QString, int>(); };
    return _executor->submit(std::move(work));
}

QFuture<std::optional<FormTableSummaryBreakdownTable>>
FormTableFillViewModel::loadSummaryBreakdown(qint64 dataColumn, qint64 dataRow, FormTableSummaryBreakdownKind kind) const
{
    const auto extension = form_table_fill_extensions::of(FormTableFillKind::summary);
    std::function<std::optional<FormTableSummaryBreakdownTable>()> work =
        extension ? extension->breakdown(*_context, summaryTable(), dataColumn, dataRow, kind) : nullptr;
    // Here the fallback is an answer without a table, the same type of result a breakdown itself
    // may give.
    if (!work)
        work = [] { return std::optional<FormTableSummaryBreakdownTable>(); };
    return _executor->submit(std::move(work));
}

std::shared_ptr<TableTitleEditViewModel> FormTableFillViewModel::titleEditing() const
{
    // Each call makes a new object. It shares this one's repository and executor, so title edits
    // take their turn with the cell saves.
    return std::make_shared<TableTitleEditViewModel>(_params.tableId, _repository, _executor);
}

std::optional<QFuture<QList<AxisMutationIndexEntry>>> FormTableFillViewModel::listStructureBatches() const
{
    const auto builder = _context->find<RepositoryBuilder<TableStructureRepository>>();
    // No future at all means there is no structure store or the table is not loaded yet; a table
    // without batches is a matter for the future's own answer.
    if (!builder || !_formName || !_tableName)
        return std::nullopt;
    return _executor->submit(
        [builder, form = *_formName, table = *_tableName] { return builder->build()->listBatches(form, table); });
}

// Writes the batch and leaves the shown draft as it is; the grid changes only through
// setStructureDraft, for instance after reloadStructureDraft. The returned future also carries a
// failure of the write, so the caller has to look at it.
std::optional<QFuture<void>> FormTableFillViewModel::saveStructureDraft(AxisMutationBatch batch) const
{
    const auto builder = _context->find<RepositoryBuilder<TableStructureRepository>>();
    if (!builder)
        return std::nullopt;
    return _executor->submit([builder, batch = std::move(batch)] { builder->build()->saveBatch(batch); });
}
