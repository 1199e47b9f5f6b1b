/*
 * Shows the report levels held by the view model and turns clicks, menu entries and dialogs into
 * calls on it. The view model's stateChanged leads to render(), which rebuilds the list and the
 * menu bar from the state, so the widgets hold no data of their own apart from the selected id.
 * Creating, renaming and summing happen in dialogs, after which the list is loaded again; moving
 * and deleting go straight to the view model. Handlers that continue after a dialog or a callback
 * first check through a QPointer that the screen still exists.
 */
#include "features/report_levels/presentation/report_levels_screen.h"

#include "core/router/orvanta_router.h"
#include "features/report_levels/presentation/sub_report_title_dialog.h"
#include "features/report_levels/presentation/sum_sub_reports_dialog.h"
#include "shared/app/app_context.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/dialogs/orvanta_destructive_question.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

bool ReportLevelsScreenDialogs::showCreate(QWidget *parent, const ReportLevelsViewModel &levels)
{
    return showCreateSubReportDialog(parent, levels);
}

bool ReportLevelsScreenDialogs::showRename(QWidget *parent, const ReportLevelsViewModel &levels, const SubReport &level)
{
    return showEditSubReportTitleDialog(parent, levels, level);
}

void ReportLevelsScreenDialogs::showSum(QWidget *parent, const ReportLevelsViewModel &levels)
{
    showSumSubReportsDialog(parent, levels);
}

bool ReportLevelsScreenDialogs::askDelete(QWidget *parent, const QString &title, const QString &text)
{
    return askOrvantaDestructiveQuestion(parent, {title, text, QStringLiteral("Отмена"), QStringLiteral("Удалить")});
}

namespace {

QFrame *bordered(QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setFrameShape(QFrame::StyledPanel);
    return frame;
}

} // namespace

ReportLevelsScreen::ReportLevelsScreen(std::shared_ptr<const AppContext> context,
                                       std::shared_ptr<ReportLevelsViewModel> viewModel,
                                       Dialogs dialogs, QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _viewModel(std::move(viewModel)), _dialogs(std::move(dialogs))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _breadcrumb = new OrvantaBreadcrumbBar(this);
    _breadcrumb->setTitle(QStringLiteral("Управление уровнями отчёта"));
    // The router is looked up at each click and may be null, in which case the back and home
    // buttons do nothing.
    auto router = [this]() -> OrvantaRouter * { return _context ? _context->router() : nullptr; };
    _breadcrumb->setOnBack([router] {
        if (OrvantaRouter *r = router()) {
            // When there is no earlier page to return to, back leads to the start page instead.
            if (r->canPop())
                r->maybePop();
            else
                r->go(QStringLiteral("/"));
        }
    });
    _breadcrumb->setOnHome([router] {
        if (OrvantaRouter *r = router())
            r->go(QStringLiteral("/"));
    });
    auto *refresh = new QToolButton(this);
    refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    refresh->setToolTip(QStringLiteral("Обновить"));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, [this] { _viewModel->load(); });
    _breadcrumb->addTrailing(refresh);
    layout->addWidget(_breadcrumb);

    // The order of addWidget calls fixes the page numbers render() uses: 0 is the waiting page, 1
    // the panels.
    _pages = new QStackedWidget(this);
    auto *waiting = new QWidget(_pages);
    auto *waitingLayout = new QVBoxLayout(waiting);
    auto *bar = new QProgressBar(waiting);
    // An equal minimum and maximum of 0 makes QProgressBar show a busy indicator instead of a
    // percentage.
    bar->setRange(0, 0);
    bar->setMaximumWidth(200);
    waitingLayout->addStretch();
    waitingLayout->addWidget(bar, 0, Qt::AlignCenter);
    waitingLayout->addStretch();
    _pages->addWidget(waiting);

    auto *panels = new QWidget(_pages);
    auto *row = new QHBoxLayout(panels);
    row->setContentsMargins(12, 12, 12, 12);
    QFrame *levels = bordered(panels);
    auto *levelsLayout = new QVBoxLayout(levels);
    levelsLayout->setContentsMargins(0, 0, 0, 0);
    levelsLayout->setSpacing(0);
    _menu = new OrvantaMenuBarRow(levels);
    levelsLayout->addWidget(_menu);
    _error = new QLabel(levels);
    _error->setStyleSheet(QStringLiteral("color: #c62828; padding: 6px;"));
    _error->setWordWrap(true);
    levelsLayout->addWidget(_error);
    _hint = new QLabel(QStringLiteral("Нет подотчётов. Нажмите «Добавить» или используйте правый клик по строке для "
                                      "порядка и удаления. Двойной щелчок по строке — переименование."),
                       levels);
    _hint->setAlignment(Qt::AlignCenter);
    _hint->setWordWrap(true);
    levelsLayout->addWidget(_hint, 1);
    _list = new QListWidget(levels);
    _list->setFrameShape(QFrame::NoFrame);
    // Without this policy the list would not emit customContextMenuRequested, and the row menu
    // would never open.
    _list->setContextMenuPolicy(Qt::CustomContextMenu);
    _list->setStyleSheet(QStringLiteral(
        "QListWidget::item { border-bottom: 1px solid palette(midlight); padding: 4px 8px; font-weight: 600; }"
        "QListWidget::item:selected { background: palette(highlight); color: white; }"));
    levelsLayout->addWidget(_list, 1);
    row->addWidget(levels, 1);
    QFrame *right = bordered(panels);
    auto *rightLayout = new QVBoxLayout(right);
    auto *dash = new QLabel(QStringLiteral("—"), right);
    dash->setAlignment(Qt::AlignCenter);
    dash->setStyleSheet(QStringLiteral("color: palette(mid);"));
    rightLayout->addWidget(dash);
    row->addWidget(right, 1);
    _pages->addWidget(panels);
    layout->addWidget(_pages, 1);

    // The id is read from the item before select() runs, because select() rebuilds the list and
    // destroys that item.
    connect(_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *item) { select(item->data(Qt::UserRole).toLongLong()); });
    connect(_list, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        if (const auto level = findReport(item->data(Qt::UserRole).toLongLong()))
            editTitle(*level);
    });
    // A right click below the last row hits no item and opens no menu. The position is in viewport
    // coordinates, so the viewport does the mapping to the screen.
    connect(_list, &QListWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        if (QListWidgetItem *item = _list->itemAt(pos))
            showRowContextMenu(item->data(Qt::UserRole).toLongLong(), _list->viewport()->mapToGlobal(pos));
    });
    connect(_viewModel.get(), &ReportLevelsViewModel::stateChanged, this, &ReportLevelsScreen::render);
    // The first drawing is done by hand, since the state may already be filled and no signal
    // announces it.
    render();
}

// Returns a copy, so callers keep a valid level even when the view model replaces its list in the
// meantime.
std::optional<SubReport> ReportLevelsScreen::findReport(qint64 id) const
{
    for (const SubReport &r : _viewModel->state().reports)
        if (r.id == id)
            return r;
    return std::nullopt;
}

// The id is not checked against the list here; an unknown one highlights no row and leaves the
// delete entry disabled.
void ReportLevelsScreen::select(std::optional<qint64> id)
{
    _selected = id;
    render();
}

void ReportLevelsScreen::render()
{
    const ReportLevelsState &state = _viewModel->state();
    // The selection is checked only when the list generation has changed, so other state changes,
    // such as an error message, do not drop it. After a new list it survives if its id is still
    // there: with 5 selected, a list of 5 and 8 keeps it and a list of 8 alone clears it.
    if (_viewModel->listGeneration() != _seenGeneration) {
        _seenGeneration = _viewModel->listGeneration();
        if (_selected && !findReport(*_selected))
            _selected.reset();
    }
    // The waiting page appears only while there is nothing to show. A reload over existing rows
    // keeps them visible.
    _pages->setCurrentIndex(state.loading && state.reports.isEmpty() ? 0 : 1);
    _error->setText(state.errorMessage.value_or(QString()));
    _error->setVisible(state.errorMessage.has_value());
    _hint->setVisible(state.reports.isEmpty());
    _list->setVisible(!state.reports.isEmpty());
    {
        // Clearing and refilling would otherwise emit the list's selection signals for changes the
        // user did not make.
        const QSignalBlocker block(_list);
        _list->clear();
        for (const SubReport &r : state.reports) {
            auto *item = new QListWidgetItem(r.title, _list);
            item->setData(Qt::UserRole, r.id);
            // An empty selection compares unequal to every id, so no separate check is needed.
            if (_selected == r.id)
                item->setSelected(true);
        }
    }
    buildMenuBar();
}

// Runs at the end of every render(), because whether the delete entry is enabled depends on the
// selection and the list just drawn.
void ReportLevelsScreen::buildMenuBar()
{
    OrvantaMenuEntry add = OrvantaMenuEntry::item(QStringLiteral("Добавить"), QStringLiteral("report_levels_add"),
                                                  [this] { onAdd(); });
    add.icon = style()->standardIcon(QStyle::SP_FileDialogNewFolder);
    OrvantaMenuEntry del = OrvantaMenuEntry::item(QStringLiteral("Удалить"), QStringLiteral("report_levels_delete"),
                                                  [this] { onDeleteSelected(); },
                                                  _selected.has_value() && findReport(*_selected).has_value());
    del.icon = style()->standardIcon(QStyle::SP_TrashIcon);
    OrvantaMenuEntry sum = OrvantaMenuEntry::item(QStringLiteral("Суммировать"), QStringLiteral("report_levels_sum"),
                                                  [this] { onSum(); });
    _menu->setContent({}, {add, del, sum}, {});
}

// The screen may be destroyed while the dialog is open, so self is tested before any member is
// used. A cancelled dialog causes no reload.
void ReportLevelsScreen::onAdd()
{
    QPointer<ReportLevelsScreen> self(this);
    const bool created = _dialogs.create(this, *_viewModel);
    if (self && created)
        _viewModel->load();
}

void ReportLevelsScreen::onSum()
{
    QPointer<ReportLevelsScreen> self(this);
    _dialogs.sum(this, *_viewModel);
    // The sum dialog reports no result, so the list is reloaded however it was closed.
    if (self)
        _viewModel->load();
}

void ReportLevelsScreen::editTitle(const SubReport &level)
{
    QPointer<ReportLevelsScreen> self(this);
    const bool saved = _dialogs.rename(this, *_viewModel, level);
    if (self && saved)
        _viewModel->load();
}

void ReportLevelsScreen::onDeleteSelected()
{
    if (!_selected)
        return;
    // The selected level can have left the list since it was chosen, and then nothing is asked.
    if (const auto level = findReport(*_selected))
        confirmAndDelete(*level);
}

// Asks first, then checks the right to change, then marks the level as deleted, and finally lets
// the view model leave that level. The notice comes only after the last step.
void ReportLevelsScreen::confirmAndDelete(const SubReport &level)
{
    QPointer<ReportLevelsScreen> self(this);
    const bool yes = _dialogs.confirmDelete(
        this, QStringLiteral("Удалить подотчёт"),
        QStringLiteral("Пометить «%1» как удалённый? Файл данных на диске останется.").arg(level.title));
    if (!yes || !self)
        return;
    if (!_viewModel->mayChange()) {
        OrvantaNotice::show(this, ReportLevelsViewModel::kSupervisorOnly);
        return;
    }
    // The callback may run after the caller's level is gone, so it captures a copy of the id and
    // not the reference.
    const qint64 id = level.id;
    _viewModel->deleteReport(id, [self, id] {
        if (!self)
            return;
        // A failed mark is shown in the state; nothing else follows it.
        if (self->_viewModel->state().errorMessage)
            return;
        // The user may have picked another row in the meantime, and that selection is kept.
        if (self->_selected == id)
            self->select(std::nullopt);
        self->_viewModel->leaveDeletedLevel(id, [self] {
            if (self)
                OrvantaNotice::show(self, QStringLiteral("Подотчёт помечен как удалённый"));
        });
    });
}

// With levels 5, 8 and 9 in the list, 5 cannot move up, 9 cannot move down and 8 can do both; a
// single level can do neither. The entry with an empty value stands for a separator.
QList<ReportLevelsScreen::RowAction> ReportLevelsScreen::rowActions(qint64 id) const
{
    const QList<SubReport> &reports = _viewModel->state().reports;
    const bool first = !reports.isEmpty() && reports.first().id == id;
    const bool last = !reports.isEmpty() && reports.last().id == id;
    return {
        {QStringLiteral("Переместить выше"), QStringLiteral("up"), !first},
        {QStringLiteral("Переместить ниже"), QStringLiteral("down"), !last},
        {QString(), QString(), false},
        {QStringLiteral("Переименовать"), QStringLiteral("rename"), true},
        {QStringLiteral("Удалить"), QStringLiteral("delete"), true},
    };
}

// Looks the level up again, since the list may have changed while the menu was open. An id no
// longer listed or an unknown value does nothing. The enabled flags are not consulted here.
void ReportLevelsScreen::runRowAction(qint64 id, const QString &value)
{
    const auto level = findReport(id);
    if (!level)
        return;
    // Moves trigger no load() from the screen; a changed order is drawn when the view model emits
    // stateChanged.
    if (value == QLatin1String("up"))
        _viewModel->moveUp(id);
    else if (value == QLatin1String("down"))
        _viewModel->moveDown(id);
    else if (value == QLatin1String("rename"))
        editTitle(*level);
    else if (value == QLatin1String("delete"))
        confirmAndDelete(*level);
}

void ReportLevelsScreen::showRowContextMenu(qint64 id, const QPoint &globalPos)
{
    QMenu menu(this);
    for (const RowAction &a : rowActions(id)) {
        if (a.value.isEmpty()) {
            menu.addSeparator();
            continue;
        }
        QAction *action = menu.addAction(a.title);
        action->setData(a.value);
        action->setEnabled(a.enabled);
    }
    QPointer<ReportLevelsScreen> self(this);
    // exec() blocks until the menu closes and returns null when it is dismissed without a choice.
    QAction *chosen = menu.exec(globalPos);
    if (self && chosen)
        runRowAction(id, chosen->data().toString());
}
