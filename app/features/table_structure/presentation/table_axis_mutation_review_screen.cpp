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
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// A nested row layout does not own its widgets: they are children of the
// pane and would stay painted at their old place unless deleted here.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *child = layout->takeAt(0)) {
        if (QLayout *inner = child->layout())
            clearLayout(inner);
        delete child->widget();
        delete child;
    }
}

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
    _breadcrumb->setOnBack([this] {
        const auto &s = _viewModel->state();
        leave(s.kind == TableAxisMutationState::Kind::ready && s.batch.meta.status == AxisMutationBatchStatus::applied);
    });
    // The review is a page over its table: «Главная» closes it back to the
    // table, which then reloads only its draft.
    _breadcrumb->setOnHome([this] { leave(false); });
    root->addWidget(_breadcrumb);

    auto *body = new QWidget;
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
    _list->setMinimumWidth(360);
    _list->setMaximumWidth(360);
    _list->setWordWrap(true);
    connect(_list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (_rendering || row < 0)
            return;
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
    render();
}

TableAxisMutationReviewScreen::~TableAxisMutationReviewScreen()
{
    _viewModel->close();
}

void TableAxisMutationReviewScreen::leave(bool result)
{
    _viewModel->close();
    if (OrvantaRouter *router = _context->router())
        router->pop(QVariant(result));
}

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
    _counts->setText(QStringLiteral("В списке правок: сущностей %1, полей %2, проблемных %3, статус: %4")
                         .arg(s.visibleGroups().size())
                         .arg(b.meta.changesCount)
                         .arg(b.meta.blockingCount)
                         .arg(axis_mutation_names::statusName(b.meta.status)));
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
    _withWarnings->setEnabled(b.meta.blockingCount > 0);
    _apply->setEnabled(b.meta.blockingCount == 0);
    _rollback->setVisible(applied);
    _close->setVisible(applied);
}

void TableAxisMutationReviewScreen::renderList(const TableAxisMutationState &s)
{
    const auto visible = s.visibleChanges();
    const auto groups = s.visibleGroups();
    _list->clear();
    int selectedRow = -1;
    for (const auto &g : groups) {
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
        auto *item = new QListWidgetItem(g.title + QStringLiteral(" · ")
                                         + axis_mutation_names::checkStatusName(g.worstStatus(visible)) + QLatin1Char('\n')
                                         + subtitle);
        QFont f = item->font();
        f.setWeight(g.isBlocking(visible) ? QFont::DemiBold : QFont::Normal);
        item->setFont(f);
        _list->addItem(item);
        if (s.selectedEntityKey && g.entityKey == *s.selectedEntityKey)
            selectedRow = _list->count() - 1;
    }
    _list->setCurrentRow(selectedRow);
}

void TableAxisMutationReviewScreen::renderDetail(const TableAxisMutationState &s)
{
    const auto group = s.selectedGroup();
    const QString key = group ? group->entityKey : QString();
    // Rebuilding the editors while the user types would move the cursor:
    // the detail is built anew only when another group is selected or the
    // batch changed underneath (status, item list).
    const QString signature = key + QLatin1Char('|') + axis_mutation_names::statusName(s.batch.meta.status)
        + QLatin1Char('|') + QString::number(s.batch.changes.size()) + QLatin1Char('|')
        + (group && group->deleteControl(s.visibleChanges()) ? QStringLiteral("d") : QStringLiteral("-"));
    if (signature == _syncedKey)
        return;
    _syncedKey = signature;
    clearLayout(_detailLayout);
    if (!group) {
        auto *none = new QLabel(QStringLiteral("Выберите сущность"));
        none->setAlignment(Qt::AlignCenter);
        _detailLayout->addWidget(none, 1);
        return;
    }
    const auto visible = s.visibleChanges();
    const bool marked = group->deleteControl(visible);
    const bool editable = s.isOpen() && !marked;
    auto *title = new QLabel(group->title);
    QFont bold = title->font();
    bold.setWeight(QFont::DemiBold);
    title->setFont(bold);
    _detailLayout->addWidget(title);
    if (group->kind == AxisMutationChangeKind::control) {
        auto *remove = new QCheckBox(QStringLiteral("Удалить контроль"));
        remove->setChecked(marked);
        remove->setEnabled(s.isOpen());
        connect(remove, &QCheckBox::toggled, this,
                [this, key](bool on) { _viewModel->setControlDeleteMarked(key, on); });
        _detailLayout->addWidget(remove);
        _detailLayout->addWidget(new QLabel(QStringLiteral("Comment")));
        const QString before = group->commentBefore(visible).value_or(QString());
        _detailLayout->addWidget(new QLabel(QStringLiteral("Было")));
        _detailLayout->addWidget(selectableText(before.isEmpty() ? QStringLiteral("—") : before));
        _detailLayout->addWidget(new QLabel(QStringLiteral("Стало")));
        auto *comment = new QPlainTextEdit(group->effectiveComment(visible));
        comment->setPlaceholderText(QStringLiteral("Комментарий контроля"));
        comment->setMaximumHeight(comment->fontMetrics().lineSpacing() * 6 + 12);
        comment->setReadOnly(!editable);
        connect(comment, &QPlainTextEdit::textChanged, this,
                [this, key, comment] { _viewModel->updateControlComment(key, comment->toPlainText()); });
        _detailLayout->addWidget(comment);
    }
    for (qsizetype i : group->itemIndices) {
        const AxisMutationChangeItem item = visible[i];
        _detailLayout->addSpacing(8);
        _detailLayout->addWidget(divider());
        _detailLayout->addWidget(new QLabel(AxisMutationEntityGrouping::fieldLabel(fieldOf(item)) + QStringLiteral(" · ")
                                            + axis_mutation_names::checkStatusName(item.checkStatus)));
        _detailLayout->addWidget(new QLabel(QStringLiteral("Было")));
        _detailLayout->addWidget(selectableText(item.before));
        _detailLayout->addWidget(new QLabel(QStringLiteral("Стало")));
        auto *editor = new QPlainTextEdit(item.effectiveAfter());
        editor->setObjectName(QStringLiteral("after_") + item.id);
        editor->setMaximumHeight(editor->fontMetrics().lineSpacing() * 6 + 12);
        editor->setReadOnly(!editable);
        const QString id = item.id;
        connect(editor, &QPlainTextEdit::textChanged, this,
                [this, id, editor] { _viewModel->updateManualAfter(id, editor->toPlainText()); });
        _detailLayout->addWidget(editor);
        auto *redecode = new QPushButton(QStringLiteral("Пересчитать расшифровку"));
        redecode->setEnabled(editable);
        connect(redecode, &QPushButton::clicked, this, [this, id] {
            _syncedKey.clear();
            _viewModel->recalculateDecode(id);
        });
        auto *row = new QHBoxLayout;
        row->addWidget(redecode);
        row->addStretch(1);
        _detailLayout->addLayout(row);
        _detailLayout->addWidget(new QLabel(QStringLiteral("Расшифровка до")));
        _detailLayout->addWidget(selectableText(item.decodeBefore));
        _detailLayout->addWidget(new QLabel(QStringLiteral("Расшифровка после")));
        _detailLayout->addWidget(selectableText(item.decodeAfter));
    }
    _detailLayout->addStretch(1);
}
