/*
 * Builds and feeds a floating tool window that lists control violations. ensureOpen stores the
 * owner's callbacks, caption, list and current index, creates the window when none is open, and
 * ends in refresh, which fills the table and then runs fitColumns and place. The step buttons and
 * row clicks change no state here; they call the owner, whose new index comes back through
 * ensureOpen or syncDisplay. Drag and resize write the wanted geometry into fields, and place
 * clamps it to the host. Export works from the stored list, not from the widgets.
 */
#include "features/form_data_entry/presentation/form_table_control_errors_overlay_controller.h"

#include "features/form_data_entry/domain/form_table_control_violation_steps.h"
#include "shared/platform/exclusive_file_picker_guard.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/tool_window/orvanta_tool_window.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/export/office_table_documents.h"

#include <QEvent>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace steps = form_table_control_violation_steps;

// Installs the default opener and save picker; both are plain function fields, so the setters can
// replace them before an export.
FormTableControlErrorsOverlayController::FormTableControlErrorsOverlayController(QObject *parent) : QObject(parent)
{
    _openDocx = [](const QByteArray &bytes, const QString &stem) { return tryOpenDocxWithOsAssociation(bytes, stem); };
    _pickSavePath = [](QWidget *parent, const QString &title, const QString &proposed) -> std::optional<QString> {
        const auto picked = ExclusiveFilePickerGuard::run(
            [&] { return QFileDialog::getSaveFileName(parent, title, proposed, QStringLiteral("*.docx")); });
        // The guard may give no result and a cancelled dialog gives an empty string; both become
        // nullopt, which exportToWord takes as a silent stop.
        if (!picked || picked->isEmpty())
            return std::nullopt;
        return *picked;
    };
}

FormTableControlErrorsOverlayController::~FormTableControlErrorsOverlayController() { remove(); }

// Serves both the first opening and later updates: with a window already on the same host, only
// the stored data is swapped and redrawn. A null host leaves everything as it was, including the
// old actions.
void FormTableControlErrorsOverlayController::ensureOpen(QWidget *host, FormTableControlErrorsOverlayActions actions,
                                                         FormTableControlErrorsPanelCaption caption, int currentIndex,
                                                         QList<FormTableControlViolation> violations)
{
    if (!host)
        return;
    _actions = std::move(actions);
    _hasActions = true;
    _caption = std::move(caption);
    _currentIndex = currentIndex;
    _violations = std::move(violations);
    // The window is a child of the old host, so a change of host needs a new one. remove keeps the
    // geometry fields, and _placed keeps them from being computed again.
    if (_window && _host != host)
        remove();
    if (!_placed) {
        // First opening only: centred, but at least 8 px from the left. A host of 1280 by 800
        // gives left (1280 - 540) / 2 = 370 and top min(96, 80) = 80; a host 500 wide would give
        // -20, so left becomes 8.
        _left = std::max((host->width() - _width) / 2.0, 8.0);
        _top = std::min(host->height() * 0.12, 80.0);
        _placed = true;
    }
    if (!_window)
        build(host);
    refresh();
}

// The data is stored even when no window is open, so exportToWord and the accessors see the latest
// list.
void FormTableControlErrorsOverlayController::syncDisplay(FormTableControlErrorsPanelCaption caption, int currentIndex,
                                                          QList<FormTableControlViolation> violations)
{
    _caption = std::move(caption);
    _currentIndex = currentIndex;
    _violations = std::move(violations);
    if (_window)
        refresh();
}

// Can run inside one of the window's own callbacks (its close handler leads here through dismiss),
// so the window is hidden now and deleted later from the event loop. _list is cleared because
// eventFilter and fitColumns test it; the other widget pointers are not, so refresh must test
// _window before using them.
void FormTableControlErrorsOverlayController::remove()
{
    if (_window) {
        _window->hide();
        _window->deleteLater();
    }
    _window = nullptr;
    _list = nullptr;
}

// The window is removed before the owner is told, so onClose finds isOpen() false and can call
// ensureOpen again.
void FormTableControlErrorsOverlayController::dismiss()
{
    remove();
    if (_hasActions && _actions.onClose)
        _actions.onClose();
}

// Creates the widgets once per window and leaves them without data; refresh has to follow. The
// handlers read _actions when they fire, so a later ensureOpen with other callbacks needs no new
// connections.
void FormTableControlErrorsOverlayController::build(QWidget *host)
{
    _host = host;
    auto *window = new OrvantaToolWindow(host);
    _window = window;
    auto *body = new QWidget(window);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *toolbar = new QWidget(body);
    toolbar->setFixedHeight(34);
    auto *bar = new QHBoxLayout(toolbar);
    bar->setContentsMargins(4, 0, 4, 0);
    auto tool = [&](const QString &label, QStyle::StandardPixmap icon, const QString &tip) {
        auto *b = new QToolButton(toolbar);
        b->setText(label);
        b->setIcon(window->style()->standardIcon(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setToolTip(tip);
        b->setAutoRaise(true);
        bar->addWidget(b);
        return b;
    };
    _previous = tool(QStringLiteral("Предыдущая ошибка"), QStyle::SP_ArrowLeft,
                     QStringLiteral("Предыдущая ошибка контроля"));
    _next = tool(QStringLiteral("Следующая ошибка"), QStyle::SP_ArrowRight, QStringLiteral("Следующая ошибка контроля"));
    _export = tool(QStringLiteral("В Word…"), QStyle::SP_FileIcon,
                   QStringLiteral("Экспорт в .docx: открыть во временном файле приложением по умолчанию для .docx; "
                                  "если не вышло — сохранить на диск"));
    bar->addStretch(1);
    connect(_previous, &QToolButton::clicked, this, [this] {
        if (_actions.onPrevious)
            _actions.onPrevious();
    });
    connect(_next, &QToolButton::clicked, this, [this] {
        if (_actions.onNext)
            _actions.onNext();
    });
    connect(_export, &QToolButton::clicked, this, [this] { exportToWord(); });
    layout->addWidget(toolbar);
    _banner = new QLabel(body);
    _banner->setWordWrap(true);
    layout->addWidget(_banner);
    _empty = new QLabel(QStringLiteral("Ошибок нет"), body);
    _empty->setAlignment(Qt::AlignCenter);
    layout->addWidget(_empty, 1);
    _list = new QTableWidget(body);
    _list->setColumnCount(4);
    _list->setHorizontalHeaderLabels(
        {QStringLiteral("№"), QStringLiteral("Цифры"), QStringLiteral("Тек."), QStringLiteral("Контроль")});
    _list->verticalHeader()->hide();
    _list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    _list->setWordWrap(true);
    // The columns keep their shares of the width: № 40 px, then Цифры,
    // Тек. and Контроль as 12 : 6 : 30 of the rest.
    _list->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport, not the table, is watched, because its width also changes when the vertical
    // scroll bar comes or goes.
    _list->viewport()->installEventFilter(this);
    connect(_list, &QTableWidget::cellClicked, this, [this](int row, int) {
        // Table rows and list entries share one index, headers included, so the row goes to the
        // owner unchanged. Section headers cannot be selected.
        if (row >= 0 && row < _violations.size() && !_violations[row].isSectionHeader && _actions.onSelectIndex)
            _actions.onSelectIndex(row);
    });
    layout->addWidget(_list, 1);
    window->setBody(body);
    window->setOnClose([this] { dismiss(); });
    window->setOnToggleCollapsed([this] {
        if (_window) {
            // place must follow, since it is what applies the frame height that belongs to the new
            // collapsed state.
            _window->setCollapsed(!_window->isCollapsed());
            place();
        }
    });
    window->setOnDrag([this](const OrvantaPointerMove &move) {
        if (!_host)
            return;
        // At least 48 px of the host's width and 30 px of its height stay beyond the window's
        // corner, so it can be caught again: in a 1280 by 800 host left ends at 1232 and top at
        // 770. The inner max keeps the upper bound from falling below the lower one, which
        // std::clamp does not allow.
        _left = std::clamp(_left + move.delta.x(), 0.0, std::max(_host->width() - 48.0, 0.0));
        _top = std::clamp(_top + move.delta.y(), 0.0, std::max(_host->height() - 30.0, 0.0));
        place();
    });
    window->setOnResize([this](const OrvantaPointerMove &move) {
        if (!_host || !_window)
            return;
        _width = std::clamp(_width + move.delta.x(), 320.0, std::max(_host->width() - _left - 4, 320.0));
        // What the frame needs besides the list: 82 px when open, 48 when collapsed. With a host
        // 800 high and top at 80, the list can grow to 800 - 80 - 82 = 638 px.
        const double bars = 30 + (_window->isCollapsed() ? 0 : 34) + 14 + 4;
        _height = std::clamp(_height + move.delta.y(), 160.0, std::max(_host->height() - _top - bars, 160.0));
        place();
    });
    window->show();
    window->raise();
}

// Clamps copies and leaves the fields alone, so a window squeezed by a small host gets its wanted
// place and size back at the next call after the host has grown. With a host 1280 wide and _left
// at 900, a wanted width of 540 is shown as 372.
void FormTableControlErrorsOverlayController::place()
{
    if (!_window || !_host)
        return;
    const double W = _host->width();
    const double H = _host->height();
    const double listHeight = std::max(_height, 160.0);
    const double width = std::clamp(_width, 320.0, std::max(W - _left - 8, 320.0));
    const double left = std::clamp(_left, 0.0, std::max(W - 48, 0.0));
    const double top = std::clamp(_top, 0.0, std::max(H - 30, 0.0));
    _window->setBodyHeight(listHeight);
    _window->setGeometry(int(left), int(top), int(width), _window->frameHeight() + 2);
    _window->raise();
}

void FormTableControlErrorsOverlayController::refresh()
{
    if (!_window)
        return;
    _window->setTitle(_caption.fullHeading());
    // stepDataIndex handing back the current index means there is no entry to step to in that
    // direction, so the button is disabled.
    _previous->setEnabled(steps::stepDataIndex(_violations, _currentIndex, -1) != _currentIndex);
    _next->setEnabled(steps::stepDataIndex(_violations, _currentIndex, +1) != _currentIndex);
    _export->setEnabled(!_violations.isEmpty());
    const int uncomputed = steps::notComputedCount(_violations);
    _banner->setVisible(uncomputed > 0);
    _banner->setText(QStringLiteral("Не вычислено: %1. В «Цифры» с префиксом «не вычисл.» — сбой расчёта (нет данных "
                                    "таблицы или ссылка вне диапазона), а не обязательно неверные цифры.")
                         .arg(uncomputed));
    _empty->setVisible(_violations.isEmpty());
    _list->setVisible(!_violations.isEmpty());
    // Spans belong to row positions, not to items; left from the previous list, they would stretch
    // over rows that now hold ordinary violations.
    _list->clearSpans();
    _list->setRowCount(int(_violations.size()));
    // An index outside the list is pulled to its nearest end for the highlight only: 7 in a list
    // of five marks row 4. An empty list gives -1, which matches no row.
    const int current = _violations.isEmpty() ? -1 : std::clamp(_currentIndex, 0, int(_violations.size()) - 1);
    const QColor currentColour(61, 90, 128, 107); // the primary colour at 42 %
    int ordinal = 0;
    for (int i = 0; i < _violations.size(); ++i) {
        const FormTableControlViolation &v = _violations[i];
        auto cell = [&](int column, const QString &text) {
            auto *item = new QTableWidgetItem(text);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
            if (i == current)
                item->setBackground(currentColour);
            // The table takes ownership of the item and deletes the one it replaces, so repeated
            // refreshes do not pile up items.
            _list->setItem(i, column, item);
        };
        if (v.isSectionHeader) {
            cell(0, v.comment);
            QFont bold = _list->font();
            bold.setWeight(QFont::DemiBold);
            _list->item(i, 0)->setFont(bold);
            _list->setSpan(i, 0, 1, 4);
            continue;
        }
        // Headers take no number and do not restart the count: header, two violations, header,
        // violation shows 1, 2 and then 3.
        cell(0, QString::number(++ordinal));
        cell(1, v.digitsForDisplay());
        cell(2, v.cycleLabel);
        cell(3, v.comment);
    }
    // The columns are fitted after filling, because tooltips and row heights depend on the new
    // texts.
    fitColumns();
    place();
}

bool FormTableControlErrorsOverlayController::eventFilter(QObject *watched, QEvent *event)
{
    if (_list && watched == _list->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    // The event is passed on, so the table still handles its own resize.
    return QObject::eventFilter(watched, event);
}

void FormTableControlErrorsOverlayController::fitColumns()
{
    if (!_list || _fitting)
        return;
    // Row heights follow the widths and may bring the scroll bar in or out,
    // which resizes the viewport again while this runs.
    _fitting = true;
    // A viewport 540 px wide leaves 500: 125 for the digits, 62 for the cycle (62.5 cut down) and
    // 313 for the comment. The last column takes the remainder, so rounding leaves no gap.
    const int rest = std::max(_list->viewport()->width() - 40, 0);
    const int digits = rest * 12 / 48;
    const int cycle = rest * 6 / 48;
    _list->setColumnWidth(0, 40);
    _list->setColumnWidth(1, digits);
    _list->setColumnWidth(2, cycle);
    _list->setColumnWidth(3, rest - digits - cycle);
    // Lines wrap at blanks only: a word wider than its column is cut with an
    // ellipsis, so such a cell carries its whole text in its tooltip.
    const int margin = _list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, _list) + 1;
    for (int row = 0; row < _list->rowCount(); ++row) {
        for (int column = 0; column < _list->columnCount(); ++column) {
            QTableWidgetItem *item = _list->item(row, column);
            if (!item)
                continue;
            int width = 0;
            // A section header spans four columns and is measured against their whole width; an
            // ordinary cell has a span of 1.
            for (int c = column; c < column + _list->columnSpan(row, column); ++c)
                width += _list->columnWidth(c);
            const int room = std::max(width - 2 * margin, 1);
            const QFontMetrics metrics(item->font());
            // With word wrap the measured width exceeds the room only when a single word does. The
            // rectangle is made very tall so that height plays no part.
            const bool fits =
                metrics.boundingRect(QRect(0, 0, room, 1 << 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                                     item->text()).width() <= room;
            // Cleared when the text fits, since items outlive a resize and would keep the tooltip
            // of a narrower column.
            item->setToolTip(fits ? QString() : item->text());
        }
    }
    _list->resizeRowsToContents();
    _fitting = false;
}

void FormTableControlErrorsOverlayController::notice(const QString &text)
{
    if (_host)
        OrvantaNotice::show(_host, text);
}

// Tries the desktop's program first and asks for a save path only if that fails. Each outcome ends
// in a notice, except a cancelled picker or a host that is gone.
void FormTableControlErrorsOverlayController::exportToWord()
{
    if (_violations.isEmpty()) {
        notice(QStringLiteral("Нет ошибок для экспорта"));
        return;
    }
    const QString heading = _caption.fullHeading();
    const QString stem = FormTableControlErrorsPanelCaption::safeFileStemForExport(_caption.contextLabel);
    const DocxBuildResult built = buildControlViolationsDocxBytes(heading, _violations);
    if (!_host)
        return;
    if (!built.bytes) {
        notice(built.failure.value_or(QStringLiteral("Не удалось сформировать документ")));
        return;
    }
    if (_openDocx && _openDocx(*built.bytes, stem)) {
        notice(QStringLiteral("Открыто приложением по умолчанию для .docx (временный файл в каталоге temp; при "
                              "необходимости «Сохранить как…»)"));
        return;
    }
    const std::optional<QString> picked =
        _pickSavePath ? _pickSavePath(_host, QStringLiteral("Экспорт списка ошибок в Word"),
                                      QStringLiteral("control_errors_%1.docx").arg(stem))
                      : std::nullopt;
    if (!picked)
        return;
    const QString path = withRequiredSuffix(*picked, QStringLiteral(".docx"));
    const std::optional<QString> failure = writeDocxBytesToPath(*built.bytes, path);
    // The picker runs its own event loop, during which the host may be destroyed, so it is tested
    // again. writeDocxBytesToPath returns a text only on failure; nullopt leads to the saved
    // message.
    if (_host)
        notice(failure.value_or(QStringLiteral("Документ сохранён: %1").arg(path)));
}
