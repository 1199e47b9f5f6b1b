/*
 * Floats a table panel over a view and fills it from a future. show() resets the state, puts up a
 * busy body and hooks up callbacks that store either _data or _error; drags, resizes and toggles
 * change _geometry or a flag. All these paths end in redraw(), which brings the panel in line with
 * the fields, so new state has to be applied there. The exports read _data, not the widgets.
 * remove() empties the panel for a later show(), while dispose() deletes it.
 */
#include "shared/presentation/read_only_table/orvanta_read_only_table_overlay_controller.h"

#include "core/async/ui_async.h"
#include "core/theme/presentation/app_theme.h"
#include "shared/platform/exclusive_file_picker_guard.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/menu/orvanta_menu_strip.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/overlay/orvanta_overlay_layer.h"
#include "shared/presentation/tool_window/orvanta_tool_window.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/export/export_text_cleaners.h"
#include "shared/services/export/office_table_documents.h"
#include "shared/services/export/presentation/desktop_file_opener.h"
#include "shared/services/logging/app_logger.h"

#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// Both a missing value from the guard and the empty string Qt gives on cancel come back as
// nullopt, so there is one case for no path. The extension xlsx becomes the filter *.xlsx.
std::optional<QString> defaultPickSavePath(const QString &title, const QString &fileName, const QString &extension)
{
    auto picked = ExclusiveFilePickerGuard::run([&]() {
        return QFileDialog::getSaveFileName(nullptr, title, fileName, QStringLiteral("*.%1").arg(extension));
    });
    if (!picked || picked->isEmpty())
        return std::nullopt;
    return *picked;
}

QWidget *messageBody(const QString &text)
{
    auto *w = new QWidget();
    auto *l = new QVBoxLayout(w);
    l->setContentsMargins(16, 16, 16, 16);
    auto *label = new QLabel(text, w);
    label->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->addWidget(label);
    l->addStretch(1);
    label->setObjectName(QStringLiteral("overlayMessage"));
    return w;
}

} // namespace

OrvantaReadOnlyTableOverlayController::OrvantaReadOnlyTableOverlayController(QObject *parent) : QObject(parent)
{
    _pickSavePath = defaultPickSavePath;
    _notice = [](QWidget *view, const QString &text) { OrvantaNotice::show(view, text); };
}

OrvantaReadOnlyTableOverlayController::~OrvantaReadOnlyTableOverlayController()
{
    dispose();
}

// isHidden() looks at the panel's own state, so a panel whose window is hidden still counts as
// open. A destroyed panel clears the QPointer and reads as closed.
bool OrvantaReadOnlyTableOverlayController::isOpen() const
{
    return _panel && !_panel->isHidden();
}

// Measures the overlay host, not _view. Without a host the size is 0 × 0, and drawnRect() then
// gives a panel at 0, 0 that is 360 wide.
QSizeF OrvantaReadOnlyTableOverlayController::viewSize() const
{
    QWidget *host = OrvantaOverlayLayer::hostFor(_view);
    return host ? QSizeF(host->size()) : QSizeF(0, 0);
}

// With a missing or invisible view nothing happens: the pending result is dropped and a panel
// already open keeps its content. Otherwise the old content is cleared before the first redraw(),
// so the old table does not stay up while the new one is computed.
void OrvantaReadOnlyTableOverlayController::show(QWidget *view, PendingData pending, const QString &printHeading)
{
    if (!view || !view->isVisible())
        return;
    _view = view;
    // The callbacks below keep a copy of this number. After two calls the first result carries 1
    // while _computation is 2, so it is ignored even if it arrives last.
    const quint64 computation = ++_computation;
    _fallbackTitle = QStringLiteral("Разрезать");
    _printHeading = printHeading.trimmed();
    _loading = true;
    _error.reset();
    _data.reset();
    _dataPresent = false;
    _bodyView = nullptr;
    _bodyViewData.reset();
    if (!_placedOnce) {
        _placedOnce = true;
        const QSizeF s = viewSize();
        _geometry = OverlayGeometry::firstPlacement(_geometry, s.width(), s.height());
    }
    // Later shows reuse the panel and its callbacks. If the panel was destroyed elsewhere, the
    // QPointer is null and a new one is built.
    if (!_panel) {
        _panel = new OrvantaToolWindow();
        _panel->setOnClose([this]() { remove(); });
        _panel->setOnToggleCollapsed([this]() { toggleCollapsed(); });
        _panel->setOnToggleMaximized([this]() { toggleMaximize(); });
        // onDrag and onResize add each delta to the stored geometry, so a delta has to be the step
        // since the last call, not the distance from the press point.
        _panel->setOnDrag([this](const OrvantaPointerMove &m) { onDrag(m.delta.x(), m.delta.y()); });
        _panel->setOnResize([this](const OrvantaPointerMove &m) { onResize(m.delta.x(), m.delta.y()); });
        auto *menu = new OrvantaMenuBarRow();
        OrvantaStripBorder border;
        border.bottom = true;
        border.color = OrvantaColors::divider;
        menu->setContent({}, {OrvantaMenuEntry::submenu(QStringLiteral("Печать"), QStringLiteral("print"),
                                                        {OrvantaMenuEntry::item(QStringLiteral("В Word"), QStringLiteral("print_word"), [this]() { exportToWord(); }),
                                                         OrvantaMenuEntry::item(QStringLiteral("В Excel"), QStringLiteral("print_excel"), [this]() { exportToExcel(); })})},
                         {}, border);
        _panel->setMenuBar(menu);
    }
    redraw();
    OrvantaOverlayLayer::add(_panel, view);
    redraw();

    orvanta::async::whenDone(
        pending, this,
        [this, computation](std::optional<OrvantaReadOnlyTableData> value) {
            if (computation != _computation)
                return;
            // A computation can finish without a value. Then neither _data nor _error is set, and
            // bodyMessage() gives the general failure text.
            _data = std::move(value);
            _dataPresent = _data.has_value();
            _loading = false;
            redraw();
        },
        [this, computation](const QString &error) {
            if (computation != _computation)
                return;
            _error = error;
            _loading = false;
            redraw();
        });
}

// Also runs from the panel's own close callback, so the panel is not deleted here. _collapsed is
// left alone: a panel closed while collapsed comes back collapsed.
void OrvantaReadOnlyTableOverlayController::remove()
{
    ++_computation; // a result still under way belongs to nobody now
    _data.reset();
    _dataPresent = false;
    _error.reset();
    _loading = false;
    _bodyView = nullptr;
    _bodyViewData.reset();
    _maximized = false;
    _savedGeometry.reset();
    if (_panel) {
        _panel->setBody(nullptr);
        OrvantaOverlayLayer::remove(_panel);
    }
}

// Deletes at once, not through the event loop, so it must not be called from one of the panel's
// callbacks. A second call finds _panel null and deletes nothing.
void OrvantaReadOnlyTableOverlayController::dispose()
{
    remove();
    // The panel goes with its controller: its callbacks point at us.
    delete _panel.data();
    _panel = nullptr;
}

// An empty string means either still loading or a table to show, so callers must look at _loading
// too. The error is tested before the missing data, because after a failure _data is empty as well
// and the general text would hide the cause.
QString OrvantaReadOnlyTableOverlayController::bodyMessage() const
{
    if (_loading)
        return QString();
    if (_error)
        return QStringLiteral("Не удалось построить разбивку: ") + *_error;
    if (!_data)
        return QStringLiteral("Не удалось построить разбивку.");
    return QString();
}

QWidget *OrvantaReadOnlyTableOverlayController::buildBody()
{
    if (_loading) {
        auto *w = new QWidget();
        auto *l = new QVBoxLayout(w);
        auto *bar = new QProgressBar(w);
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedSize(160, 4);
        l->addStretch(1);
        l->addWidget(bar, 0, Qt::AlignCenter);
        l->addStretch(1);
        return w;
    }
    const QString message = bodyMessage();
    if (!message.isEmpty())
        return messageBody(message);
    // An empty message while not loading proves that _data is set, so it can be dereferenced here.
    auto *table = new OrvantaReadOnlyTable();
    table->setController(&_tableController);
    table->setData(_data->headers, _data->rows);
    return table;
}

void OrvantaReadOnlyTableOverlayController::redraw()
{
    if (!_panel)
        return;
    const QString title = _data && !_data->title.isEmpty() ? _data->title : _fallbackTitle;
    _panel->setTitle(title);
    _panel->setCollapsed(_collapsed);
    _panel->setMaximized(_maximized);
    _panel->setBodyHeight(_geometry.bodyHeight);
    // The table view is reused while the data stays the same.
    const bool tableWanted = !_loading && bodyMessage().isEmpty();
    // Keeping the same view preserves the table's selection and scroll position while the panel is
    // dragged or resized. Busy and message bodies are built afresh on each redraw().
    if (!_bodyView || !(tableWanted && _bodyViewIsTable && _bodyViewData == _data)) {
        _bodyView = buildBody();
        _bodyViewIsTable = tableWanted;
        _bodyViewData = _data;
        _panel->setBody(_bodyView);
    }
    const QRectF r = drawnRect();
    _panel->setGeometry(r.toAlignedRect());
    // Minimum and maximum become equal, so the panel's layout cannot push it past the computed
    // height, such as 30 when collapsed.
    _panel->setFixedHeight(int(r.height()));
}

QRectF OrvantaReadOnlyTableOverlayController::drawnRect() const
{
    const QSizeF s = viewSize();
    return _geometry.drawnRect(s.width(), s.height(), _collapsed, _maximized);
}

void OrvantaReadOnlyTableOverlayController::onDrag(double dx, double dy)
{
    if (_maximized)
        return;
    const QSizeF s = viewSize();
    _geometry = _geometry.dragged(dx, dy, s.width(), s.height());
    redraw();
}

void OrvantaReadOnlyTableOverlayController::onResize(double dx, double dy)
{
    if (_maximized)
        return;
    const QSizeF s = viewSize();
    // Even while collapsed, dy changes bodyHeight; the effect shows once the panel is expanded.
    _geometry = _geometry.resized(dx, dy, s.width(), s.height(), _collapsed);
    redraw();
}

void OrvantaReadOnlyTableOverlayController::toggleCollapsed()
{
    _collapsed = !_collapsed;
    redraw();
}

// Maximising keeps the normal geometry for the way back and expands a collapsed panel; restoring
// does not collapse it again. The large size is worked out once, so the panel does not grow with
// the view afterwards.
void OrvantaReadOnlyTableOverlayController::toggleMaximize()
{
    if (!_maximized) {
        _savedGeometry = _geometry;
        _maximized = true;
        _collapsed = false;
        const QSizeF s = viewSize();
        _geometry = OverlayGeometry::maximizedFor(s.width(), s.height());
    } else {
        _maximized = false;
        if (_savedGeometry)
            _geometry = *_savedGeometry;
        _savedGeometry.reset();
    }
    redraw();
}

// The heading "Отчёт" with the data title "Итоги" gives ("Отчёт", "Итоги"); if both are equal the
// subtitle is left out, so the same words are not printed twice. Without a heading the data title
// stands alone. show() has already trimmed _printHeading, so only the data title is trimmed for
// the comparison.
std::pair<QString, std::optional<QString>> OrvantaReadOnlyTableOverlayController::printTitleParts() const
{
    const QString dataTitle = _data ? _data->title : QString();
    if (_printHeading.isEmpty())
        return {dataTitle, std::nullopt};
    const QString sub = dataTitle.trimmed();
    if (!sub.isEmpty() && sub != _printHeading)
        return {_printHeading, sub};
    return {_printHeading, std::nullopt};
}

QString OrvantaReadOnlyTableOverlayController::fileStem() const
{
    QString stem = _printHeading;
    if (stem.isEmpty() && _data && !_data->title.isEmpty())
        stem = _data->title;
    if (stem.isEmpty())
        stem = _fallbackTitle;
    return sanitizeExportFileStem(stem, QStringLiteral("table"), 40);
}

// Drops the text if the view has gone or been hidden, which can happen while a save dialog is
// open, or if the sink is an empty function.
void OrvantaReadOnlyTableOverlayController::notify(const QString &text)
{
    if (_view && _view->isVisible() && _notice)
        _notice(_view, text);
}

void OrvantaReadOnlyTableOverlayController::exportToExcel()
{
    if (!_data) {
        notify(QStringLiteral("Нет таблицы для печати"));
        return;
    }
    // An exception must not travel through the menu callback into Qt's event loop, so it is logged
    // and shown here.
    try {
        ensureDesktopFileOpener();
        const auto [title, subtitle] = printTitleParts();
        const auto bytes = buildReadOnlyTableXlsxBytes(_data->headers, _data->rows, subtitle, title);
        if (!bytes) {
            notify(QStringLiteral("Не удалось сформировать книгу Excel"));
            return;
        }
        const QString stem = fileStem();
        // The bytes and the stem are fixed before any dialog opens, so a result arriving meanwhile
        // does not change what is saved.
        auto picker = _pickSavePath;
        const auto [outcome, text] = runXlsxBytesExportFlow(
            stem + QStringLiteral(".xlsx"), stem,
            [picker](const QString &dialogTitle, const QString &fileName) { return picker(dialogTitle, fileName, QStringLiteral("xlsx")); },
            *bytes, QStringLiteral("Печать таблицы в Excel"));
        // The text holds the path after a save and the reason after a failure; a cancelled dialog
        // is not reported.
        switch (outcome) {
        case XlsxBytesExportFlowOutcome::openedWithOsAssociation:
            notify(QStringLiteral("Открыто в Excel (временный файл в temp)."));
            break;
        case XlsxBytesExportFlowOutcome::savedToPath:
            notify(QStringLiteral("Файл сохранён: ") + text.value_or(QString()));
            break;
        case XlsxBytesExportFlowOutcome::saveFailed:
            notify(text.value_or(QStringLiteral("Не удалось сохранить файл")));
            break;
        case XlsxBytesExportFlowOutcome::cancelled:
            break;
        }
    } catch (const std::exception &e) {
        AppLogger::instance().error(QStringLiteral("Печать таблицы в Excel"), QStringLiteral("ReadOnlyTableOverlay"), exceptionText(e));
        notify(QStringLiteral("Ошибка печати в Excel: ") + exceptionText(e));
    }
}

void OrvantaReadOnlyTableOverlayController::exportToWord()
{
    if (!_data) {
        notify(QStringLiteral("Нет таблицы для печати"));
        return;
    }
    try {
        ensureDesktopFileOpener();
        const auto [title, subtitle] = printTitleParts();
        const DocxBuildResult built = buildReadOnlyTableDocxBytes(_data->headers, _data->rows, subtitle, title);
        if (!built.bytes) {
            notify(built.failure.value_or(QStringLiteral("Не удалось сформировать документ")));
            return;
        }
        const QString stem = fileStem();
        // The save dialog is only the fallback for when the document cannot be opened directly.
        if (tryOpenDocxWithOsAssociation(*built.bytes, stem)) {
            notify(QStringLiteral("Открыто в Word (временный файл в temp)."));
            return;
        }
        const auto picked = _pickSavePath ? _pickSavePath(QStringLiteral("Печать таблицы в Word"), stem + QStringLiteral(".docx"), QStringLiteral("docx"))
                                          : std::nullopt;
        if (!picked || picked->isEmpty())
            return;
        // The picked name may lack the suffix, so the completed path is the one both written and
        // reported.
        const QString path = withRequiredSuffix(*picked, QStringLiteral(".docx"));
        if (auto failure = writeExportBytesToPath(*built.bytes, path))
            notify(*failure);
        else
            notify(QStringLiteral("Документ сохранён: ") + path);
    } catch (const std::exception &e) {
        AppLogger::instance().error(QStringLiteral("Печать таблицы в Word"), QStringLiteral("ReadOnlyTableOverlay"), exceptionText(e));
        notify(QStringLiteral("Ошибка печати в Word: ") + exceptionText(e));
    }
}
