/*
 * Shows the summary reports beside a tick tree of the institutions in the selected one, and turns
 * clicks and menu entries into view model calls. The screen's own selection, anchor row and draft
 * of ticks decide what is shown: render() redraws the list, tree and menu from them and the view
 * model's state. Commands check their conditions, ask through the replaceable dialogs and then
 * start the work, whose callbacks reach the screen through a QPointer. Export is the longest
 * chain, as it may recalculate and read again before a file is written.
 */
#include "features/summary_reports/presentation/summary_reports_screen.h"


#include "core/router/orvanta_router.h"
#include "features/summary_reports/presentation/recalculation_progress_dialog.h"
#include "shared/app/app_context.h"
#include "shared/platform/exclusive_file_picker_guard.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/tree/summary_admin_check_tree.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/logging/app_logger.h"
#include "shared/presentation/dialogs/orvanta_destructive_question.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kTag = QStringLiteral("SummaryReports");

QFrame *bordered(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

QLabel *centredHint(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: palette(mid); padding: 12px;"));
    return label;
}

// Reads clicks with their modifiers before the list's own selection sees them.
class ReportList : public QListWidget {
public:
    // Multi-selection mode lets render() mark several rows at once, and refusing focus keeps the
    // keyboard from changing the marks without the screen knowing.
    ReportList(QWidget *parent, std::function<void(int, Qt::KeyboardModifiers)> onTap, std::function<void(int)> onDouble)
        : QListWidget(parent), _onTap(std::move(onTap)), _onDouble(std::move(onDouble))
    {
        // The screen keeps the selection; the list only shows it.
        setSelectionMode(QAbstractItemView::MultiSelection);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    // The base handler is not called, so Qt does not toggle the row itself. The callback leads to
    // render(), which clears this list, so the index and its item must not be used after it. Other
    // buttons and clicks below the last row do nothing.
    void mousePressEvent(QMouseEvent *event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && event->button() == Qt::LeftButton)
            _onTap(index.row(), event->modifiers());
    }
    // Qt delivers an ordinary press before the double click, so the tap callback has already run
    // once for this row when this one fires.
    void mouseDoubleClickEvent(QMouseEvent *event) override
    {
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid() && event->button() == Qt::LeftButton)
            _onDouble(index.row());
    }

private:
    std::function<void(int, Qt::KeyboardModifiers)> _onTap;
    std::function<void(int)> _onDouble;
};

bool endsWithCi(const QString &text, const QString &suffix)
{
    return text.endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace

// Returns the text as typed, untrimmed and possibly empty; nullopt means the dialog was cancelled
// or closed. exec() runs a nested event loop, so the caller must check that it still exists
// afterwards.
std::optional<QString> SummaryReportsScreenDialogs::showNewTitle(QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Новый сводный отчёт"));
    auto *layout = new QFormLayout(&dialog);
    auto *field = new QLineEdit(QStringLiteral("Новый сводный отчёт"), &dialog);
    field->selectAll();
    layout->addRow(QStringLiteral("Название"), field);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("Создать"), QDialogButtonBox::AcceptRole)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addRow(buttons);
    dialog.setMinimumWidth(420);
    field->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return field->text();
}

// The fields start from the stored values and all three come back on saving, changed or not, so
// the caller can write the header as a whole.
std::optional<SummaryReportHeaderAnswer> SummaryReportsScreenDialogs::showHeader(QWidget *parent,
                                                                                 const SummaryReport &report)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Корректировка сводного отчёта"));
    auto *layout = new QVBoxLayout(&dialog);
    layout->setSpacing(12);
    auto *form = new QFormLayout();
    auto *title = new QLineEdit(report.title, &dialog);
    auto *external = new QLineEdit(report.orvanta1Id, &dialog);
    form->addRow(QStringLiteral("Название"), title);
    form->addRow(QStringLiteral("Orvanta 1 ID"), external);
    layout->addLayout(form);
    auto *flag = new QCheckBox(QStringLiteral("Использовать для рассчитываемых форм"), &dialog);
    flag->setChecked(report.useForCalculatedForms);
    layout->addWidget(flag);
    auto *buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.setMinimumWidth(460);
    title->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return SummaryReportHeaderAnswer{title->text(), external->text(), flag->isChecked()};
}

bool SummaryReportsScreenDialogs::showConfirm(QWidget *parent, const QString &title, const QString &text,
                                              const QString &no, const QString &yes)
{
    // Deletes and recalculations replace stored figures: Enter answers no.
    return askOrvantaDestructiveQuestion(parent, {title, text, no, yes});
}

std::optional<QString> SummaryReportsScreenDialogs::showImportPicker(QWidget *parent)
{
    const auto picked = ExclusiveFilePickerGuard::run([parent] {
        return QFileDialog::getOpenFileName(parent, QString(), QString(),
                                            QStringLiteral("Сводные данные (*.rps *.rpd *.RPS *.RPD)"));
    });
    // There are two ways to have no file: the guard returns no value, or the file dialog was
    // cancelled and gave an empty path. Both become nullopt.
    if (!picked || picked->isEmpty())
        return std::nullopt;
    return *picked;
}

// The name filter does not promise an extension on the returned path; writeExport() settles that.
std::optional<QString> SummaryReportsScreenDialogs::showExportPicker(QWidget *parent, const QString &suggestedName)
{
    const auto picked = ExclusiveFilePickerGuard::run([parent, suggestedName] {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Выгрузить данные сводного отчёта (.rps / .rpd)"),
                                            suggestedName, QStringLiteral("Сводные данные (*.rps *.rpd)"));
    });
    if (!picked || picked->isEmpty())
        return std::nullopt;
    return *picked;
}

// Builds the widgets once; later changes go through render(). No load is started here, so the
// screen first shows whatever state the view model already holds.
SummaryReportsScreen::SummaryReportsScreen(std::shared_ptr<const AppContext> context,
                                           std::shared_ptr<SummaryReportsViewModel> viewModel, Dialogs dialogs,
                                           QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _viewModel(std::move(viewModel)), _dialogs(std::move(dialogs))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *breadcrumb = new OrvantaBreadcrumbBar(this);
    breadcrumb->setTitle(QStringLiteral("Формирование и контроль сводных отчётов"));
    // The callback holds the context weakly so that the breadcrumb does not prolong its life; once
    // the context is gone it answers with a null router.
    const std::weak_ptr<const AppContext> weak = _context;
    breadcrumb->navigateWithRouter([weak]() -> OrvantaRouter * {
        const auto c = weak.lock();
        return c ? c->router() : nullptr;
    });
    layout->addWidget(breadcrumb);

    _menu = new OrvantaMenuBarRow(this);
    layout->addWidget(_menu);

    // The order of the pages matters: render() picks them by index, 0 for the waiting page and 1
    // for the panels.
    _pages = new QStackedWidget(this);
    auto *waiting = new QWidget(_pages);
    auto *waitingLayout = new QVBoxLayout(waiting);
    auto *bar = new QProgressBar(waiting);
    // A range of 0 to 0 makes the bar a busy indicator without a percentage.
    bar->setRange(0, 0);
    bar->setMaximumWidth(200);
    waitingLayout->addStretch();
    waitingLayout->addWidget(bar, 0, Qt::AlignCenter);
    waitingLayout->addStretch();
    _pages->addWidget(waiting);

    auto *panels = new QWidget(_pages);
    auto *row = new QHBoxLayout(panels);
    row->setContentsMargins(12, 12, 12, 12);
    QFrame *left = bordered(panels);
    auto *leftLayout = new QVBoxLayout(left);
    auto *heading = new QLabel(QStringLiteral("Сводные отчёты"), left);
    heading->setStyleSheet(QStringLiteral("font-weight: 600; padding: 4px;"));
    leftLayout->addWidget(heading);
    _error = new QLabel(left);
    _error->setStyleSheet(QStringLiteral("color: #c62828; padding: 4px;"));
    _error->setWordWrap(true);
    leftLayout->addWidget(_error);
    _listHint = centredHint(QStringLiteral("Нет сводных отчётов. Нажмите «Добавить». В списке можно выбрать несколько "
                                           "строк (Ctrl — по одной, Shift — диапазон)."),
                            left);
    leftLayout->addWidget(_listHint, 1);
    _list = new ReportList(
        left, [this](int r, Qt::KeyboardModifiers m) { tapReport(r, m); }, [this](int r) { doubleTapReport(r); });
    _list->setFrameShape(QFrame::NoFrame);
    _list->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid palette(midlight); padding: 4px "
                                        "8px; font-weight: 600; }"
                                        "QListWidget::item:selected { background: palette(highlight); color: white; }"));
    leftLayout->addWidget(_list, 1);
    row->addWidget(left, 1);

    QFrame *right = bordered(panels);
    auto *rightLayout = new QVBoxLayout(right);
    // Holds the hint and the tree as alternatives; render() shows the tree for a selection of
    // exactly one report.
    _right = new QStackedWidget(right);
    _treeHint = centredHint(QString(), _right);
    _right->addWidget(_treeHint);
    _tree = new SummaryAdminCheckTree(_right);
    _tree->setTitle(QStringLiteral("Учреждения, объединённые в своде"));
    _tree->setOnChanged([this](const QSet<qint64> &ticked) { onCompositionChanged(ticked); });
    _right->addWidget(_tree);
    rightLayout->addWidget(_right);
    row->addWidget(right, 1);
    _pages->addWidget(panels);
    layout->addWidget(_pages, 1);

    connect(_viewModel.get(), &SummaryReportsViewModel::stateChanged, this, &SummaryReportsScreen::render);
    render();
}

SummaryReportsScreen::~SummaryReportsScreen() = default;

// Null when no recalculation was started or its dialog has been closed, because the dialog deletes
// itself on closing and the guarded pointer follows.
RecalculationProgressDialog *SummaryReportsScreen::progressDialog() const
{
    return _progress.data();
}

bool SummaryReportsScreen::listed(qint64 id) const
{
    return _viewModel->report(id).has_value();
}

// The strict test for commands on one report: exactly one id is selected and the view model still
// lists it. The menu looks at the count alone, so handlers go through here again before they act.
std::optional<qint64> SummaryReportsScreen::single() const
{
    if (_selection.size() != 1 || !listed(_selection.first()))
        return std::nullopt;
    return _selection.first();
}

// Resets the ticks to what is stored for the one selected report. With none or several selected
// the draft is empty, so ticks of one report cannot carry over to another.
void SummaryReportsScreen::syncDraftFromSelection()
{
    _draft.clear();
    if (_selection.size() == 1)
        if (const auto r = _viewModel->report(_selection.first()))
            _draft = QSet<qint64>(r->includeAdministration.begin(), r->includeAdministration.end());
}

// Redraws everything from the state and the selection, and may be called at any time. It runs on
// each stateChanged and after local changes of selection or ticks.
void SummaryReportsScreen::render()
{
    const SummaryReportsState &state = _viewModel->state();
    // Cleaning up is tied to a new list generation. On other state changes the draft is left
    // alone, so ticks just set are not overwritten by the older stored composition while a save is
    // under way.
    if (_viewModel->listGeneration() != _seenGeneration) {
        _seenGeneration = _viewModel->listGeneration();
        // A report that left the list leaves the selection with it: nothing
        // runs for a report that is not shown.
        _selection.removeIf([this](qint64 id) { return !listed(id); });
        // The anchor is a row number, not an id. With an anchor of 4 and a list shrunk to 4
        // reports, rows run from 0 to 3 and the anchor is dropped.
        if (_anchor && *_anchor >= state.reports.size())
            _anchor.reset();
        syncDraftFromSelection();
    }
    // The waiting page appears only while there is nothing to show yet; a reload with reports
    // present leaves the panels in place.
    _pages->setCurrentIndex(state.loading && state.reports.isEmpty() ? 0 : 1);
    _error->setText(state.errorMessage.value_or(QString()));
    _error->setVisible(state.errorMessage.has_value());
    _listHint->setVisible(state.reports.isEmpty());
    _list->setVisible(!state.reports.isEmpty());
    // Clearing and marking rows would emit the list's selection signals, which would look like
    // user actions to a listener.
    const QSignalBlocker block(_list);
    _list->clear();
    for (const SummaryReport &r : state.reports) {
        auto *item = new QListWidgetItem(r.useForCalculatedForms ? r.title + QStringLiteral(" (ф47)") : r.title, _list);
        item->setData(Qt::UserRole, r.id);
        QFont font = item->font();
        font.setWeight(QFont::DemiBold);
        item->setFont(font);
        // The item was created with the list as its parent and so already belongs to it; marking
        // an item outside a list would have no effect.
        item->setSelected(_selection.contains(r.id));
    }
    if (_selection.size() == 1) {
        // The nodes are set before the ticks on each redraw, so the ticks are applied to the
        // current tree.
        _tree->setNodes(state.adminTree);
        _tree->setSelectedIds(_draft);
        _right->setCurrentWidget(_tree);
    } else {
        _treeHint->setText(_selection.isEmpty()
                               ? QStringLiteral("Выберите один сводный отчёт, чтобы задать состав учреждений.")
                               : QStringLiteral("Выберите ровно один отчёт для редактирования состава."));
        _right->setCurrentWidget(_treeHint);
    }
    // The enabled flags are fixed when the entries are made, so the menu is built anew whenever
    // the selection or the rights may have changed.
    buildMenuBar();
}

// Adding, deleting, correcting and importing need the right to manage reports. Viewing,
// recalculating and exporting depend on the selection alone. Deleting and recalculating take
// several reports, while the other commands on existing reports need exactly one.
void SummaryReportsScreen::buildMenuBar()
{
    const bool any = !_selection.isEmpty();
    const bool one = _selection.size() == 1;
    // What the store would refuse the caller is not offered.
    const bool manage = _viewModel->mayManageReports();
    OrvantaMenuEntry report = OrvantaMenuEntry::submenu(
        QStringLiteral("Отчёт"), QStringLiteral("summary_reports_report"),
        {OrvantaMenuEntry::item(QStringLiteral("Добавить"), QStringLiteral("summary_reports_add"), [this] { onAdd(); },
                                manage),
         OrvantaMenuEntry::item(QStringLiteral("Удалить"), QStringLiteral("summary_reports_delete"),
                                [this] { onDelete(); }, any && manage),
         OrvantaMenuEntry::item(QStringLiteral("Корректировать"), QStringLiteral("summary_reports_correct"),
                                [this] { onCorrect(); }, one && manage)});
    OrvantaMenuEntry show = OrvantaMenuEntry::item(QStringLiteral("Просмотр"), QStringLiteral("summary_reports_show"),
                                                   [this] { onShow(); }, one);
    show.icon = style()->standardIcon(QStyle::SP_FileDialogContentsView);
    OrvantaMenuEntry recalc = OrvantaMenuEntry::item(
        QStringLiteral("Пересчитать"), QStringLiteral("summary_reports_recalculate"), [this] { onRecalculate(); }, any);
    recalc.icon = style()->standardIcon(QStyle::SP_BrowserReload);
    recalc.tooltip = QStringLiteral("Пересчитать данные сводного отчёта по текущей базе");
    OrvantaMenuEntry import = OrvantaMenuEntry::item(QStringLiteral("Подгрузить"), QStringLiteral("summary_reports_import"),
                                                     [this] { onImport(); }, one && manage);
    import.icon = style()->standardIcon(QStyle::SP_DialogOpenButton);
    import.tooltip = QStringLiteral("Подгрузить рассчитанные ранее данные из файла");
    OrvantaMenuEntry exportEntry = OrvantaMenuEntry::item(
        QStringLiteral("Выгрузить"), QStringLiteral("summary_reports_export"), [this] { onExport(); }, one);
    exportEntry.icon = style()->standardIcon(QStyle::SP_DialogSaveButton);
    exportEntry.tooltip = QStringLiteral("Выгрузить рассчитанные данные сводного отчёта в файл");
    _menu->setContent({}, {report, show, recalc, import, exportEntry}, {});
}

// Applies the usual list rules to the screen's own selection: a plain click replaces it, Ctrl
// toggles one row, Shift takes a range from the anchor. The result is kept as ids, so it survives
// a reload that moves rows.
void SummaryReportsScreen::tapReport(int row, Qt::KeyboardModifiers modifiers)
{
    const QList<SummaryReport> &reports = _viewModel->state().reports;
    if (row < 0 || row >= reports.size())
        return;
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    // On macOS Qt reports Command as Control and the Control key as Meta, so either key toggles
    // there.
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier) || modifiers.testFlag(Qt::MetaModifier);
    // The anchor stays put during range clicks, so the next one starts from the same row. With the
    // anchor at 2, Shift on row 5 selects rows 2 to 5, and Shift on row 0 then selects 0 to 2.
    // With Ctrl held as well, the range is added to what was selected.
    if (shift && _anchor && !reports.isEmpty()) {
        if (!ctrl)
            _selection.clear();
        const int last = int(reports.size()) - 1;
        const int a = std::clamp(*_anchor, 0, last);
        const int b = std::clamp(row, 0, last);
        // The smaller end comes first, so ranges work upwards too. Ids already present are
        // skipped, because a duplicate would spoil the count by which one report is told from
        // several.
        for (int i = std::min(a, b); i <= std::max(a, b); ++i)
            if (!_selection.contains(reports[i].id))
                _selection.append(reports[i].id);
    } else if (ctrl) {
        // The anchor moves here even when the click takes the row out of the selection, so a
        // following Shift click counts from this row.
        const qint64 id = reports[row].id;
        if (_selection.contains(id))
            _selection.removeAll(id);
        else
            _selection.append(id);
        _anchor = row;
    } else {
        // Also reached by a Shift click without an anchor, which then acts as a plain click and
        // sets one.
        _selection = {reports[row].id};
        _anchor = row;
    }
    // The draft must match the new selection before render() hands it to the tree; render() itself
    // refreshes it only for a new list generation.
    syncDraftFromSelection();
    render();
}

// Sets the selection outright instead of toggling, since the press before it may have removed the
// row if Ctrl was held. onShow() then finds exactly one report.
void SummaryReportsScreen::doubleTapReport(int row)
{
    const QList<SummaryReport> &reports = _viewModel->state().reports;
    if (row < 0 || row >= reports.size())
        return;
    _selection = {reports[row].id};
    _anchor = row;
    syncDraftFromSelection();
    render();
    onShow();
}

// Receives the full set of ticked ids, not the change, and saves it at once as the report's whole
// composition. There is no separate save command.
void SummaryReportsScreen::onCompositionChanged(const QSet<qint64> &ticked)
{
    const auto id = single();
    if (!id)
        return;
    // The composition stays open to browse for everyone; the tree shows
    // what is stored until a supervisor changes it.
    if (!_viewModel->mayManageReports()) {
        OrvantaNotice::show(this, SummaryReportsViewModel::supervisorOnlyText());
        return;
    }
    // The draft is taken over before the save starts, so a redraw caused by the save already shows
    // the new ticks.
    _draft = ticked;
    // A QSet has no defined order. Sorting gives the same list for the same ticks, for example 7,
    // 2, 5 is sent as 2, 5, 7.
    QList<qint64> sorted(ticked.begin(), ticked.end());
    std::sort(sorted.begin(), sorted.end());
    QPointer<SummaryReportsScreen> self(this);
    // Success is silent, as the ticks are already on screen; only a failure is logged and shown.
    _viewModel->saveIncludeAdministration(*id, sorted, [self](const std::optional<QString> &error) {
        if (self && error)
            self->failed(QStringLiteral("Не удалось сохранить состав свода"), *error);
    });
    render();
}

// One text serves twice, as the log message and as the start of the notice, with the error detail
// following it.
void SummaryReportsScreen::failed(const QString &what, const QString &error)
{
    AppLogger::instance().error(what, kTag, error);
    OrvantaNotice::show(this, what + QStringLiteral(": ") + error);
}

// The rights are asked again although the menu entry is disabled without them, because that flag
// dates from the last redraw.
void SummaryReportsScreen::onAdd()
{
    if (!_viewModel->mayManageReports())
        return;
    // The dialog runs its own event loop, in which the screen can be destroyed. The guarded
    // pointer is tested before any member is touched; the other commands that ask a question do
    // the same.
    QPointer<SummaryReportsScreen> self(this);
    const std::optional<QString> title = _dialogs.askNewTitle(this);
    if (!self || !title)
        return;
    _viewModel->addReport(*title, [self](const std::optional<QString> &error) {
        if (!self)
            return;
        if (error)
            self->failed(QStringLiteral("Не удалось добавить сводный отчёт"), *error);
        // Sent after success and failure alike, but not when the question was cancelled, since no
        // work was started then.
        emit self->commandFinished();
    });
}

void SummaryReportsScreen::onCorrect()
{
    const auto id = single();
    if (!id || !_viewModel->mayManageReports())
        return;
    // single() has just confirmed that the id is listed, so the report can be dereferenced for the
    // dialog.
    const auto report = _viewModel->report(*id);
    QPointer<SummaryReportsScreen> self(this);
    const auto answer = _dialogs.askHeader(this, *report);
    if (!self || !answer)
        return;
    // The report is addressed by the id taken before the dialog, so a selection changed meanwhile
    // does not redirect the correction.
    _viewModel->correctReport(*id, answer->title, answer->orvanta1Id, answer->useForCalculatedForms,
                              [self](const std::optional<QString> &error) {
                                  if (!self)
                                      return;
                                  if (error)
                                      self->failed(QStringLiteral("Не удалось изменить сводный отчёт"), *error);
                                  emit self->commandFinished();
                              });
}

// Works on a copy of the selection taken before the question, so the number the user confirms and
// the ids deleted are the same. Ids no longer listed are dropped first: of three selected with one
// gone, the question speaks of two.
void SummaryReportsScreen::onDelete()
{
    QList<qint64> ids = _selection;
    ids.removeIf([this](qint64 id) { return !listed(id); });
    if (ids.isEmpty() || !_viewModel->mayManageReports())
        return;
    const QString text = ids.size() == 1
                             ? QStringLiteral("Удалить выбранный отчёт и его рассчитанные данные?")
                             : QStringLiteral("Удалить %1 отчётов и их рассчитанные данные?").arg(ids.size());
    QPointer<SummaryReportsScreen> self(this);
    const bool yes = _dialogs.confirm(this, QStringLiteral("Удалить сводные отчёты"), text, QStringLiteral("Отмена"),
                                      QStringLiteral("Удалить"));
    if (!self || !yes)
        return;
    _viewModel->deleteReports(ids, [self](const std::optional<QString> &error) {
        if (!self)
            return;
        if (error) {
            self->failed(QStringLiteral("Не удалось удалить сводные отчёты"), *error);
        } else {
            // After a successful delete the selection, draft and anchor are emptied together, as
            // they all refer to rows that are gone. After a failure they stay, so the command can
            // be repeated.
            self->_selection.clear();
            self->_draft.clear();
            self->_anchor.reset();
            self->render();
        }
        emit self->commandFinished();
    });
}

// Opens the forms of the one selected report by pushing a route with its id, so report 12 gives
// /summary-reports/12/forms. Without a router nothing happens.
void SummaryReportsScreen::onShow()
{
    const auto id = single();
    if (!id || !_context || !_context->router())
        return;
    _context->router()->push(QStringLiteral("/summary-reports/%1/forms").arg(*id));
}

// The one way to recalculate, used by the menu command and by export. While the screen exists,
// then is called once with the result; if a run is already under way it gets false at once,
// without a signal or a notice. An empty doneMessage makes success silent.
void SummaryReportsScreen::runRecalculate(const QList<qint64> &ids, const QString &title,
                                          const std::optional<QString> &doneMessage, std::function<void(bool)> then)
{
    if (_recalculating) {
        if (then)
            then(false);
        return;
    }
    // Set before the dialog opens and the work starts, so a second request made from the event
    // loop is turned away.
    _recalculating = true;
    _progress = new RecalculationProgressDialog(this, title, QStringLiteral("Суммирование…"), 280);
    // The dialog deletes itself on closing. _progress is a guarded pointer, so the callback can
    // tell whether there is still a dialog to finish.
    _progress->setAttribute(Qt::WA_DeleteOnClose);
    _progress->open();
    QPointer<SummaryReportsScreen> self(this);
    _viewModel->recalculateReports(ids, [self, title, doneMessage, then](const std::optional<QString> &error) {
        if (!self)
            return;
        if (self->_progress)
            self->_progress->finish();
        // Cleared before the notice, the signal and then, so whatever they set off may start
        // another recalculation.
        self->_recalculating = false;
        if (error) {
            AppLogger::instance().error(title, kTag, *error);
            OrvantaNotice::show(self, QStringLiteral("Не удалось выполнить пересчёт: ") + *error);
        } else if (doneMessage) {
            OrvantaNotice::show(self, *doneMessage);
        }
        // The signal goes out before then, so listeners learn that the figures are ready before
        // the follow-up step begins.
        emit self->recalculationFinished(!error);
        if (then)
            then(!error);
    });
}

// Asks first, since stored figures are replaced, then recalculates the listed part of the
// selection in one call.
void SummaryReportsScreen::onRecalculate()
{
    QList<qint64> ids = _selection;
    ids.removeIf([this](qint64 id) { return !listed(id); });
    // The running flag is tested here to spare the user a pointless question; runRecalculate()
    // tests it again in case a run began while the question was open.
    if (ids.isEmpty() || _recalculating)
        return;
    const bool one = ids.size() == 1;
    QPointer<SummaryReportsScreen> self(this);
    const bool yes = _dialogs.confirm(
        this, QStringLiteral("Пересчитать?"),
        one ? QStringLiteral("Пересчитать отчёт?") : QStringLiteral("Пересчитать выбранные отчёты?"),
        QStringLiteral("Нет"), QStringLiteral("Да"));
    if (!self || !yes)
        return;
    runRecalculate(ids, one ? QStringLiteral("Пересчитать отчет") : QStringLiteral("Пересчитать отчеты"),
                   one ? QStringLiteral("Пересчёт отчёта закончен") : QStringLiteral("Пересчёт отчётов закончен"), {});
}

std::optional<bool> SummaryReportsScreen::classifyLegacyFile(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const bool rps = endsWithCi(name, QStringLiteral(".rps")) || endsWithCi(path, QStringLiteral(".rps"));
    const bool rpd = endsWithCi(name, QStringLiteral(".rpd")) || endsWithCi(path, QStringLiteral(".rpd"));
    if (rps == rpd)
        return std::nullopt;
    return rps;
}

// Loads earlier calculated figures from a file into the one selected report. commandFinished
// follows only when the bytes were handed to the view model; a cancelled choice, a wrong extension
// or an unreadable file ends earlier.
void SummaryReportsScreen::onImport()
{
    const auto id = single();
    if (!id || !_viewModel->mayManageReports())
        return;
    QPointer<SummaryReportsScreen> self(this);
    const std::optional<QString> path = _dialogs.pickImportFile(this);
    if (!self || !path)
        return;
    // The format is decided by the extension alone and passed on with the bytes; the content is
    // not looked at here.
    const std::optional<bool> isRps = classifyLegacyFile(*path);
    if (!isRps) {
        OrvantaNotice::show(this, QStringLiteral("Укажите файл с расширением .rps или .rpd"));
        return;
    }
    // The file is read in the calling thread before any store work starts, so a read error becomes
    // a notice and leaves the report as it was.
    QByteArray bytes;
    try {
        bytes = readFileBytes(*path);
    } catch (const std::exception &e) {
        failed(QStringLiteral("Не удалось прочитать файл"), QString::fromUtf8(e.what()));
        return;
    }
    if (bytes.isEmpty())
        return;
    _viewModel->importLegacySummaryCells(bytes, *isRps, *id, [self](const std::optional<QString> &error) {
        if (!self)
            return;
        if (error) {
            AppLogger::instance().error(QStringLiteral("Подгрузка сводных данных"), kTag, *error);
            OrvantaNotice::show(self, QStringLiteral("Ошибка импорта: ") + *error);
        } else {
            OrvantaNotice::show(self, QStringLiteral("Подгрузка выполнена"));
        }
        emit self->commandFinished();
    });
}

// Makes a file name out of a report title. Control characters and those Windows forbids in names
// become underscores one for one, so "Q1: a/b" turns into "Q1_ a_b". A blank title gives
// "summary".
QString SummaryReportsScreen::legacyExportStem(const QString &title)
{
    QString stem = title.trimmed();
    if (stem.isEmpty())
        return QStringLiteral("summary");
    for (QChar &c : stem)
        if (c.unicode() < 0x20 || QStringLiteral("<>:\"/\\|?*").contains(c))
            c = QLatin1Char('_');
    return stem;
}

// Exports the calculated figures of one report. If there are none, it offers to recalculate and
// then tries once more. Once the export has started, each ending sends commandFinished once while
// the screen exists, either here or in writeExport().
void SummaryReportsScreen::onExport()
{
    const auto id = single();
    if (!id)
        return;
    QPointer<SummaryReportsScreen> self(this);
    const qint64 report = *id;
    // The .rps form is read first, before a file name is asked for, so the user is not sent to a
    // save dialog when there is nothing to save.
    _viewModel->exportLegacySummaryCells(report, true, [self, report](const QByteArray &bytes,
                                                                      const std::optional<QString> &error) {
        if (!self)
            return;
        if (error) {
            self->failed(QStringLiteral("Не удалось выгрузить сводные данные"), *error);
            emit self->commandFinished();
            return;
        }
        if (!bytes.isEmpty()) {
            self->writeExport(report, bytes);
            return;
        }
        // An empty result without an error means the report has no calculated figures.
        // Recalculating replaces stored data, so it needs consent.
        const bool yes = self->_dialogs.confirm(
            self, QStringLiteral("Нет данных для выгрузки"),
            QStringLiteral("По выбранному сводному отчёту нет рассчитанных данных.\n\nПересчитать отчёт и выгрузить?"),
            QStringLiteral("Отмена"), QStringLiteral("Пересчитать и выгрузить"));
        if (!self || !yes) {
            // The question may have outlived the screen, so the signal is sent only if there is
            // still a screen to send it.
            if (self)
                emit self->commandFinished();
            return;
        }
        // No done message is passed, because the save dialog or a notice follows directly. The
        // ending must check the screen for itself, as it runs after the recalculation has
        // signalled its result.
        self->runRecalculate({report}, QStringLiteral("Пересчитать отчет"), std::nullopt, [self, report](bool ok) {
            if (!self)
                return;
            if (!ok) {
                emit self->commandFinished();
                return;
            }
            // This second read does not lead back to the question, so a report that stays empty
            // after recalculation ends with a notice instead of a loop.
            self->_viewModel->exportLegacySummaryCells(
                report, true, [self, report](const QByteArray &again, const std::optional<QString> &error) {
                    if (!self)
                        return;
                    if (error)
                        self->failed(QStringLiteral("Не удалось выгрузить сводные данные"), *error);
                    else if (again.isEmpty())
                        OrvantaNotice::show(self, QStringLiteral("После пересчёта данных для выгрузки нет"));
                    else {
                        // writeExport() sends commandFinished itself; the return keeps it from
                        // being sent twice.
                        self->writeExport(report, again);
                        return;
                    }
                    emit self->commandFinished();
                });
        });
    });
}

// Asks for the target and writes the file. The .rps bytes are already at hand; if the user picks
// .rpd they are set aside and the other form is read from the view model.
void SummaryReportsScreen::writeExport(qint64 id, const QByteArray &rps)
{
    // The report may have left the list while the export ran; the suggested name is then
    // summary.rps.
    const auto report = _viewModel->report(id);
    const QString suggested = legacyExportStem(report ? report->title : QString()) + QStringLiteral(".rps");
    QPointer<SummaryReportsScreen> self(this);
    std::optional<QString> path = _dialogs.pickExportPath(this, suggested);
    if (!self)
        return;
    if (!path) {
        emit commandFinished();
        return;
    }
    // Only the two known extensions are kept, in any case. "total" becomes total.rps and
    // "total.txt" becomes total.txt.rps, so the branch below can rely on the ending.
    if (!endsWithCi(*path, QStringLiteral(".rps")) && !endsWithCi(*path, QStringLiteral(".rpd")))
        *path += QStringLiteral(".rps");
    const QString target = *path;
    // Used by both branches. It holds the path and the guarded pointer by value, because in the
    // .rpd case it runs after this function has returned.
    const auto write = [self, target](const QByteArray &bytes) {
        if (!self)
            return;
        if (const std::optional<QString> error = writeExportBytesToPath(bytes, target)) {
            AppLogger::instance().error(QStringLiteral("Выгрузка сводных данных"), kTag, *error);
            OrvantaNotice::show(self, *error);
        } else {
            OrvantaNotice::show(self, QStringLiteral("Сохранено: ") + target);
        }
        emit self->commandFinished();
    };
    if (!endsWithCi(target, QStringLiteral(".rpd"))) {
        write(rps);
        return;
    }
    // The false flag asks for the .rpd form. A failed read ends the command here and leaves the
    // target file untouched.
    _viewModel->exportLegacySummaryCells(id, false,
                                         [self, write](const QByteArray &bytes, const std::optional<QString> &error) {
                                             if (!self)
                                                 return;
                                             if (error) {
                                                 self->failed(QStringLiteral("Не удалось выгрузить сводные данные"),
                                                              *error);
                                                 emit self->commandFinished();
                                                 return;
                                             }
                                             write(bytes);
                                         });
}
