/*
 * Shows one batch of structural table edits for checking and turns clicks and typing into view
 * model calls. Control runs in a circle: a user action calls the view model, it publishes a new
 * state, and stateChanged leads back to render(), which redraws header, list and detail from that
 * state. The screen keeps no batch of its own, just the list keys and detail shape that tell
 * whether widgets can be reused. As redrawing sets widget values too, the _rendering flag and
 * signal blockers keep those writes from coming back as user input.
 */
#include "features/table_structure/presentation/table_axis_mutation_review_screen.h"

#include "core/router/orvanta_router.h"
#include "shared/app/app_context.h"
#include "shared/domain/axis_mutation_journal_codec.h"
#include "shared/presentation/dialogs/orvanta_destructive_question.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

QLabel *selectableText(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QFrame *divider()
{
    auto *line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Reads the "field" entry of the change's ref; fieldLabel() turns it into the caption shown in the
// list and the detail.
QString fieldOf(const AxisMutationChangeItem &c)
{
    return axis_mutation_codec::refString(c.ref, "field");
}

// Each of the review's questions lets stored figures and formulas change:
// Enter, Escape and closing the box answer with the first, safe button.
bool confirm(QWidget *parent, const QString &title, const QString &text, const QString &no, const QString &yes)
{
    return askOrvantaDestructiveQuestion(parent, {title, text, no, yes});
}

} // namespace

// Builds the widgets, then connects to stateChanged and renders. The order matters, as render()
// uses the stack, labels, buttons and list without null checks. The view model is shared and may
// live on after the screen.
TableAxisMutationReviewScreen::TableAxisMutationReviewScreen(std::shared_ptr<const AppContext> context,
                                                             std::shared_ptr<TableAxisMutationViewModel> viewModel,
                                                             QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _viewModel(std::move(viewModel))
{
    setObjectName(QStringLiteral("tableAxisMutationReviewScreen"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _breadcrumb = new OrvantaBreadcrumbBar;
    _breadcrumb->setTitle(QStringLiteral("Правки структуры таблицы"));
    // True only for a ready batch in applied status; while loading or after an error, going back
    // answers false.
    _breadcrumb->setOnBack([this] {
        const auto &s = _viewModel->state();
        leave(s.kind == TableAxisMutationState::Kind::ready && s.batch.meta.status == AxisMutationBatchStatus::applied);
    });
    // The review is a page over its table: «Главная» closes it back to the
    // table, which then reloads only its draft.
    _breadcrumb->setOnHome([this] { leave(false); });
    root->addWidget(_breadcrumb);

    auto *body = new QWidget;
    // Two pages share the body: the plain label for initial, loading and error, and the full
    // review for ready.
    _stack = new QStackedLayout(body);
    _status = new QLabel;
    _status->setAlignment(Qt::AlignCenter);
    _status->setWordWrap(true);
    _status->setContentsMargins(16, 16, 16, 16);
    _stack->addWidget(_status);

    _ready = new QWidget;
    auto *readyLayout = new QVBoxLayout(_ready);
    auto *header = new QFrame;
    header->setAutoFillBackground(true);
    header->setBackgroundRole(QPalette::AlternateBase);
    auto *headerLayout = new QVBoxLayout(header);
    _title = new QLabel;
    QFont bold = _title->font();
    bold.setWeight(QFont::DemiBold);
    _title->setFont(bold);
    _ops = new QLabel;
    _ops->setWordWrap(true);
    _counts = new QLabel;
    _scan = new QLabel;
    _scan->setWordWrap(true);
    _message = new QLabel;
    _message->setWordWrap(true);
    _message->setStyleSheet(QStringLiteral("color: #b3261e;"));
    for (QLabel *l : {_title, _ops, _counts, _scan, _message})
        headerLayout->addWidget(l);
    readyLayout->addWidget(header);

    auto *toolbar = new QHBoxLayout;
    _onlyProblems = new QPushButton(QStringLiteral("Только проблемы"));
    _onlyProblems->setCheckable(true);
    // renderHeader() also sets this check, which emits toggled; the flag lets only the user's own
    // click through.
    connect(_onlyProblems, &QPushButton::toggled, this, [this](bool on) {
        if (!_rendering)
            _viewModel->setOnlyProblems(on);
    });
    _rebuild = new QPushButton(QStringLiteral("Пересчитать формулы"));
    connect(_rebuild, &QPushButton::clicked, this, [this] {
        if (confirm(this, QStringLiteral("Пересчитать формулы?"),
                    QStringLiteral("Список правок пересоберётся; ручные правки сбросятся."), QStringLiteral("Отмена"),
                    QStringLiteral("Пересчитать")))
            _viewModel->rebuildFormulaChanges();
    });
    _discard = new QPushButton(QStringLiteral("Отменить черновик"));
    _discard->setFlat(true);
    connect(_discard, &QPushButton::clicked, this, [this] {
        // The callback runs once the store has finished, when the screen may be gone. The guarded
        // pointer is null by then, so leave() is skipped instead of being called on a destroyed
        // object.
        QPointer<TableAxisMutationReviewScreen> self(this);
        _viewModel->discard([self] {
            if (self)
                self->leave(false);
        });
    });
    _withWarnings = new QPushButton(QStringLiteral("С предупреждениями"));
    connect(_withWarnings, &QPushButton::clicked, this, [this] {
        if (confirm(this, QStringLiteral("Применить с предупреждениями?"),
                    QStringLiteral("Есть %1 проблемных правок. Продолжить?").arg(_viewModel->state().batch.meta.blockingCount),
                    QStringLiteral("Нет"), QStringLiteral("Да")))
            _viewModel->apply(true);
    });
    _apply = new QPushButton(QStringLiteral("Применить"));
    _apply->setDefault(true);
    connect(_apply, &QPushButton::clicked, this, [this] { onApply(); });
    _rollback = new QPushButton(QStringLiteral("Откатить"));
    connect(_rollback, &QPushButton::clicked, this, [this] { _viewModel->rollback(); });
    _close = new QPushButton(QStringLiteral("Закрыть"));
    // Can answer true without a look at the state: renderHeader() shows this button only for an
    // applied batch.
    connect(_close, &QPushButton::clicked, this, [this] { leave(true); });
    toolbar->addWidget(_onlyProblems);
    toolbar->addWidget(_rebuild);
    toolbar->addStretch(1);
    for (QPushButton *b : {_discard, _withWarnings, _apply, _rollback, _close})
        toolbar->addWidget(b);
    readyLayout->addLayout(toolbar);
    readyLayout->addWidget(divider());

    auto *split = new QSplitter(Qt::Horizontal);
    _list = new QListWidget;
    // Equal minimum and maximum pin the list at 360 pixels; extra window width goes to the detail.
    _list->setMinimumWidth(360);
    _list->setMaximumWidth(360);
    _list->setWordWrap(true);
    // Filling the list and setCurrentRow() emit this signal too, and an empty selection gives row
    // -1; neither is a choice by the user.
    connect(_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (_rendering || row < 0)
            return;
        // Rows follow the order of visibleGroups(), as renderList() filled them. The local copy
        // keeps the key alive while selectEntity() replaces the state and render() runs inside
        // this handler.
        const auto groups = _viewModel->state().visibleGroups();
        if (row < groups.size())
            _viewModel->selectEntity(groups[row].entityKey);
    });
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    _detail = new QWidget;
    _detail->setObjectName(QStringLiteral("reviewDetail"));
    _detailLayout = new QVBoxLayout(_detail);
    scroll->setWidget(_detail);
    split->addWidget(_list);
    split->addWidget(scroll);
    split->setStretchFactor(1, 1);
    readyLayout->addWidget(split, 1);
    _stack->addWidget(_ready);
    root->addWidget(body, 1);

    connect(_viewModel.get(), &TableAxisMutationViewModel::stateChanged, this, [this] { render(); });
    // The signal reports changes only, so the state already there is drawn by hand.
    render();
}

// Covers ways out that bypass leave(), such as the parent deleting the widget. After leave(), with
// no edit in between, this second close() returns at once. close() publishes nothing, so no
// render() starts during destruction.
TableAxisMutationReviewScreen::~TableAxisMutationReviewScreen()
{
    _viewModel->close();
}

// Closes the view model before popping, so that an edit still waiting for the save timer is queued
// before the page goes. Without a router the edit is still queued, but nothing is popped.
void TableAxisMutationReviewScreen::leave(bool result)
{
    _viewModel->close();
    if (OrvantaRouter *router = _context->router())
        router->pop(QVariant(result));
}

// Asks first when there are operations but no formula changes. The test reads batch.changes, not
// the filtered list, so the problem filter can't trigger the question. A batch without operations
// goes straight to apply().
void TableAxisMutationReviewScreen::onApply()
{
    const auto &batch = _viewModel->state().batch;
    if (!batch.ops.isEmpty() && batch.changes.isEmpty()) {
        if (confirm(this, QStringLiteral("Формулы не пересчитаны"),
                    QStringLiteral("Список правок формул пуст. Сначала нажмите «Пересчитать формулы», иначе в БД уйдут только "
                                   "изменения структуры сетки."),
                    QStringLiteral("Отмена"), QStringLiteral("Применить без формул")))
            _viewModel->apply();
        return;
    }
    _viewModel->apply();
}

// Can run inside a widget's own signal, since a click or keystroke publishes the new state at
// once. For initial, loading and error the review page is only hidden, not emptied, so its list
// and detail are reused if the next ready state matches them.
void TableAxisMutationReviewScreen::render()
{
    const TableAxisMutationState &s = _viewModel->state();
    switch (s.kind) {
    case TableAxisMutationState::Kind::initial:
        _status->clear();
        _stack->setCurrentWidget(_status);
        return;
    case TableAxisMutationState::Kind::loading:
        _status->setText(QStringLiteral("Подождите…"));
        _stack->setCurrentWidget(_status);
        return;
    case TableAxisMutationState::Kind::error:
        _status->setText(s.error);
        _stack->setCurrentWidget(_status);
        return;
    case TableAxisMutationState::Kind::ready:
        break;
    }
    // Until the flag drops, signals of the filter button and the list are the screen's own doing.
    // The detail's handlers don't check it; updateDetail() blocks their signals instead.
    _rendering = true;
    _stack->setCurrentWidget(_ready);
    renderHeader(s);
    renderList(s);
    renderDetail(s);
    _rendering = false;
}

void TableAxisMutationReviewScreen::renderHeader(const TableAxisMutationState &s)
{
    const auto &b = s.batch;
    _title->setText(QStringLiteral("%1 / %2 · операций: %3").arg(b.meta.formName, b.meta.tableName).arg(b.ops.size()));
    QStringList labels;
    for (const auto &op : b.ops)
        labels.append(op.shortLabel());
    _ops->setText(labels.isEmpty() ? QStringLiteral("(нет операций)") : labels.join(QStringLiteral(" → ")));
    // The entity count follows the filter, the field and blocking counts come from the batch's
    // meta. With 10 entities, 2 of them with problems, turning the filter on changes the first
    // number from 10 to 2 and leaves the others alone.
    _counts->setText(QStringLiteral("В списке правок: сущностей %1, полей %2, проблемных %3, статус: %4")
                         .arg(s.visibleGroups().size())
                         .arg(b.meta.changesCount)
                         .arg(b.meta.blockingCount)
                         .arg(axis_mutation_names::statusName(b.meta.status)));
    // A finished scan is summed up, an open draft without one gets a hint, and any other batch
    // leaves the label empty, which hides it below.
    if (b.meta.formulaScan)
        _scan->setText(QStringLiteral("Скан формул: ") + b.meta.formulaScan->summaryLine());
    else if (s.isOpen())
        _scan->setText(QStringLiteral("Формулы ещё не пересчитывались — нажмите «Пересчитать формулы» (контроли, условия "
                                      "расчёта, показатели)."));
    else
        _scan->clear();
    _scan->setVisible(!_scan->text().isEmpty());
    _message->setText(s.message.value_or(QString()));
    _message->setVisible(s.message.has_value());
    _onlyProblems->setChecked(s.onlyProblems);
    const bool open = s.isOpen();
    const bool applied = b.meta.status == AxisMutationBatchStatus::applied;
    _rebuild->setVisible(open);
    _discard->setVisible(open);
    _withWarnings->setVisible(open);
    _apply->setVisible(open);
    // The two apply buttons exclude each other: with 3 blocking changes only this one can be
    // pressed, with 0 only the plain one.
    _withWarnings->setEnabled(b.meta.blockingCount > 0);
    _apply->setEnabled(b.meta.blockingCount == 0);
    _rollback->setVisible(applied);
    _close->setVisible(applied);
}

// Rebuilds the rows only when the ordered entity keys differ; texts and fonts are refreshed on
// each call. Group indices point into visibleChanges(), not batch.changes, so visible and groups
// must come from the same state.
void TableAxisMutationReviewScreen::renderList(const TableAxisMutationState &s)
{
    const auto visible = s.visibleChanges();
    const auto groups = s.visibleGroups();
    QStringList keys;
    for (const auto &g : groups)
        keys.append(g.entityKey);
    // A click on an entry selects it from inside the list's own signal:
    // the entries are then only retitled, never cleared under the click.
    if (keys != _listKeys) {
        _listKeys = keys;
        _list->clear();
        for (qsizetype i = 0; i < keys.size(); ++i)
            _list->addItem(new QListWidgetItem);
    }
    int selectedRow = -1;
    for (int row = 0; row < int(groups.size()); ++row) {
        const auto &g = groups[row];
        // A change without a label is left out of the names but still counted: two changes, one of
        // them unlabelled, give «2 поля: » and a single name.
        QStringList fields;
        for (qsizetype i : g.itemIndices)
            if (const QString l = AxisMutationEntityGrouping::fieldLabel(fieldOf(visible[i])); !l.isEmpty())
                fields.append(l);
        const qsizetype n = g.itemIndices.size();
        QString subtitle = QStringLiteral("%1 пол%2").arg(n).arg(n == 1 ? QStringLiteral("е") : QStringLiteral("я"));
        if (!fields.isEmpty())
            subtitle += QStringLiteral(": ") + fields.join(QStringLiteral(", "));
        if (g.deleteControl(visible))
            subtitle += QStringLiteral(" · удалить");
        QListWidgetItem *item = _list->item(row);
        item->setText(g.title + QStringLiteral(" · ") + axis_mutation_names::checkStatusName(g.worstStatus(visible))
                      + QLatin1Char('\n') + subtitle);
        // Starts from the list's own font each time, so an entry that is no longer blocking
        // returns to normal weight.
        QFont f = _list->font();
        f.setWeight(g.isBlocking(visible) ? QFont::DemiBold : QFont::Normal);
        item->setFont(f);
        if (s.selectedEntityKey && g.entityKey == *s.selectedEntityKey)
            selectedRow = row;
    }
    // Still -1 when nothing is selected or the filter hides the selected entity; the highlight is
    // then cleared.
    if (_list->currentRow() != selectedRow)
        _list->setCurrentRow(selectedRow);
}

// Chooses between a new page and an update in place by a shape string: the entity key and the ids
// of its visible changes. Key control:7 with changes a and b gives control:7|a|b; if the filter
// hides b, it becomes control:7|a and the page is rebuilt. Text is not part of it, so typing keeps
// the editor.
void TableAxisMutationReviewScreen::renderDetail(const TableAxisMutationState &s)
{
    const auto group = s.selectedGroup();
    const auto visible = s.visibleChanges();
    QString shape;
    if (group) {
        shape = group->entityKey;
        for (qsizetype i : group->itemIndices)
            shape += QLatin1Char('|') + visible[i].id;
    }
    // Unset means no page was built yet, empty stands for the placeholder, so the first render
    // builds a page even without a selection.
    if (!_detailShape || *_detailShape != shape) {
        _detailShape = shape;
        buildDetail(s, group);
    }
    if (group)
        updateDetail(s, *group);
}

// Makes and connects the widgets of one group but leaves the status, before and decode labels
// blank; updateDetail() has to follow to fill them.
void TableAxisMutationReviewScreen::buildDetail(const TableAxisMutationState &s,
                                                const std::optional<AxisMutationEntityGroup> &group)
{
    // The old page may hold the widget whose signal brought us here: it
    // leaves the pane now and is deleted once that signal has returned.
    if (QWidget *old = _detailPage) {
        // The old widgets live until the event loop deletes them; cutting their links here stops a
        // late signal from writing under the former key or id.
        for (QObject *child : old->findChildren<QObject *>())
            disconnect(child, nullptr, this, nullptr);
        _detailLayout->removeWidget(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    _detailItems.clear();
    // The old targets are about to go. The control widgets are made again only for a control
    // group, and updateDetail() takes null as their absence.
    _detailTitle = nullptr;
    _removeControl = nullptr;
    _commentBefore = nullptr;
    _comment = nullptr;
    _detailPage = new QWidget;
    auto *layout = new QVBoxLayout(_detailPage);
    layout->setContentsMargins(0, 0, 0, 0);
    _detailLayout->addWidget(_detailPage, 1);
    if (!group) {
        auto *none = new QLabel(QStringLiteral("Выберите сущность"));
        none->setAlignment(Qt::AlignCenter);
        layout->addWidget(none, 1);
        _detailPage->show();
        return;
    }
    const QString key = group->entityKey;
    const auto visible = s.visibleChanges();
    _detailTitle = new QLabel;
    QFont bold = _detailTitle->font();
    bold.setWeight(QFont::DemiBold);
    _detailTitle->setFont(bold);
    layout->addWidget(_detailTitle);
    if (group->kind == AxisMutationChangeKind::control) {
        _removeControl = new QCheckBox(QStringLiteral("Удалить контроль"));
        connect(_removeControl, &QCheckBox::toggled, this,
                [this, key](bool on) { _viewModel->setControlDeleteMarked(key, on); });
        layout->addWidget(_removeControl);
        layout->addWidget(new QLabel(QStringLiteral("Comment")));
        layout->addWidget(new QLabel(QStringLiteral("Было")));
        _commentBefore = selectableText(QString());
        layout->addWidget(_commentBefore);
        layout->addWidget(new QLabel(QStringLiteral("Стало")));
        // The text goes in before the handler is connected, so filling the editor is no edit and
        // starts no save. The item editors below keep the same order.
        auto *comment = new QPlainTextEdit(group->effectiveComment(visible));
        comment->setPlaceholderText(QStringLiteral("Комментарий контроля"));
        // Room for six lines and a margin: a line spacing of 15 pixels gives 15 * 6 + 12 = 102.
        comment->setMaximumHeight(comment->fontMetrics().lineSpacing() * 6 + 12);
        connect(comment, &QPlainTextEdit::textChanged, this,
                [this, key, comment] { _viewModel->updateControlComment(key, comment->toPlainText()); });
        layout->addWidget(comment);
        _comment = comment;
    }
    for (qsizetype i : group->itemIndices) {
        const AxisMutationChangeItem &item = visible[i];
        DetailItemWidgets w;
        layout->addSpacing(8);
        layout->addWidget(divider());
        w.status = new QLabel;
        layout->addWidget(w.status);
        layout->addWidget(new QLabel(QStringLiteral("Было")));
        w.before = selectableText(QString());
        layout->addWidget(w.before);
        layout->addWidget(new QLabel(QStringLiteral("Стало")));
        auto *editor = new QPlainTextEdit(item.effectiveAfter());
        editor->setObjectName(QStringLiteral("after_") + item.id);
        editor->setMaximumHeight(editor->fontMetrics().lineSpacing() * 6 + 12);
        // item refers into the local visible list, so the handlers, which outlive it, hold the id
        // by value.
        const QString id = item.id;
        connect(editor, &QPlainTextEdit::textChanged, this,
                [this, id, editor] { _viewModel->updateManualAfter(id, editor->toPlainText()); });
        layout->addWidget(editor);
        w.editor = editor;
        w.redecode = new QPushButton(QStringLiteral("Пересчитать расшифровку"));
        connect(w.redecode, &QPushButton::clicked, this, [this, id] { _viewModel->recalculateDecode(id); });
        auto *row = new QHBoxLayout;
        row->addWidget(w.redecode);
        row->addStretch(1);
        layout->addLayout(row);
        layout->addWidget(new QLabel(QStringLiteral("Расшифровка до")));
        w.decodeBefore = selectableText(QString());
        layout->addWidget(w.decodeBefore);
        layout->addWidget(new QLabel(QStringLiteral("Расшифровка после")));
        w.decodeAfter = selectableText(QString());
        layout->addWidget(w.decodeAfter);
        // Kept in the order of itemIndices, because updateDetail() pairs widgets and changes by
        // position.
        _detailItems.append(w);
    }
    layout->addStretch(1);
    // Shown whole at once, not on the layout's next turn: the pane matches
    // the state as soon as that is published.
    _detailPage->show();
}

// Brings the existing page in line with the state. A control marked for deletion locks its comment
// and formula editors, but the check box stays enabled while the draft is open, so the mark can be
// taken back.
void TableAxisMutationReviewScreen::updateDetail(const TableAxisMutationState &s, const AxisMutationEntityGroup &group)
{
    const auto visible = s.visibleChanges();
    const bool marked = group.deleteControl(visible);
    const bool editable = s.isOpen() && !marked;
    _detailTitle->setText(group.title);
    if (_removeControl) {
        // toggled would call setControlDeleteMarked(), which saves at once, so setting the box
        // from the state has to stay silent.
        const QSignalBlocker quiet(_removeControl);
        _removeControl->setChecked(marked);
        _removeControl->setEnabled(s.isOpen());
    }
    if (_commentBefore) {
        // A missing comment and an empty one look alike here: both show a dash.
        const QString before = group.commentBefore(visible).value_or(QString());
        _commentBefore->setText(before.isEmpty() ? QStringLiteral("—") : before);
    }
    if (_comment) {
        if (const QString comment = group.effectiveComment(visible); _comment->toPlainText() != comment) {
            const QSignalBlocker quiet(_comment);
            _comment->setPlainText(comment);
        }
        _comment->setReadOnly(!editable);
    }
    // Equal shapes mean the same ids in the same order, so position n names the same change in
    // both lists.
    for (qsizetype n = 0; n < group.itemIndices.size() && n < _detailItems.size(); ++n) {
        const AxisMutationChangeItem &item = visible[group.itemIndices[n]];
        const DetailItemWidgets &w = _detailItems[n];
        w.status->setText(AxisMutationEntityGrouping::fieldLabel(fieldOf(item)) + QStringLiteral(" · ")
                          + axis_mutation_names::checkStatusName(item.checkStatus));
        w.before->setText(item.before);
        // The editor shows what the holder has; while the user types the
        // two agree, so the cursor stays where it is.
        if (w.editor->toPlainText() != item.effectiveAfter()) {
            const QSignalBlocker quiet(w.editor);
            w.editor->setPlainText(item.effectiveAfter());
        }
        w.editor->setReadOnly(!editable);
        w.redecode->setEnabled(editable);
        w.decodeBefore->setText(item.decodeBefore);
        w.decodeAfter->setText(item.decodeAfter);
    }
}
