#include "features/form_data_entry/presentation/form_table_fill_worksheet_screen.h"

#include "shared/presentation/font_scale.h"
#include "core/async/serial_executor.h"
#include "core/async/ui_async.h"
#include "core/router/orvanta_escape_stack.h"
#include "core/router/orvanta_router.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/form_data_entry/data/form_data_entry_repository.h"
#include "features/form_data_entry/domain/form_table_control_violation_steps.h"
#include "features/form_data_entry/domain/form_table_entry_number.h"
#include "features/form_data_entry/presentation/calculated_formula_menu_controller.h"
#include "features/form_data_entry/presentation/form_data_entry_view_model.h"
#include "features/form_data_entry/presentation/form_table_escape_pop.h"
#include "features/form_data_entry/presentation/form_table_cell_highlight_controller.h"
#include "features/form_data_entry/presentation/form_table_control_errors_overlay_controller.h"
#include "features/form_data_entry/presentation/form_table_title_edit_controller.h"
#include "features/form_data_entry/presentation/form_table_data_operation_dialogs.h"
#include "features/form_data_entry/presentation/form_table_summary_breakdown_overlay.h"
#include "features/form_data_entry/presentation/form_table_worksheet_data_builder.h"
#include "features/report_levels/data/sub_reports_repository.h"
#include "features/user_settings/data/user_settings_repository.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_session_scope.h"
#include "shared/app/repository_builder.h"
#include "shared/app/route_names.h"
#include "shared/domain/cell_index_mapping.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/services/formula/formula_decoder.h"
#include "shared/presentation/read_only_table/orvanta_read_only_table_overlay_controller.h"
#include "shared/services/logging/app_logger.h"
#include "worksheet/core/data/worksheet_data_batch.h"
#include "worksheet_view/view/worksheet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace worksheet;
namespace steps = form_table_control_violation_steps;

namespace {

const QString kTag = QStringLiteral("FormTableWorksheet");
// Cells read, or stored values updated, per turn of the event loop while a
// large block is saved: a slice stays well within one frame.
constexpr qsizetype kCellsPerTurn = 2000;
const QString kEscapeIntent = QStringLiteral("orvantaEscapePop");
const QString kControlIntent = QStringLiteral("runTableControl");
const QString kAdjacentIntent = QStringLiteral("adjacentTableOrViolation");
const QString kFormulaIntent = QStringLiteral("openCalculatedFormula");
const Argb kLeftTint = 0x7A3D5A80;  // the primary colour at 48 %
const Argb kRightTint = 0x9EBA1A1A; // the error colour at 62 %

QString oneLine(QString text)
{
    text.replace(u'\n', u' ');
    text.replace(u'\r', u' ');
    return text.trimmed();
}

} // namespace

FormTableFillWorksheetScreen::FormTableFillWorksheetScreen(std::shared_ptr<const AppContext> context,
                                                           FormTableFillScreenParams params, QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _params(params)
{
    _repository = _context->get<RepositoryBuilder<FormDataEntryRepository>>()->build();
    _executor = _context->get<SerialExecutor>();
    _undoManager = std::make_unique<UndoManager>();
    _controller = std::make_unique<WorksheetController>(_undoManager.get());
    FormTableCellHighlightHost highlightHost;
    highlightHost.tableId = _params.tableId;
    highlightHost.repository = _repository;
    highlightHost.executor = _executor;
    highlightHost.logger = &_context->logger();
    highlightHost.layout = [this] { return _layout; };
    highlightHost.formName = [this] { return _formName; };
    highlightHost.tableName = [this] { return _tableName; };
    highlightHost.refreshTints = [this] { refreshControlHighlightTints(); };
    highlightHost.changed = [this] { refreshInteractive(); };
    _cellHighlight = new FormTableCellHighlightController(this, std::move(highlightHost));
    _summaryBreakdownOverlay = new OrvantaReadOnlyTableOverlayController(this);
    _editController = std::make_unique<FormTableDataOnlyEditController>(
        [this](CellCoordinate cell) { return isDataCell(cell); },
        [this](CellCoordinate cell, EditTrigger trigger) { return _cellHighlight->interceptsDoubleTap(cell, trigger); });
    connect(_editController.get(), &EditController::changed, this, &FormTableFillWorksheetScreen::onEditControllerChanged);
    connect(_controller->selection(), &SelectionController::changed, this,
            &FormTableFillWorksheetScreen::onSelectionChanged);
    connect(_controller->zoomController(), &ZoomController::changed, this, &FormTableFillWorksheetScreen::onZoomChanged);
    connect(_undoManager.get(), &UndoManager::changed, this, [this] { refreshToolbar(); });
    _errorsOverlay = new FormTableControlErrorsOverlayController(this);
    _escapePop = new FormTableEscapePop(this, _context, [this] { navigateBackFromTable(); });
    CalculatedFormulaMenuController::Inputs formulaInputs;
    formulaInputs.tableId = _params.tableId;
    formulaInputs.layout = [this]() -> const std::optional<FormTableLayoutForEntry> & { return _layout; };
    formulaInputs.focusCell = [this]() -> std::optional<std::pair<int, int>> {
        if (!_focusCell)
            return std::nullopt;
        return std::make_pair(_focusCell->row, _focusCell->column);
    };
    formulaInputs.services = [this] {
        CalculatedConditionDialogServices services{_repository, _executor, nullptr};
        if (auto decoders = _context->find<RepositoryBuilder<FormulaDecoder>>())
            services.decoder = decoders->build();
        return services;
    };
    // Over the window, not the screen: Escape then closes a floating window
    // registered for it before the dialog, as everywhere else.
    formulaInputs.dialogParent = [this] { return window(); };
    _formulaMenu = new CalculatedFormulaMenuController(formulaInputs, this);

    _editPersistTimer.setSingleShot(true);
    _editPersistTimer.setInterval(500);
    connect(&_editPersistTimer, &QTimer::timeout, this, [this] {
        if (!_editController->isEditing() || !_editController->editingCell())
            return;
        // A text that is not a number yet is not saved while typing.
        if (const auto number = FormTableEntryNumber::parse(_editController->currentText())) {
            const CellCoordinate cell = *_editController->editingCell();
            const double value = *number;
            enqueue([this, cell, value](std::function<void()> next) { persistNumber(cell, value, next); });
        }
    });
    _zoomSaveTimer.setSingleShot(true);
    _zoomSaveTimer.setInterval(400);
    connect(&_zoomSaveTimer, &QTimer::timeout, this, [this] {
        _savedZoom = _controller->zoom();
        persistWorksheetUi();
    });
    _controlRecheckTimer.setSingleShot(true);
    _controlRecheckTimer.setInterval(200);
    connect(&_controlRecheckTimer, &QTimer::timeout, this, [this] { runControlRecheckWhenIdle(); });

    _confirm = [](QWidget *parent, const FormTableQuestion &question) {
        return askFormTableQuestion(parent, question);
    };
    buildFrame();

    FormTableTitleEditController::Host titleHost;
    titleHost.layout = [this] { return _layout; };
    titleHost.selectedRange = [this] { return _controller->selection()->selectedRange(); };
    titleHost.reload = [this](std::function<void()> done) { reloadTable(std::move(done)); };
    titleHost.notice = [this](const QString &text) { notice(text); };
    _titleEdit = new FormTableTitleEditController(_context, _params.tableId, _repository, _executor, this,
                                                  std::move(titleHost));
}

FormTableFillWorksheetScreen::~FormTableFillWorksheetScreen()
{
    _editPersistTimer.stop();
    _controlRecheckTimer.stop();
    flushZoomPersist();
    _dataSubscription.cancel();
    QObject::disconnect(_raiseWatch);
    _errorsOverlay->remove();
    _cellHighlight->reset();
    _summaryBreakdownOverlay->dispose();
    if (_recalculationProgress)
        _recalculationProgress->deleteLater();
    if (_grid)
        delete _grid.data();
}

void FormTableFillWorksheetScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _escapePop->attachToPage();
    if (_loadStarted)
        return;
    _loadStarted = true;
    // After the first frame: the loading state is what the user sees first.
    QTimer::singleShot(0, this, [this] { load(); });
}

// --- Frame ----------------------------------------------------------------

void FormTableFillWorksheetScreen::buildFrame()
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _breadcrumb = new OrvantaBreadcrumbBar(this);
    _breadcrumb->setTitle(_screenTitle);
    _breadcrumb->setOnBack([this] { navigateBackFromTable(); });
    _breadcrumb->setOnHome([this] { goHome(); });
    layout->addWidget(_breadcrumb);

    _toolbar = new QWidget(this);
    auto *bar = new QHBoxLayout(_toolbar);
    bar->setContentsMargins(6, 2, 6, 2);
    bar->setSpacing(4);
    auto tool = [this, bar](const QString &label, QStyle::StandardPixmap icon) {
        auto *b = new QToolButton(_toolbar);
        b->setText(label);
        b->setIcon(style()->standardIcon(icon));
        b->setToolButtonStyle(label.isEmpty() ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    _previous = tool(QStringLiteral("Пред. таблица"), QStyle::SP_ArrowLeft);
    _next = tool(QStringLiteral("След. таблица"), QStyle::SP_ArrowRight);
    _next->setLayoutDirection(Qt::RightToLeft);
    connect(_previous, &QToolButton::clicked, this, [this] { goAdjacentTableOrViolation(-1); });
    connect(_next, &QToolButton::clicked, this, [this] { goAdjacentTableOrViolation(+1); });
    _control = new QToolButton(_toolbar);
    _control->setText(QStringLiteral("Контроль"));
    _control->setCheckable(true);
    _control->setToolTip(QStringLiteral("Контроль таблицы (F3)"));
    _control->setAutoRaise(true);
    connect(_control, &QToolButton::clicked, this, [this] { toggleControlCheckMode(); });
    bar->addWidget(_control);
    _undo = tool(QString(), QStyle::SP_ArrowBack);
    _undo->setToolTip(QStringLiteral("Отменить ввод (Ctrl+Z)"));
    connect(_undo, &QToolButton::clicked, this, [this] { _controller->undo(); });
    _redo = tool(QString(), QStyle::SP_ArrowForward);
    _redo->setToolTip(QStringLiteral("Вернуть ввод (Ctrl+Y или Ctrl+Shift+Z)"));
    connect(_redo, &QToolButton::clicked, this, [this] { _controller->redo(); });
    _menus = new OrvantaMenuBarRow(_toolbar);
    bar->addWidget(_menus, 1);
    _freeze = new QCheckBox(QStringLiteral("Закрепить заголовки"), _toolbar);
    _freeze->setChecked(_freezeHeaders);
    connect(_freeze, &QCheckBox::toggled, this, [this](bool on) { setFreezeHeadersEnabled(on); });
    bar->addWidget(_freeze);
    _zoomOut = tool(QStringLiteral("−"), QStyle::SP_CustomBase);
    _zoomOut->setToolButtonStyle(Qt::ToolButtonTextOnly);
    _zoomOut->setToolTip(QStringLiteral("Уменьшить"));
    connect(_zoomOut, &QToolButton::clicked, this, [this] { _controller->zoomOut(); });
    _zoomLabel = new QLabel(QStringLiteral("100 %"), _toolbar);
    _zoomLabel->setMinimumWidth(44);
    _zoomLabel->setAlignment(Qt::AlignCenter);
    bar->addWidget(_zoomLabel);
    _zoomIn = tool(QStringLiteral("+"), QStyle::SP_CustomBase);
    _zoomIn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    _zoomIn->setToolTip(QStringLiteral("Увеличить"));
    connect(_zoomIn, &QToolButton::clicked, this, [this] { _controller->zoomIn(); });
    layout->addWidget(_toolbar);

    _status = new QWidget(this);
    auto *status = new QVBoxLayout(_status);
    status->setContentsMargins(8, 2, 8, 4);
    status->setSpacing(1);
    _focusLine = new QLabel(QStringLiteral("—"), _status);
    _violationLine = new QLabel(_status);
    _violationLine->setWordWrap(true);
    QFont small = font();
    small = scaledFont(small, 0.9);
    _legendLine = new QLabel(_status);
    _legendLine->setWordWrap(true);
    _legendLine->setMaximumHeight(QFontMetrics(small).lineSpacing() * 2 + 2);
    _focusLine->setFont(small);
    _violationLine->setFont(small);
    _legendLine->setFont(small);
    status->addWidget(_focusLine);
    status->addWidget(_violationLine);
    status->addWidget(_legendLine);
    auto *line = new QFrame(_status);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: #d0d0d0"));
    status->addWidget(line);
    layout->addWidget(_status);

    _content = new QStackedWidget(this);
    _progress = new QWidget(_content);
    auto *p = new QVBoxLayout(_progress);
    auto *spinner = new QProgressBar(_progress);
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(200);
    p->addWidget(spinner, 0, Qt::AlignCenter);
    _message = new QLabel(_content);
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _gridBox = new QWidget(_content);
    auto *g = new QVBoxLayout(_gridBox);
    g->setContentsMargins(4, 4, 4, 4);
    _content->addWidget(_progress);
    _content->addWidget(_message);
    _content->addWidget(_gridBox);
    layout->addWidget(_content, 1);

    auto bind = [this](const QKeySequence &keys, std::function<void()> action) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, [this, action] {
            if (!_loading && !_loadError && _layout)
                action();
        });
    };
    bind(QKeySequence(Qt::Key_F3), [this] { runTableControlFromHotkey(); });
    bind(QKeySequence(Qt::ALT | Qt::Key_Left), [this] { goAdjacentTableOrViolation(-1); });
    bind(QKeySequence(Qt::ALT | Qt::Key_Right), [this] { goAdjacentTableOrViolation(+1); });
    for (int i = 0; i < 3; ++i)
        bind(QKeySequence(Qt::Key_F5 + i), [this, i] {
            if (_formulaMenu->isOffered())
                _formulaMenu->openByMenuIndex(i);
        });
    refreshInteractive();
}

bool FormTableFillWorksheetScreen::hasDataCellSelection() const
{
    return _formulaMenu->hasDataCellSelection();
}

bool FormTableFillWorksheetScreen::isDataCell(CellCoordinate cell) const
{
    return _layout && cell.row >= _layout->fixedRows && cell.column >= _layout->fixedColumns;
}

void FormTableFillWorksheetScreen::refreshInteractive()
{
    const bool hasDataArea =
        _layout && _layout->totalColumns > _layout->fixedColumns && _layout->totalRows > _layout->fixedRows;
    const bool interactive = !_loading && !_loadError && _layout && hasDataArea;
    _toolbar->setVisible(interactive);
    _status->setVisible(interactive);
    _breadcrumb->setTitle(_screenTitle);
    _breadcrumb->setWindowLocation(_params.summaryReportId ? _summaryReportTitle : _hospitalTitle);
    if (_loading) {
        _content->setCurrentWidget(_progress);
    } else if (_loadError) {
        _message->setText(*_loadError);
        _content->setCurrentWidget(_message);
    } else if (!hasDataArea) {
        _message->setText(QStringLiteral("Нет области ввода (строки/колонки не заданы в структуре таблицы)."));
        _content->setCurrentWidget(_message);
    } else {
        _content->setCurrentWidget(_gridBox);
    }
    if (interactive) {
        _menus->setContent({}, menuEntries(), {});
        refreshToolbar();
        refreshStatus();
    }
}

QList<OrvantaMenuEntry> FormTableFillWorksheetScreen::menuEntries()
{
    QList<OrvantaMenuEntry> menus;
    if (_params.summaryReportId) {
        QList<OrvantaMenuEntry> split;
        split << OrvantaMenuEntry::item(QStringLiteral("Ячейку"), QStringLiteral("table_split_cell"),
                                        [this] { openSummaryBreakdown(FormTableSummaryBreakdownKind::cell); });
        if (!(_layout && _layout->isCalculatedForm))
            split << OrvantaMenuEntry::item(QStringLiteral("Строку"), QStringLiteral("table_split_row"),
                                            [this] { openSummaryBreakdown(FormTableSummaryBreakdownKind::row); });
        split << OrvantaMenuEntry::item(QStringLiteral("Графу"), QStringLiteral("table_split_col"),
                                        [this] { openSummaryBreakdown(FormTableSummaryBreakdownKind::column); });
        menus << OrvantaMenuEntry::submenu(QStringLiteral("Разрезать"), QStringLiteral("table_split"), split);
    }
    if (_params.summaryReportId)
        menus << OrvantaMenuEntry::item(QStringLiteral("Пересчитать таблицу"), QStringLiteral("table_recalculate"),
                                        [this] { recalculateSummaryTable(); });
    menus << OrvantaMenuEntry::item(QStringLiteral("Очистить"), QStringLiteral("table_clear"), [this] { clearTable(); });
    menus << _cellHighlight->menuEntry();
    _formulaMenuEnabled = hasDataCellSelection();
    if (_formulaMenu->isOffered())
        menus << _formulaMenu->menu();
    return menus;
}

void FormTableFillWorksheetScreen::refreshToolbar()
{
    if (!_previous)
        return;
    const bool stepsShown = !_navItems.isEmpty() || _controlCheckMode;
    _previous->setVisible(stepsShown);
    _next->setVisible(stepsShown);
    if (_controlCheckMode) {
        const int n = int(_controlViolations.size());
        _previous->setText(QStringLiteral("Пред. ошибка"));
        _next->setText(QStringLiteral("След. ошибка"));
        _previous->setToolTip(QStringLiteral("Предыдущая ошибка контроля (Alt+←)"));
        _next->setToolTip(QStringLiteral("Следующая ошибка контроля (Alt+→)"));
        _previous->setEnabled(n >= 2 && _controlViolationIndex > 0);
        _next->setEnabled(n >= 2 && _controlViolationIndex < n - 1);
    } else {
        const std::optional<int> at = tableNavIndex();
        const bool hasPrevious = at && *at > 0;
        const bool hasNext = at && *at + 1 < _navItems.size();
        _previous->setText(QStringLiteral("Пред. таблица"));
        _next->setText(QStringLiteral("След. таблица"));
        _previous->setToolTip(hasPrevious ? _navItems[*at - 1].menuTooltipLabel() + QStringLiteral(" (Alt+←)")
                                          : QStringLiteral("Нет предыдущей таблицы (Alt+←)"));
        _next->setToolTip(hasNext ? _navItems[*at + 1].menuTooltipLabel() + QStringLiteral(" (Alt+→)")
                                  : QStringLiteral("Нет следующей таблицы (Alt+→)"));
        _previous->setEnabled(hasPrevious);
        _next->setEnabled(hasNext);
    }
    _control->setChecked(_controlCheckMode);
    _undo->setEnabled(_controller->canUndo());
    _redo->setEnabled(_controller->canRedo());
    _freeze->blockSignals(true);
    _freeze->setChecked(_freezeHeaders);
    _freeze->blockSignals(false);
    _zoomLabel->setText(QStringLiteral("%1 %").arg(qRound(_controller->zoom() * 100)));
}

void FormTableFillWorksheetScreen::refreshStatus()
{
    _focusLine->setText(focusedDataCellLine());
    const QString violation = currentViolationDescriptionText();
    _violationLine->setVisible(!violation.isEmpty());
    _violationLine->setText(violation);
    const QString legend = _cellHighlight->legendText();
    _legendLine->setVisible(!legend.isEmpty());
    _legendLine->setText(legend);
}

QString FormTableFillWorksheetScreen::statusBarValueFor(CellCoordinate cell) const
{
    if (!_worksheetData)
        return {};
    CellCoordinate anchor = cell;
    if (const MergeRegion *region = _worksheetData->mergedCells().findRegion(cell))
        anchor = region->anchor();
    if (const CellValue *value = _worksheetData->valueAt(anchor)) {
        QString text;
        if (value->isNumber() && _layout)
            text = QLocale::c().toString(value->numberValue(), 'f', _layout->floatType ? 2 : 0);
        else
            text = value->displayValue();
        text = oneLine(text);
        if (!text.isEmpty())
            return text;
    }
    if (const auto rich = _worksheetData->getRichText(anchor)) {
        QString joined;
        for (const TextRun &run : *rich)
            joined += run.text.value_or(QString());
        joined = oneLine(joined);
        if (!joined.isEmpty())
            return joined;
    }
    if (_layout)
        return oneLine(_layout->displayTitleAt(anchor.row + 1, anchor.column + 1));
    return {};
}

QString FormTableFillWorksheetScreen::focusedDataCellLine() const
{
    if (!_layout || !_focusCell)
        return QStringLiteral("—");
    const QString v = statusBarValueFor(*_focusCell);
    if (!isDataCell(*_focusCell))
        return v;
    QString line = QStringLiteral("Строка %1, Графа %2")
                       .arg(_focusCell->row - _layout->fixedRows + 1)
                       .arg(_focusCell->column + 1);
    if (!v.isEmpty())
        line += QStringLiteral(" --> \"") + v + u'"';
    return line;
}

QString FormTableFillWorksheetScreen::currentViolationDescriptionText() const
{
    if (!_controlCheckMode || _controlViolations.isEmpty())
        return {};
    return steps::currentViolationDescription(_controlViolations, _controlViolationIndex);
}

void FormTableFillWorksheetScreen::notice(const QString &text)
{
    OrvantaNotice::show(this, text);
}

// --- Loading --------------------------------------------------------------

void FormTableFillWorksheetScreen::applySavedWorksheetUi(std::function<void()> then)
{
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
    QPointer<FormTableFillWorksheetScreen> self(this);
    orvanta::async::whenDone(
        _executor->submit([settings, userId] { return settings->load(userId); }), this,
        [this, then](UserUiConfig config) {
            _savedZoom = config.resolvedWorksheetZoom();
            _freezeHeaders = config.worksheetFreezeHeaders.value_or(true);
            _lastZoom = _savedZoom;
            _controller->setZoom(_savedZoom);
            then();
        },
        [this, then](const QString &message) {
            // The table still opens, at the defaults; the spinner never stays.
            _context->logger().error(QStringLiteral("Чтение настроек вида таблицы"), kTag, message);
            _savedZoom = 1.0;
            _lastZoom = 1.0;
            _freezeHeaders = true;
            _controller->setZoom(1.0);
            then();
        });
}

void FormTableFillWorksheetScreen::load()
{
    const auto scope = _context->find<OrvantaSessionScope>();
    if (!scope) {
        _loading = false;
        _loadError = QStringLiteral("Нет данных сессии");
        refreshInteractive();
        emit loaded();
        return;
    }
    const int year = scope->data().config.year;
    const AppRuntimeConfig config = scope->data().config;
    const QString root = scope->data().applicationRoot;
    applySavedWorksheetUi([this, year, config, root] {
        try {
            _storageTitle = config.resolvedActiveEntry(root).title;
        } catch (const std::exception &error) {
            const QString message = orvanta::async::errorText(std::current_exception());
            _context->logger().error(QStringLiteral("Ошибка загрузки таблицы (tableId=%1)").arg(_params.tableId), kTag,
                                     message);
            _loading = false;
            _loadError = message;
            refreshInteractive();
            emit loaded();
            return;
        }
        auto repository = _repository;
        const FormTableFillScreenParams params = _params;
        const auto levels = _context->find<RepositoryBuilder<SubReportsRepository>>();
        const std::optional<qint64> levelId = config.activeSubReportId;
        struct Result {
            std::optional<FormTableFillContext> context;
            std::optional<QString> summaryTitle;
            QString levelTitle = QStringLiteral("Годовой");
        };
        orvanta::async::whenDone(
            _executor->submit([repository, params, year, levels, levelId] {
                Result r;
                if (levelId && levels) {
                    const QString title = levels->build()->loadActiveTitleById(*levelId).value_or(QString()).trimmed();
                    if (!title.isEmpty())
                        r.levelTitle = title;
                }
                if (params.summaryReportId) {
                    r.context = repository->loadSummaryTableFillContext(*params.summaryReportId, params.tableId, year);
                    if (r.context)
                        r.summaryTitle = repository->loadSummaryReportTitle(*params.summaryReportId);
                } else {
                    r.context = repository->loadTableFillContext(params.hospitalId.value_or(0), params.tableId, year);
                }
                return r;
            }),
            this,
            [this, year](Result r) {
                _loading = false;
                if (!r.context) {
                    _loadError = QStringLiteral("Таблица не найдена");
                    refreshInteractive();
                    emit loaded();
                    return;
                }
                _loadError.reset();
                _year = year;
                _layout = r.context->layout;
                _screenTitle = r.context->screenTitle;
                _formName = r.context->formName;
                _tableName = r.context->tableName;
                _hospitalTitle = r.context->hospitalTitle;
                _summaryReportTitle = r.summaryTitle;
                _reportLevelTitle = r.levelTitle;
                _navItems = r.context->navItems;
                _formId = r.context->formId;
                _values.clear();
                for (auto it = r.context->cellValues.constBegin(); it != r.context->cellValues.constEnd(); ++it)
                    if (!FormTableEntryNumber::isZero(*it))
                        _values.insert(it.key(), *it);
                FormulaCellValues hashed;
                for (auto it = _values.constBegin(); it != _values.constEnd(); ++it)
                    hashed.insert(it.key(), *it);
                _cellTable = std::make_shared<FormulaCellTable>(hashed, _layout->totalColumns + 2,
                                                                _layout->totalRows + 2);
                _focusCell.reset();
                _selectionHeaderTargets.clear();
                _controller->clearSelection();
                _controlCheckMode = false;
                _controlViolations.clear();
                _controlViolationIndex = 0;
                _controlLeftHighlightKeys.clear();
                _controlRightHighlightKeys.clear();
                _preparedControls.reset();
                _cellHighlight->reset();
                rebuildWorksheetData();
                _undoManager->clear();
                refreshInteractive();
                emit loaded();
            },
            [this](const QString &message) {
                _context->logger().error(QStringLiteral("Ошибка загрузки таблицы (tableId=%1)").arg(_params.tableId),
                                         kTag, message);
                _loading = false;
                _loadError = message;
                refreshInteractive();
                emit loaded();
            });
    });
}

void FormTableFillWorksheetScreen::rebuildWorksheetData()
{
    if (!_layout)
        return;
    _dataSubscription.cancel();
    QObject::disconnect(_raiseWatch);
    _ownNotices.clear();
    std::unique_ptr<SparseWorksheetData> old = std::move(_worksheetData);
    _worksheetData = FormTableWorksheetDataBuilder::build(
        _values, [this](int r, int c) { return controlTintForDataCell(r, c); }, *_layout);
    _violationTintedKeys = _controlLeftHighlightKeys + _controlRightHighlightKeys;
    _committedTexts.clear();
    // The store hands its notices out later, and a user's change may be
    // raised between a restyling and the delivery of its notice (a paste
    // selects the pasted block, which retints the titles). So whether a
    // notice is the screen's own is noted when it is raised, and read when
    // it arrives, in the same order; a notice of a replaced store is dropped.
    const quint64 generation = ++_storeGeneration;
    _raiseWatch = connect(
        &_worksheetData->changes(), &DataChangeStream::changed, this,
        [this](const DataChangeEvent &) { _ownNotices.push_back(_suppressPersist); }, Qt::DirectConnection);
    _dataSubscription = _worksheetData->changes().listen(this, [this, generation](const DataChangeEvent &event) {
        if (generation == _storeGeneration)
            onWorksheetDataChanged(event);
    });
    rebuildGrid();
    if (old) {
        // The grid may still draw the old store in this frame. The timer
        // owns it, so it goes also when the screen goes before the timer.
        std::shared_ptr<SparseWorksheetData> retired(std::move(old));
        QTimer::singleShot(0, this, [retired] {});
    }
}

void FormTableFillWorksheetScreen::rebuildGrid()
{
    if (!_layout || !_worksheetData)
        return;
    WorksheetOptions options;
    options.rowCount = _layout->totalRows;
    options.columnCount = _layout->totalColumns;
    for (auto it = _layout->columnWidthsByIndex.constBegin(); it != _layout->columnWidthsByIndex.constEnd(); ++it)
        if (it.key() >= 1 && it.key() <= options.columnCount)
            options.customColumnWidths.insert(it.key() - 1, std::clamp(it.value(), 40.0, 400.0));
    for (auto it = _layout->rowHeightsByIndex.constBegin(); it != _layout->rowHeightsByIndex.constEnd(); ++it)
        if (it.key() >= 1 && it.key() <= options.rowCount)
            options.customRowHeights.insert(it.key() - 1, std::clamp(it.value(), 18.0, 400.0));
    options.freezeConfig = _freezeHeaders ? FreezeConfig{_layout->fixedRows, _layout->fixedColumns} : FreezeConfig{};
    // The table's own header rows and side-title columns stand in for the
    // grid's lettered and numbered headers.
    options.theme = WorksheetThemeData::dataEntry();
    options.shortcuts = {
        {KeyActivator{Qt::Key_Escape, Qt::NoModifier}, HostIntent{kEscapeIntent, {}}},
        {KeyActivator{Qt::Key_F3, Qt::NoModifier}, HostIntent{kControlIntent, {}}},
        {KeyActivator{Qt::Key_Left, Qt::AltModifier}, HostIntent{kAdjacentIntent, -1}},
        {KeyActivator{Qt::Key_Right, Qt::AltModifier}, HostIntent{kAdjacentIntent, 1}},
    };
    if (_layout->isCalculatedForm)
        for (int i = 0; i < 3; ++i)
            options.shortcuts.append({KeyActivator{Qt::Key(Qt::Key_F5 + i), Qt::NoModifier}, HostIntent{kFormulaIntent, i}});
    // Stored sizes changed by the title editor need a new grid: the grid keeps
    // its sizes while the counts stay.
    if (_grid && _grid->maxRow() == options.rowCount && _grid->maxColumn() == options.columnCount
        && _grid->options().customColumnWidths == options.customColumnWidths
        && _grid->options().customRowHeights == options.customRowHeights) {
        _grid->setData(_worksheetData.get(), options.rowCount, options.columnCount);
        _grid->setFreezeConfig(options.freezeConfig);
        _cellHighlight->attachGrid(_grid, _controller.get());
        return;
    }
    if (_grid)
        delete _grid.data();
    _grid = new Worksheet(_worksheetData.get(), _controller.get(), _editController.get(), options, _gridBox);
    _gridBox->layout()->addWidget(_grid);
    _grid->registerHostAction(
        kEscapeIntent, [](const HostIntent &) { return true; },
        [this](const HostIntent &) { _escapePop->answerEscape(); });
    _grid->registerHostAction(
        kFormulaIntent, [this](const HostIntent &) { return _formulaMenu->isOffered(); },
        [this](const HostIntent &intent) { _formulaMenu->openByMenuIndex(intent.argument.toInt()); });
    _grid->registerHostAction(
        kControlIntent, [](const HostIntent &) { return true; }, [this](const HostIntent &) { runTableControlFromHotkey(); });
    _grid->registerHostAction(
        kAdjacentIntent, [](const HostIntent &) { return true; },
        [this](const HostIntent &intent) { goAdjacentTableOrViolation(intent.argument.toInt()); });
    connect(_grid, &Worksheet::cellTapped, this, [this](CellCoordinate cell) { _controller->selectCell(cell); });
    connect(_grid, &Worksheet::editCellRequested, _titleEdit, &FormTableTitleEditController::onWorksheetEditCellForTitle);
    connect(_grid, &Worksheet::cellSecondaryTapped, _titleEdit,
            &FormTableTitleEditController::onWorksheetCellSecondaryTap);
    _cellHighlight->attachGrid(_grid, _controller.get());
    connect(_grid, &Worksheet::cellEditCommitted, this, [this](CellCoordinate cell) {
        if (isDataCell(cell))
            _committedTexts.insert(cell, _lastEditText);
    });
}

// --- Selection, zoom, frozen headers -------------------------------------

void FormTableFillWorksheetScreen::onSelectionChanged()
{
    const std::optional<CellCoordinate> focus = _controller->focusCell();
    if (focus != _focusCell)
        _focusCell = focus;
    // The formula items follow the focus: rebuilt only when they change.
    if (_menus && _toolbar && _toolbar->isVisible() && _formulaMenu->isOffered()
        && hasDataCellSelection() != _formulaMenuEnabled)
        _menus->setContent({}, menuEntries(), {});
    if (_layout && _worksheetData) {
        const QSet<CellCoordinate> targets = FormTableWorksheetDataBuilder::selectionHeaderStyleTargets(
            *_worksheetData, *_layout, _controller->selectedRange());
        if (targets != _selectionHeaderTargets) {
            const QSet<CellCoordinate> previous = _selectionHeaderTargets;
            _selectionHeaderTargets = targets;
            restyleWithoutSaving([&] {
                FormTableWorksheetDataBuilder::refreshSelectionHeaderTints(*_worksheetData, *_layout, targets,
                                                                           previous);
            });
        }
    }
    if (_status && _status->isVisible())
        refreshStatus();
}

void FormTableFillWorksheetScreen::restyleWithoutSaving(const std::function<void()> &restyle)
{
    _suppressPersist = true;
    try {
        restyle();
    } catch (...) {
        _suppressPersist = false;
        throw;
    }
    _suppressPersist = false;
}

void FormTableFillWorksheetScreen::onZoomChanged()
{
    const double zoom = _controller->zoom();
    if (std::abs(zoom - _lastZoom) > 1e-9) {
        _lastZoom = zoom;
        if (_zoomLabel)
            _zoomLabel->setText(QStringLiteral("%1 %").arg(qRound(zoom * 100)));
    }
    if (std::abs(zoom - _savedZoom) < 0.0005)
        return;
    _zoomSaveTimer.start();
}

void FormTableFillWorksheetScreen::persistWorksheetUi()
{
    if (!_userSettings)
        return;
    UserUiConfig config;
    config.worksheetZoom = _controller->zoom();
    config.worksheetFreezeHeaders = _freezeHeaders;
    auto settings = _userSettings;
    const auto userId = _userId;
    auto logger = &_context->logger();
    // Preference writes are never shown to the user when they fail.
    orvanta::async::whenDone(
        _executor->submit([settings, config, userId] { settings->save(config, userId); }), this, [] {},
        [logger](const QString &message) { logger->warning(QStringLiteral("Настройки вида таблицы: ") + message, kTag); });
}

void FormTableFillWorksheetScreen::flushZoomPersist()
{
    _zoomSaveTimer.stop();
    if (std::abs(_controller->zoom() - _savedZoom) >= 0.0005) {
        _savedZoom = _controller->zoom();
        persistWorksheetUi();
    }
}

void FormTableFillWorksheetScreen::setFreezeHeadersEnabled(bool enabled)
{
    if (enabled == _freezeHeaders)
        return;
    _freezeHeaders = enabled;
    if (_grid && _layout)
        _grid->setFreezeConfig(enabled ? FreezeConfig{_layout->fixedRows, _layout->fixedColumns} : FreezeConfig{});
    _zoomSaveTimer.stop();
    _savedZoom = _controller->zoom();
    persistWorksheetUi();
    refreshToolbar();
}

// --- Saving ---------------------------------------------------------------

std::optional<FormTableFillWorksheetScreen::Patch> FormTableFillWorksheetScreen::patchFor(CellCoordinate cell,
                                                                                          double value) const
{
    if (!isDataCell(cell))
        return std::nullopt;
    const qint64 column = cell.column + 2;
    const qint64 row = cell.row + 2;
    // The dense copy answers without building the key: a pasted block
    // compares thousands of cells on the UI thread.
    const double old = _cellTable ? _cellTable->at(column, row)
                                  : _values.value(QString::number(column) + u'_' + QString::number(row), 0.0);
    if (FormTableEntryNumber::same(value, old))
        return std::nullopt;
    return Patch{column, row, value, QString::number(column) + u'_' + QString::number(row)};
}

std::optional<double> FormTableFillWorksheetScreen::numberOfCell(CellCoordinate cell)
{
    // What the user typed wins over what the grid made of it.
    if (auto typed = _committedTexts.find(cell); typed != _committedTexts.end()) {
        const QString text = *typed;
        _committedTexts.erase(typed);
        return FormTableEntryNumber::parse(text);
    }
    const CellValue *value = _worksheetData ? _worksheetData->valueAt(cell) : nullptr;
    if (!value)
        return 0.0;
    if (value->isNumber())
        return value->numberValue();
    if (value->isText())
        return FormTableEntryNumber::parse(value->displayValue());
    // Formulas, booleans, dates and the like are never figures of a table.
    return std::nullopt;
}

void FormTableFillWorksheetScreen::onWorksheetDataChanged(const DataChangeEvent &event)
{
    // Marks and notices come in the same order (see rebuildWorksheetData).
    const bool own = !_ownNotices.empty() && _ownNotices.front();
    if (!_ownNotices.empty())
        _ownNotices.pop_front();
    if (own)
        return;
    QList<CellCoordinate> cells;
    if (event.type == DataChangeType::cellValue && event.cell) {
        cells << *event.cell;
    } else if (event.type == DataChangeType::range && event.range) {
        const CellRange r = *event.range;
        for (int row = r.startRow; row <= r.endRow; ++row)
            for (int column = r.startColumn; column <= r.endColumn; ++column)
                cells << CellCoordinate(row, column);
    }
    if (cells.isEmpty())
        return;
    enqueue([this, cells](std::function<void()> next) { persistCells(cells, next); });
}

void FormTableFillWorksheetScreen::enqueue(Link link)
{
    _chain.push_back(std::move(link));
    if (!_chainRunning)
        runNextLink();
}

void FormTableFillWorksheetScreen::runNextLink()
{
    if (_chain.empty()) {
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
    QPointer<FormTableFillWorksheetScreen> self(this);
    link([self] {
        if (self)
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->runNextLink();
            });
    });
}

// What a link saving the cells of one change notice has read so far: a
// large block is read a slice per turn of the event loop and written as one
// batch at the end.
struct FormTableFillWorksheetScreen::PersistRun {
    QList<CellCoordinate> cells;
    qsizetype at = 0;
    QList<Patch> patches;
    QHash<quint64, qsizetype> seen;
    bool refused = false;
    std::function<void()> next;
};

void FormTableFillWorksheetScreen::persistCells(const QList<CellCoordinate> &cells, std::function<void()> next)
{
    if (!_layout || !_year || !_worksheetData || (!_params.hospitalId && !_params.summaryReportId)) {
        next();
        return;
    }
    auto run = std::make_shared<PersistRun>();
    run->cells = cells;
    run->next = std::move(next);
    persistCellSlice(run);
}

void FormTableFillWorksheetScreen::persistCellSlice(const std::shared_ptr<PersistRun> &run)
{
    if (!_layout || !_worksheetData) {
        run->next();
        return;
    }
    const qsizetype end = std::min(run->at + kCellsPerTurn, run->cells.size());
    for (; run->at < end; ++run->at) {
        const CellCoordinate cell = run->cells[run->at];
        if (!isDataCell(cell) || cell.row >= _worksheetData->rowCount() || cell.column >= _worksheetData->columnCount())
            continue;
        const CellValue *raw = _worksheetData->valueAt(cell);
        const bool committed = _committedTexts.contains(cell);
        const QString typed = _committedTexts.value(cell);
        const bool typedText = committed || (raw && raw->isText());
        const std::optional<double> number = numberOfCell(cell);
        if (number && committed && !(raw && raw->isNumber() && FormTableEntryNumber::same(raw->numberValue(), *number))
            && !FormTableEntryNumber::isZero(*number)) {
            // The grid made something else of the typed figure (or nothing):
            // it shows the text as typed, the figure it stands for is saved.
            _worksheetData->batchUpdate([&](WorksheetDataBatch &batch) {
                batch.setCell(cell, CellValue::text(typed));
                batch.setRichText(cell, std::nullopt);
            });
        }
        if (!number) {
            if (typedText) {
                // Not a figure: the cell shows its stored value again.
                run->refused = true;
                const QString key = QStringLiteral("%1_%2").arg(cell.column + 2).arg(cell.row + 2);
                revertCellToStored(cell, _values.value(key, 0.0));
            }
            continue;
        }
        if (auto patch = patchFor(cell, *number)) {
            const quint64 at = (quint64(patch->column) << 32) | quint64(quint32(patch->row));
            if (const auto earlier = run->seen.constFind(at); earlier != run->seen.cend()) {
                run->patches[*earlier] = *patch;
                continue;
            }
            run->seen.insert(at, run->patches.size());
            run->patches << *patch;
        }
    }
    if (run->at < run->cells.size()) {
        QTimer::singleShot(0, this, [this, run] { persistCellSlice(run); });
        return;
    }
    if (run->refused)
        notice(QStringLiteral("В ячейку можно ввести только число"));
    if (run->patches.isEmpty()) {
        run->next();
        return;
    }
    writePatches(run->patches, run->next);
}

void FormTableFillWorksheetScreen::persistNumber(CellCoordinate cell, double value, std::function<void()> next)
{
    if (!_layout || !_year || (!_params.hospitalId && !_params.summaryReportId)) {
        next();
        return;
    }
    const std::optional<Patch> patch = patchFor(cell, value);
    if (!patch) {
        next();
        return;
    }
    writePatches({*patch}, next);
}

void FormTableFillWorksheetScreen::writePatches(QList<Patch> patches, std::function<void()> next)
{
    QList<CellValueChange> changes;
    for (const Patch &p : patches)
        changes << CellValueChange{p.column, p.row, p.value};
    auto repository = _repository;
    const FormTableFillScreenParams params = _params;
    const int year = *_year;
    orvanta::async::whenDone(
        _executor->submit([repository, changes, params, year] {
            if (params.summaryReportId)
                repository->putSummaryCellValuesBatch(changes, 0, *params.summaryReportId, params.tableId, year);
            else
                repository->putCellValuesBatch(changes, params.hospitalId.value_or(0), params.tableId, year);
        }),
        this,
        [this, patches, next] { applyWrittenPatches(patches, 0, next); },
        [this, next](const QString &message) {
            _context->logger().error(QStringLiteral("Сохранение ячеек tableId=%1").arg(_params.tableId), kTag, message);
            notice(QStringLiteral("Не удалось сохранить: ") + message);
            emit persisted(false);
            next();
        });
}

void FormTableFillWorksheetScreen::applyWrittenPatches(const QList<Patch> &patches, qsizetype from,
                                                       std::function<void()> next)
{
    // The stored-values copy follows a slice per turn too; the chain waits
    // for the last slice, so nothing reads it half updated.
    const qsizetype end = std::min(from + kCellsPerTurn, patches.size());
    for (qsizetype i = from; i < end; ++i) {
        const Patch &p = patches[i];
        if (FormTableEntryNumber::isZero(p.value))
            _values.remove(p.key);
        else
            _values.insert(p.key, p.value);
        if (_cellTable)
            _cellTable->set(p.column, p.row, FormTableEntryNumber::isZero(p.value) ? 0.0 : p.value);
    }
    if (end < patches.size()) {
        QTimer::singleShot(0, this, [this, patches, end, next] { applyWrittenPatches(patches, end, next); });
        return;
    }
    emit persisted(true);
    if (!_editController->isEditing())
        scheduleControlRecheckAfterEdit();
    next();
}

void FormTableFillWorksheetScreen::revertCellToStored(CellCoordinate cell, double value)
{
    if (!_worksheetData)
        return;
    const CellFormat format(CellFormatType::number, FormTableWorksheetDataBuilder::numberFormatCode(*_layout));
    _worksheetData->batchUpdate([&](WorksheetDataBatch &batch) {
        if (FormTableEntryNumber::isZero(value)) {
            batch.setCell(cell, std::nullopt);
        } else {
            batch.setCell(cell, CellValue::number(value));
            batch.setFormat(cell, format);
        }
        batch.setRichText(cell, std::nullopt);
    });
}

void FormTableFillWorksheetScreen::onEditControllerChanged()
{
    if (_editController->isEditing() && _editController->editingCell()) {
        if (!_trackingEdit) {
            _trackingEdit = true;
            _trackedEditCell = _editController->editingCell();
            _preEditValue = _editController->originalValue();
        }
        _lastEditText = _editController->currentText();
        _editPersistTimer.start();
        return;
    }
    if (!_trackingEdit)
        return;
    const std::optional<CellCoordinate> cell = std::exchange(_trackedEditCell, std::nullopt);
    const std::optional<CellValue> before = std::exchange(_preEditValue, std::nullopt);
    _trackingEdit = false;
    _editPersistTimer.stop();
    if (!cell || !_worksheetData)
        return;
    const bool committed = _committedTexts.contains(*cell);
    double beforeNumber = 0;
    if (before) {
        if (before->isNumber())
            beforeNumber = before->numberValue();
        else if (before->isText())
            beforeNumber = FormTableEntryNumber::parse(before->displayValue()).value_or(0.0);
    }
    if (committed) {
        // A commit that is not a figure goes back to the value from before
        // the edit, in the store as well, should a debounced save have
        // replaced it.
        if (!FormTableEntryNumber::parse(_committedTexts.value(*cell)))
            enqueue([this, cell = *cell, beforeNumber](std::function<void()> next) {
                persistNumber(cell, beforeNumber, next);
            });
        return;
    }
    // The edit was abandoned: a debounced save may have stored the typed
    // figure; the old one goes back.
    const CellCoordinate c = *cell;
    enqueue([this, c, beforeNumber](std::function<void()> next) { persistNumber(c, beforeNumber, next); });
}

void FormTableFillWorksheetScreen::flushDebouncedEditPersist()
{
    _editPersistTimer.stop();
    if (_editController->isEditing() && _editController->editingCell()) {
        if (const auto number = FormTableEntryNumber::parse(_editController->currentText())) {
            const CellCoordinate cell = *_editController->editingCell();
            const double value = *number;
            enqueue([this, cell, value](std::function<void()> next) { persistNumber(cell, value, next); });
        }
    }
}

void FormTableFillWorksheetScreen::flushPendingSaves(std::function<void()> done)
{
    flushDebouncedEditPersist();
    // The store's change notices of this turn reach the chain first.
    QPointer<FormTableFillWorksheetScreen> self(this);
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

// --- Leaving --------------------------------------------------------------

void FormTableFillWorksheetScreen::reloadTable(std::function<void()> done)
{
    QPointer<FormTableFillWorksheetScreen> self(this);
    flushPendingSaves([self, done] {
        if (!self) {
            return;
        }
        auto connection = std::make_shared<QMetaObject::Connection>();
        *connection = connect(self, &FormTableFillWorksheetScreen::loaded, self, [connection, done] {
            disconnect(*connection);
            if (done)
                done();
        });
        self->_loading = true;
        self->refreshInteractive();
        self->load();
    });
}

void FormTableFillWorksheetScreen::leaveAfterFlush(std::function<void()> navigate)
{
    if (_leaving)
        return;
    _leaving = true;
    QPointer<FormTableFillWorksheetScreen> self(this);
    flushPendingSaves([self, navigate] {
        if (!self)
            return;
        self->flushZoomPersist();
        if (self->_params.hospitalId) {
            if (auto viewModel = self->_context->find<FormDataEntryViewModel>())
                viewModel->stageReturnFromTable(
                    FormDataEntryTableReturn{*self->_params.hospitalId, self->_params.tableId, self->_formId});
        }
        self->_errorsOverlay->remove();
        emit self->left();
        navigate();
    });
}

void FormTableFillWorksheetScreen::navigateBackFromTable()
{
    const auto context = _context;
    const FormTableFillScreenParams params = _params;
    QPointer<FormTableFillWorksheetScreen> self(this);
    leaveAfterFlush([context, params, self] {
        OrvantaRouter *router = context->router();
        if (!router)
            return;
        if (router->canPop()) {
            QVariant result;
            if (params.hospitalId && self)
                result = QVariant::fromValue(FormDataEntryTableReturn{*params.hospitalId, params.tableId, self->_formId});
            router->pop(result);
            return;
        }
        if (params.hospitalId)
            router->go(QStringLiteral("/form-data-entry"));
        else if (params.returnToCalculatedForms)
            router->go(QStringLiteral("/calculated-forms"));
        else
            router->go(QStringLiteral("/summary-reports/%1/forms").arg(params.summaryReportId.value_or(0)));
    });
}

void FormTableFillWorksheetScreen::goHome()
{
    const auto context = _context;
    leaveAfterFlush([context] {
        if (OrvantaRouter *router = context->router())
            router->go(QStringLiteral("/"));
    });
}

std::optional<int> FormTableFillWorksheetScreen::tableNavIndex() const
{
    for (int i = 0; i < _navItems.size(); ++i)
        if (_navItems[i].tableId == _params.tableId)
            return i;
    return std::nullopt;
}

void FormTableFillWorksheetScreen::goAdjacentTableOrViolation(int delta)
{
    if (_controlCheckMode) {
        stepControlViolation(delta);
        return;
    }
    goAdjacentTable(delta);
}

void FormTableFillWorksheetScreen::goAdjacentTable(int delta)
{
    const std::optional<int> at = tableNavIndex();
    if (!at)
        return;
    const int target = *at + delta;
    if (target < 0 || target >= _navItems.size())
        return;
    const qint64 tableId = _navItems[target].tableId;
    QString path;
    if (_params.hospitalId)
        path = QStringLiteral("/form-data-entry/table/%1/%2").arg(*_params.hospitalId).arg(tableId);
    else if (_params.summaryReportId)
        path = QStringLiteral("/summary-reports/table/%1/%2").arg(*_params.summaryReportId).arg(tableId)
               + (_params.returnToCalculatedForms ? QStringLiteral("?return=calculated-forms") : QString());
    else
        return;
    const auto context = _context;
    // Like the back button, the step saves what is pending first.
    QPointer<FormTableFillWorksheetScreen> self(this);
    if (_leaving)
        return;
    _leaving = true;
    flushPendingSaves([self, context, path] {
        if (!self)
            return;
        self->flushZoomPersist();
        emit self->left();
        if (OrvantaRouter *router = context->router())
            router->replace(path);
    });
}

// --- Control checks -------------------------------------------------------

FormTableControlErrorsPanelCaption FormTableFillWorksheetScreen::controlErrorsPanelCaption() const
{
    FormTableControlErrorsPanelCaption caption;
    caption.year = _year;
    caption.storageTitle = _storageTitle;
    caption.reportLevelTitle = _reportLevelTitle;
    caption.entityTitle = _params.summaryReportId ? std::nullopt : _hospitalTitle;
    caption.contextLabel = _screenTitle;
    return caption;
}

std::optional<Argb> FormTableFillWorksheetScreen::controlTintForDataCell(int dataRow, int dataColumn) const
{
    if (_controlCheckMode && !_controlViolations.isEmpty()) {
        const QString key = controlHighlightCellKey(dataRow, dataColumn);
        if (_controlLeftHighlightKeys.contains(key))
            return kLeftTint;
        if (_controlRightHighlightKeys.contains(key))
            return kRightTint;
    }
    // Cells outside the current violation show the highlight mode's colour.
    return _cellHighlight->persistentTint(dataRow, dataColumn);
}

void FormTableFillWorksheetScreen::syncControlHighlightSets()
{
    _controlLeftHighlightKeys.clear();
    _controlRightHighlightKeys.clear();
    if (!_controlCheckMode || _controlViolations.isEmpty())
        return;
    _controlViolationIndex = std::clamp(_controlViolationIndex, 0, int(_controlViolations.size()) - 1);
    const FormTableControlViolation &v = _controlViolations[_controlViolationIndex];
    _controlLeftHighlightKeys = v.leftCellKeys;
    _controlRightHighlightKeys = v.rightCellKeys;
}

void FormTableFillWorksheetScreen::refreshControlHighlightTints()
{
    if (!_layout || !_worksheetData)
        return;
    restyleWithoutSaving([&] {
        FormTableWorksheetDataBuilder::refreshControlHighlightTints(
            [this](int r, int c) { return controlTintForDataCell(r, c); }, *_worksheetData, *_layout);
    });
    _violationTintedKeys = _controlLeftHighlightKeys + _controlRightHighlightKeys;
}

void FormTableFillWorksheetScreen::refreshViolationTints()
{
    if (!_layout || !_worksheetData)
        return;
    // Only the cells of the violation shown before and of the one shown now
    // can change colour: the rest of a large table is not read again.
    const QSet<QString> current = _controlLeftHighlightKeys + _controlRightHighlightKeys;
    QSet<CellCoordinate> cells;
    for (const QString &key : _violationTintedKeys + current)
        if (const auto indices = dataGridIndicesFromControlHighlightKey(key))
            cells.insert(CellCoordinate(indices->row, indices->column));
    _violationTintedKeys = current;
    if (cells.isEmpty())
        return;
    restyleWithoutSaving([&] {
        FormTableWorksheetDataBuilder::refreshControlHighlightTints(
            [this](int r, int c) { return controlTintForDataCell(r, c); }, *_worksheetData, *_layout, cells.values());
    });
}

void FormTableFillWorksheetScreen::toggleControlCheckMode()
{
    if (_controlCheckMode) {
        disableControlCheckMode();
        return;
    }
    _controlCheckMode = true;
    refreshToolbar();
    runControlCheck(true, true, true);
}

void FormTableFillWorksheetScreen::runTableControlFromHotkey()
{
    _controlCheckMode = true;
    refreshToolbar();
    runControlCheck(true, true, true);
}

void FormTableFillWorksheetScreen::disableControlCheckMode()
{
    _errorsOverlay->remove();
    if (!_controlCheckMode)
        return;
    _controlCheckMode = false;
    _controlViolations.clear();
    _controlViolationIndex = 0;
    _controlLeftHighlightKeys.clear();
    _controlRightHighlightKeys.clear();
    _controlRecheckTimer.stop();
    refreshViolationTints();
    refreshToolbar();
    refreshStatus();
}

void FormTableFillWorksheetScreen::scheduleControlRecheckAfterEdit()
{
    if (!_controlCheckMode)
        return;
    _controlRecheckTimer.start();
}

void FormTableFillWorksheetScreen::runControlRecheckWhenIdle()
{
    emit controlRecheckStarted();
    QPointer<FormTableFillWorksheetScreen> self(this);
    flushPendingSaves([self] {
        if (!self || !self->_controlCheckMode)
            return;
        if (self->_editController->isEditing()) {
            self->scheduleControlRecheckAfterEdit();
            return;
        }
        self->runControlCheck(false, false, false);
    });
}

void FormTableFillWorksheetScreen::runControlCheck(bool notify, bool openErrorsPanel, bool reloadControls)
{
    const quint64 sequence = ++_checkSequence;
    QPointer<FormTableFillWorksheetScreen> self(this);
    // Only saved values are checked: the chain goes first.
    flushPendingSaves([self, notify, openErrorsPanel, reloadControls, sequence] {
        if (!self)
            return;
        if (!self->_controlCheckMode || !self->_layout || !self->_formName || !self->_tableName)
            return;
        auto repository = self->_repository;
        const qint64 tableId = self->_params.tableId;
        const FormTableLayoutForEntry layout = *self->_layout;
        const QString formName = *self->_formName;
        const QString tableName = *self->_tableName;
        const std::optional<PreparedIntraControls> prepared =
            reloadControls ? std::nullopt : self->_preparedControls;
        const FormulaCellTable cells = self->_cellTable ? *self->_cellTable : FormulaCellTable();
        struct Result {
            PreparedIntraControls prepared;
            QList<FormTableControlViolation> violations;
        };
        orvanta::async::whenDone(
            self->_executor->submit([repository, tableId, layout, formName, tableName, prepared, cells] {
                IntraTableControlEvaluator evaluator;
                Result r;
                r.prepared = prepared ? *prepared : evaluator.prepare(repository->loadIntraTableControls(tableId));
                r.violations = evaluator.evaluate(formName, layout, r.prepared, tableName, cells);
                return r;
            }),
            self.data(),
            [self, notify, openErrorsPanel, sequence](Result r) {
                if (!self || sequence <= self->_appliedCheckSequence)
                    return;
                self->_appliedCheckSequence = sequence;
                self->_preparedControls = r.prepared;
                if (!self->_controlCheckMode)
                    return;
                const QList<FormTableControlViolation> old = self->_controlViolations;
                self->_controlViolations = r.violations;
                self->_controlViolationIndex =
                    openErrorsPanel ? 0 : steps::preservedIndex(r.violations, old, self->_controlViolationIndex);
                self->syncControlHighlightSets();
                self->refreshViolationTints();
                if (openErrorsPanel) {
                    self->ensureControlErrorsPanelOpen();
                    if (!r.violations.isEmpty())
                        QTimer::singleShot(0, self.data(), [self] {
                            if (self)
                                self->scrollToControlViolation();
                        });
                } else if (!r.violations.isEmpty()) {
                    self->_errorsOverlay->syncDisplay(self->controlErrorsPanelCaption(), self->_controlViolationIndex,
                                                      self->_controlViolations);
                } else {
                    self->_errorsOverlay->remove();
                }
                for (const FormTableControlViolation &v : r.violations)
                    if (v.notComputed)
                        self->_context->logger().warning(
                            QStringLiteral("Не вычислено: ") + v.leftExpression + u' ' + v.relation + u' '
                                + v.rightExpression,
                            kTag);
                if (notify) {
                    self->notice(steps::resultNotice(r.violations));
                    const int uncomputed = steps::notComputedCount(r.violations);
                    if (uncomputed > 0) {
                        QPointer<FormTableFillWorksheetScreen> guard = self;
                        const int count = int(r.violations.size());
                        QTimer::singleShot(0, self.data(), [guard, uncomputed, count] {
                            if (!guard)
                                return;
                            QMessageBox box(QMessageBox::Information, QStringLiteral("Проверка контроля"),
                                            QStringLiteral("Не удалось вычислить %1 из %2 записей. В колонке «Цифры» для них "
                                                           "показана формула с префиксом «не вычисл.» — это сбой расчёта "
                                                           "(нет данных таблицы или ссылка вне диапазона), а не обязательно "
                                                           "неверные цифры отчёта. Остальные строки — обычные нарушения "
                                                           "контролей.")
                                                .arg(uncomputed)
                                                .arg(count),
                                            QMessageBox::NoButton, guard);
                            box.addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole);
                            box.open();
                            box.exec();
                        });
                    }
                }
                self->refreshToolbar();
                self->refreshStatus();
                emit self->controlCheckApplied();
            },
            [self](const QString &message) {
                if (!self)
                    return;
                self->_context->logger().error(
                    QStringLiteral("Проверка контроля tableId=%1").arg(self->_params.tableId), kTag, message);
                self->notice(QStringLiteral("Проверка контроля: ") + message);
                emit self->controlCheckApplied();
            });
    });
}

void FormTableFillWorksheetScreen::ensureControlErrorsPanelOpen()
{
    if (!_controlCheckMode)
        return;
    FormTableControlErrorsOverlayActions actions;
    actions.onSelectIndex = [this](int index) { applyControlViolationSelection(index); };
    actions.onPrevious = [this] { stepControlViolation(-1); };
    actions.onNext = [this] { stepControlViolation(+1); };
    actions.onClose = [this] { disableControlCheckMode(); };
    _errorsOverlay->ensureOpen(window(), actions, controlErrorsPanelCaption(), _controlViolationIndex,
                               _controlViolations);
}

void FormTableFillWorksheetScreen::stepControlViolation(int delta)
{
    if (_controlViolations.size() >= 2)
        applyControlViolationSelection(_controlViolationIndex + delta);
}

void FormTableFillWorksheetScreen::applyControlViolationSelection(int index)
{
    if (_controlViolations.isEmpty())
        return;
    _controlViolationIndex = std::clamp(index, 0, int(_controlViolations.size()) - 1);
    syncControlHighlightSets();
    refreshViolationTints();
    _errorsOverlay->syncDisplay(controlErrorsPanelCaption(), _controlViolationIndex, _controlViolations);
    refreshToolbar();
    refreshStatus();
    QPointer<FormTableFillWorksheetScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self)
            self->scrollToControlViolation();
    });
}

void FormTableFillWorksheetScreen::scrollToControlViolation()
{
    if (!_controlCheckMode || !_layout || _controlViolations.isEmpty())
        return;
    const FormTableControlViolation &v = _controlViolations[_controlViolationIndex];
    std::optional<CellCoordinate> best;
    for (const QSet<QString> *keys : {&v.leftCellKeys, &v.rightCellKeys}) {
        for (const QString &key : *keys) {
            const auto indices = dataGridIndicesFromControlHighlightKey(key);
            if (!indices)
                continue;
            const CellCoordinate cell(indices->row + _layout->fixedRows, indices->column + _layout->fixedColumns);
            if (!best || cell.column < best->column || (cell.column == best->column && cell.row < best->row))
                best = cell;
        }
    }
    if (!best)
        return;
    if (_grid)
        _controller->ensureCellVisible(*best, _grid->size());
    _controller->selectCell(*best);
}

// --- Summary breakdown ----------------------------------------------------

void FormTableFillWorksheetScreen::openSummaryBreakdown(FormTableSummaryBreakdownKind kind)
{
    if (!_params.summaryReportId || !_layout || !_year)
        return;
    FormTableSummaryBreakdownRequest request;
    request.summaryReportId = *_params.summaryReportId;
    request.tableId = _params.tableId;
    request.year = *_year;
    request.layout = *_layout;
    request.focusCell = _focusCell;
    request.storageTitle = _storageTitle;
    request.reportLevelTitle = _reportLevelTitle;
    request.summaryReportTitle = _summaryReportTitle;
    openFormTableSummaryBreakdown(*_summaryBreakdownOverlay, this, _repository, *_executor, request, kind,
                                  [this](const QString &text) { notice(text); });
}

// --- Clearing and recalculation -------------------------------------------

void FormTableFillWorksheetScreen::clearTable()
{
    if (!_year || (!_params.hospitalId && !_params.summaryReportId))
        return;
    if (_confirm && !_confirm(this, FormTableQuestion::clearTable(_params.summaryReportId.has_value())))
        return;
    QPointer<FormTableFillWorksheetScreen> self(this);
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
                self->_context->logger().error(QStringLiteral("Очистка таблицы tableId=%1").arg(self->_params.tableId),
                                               kTag, message);
                self->notice(QStringLiteral("Не удалось очистить таблицу: ") + message);
            });
    });
}

void FormTableFillWorksheetScreen::recalculateSummaryTable()
{
    if (!_params.summaryReportId || _busy || !_year)
        return;
    QPointer<FormTableFillWorksheetScreen> self(this);
    if (_confirm && !_confirm(this, FormTableQuestion::recalculateTable()))
        return;
    if (!self || _busy)
        return;
    const bool calculated = _params.returnToCalculatedForms || (_layout && _layout->isCalculatedForm);
    bool round = false;
    if (calculated) {
        round = _confirm && _confirm(this, FormTableQuestion::roundResults());
        if (!self || _busy)
            return;
    }
    _busy = true;
    _recalculationProgress = new FormTableRecalculationProgressDialog(calculated, window());
    _recalculationProgress->show();
    auto finish = [self] {
        if (!self)
            return;
        if (self->_recalculationProgress) {
            self->_recalculationProgress->hide();
            self->_recalculationProgress->deleteLater();
        }
        self->_recalculationProgress = nullptr;
        self->_busy = false;
        emit self->recalculationFinished();
    };
    // The dialog is on screen before the work starts.
    QTimer::singleShot(0, this, [self, calculated, round, finish] {
        if (!self)
            return;
        self->flushPendingSaves([self, calculated, round, finish] {
            if (!self || !self->_year) {
                finish();
                return;
            }
            auto repository = self->_repository;
            const FormTableFillScreenParams params = self->_params;
            const int year = *self->_year;
            orvanta::async::whenDone(
                self->_executor->submit([repository, params, year, calculated, round] {
                    return calculated
                               ? repository->recalculateCalculatedTable(round, *params.summaryReportId, params.tableId,
                                                                        year)
                               : repository->recalculateSummaryTable(*params.summaryReportId, params.tableId, year);
                }),
                self.data(),
                [self, finish](CellValueMap values) {
                    self->_values.clear();
                    FormulaCellValues hashed;
                    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
                        if (!FormTableEntryNumber::isZero(*it)) {
                            self->_values.insert(it.key(), *it);
                            hashed.insert(it.key(), *it);
                        }
                    if (self->_layout)
                        self->_cellTable = std::make_shared<FormulaCellTable>(hashed, self->_layout->totalColumns + 2,
                                                                              self->_layout->totalRows + 2);
                    self->_undoManager->clear();
                    self->rebuildWorksheetData();
                    self->refreshStatus();
                    finish();
                    self->notice(QStringLiteral("Готово!"));
                    self->scheduleControlRecheckAfterEdit();
                },
                [self, finish](const QString &message) {
                    self->_context->logger().error(QStringLiteral("Пересчёт таблицы свода tableId=%1 summaryReportId=%2")
                                                       .arg(self->_params.tableId)
                                                       .arg(self->_params.summaryReportId.value_or(0)),
                                                   kTag, message);
                    finish();
                    self->notice(QStringLiteral("Не удалось пересчитать таблицу: ") + message);
                });
        });
    });
}
