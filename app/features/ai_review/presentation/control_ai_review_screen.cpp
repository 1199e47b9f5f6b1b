/*
 * Lets a user run an AI review over form controls, read its verdicts and carry suggestions into an
 * editor. The constructor builds the fixed widgets once and ties the stateChanged signals of the
 * review view model and of its list view model to refresh(), which picks a page of the stack and
 * redraws the ready page from their state. The result pane is rebuilt on every such redraw, while
 * the radio columns and the methodology list are rebuilt only when what they show has changed. A
 * suggestion is applied to a copy of the editor's fields and written back only on success.
 * Callbacks given to the view models hold a QPointer, because they may run after the screen is
 * gone.
 */
#include "features/ai_review/presentation/control_ai_review_screen.h"

#include "features/ai_review/presentation/control_ai_review_dialogs.h"
#include "features/ai_review/presentation/control_ai_review_panes.h"
#include "features/form_controls/presentation/control_editor.h"
#include "features/form_controls/presentation/form_controls_dense_list.h"
#include "features/form_controls/presentation/form_controls_filter_bar.h"
#include "features/form_controls/presentation/form_controls_view_model.h"
#include "shared/presentation/font_scale.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/widgets/orvanta_compact_radio_column.h"

#include <QCheckBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kErrorColor(0xB3, 0x26, 0x1E);

// Mixes each channel as top * opacity + base * (1 - opacity) and returns an opaque colour. For
// example kErrorColor at 0.16 over white gives red 179 * 0.16 + 255 * 0.84, about 243, and green
// and blue near 220: a pale pink.
QColor over(const QColor &top, double opacity, const QColor &base)
{
    return QColor::fromRgbF(float(top.redF() * opacity + base.redF() * (1 - opacity)),
                            float(top.greenF() * opacity + base.greenF() * (1 - opacity)),
                            float(top.blueF() * opacity + base.blueF() * (1 - opacity)));
}

// Only the invalidSemantics colour is mixed with the surface and so follows the palette; the other
// two verdicts have fixed light colours whatever the surface is.
QColor verdictBackground(ControlAiVerdict verdict, const QColor &surface)
{
    switch (verdict) {
    case ControlAiVerdict::ok:
        return QColor(0xD8, 0xEE, 0xD9);
    case ControlAiVerdict::suspicious:
        return QColor(0xFF, 0xF0, 0xC2);
    case ControlAiVerdict::invalidSemantics:
        return over(kErrorColor, 0.16, surface);
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new verdict is added and not handled here; the same holds for the other
    // switches below.
    return surface;
}

QStyle::StandardPixmap verdictIcon(ControlAiVerdict verdict)
{
    switch (verdict) {
    case ControlAiVerdict::ok:
        return QStyle::SP_DialogApplyButton;
    case ControlAiVerdict::suspicious:
        return QStyle::SP_MessageBoxQuestion;
    case ControlAiVerdict::invalidSemantics:
        return QStyle::SP_MessageBoxCritical;
    }
    return QStyle::SP_MessageBoxQuestion;
}

// The text in square brackets on a verdict line. A value outside the enumerators gets the same
// label as main, and originStripe() falls back to main's grey in the same way, so label and stripe
// agree.
QString originLabel(FormControlOrigin origin)
{
    switch (origin) {
    case FormControlOrigin::main:
        return QStringLiteral("Основной");
    case FormControlOrigin::msk:
        return QStringLiteral("Росстат");
    case FormControlOrigin::ai:
        return QStringLiteral("ИИ");
    case FormControlOrigin::user:
        return QStringLiteral("Пользовательский");
    }
    return QStringLiteral("Основной");
}

QColor originStripe(FormControlOrigin origin)
{
    switch (origin) {
    case FormControlOrigin::main:
        return QColor(0x80, 0x80, 0x80);
    case FormControlOrigin::msk:
        return QColor(0x1F, 0x6B, 0xB5);
    case FormControlOrigin::ai:
        return QColor(0x8E, 0x44, 0xAD);
    case FormControlOrigin::user:
        return QColor(0x2E, 0x8B, 0x57);
    }
    return QColor(0x80, 0x80, 0x80);
}

// Handed to the radio column as a plain function, as modeHint() is for the tooltips. A new mode
// needs a case in both and an entry in the options list in refreshActions(), or it can't be
// chosen.
QString modeLabel(ControlAiReviewPromptMode mode)
{
    switch (mode) {
    case ControlAiReviewPromptMode::expressionSemantics:
        return QStringLiteral("Логика выражений (краткий)");
    case ControlAiReviewPromptMode::coverageGaps:
        return QStringLiteral("Покрытие ячеек + черновики");
    case ControlAiReviewPromptMode::full:
        return QStringLiteral("Полный (+ методичка)");
    }
    return {};
}

QString modeHint(ControlAiReviewPromptMode mode)
{
    switch (mode) {
    case ControlAiReviewPromptMode::expressionSemantics:
        return QStringLiteral("Промпт: контекст, контроли с расшифровками имён "
                              "форм/таблиц. Без методички и "
                              "справочника ячеек.");
    case ControlAiReviewPromptMode::coverageGaps:
        return QStringLiteral("Промпт без методички: каталог затронутых таблиц, "
                              "непокрытые ячейки (если есть), "
                              "модель может предлагать новые контроли.");
    case ControlAiReviewPromptMode::full:
        return QStringLiteral("Все блоки как раньше: методичка, каталог таблиц, "
                              "непокрытые при однотипном "
                              "внутритабличном пакете.");
    }
    return {};
}

// The text can be selected with the mouse, so the label handles mouse events itself instead of
// passing them to its parent. That is why the verdict line, whose parent row reacts to clicks, is
// a plain QLabel and not made here.
QLabel *wrapped(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// A frame with the coloured stripe of an origin at its left edge.
class StripedRow : public QFrame {
public:
    // The background is painted from the palette's Window role, which a plain child widget does
    // only with autoFillBackground on. The bar needs its own palette, since otherwise it would
    // have no stripe colour to fill with.
    StripedRow(const QColor &background, const QColor &stripe, QWidget *parent)
        : QFrame(parent)
    {
        setObjectName(QStringLiteral("controlAiVerdictRow"));
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, background);
        setPalette(p);
        auto *outer = new QHBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->setSpacing(0);
        auto *bar = new QWidget(this);
        bar->setFixedWidth(4);
        bar->setAutoFillBackground(true);
        QPalette bp = bar->palette();
        bp.setColor(QPalette::Window, stripe);
        bar->setPalette(bp);
        outer->addWidget(bar);
        body = new QVBoxLayout;
        body->setContentsMargins(8, 6, 8, 6);
        outer->addLayout(body, 1);
    }
    // Owned by the outer layout; refreshResult() appends the verdict line, the replacements and
    // the suggested fix to it, top to bottom.
    QVBoxLayout *body;
};

} // namespace

ControlAiReviewScreen::ControlAiReviewScreen(std::shared_ptr<ControlAiReviewViewModel> viewModel,
                                             FormControlsScreenServices services, Push push, QWidget *parent)
    : QWidget(parent)
    , _vm(std::move(viewModel))
    , _services(std::move(services))
    , _push(std::move(push))
{
    setObjectName(QStringLiteral("controlAiReviewScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    auto *bar = new OrvantaBreadcrumbBar(this);
    bar->setTitle(QStringLiteral("ИИ: проверка контролей"));
    bar->setWindowLocation(QStringLiteral("ИИ: проверка контролей"));
    // Going back and going home are optional services. Calling an empty std::function throws, so
    // each is tested at the time of the click.
    bar->setOnBack([this] {
        if (_services.goBack)
            _services.goBack();
    });
    bar->setOnHome([this] {
        if (_services.goHome)
            _services.goHome();
    });
    layout->addWidget(bar);

    _stack = new QStackedWidget(this);
    auto *loading = new QWidget(_stack);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *busy = new QProgressBar(loading);
    // An equal minimum and maximum of 0 makes Qt show a moving busy bar without a percentage.
    busy->setRange(0, 0);
    busy->setMaximumWidth(240);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(busy, 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    auto *errorPage = new QWidget(_stack);
    auto *errorLayout = new QVBoxLayout(errorPage);
    _listError = new QLabel(errorPage);
    _listError->setAlignment(Qt::AlignCenter);
    _listError->setWordWrap(true);
    _retry = new QPushButton(QStringLiteral("Повторить"), errorPage);
    connect(_retry, &QPushButton::clicked, this, [this] { _vm->controls()->load(); });
    errorLayout->addStretch(1);
    errorLayout->addWidget(_listError);
    errorLayout->addWidget(_retry, 0, Qt::AlignCenter);
    errorLayout->addStretch(1);

    auto *ready = new QWidget(_stack);
    auto *readyLayout = new QVBoxLayout(ready);
    readyLayout->setContentsMargins(0, 0, 0, 0);
    auto *filterRow = new QHBoxLayout;
    _filterBar = new FormControlsFilterBar(_vm->controls(), true, ready);
    filterRow->addWidget(_filterBar, 1);
    _reload = new QToolButton(ready);
    _reload->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    _reload->setToolTip(QStringLiteral("Обновить список из БД"));
    connect(_reload, &QToolButton::clicked, this, [this] { _vm->controls()->load(); });
    filterRow->addWidget(_reload, 0, Qt::AlignTop);
    readyLayout->addLayout(filterRow);
    _hint = new QLabel(ready);
    _hint->setFont(scaledFont(_hint->font(), 0.9));
    readyLayout->addWidget(_hint);
    _error = new QLabel(ready);
    _error->setObjectName(QStringLiteral("controlAiError"));
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: #b3261e;"));
    readyLayout->addWidget(_error);
    _panes = new ControlAiReviewPanes(ready);
    QWidget *top = buildTopPane();
    QWidget *editor = buildEditorPane();
    // With a resizable widget the content takes the width of the viewport, so the long wrapped
    // labels in the result break into lines instead of running off to the right.
    _resultScroll = new QScrollArea;
    _resultScroll->setWidgetResizable(true);
    _panes->setPanes(top, editor, _resultScroll);
    readyLayout->addWidget(_panes, 1);

    // The order of these three calls fixes the page numbers that refresh() uses: 0 is loading, 1
    // is the list error and 2 is the ready page. Inserting a page before one of them means
    // changing the numbers there.
    _stack->addWidget(loading);
    _stack->addWidget(errorPage);
    _stack->addWidget(ready);
    layout->addWidget(_stack, 1);

    connect(_vm->controls(), &FormControlsViewModel::stateChanged, this, &ControlAiReviewScreen::refresh);
    connect(_vm.get(), &ControlAiReviewViewModel::stateChanged, this, &ControlAiReviewScreen::refresh);
    // The signals report only later changes, so the state that already exists is drawn by hand.
    // This must come after all the widgets are built, because refresh() touches the filter bar,
    // list, editor, actions and result.
    refresh();
}

ControlAiReviewScreen::~ControlAiReviewScreen()
{
    // The view model is held by a shared_ptr, so dropping this reference need not destroy it; it
    // is closed explicitly. refresh() tests isClosed() before it touches a widget.
    _vm->close();
}

// The list takes the free width and the actions sit in a scrolling column of fixed width beside
// it. The natural height of _actionsContent is reported to the panes through eventFilter(), which
// lets the top pane follow the column when its rows change.
QWidget *ControlAiReviewScreen::buildTopPane()
{
    auto *top = new QWidget;
    auto *row = new QHBoxLayout(top);
    row->setContentsMargins(0, 0, 0, 0);
    _list = new FormControlsDenseList(top);
    row->addWidget(_list, 1);
    auto *scroll = new QScrollArea(top);
    scroll->setWidgetResizable(true);
    scroll->setFixedWidth(300);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _actionsContent = new QWidget(scroll);
    _actionsContent->setObjectName(QStringLiteral("controlAiActions"));
    auto *col = new QVBoxLayout(_actionsContent);
    col->setContentsMargins(6, 4, 6, 4);
    // Both radio columns start empty; refreshActions() gives them their options, labels and
    // handlers.
    _target = new OrvantaCompactRadioColumn<bool>(_actionsContent);
    col->addWidget(_target);
    auto *modeTitle = new QLabel(QStringLiteral("Режим промпта"), _actionsContent);
    QFont bold = modeTitle->font();
    bold.setBold(true);
    modeTitle->setFont(bold);
    col->addWidget(modeTitle);
    _modes = new OrvantaCompactRadioColumn<ControlAiReviewPromptMode>(_actionsContent);
    col->addWidget(_modes);
    _methodologyHost = new QWidget(_actionsContent);
    _methodologyLayout = new QVBoxLayout(_methodologyHost);
    _methodologyLayout->setContentsMargins(0, 4, 0, 4);
    col->addWidget(_methodologyHost);
    // The action is copied into the click handler, so it lives as long as the connection and not
    // just as long as this function. The layout pointer is used only while the column is being
    // built. The button is returned so that refreshActions() can update it and button() can find
    // it.
    const auto addButton = [this, col](const QString &text, std::function<void()> action) {
        auto *b = new QPushButton(text, _actionsContent);
        connect(b, &QPushButton::clicked, this, [action] { action(); });
        col->addWidget(b);
        return b;
    };
    _showPrompt = addButton(QStringLiteral("Показать промпт"), [this] { showPrompt(); });
    // One button both starts and cancels. The running flag is read at the click and not captured,
    // so the handler stays right while refreshActions() changes the caption.
    _runButton = addButton(QStringLiteral("Запустить проверку"), [this] {
        if (_vm->state().running)
            _vm->cancel();
        else
            _vm->run();
    });
    _summary = new QLabel(_actionsContent);
    _summary->setAlignment(Qt::AlignCenter);
    _summary->setWordWrap(true);
    _summary->setFont(scaledFont(_summary->font(), 0.9));
    col->addWidget(_summary);
    _showAnswer = addButton(QStringLiteral("Показать ответ"), [this] { showAnswer(); });
    _pasteButton = addButton(QStringLiteral("Вставить ответ"), [this] { pasteAnswer(); });
    _catalogue = addButton(QStringLiteral("Справочник контролей"), [this] {
        if (_push)
            _push(QStringLiteral("/form-controls"), {});
    });
    col->addStretch(1);
    scroll->setWidget(_actionsContent);
    // The column's needed height changes when the summary or the methodology block appears, goes
    // or is refilled; the filter sees the resulting LayoutRequest and passes the new height on.
    _actionsContent->installEventFilter(this);
    row->addWidget(scroll);
    return top;
}

QWidget *ControlAiReviewScreen::buildEditorPane()
{
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    ControlEditor::Options options;
    options.title = QStringLiteral("Редактирование контроля");
    options.fadeLockedRelations = true;
    options.quickPreview = true;
    _editor = new ControlEditor(_vm->controls(), _services, options, scroll);
    connect(_editor, &ControlEditor::noticeRequested, this, &ControlAiReviewScreen::notice);
    auto *commands = new QHBoxLayout;
    // The two commands come back to this screen instead of going straight to the editor or list:
    // deletion has to pass the question in deleteConfirmed(), and both report their outcome
    // through notice().
    _editor->addEditCommands(commands, [this] { deleteConfirmed(); }, [this] { save(); });
    commands->addStretch(1);
    _editor->addRow(commands);
    scroll->setWidget(_editor);
    return scroll;
}

// Finds a button by its visible text, asking the editor first, so an editor button wins over an
// action button with the same caption. The run button's caption changes with the state: while a
// review runs it is found as «Отмена» and not as «Запустить проверку». Returns null when nothing
// matches.
QPushButton *ControlAiReviewScreen::button(const QString &text) const
{
    if (QPushButton *b = _editor->button(text))
        return b;
    for (QPushButton *b : {_showPrompt, _runButton, _showAnswer, _pasteButton, _catalogue})
        if (b->text() == text)
            return b;
    return nullptr;
}

// The single outlet for messages on this screen. Empty text is dropped here, so callers can pass
// on a message without testing it, and noticeShown is emitted only for text that was really shown.
void ControlAiReviewScreen::notice(const QString &text)
{
    if (text.isEmpty())
        return;
    OrvantaNotice::show(this, text, 4000);
    emit noticeShown(text);
}

// The signal must come before exec(), which blocks in its own event loop until the dialog closes;
// a listener told afterwards would find the dialog already finished. The cast is unchecked, so the
// argument has to be a QDialog.
int ControlAiReviewScreen::execDialog(QWidget *dialog)
{
    emit dialogOpened(dialog);
    return static_cast<QDialog *>(dialog)->exec();
}

// Empty in three cases: the list isn't ready, no record is being edited, or the edited record has
// no id yet. Callers that compare ids must treat empty as no match, as refreshResult() does.
std::optional<qint64> ControlAiReviewScreen::editingId() const
{
    const FormControlsReady *s = _vm->controls()->ready();
    const ControlRecord *r = s ? s->editingRecord() : nullptr;
    return r ? r->id : std::nullopt;
}

void ControlAiReviewScreen::setRelation(const QString &relation)
{
    _editor->setRelation(relation);
}

ControlAiEditorFields ControlAiReviewScreen::editorFields() const
{
    // Filled by position, so the order left, right, cycle, relation has to match the declaration
    // of ControlAiEditorFields. If two texts were swapped it would still compile.
    return {_editor->leftText(), _editor->rightText(), _editor->cyclText(), _editor->relation()};
}

void ControlAiReviewScreen::setEditorFields(const ControlAiEditorFields &f)
{
    _editor->setExpressions(f.left, f.right, f.cycl, f.relation);
}

// ---- state -----------------------------------------------------------------

void ControlAiReviewScreen::refresh()
{
    // Once the view model is closed, a late signal must not redraw anything.
    if (_vm->isClosed())
        return;
    const FormControlsState &state = _vm->controls()->state();
    if (const auto *error = std::get_if<FormControlsError>(&state)) {
        _listError->setText(error->message);
        _stack->setCurrentIndex(1);
        // The notice appears once per failure and not once per refresh. The flag stays set while
        // refreshes keep finding the error state, and the first refresh that finds another state
        // clears it, so a later failure is announced again.
        if (!_shownListError)
            notice(error->message);
        _shownListError = true;
        return;
    }
    _shownListError = false;
    const FormControlsReady *s = _vm->controls()->ready();
    // Neither an error nor ready data: the list is still loading.
    if (!s) {
        _stack->setCurrentIndex(0);
        return;
    }
    _stack->setCurrentIndex(2);
    const ControlAiReviewState &r = _vm->state();
    // While a review runs, the filter and the reload button are locked, so the set of listed
    // controls can't be changed through them in the middle of it.
    _filterBar->setState(*s, !r.running);
    _filterBar->setEnabled(!r.running);
    _reload->setEnabled(!r.running);
    _hint->setVisible(s->loadHint.has_value());
    _hint->setText(s->loadHint.value_or(QString()));
    _error->setVisible(r.error.has_value());
    _error->setText(r.error.value_or(QString()));

    // The list gets a complete set of inputs on each refresh and not a difference. With no record
    // being edited the anchor falls back to row 0. The handlers receive row positions in this same
    // controls list and pass them to the list view model.
    FormControlsDenseList::Inputs in;
    in.contentEpoch = s->contentEpoch;
    in.anchorSeed = s->editingIndex.value_or(0);
    in.controls = s->controls;
    in.editingIndex = s->editingIndex;
    in.markedIds = s->markedForDeleteIds;
    in.showAiOrigin = true;
    in.revealRequest = r.revealCounter;
    in.plainClick = [this](int i) { _vm->controls()->listRowPlainClick(i); };
    in.toggleClick = [this](int i) { _vm->controls()->listRowToggleMarkClick(i); };
    in.rangeClick = [this](int i, int a) { _vm->controls()->listRowRangeClick(i, a); };
    _list->setInputs(std::move(in));

    _editor->bind(*s);
    refreshActions();
    refreshResult();
}

void ControlAiReviewScreen::refreshActions()
{
    const ControlAiReviewState &r = _vm->state();
    // A column is rebuilt only when its choice moved: rebuilding it from its
    // own click would pull the row from under the click. While a review
    // runs both choices ignore clicks but are drawn as usual, not greyed.
    if (_shownTarget != r.onlyMarked) {
        _shownTarget = r.onlyMarked;
        OrvantaCompactRadioColumn<bool>::Config target;
        target.groupValue = r.onlyMarked;
        target.options = {false, true};
        target.labelOf = [](bool marked) {
            return marked ? QStringLiteral("Только отмеченные (Ctrl+клик)") : QStringLiteral("Все в списке по фильтру");
        };
        // The column isn't rebuilt when a review starts or ends, so the handler can't rely on a
        // captured flag and asks for the running state at the moment of the click. The mode column
        // below does the same.
        target.onChanged = [this](bool v) {
            if (!_vm->state().running)
                _vm->setOnlyMarked(v);
        };
        _target->setConfig(target);
    }
    if (_shownMode != r.mode) {
        _shownMode = r.mode;
        OrvantaCompactRadioColumn<ControlAiReviewPromptMode>::Config modes;
        modes.groupValue = r.mode;
        modes.options = {ControlAiReviewPromptMode::expressionSemantics, ControlAiReviewPromptMode::coverageGaps,
                         ControlAiReviewPromptMode::full};
        modes.labelOf = modeLabel;
        modes.tooltipOf = modeHint;
        modes.onChanged = [this](ControlAiReviewPromptMode m) {
            if (!_vm->state().running)
                _vm->setMode(m);
        };
        _modes->setConfig(modes);
    }
    // Only the full mode uses methodology documents. In the other modes the block is hidden and
    // refreshMethodology() isn't called, so a refresh doesn't ask for the document list either.
    _methodologyHost->setVisible(r.mode == ControlAiReviewPromptMode::full);
    if (r.mode == ControlAiReviewPromptMode::full)
        refreshMethodology();
    _showPrompt->setEnabled(!r.running);
    _runButton->setText(r.running ? QStringLiteral("Отмена") : QStringLiteral("Запустить проверку"));
    // When idle the button is enabled and starts a review. While one runs it means cancel, and it
    // is greyed out if canCancel() says that the current step can't be stopped.
    _runButton->setEnabled(!r.running || _vm->canCancel());
    _summary->setVisible(r.batchSummary.has_value());
    _summary->setText(r.batchSummary.value_or(QString()));
    _pasteButton->setEnabled(!r.running);
}

void ControlAiReviewScreen::refreshMethodology()
{
    const ControlAiReviewState &r = _vm->state();
    // The session function itself may be missing, and when present it may still return no session;
    // both count as having none. Without a session no list load is scheduled and the refresh
    // button stays disabled.
    const auto session = _vm->services().session ? _vm->services().session() : std::nullopt;
    if (session)
        _vm->scheduleMethodologyListLoad();
    // Rebuilt only when what it shows changes, so a click is never lost to a
    // rebuild.
    QString key = QStringLiteral("%1|%2|%3|").arg(r.methodologyLoaded).arg(r.running).arg(session.has_value());
    // The key joins everything that decides how the block looks. Loaded, idle, with a session,
    // files a.md and b.md and a.md ticked, it reads 1|0|1|a.md, b.md|a.md, with line breaks where
    // the commas stand. Anything new that the rows display must be added to it, or the block won't
    // be redrawn when that changes.
    for (const MethodologyFile &f : r.methodologyFiles)
        key += f.path + QLatin1Char('\n');
    key += QLatin1Char('|') + r.selectedMethodologyPaths.join(QLatin1Char('\n'));
    if (key == _methodologyKey)
        return;
    _methodologyKey = key;
    // takeAt() gives up the layout item but not its widget, so both are disposed of. The widget is
    // deleted later because this can run inside the click of a checkbox in that very row. It is
    // hidden at once so that the old rows don't show over the new ones until the event loop
    // removes them.
    while (QLayoutItem *item = _methodologyLayout->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    auto *head = new QWidget(_methodologyHost);
    auto *headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(QStringLiteral("Методички (.md)"), head);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    headRow->addWidget(title, 1);
    auto *refreshButton = new QToolButton(head);
    refreshButton->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    refreshButton->setToolTip(QStringLiteral("Обновить список"));
    refreshButton->setEnabled(!r.running && session.has_value());
    connect(refreshButton, &QToolButton::clicked, this, [this] { _vm->scheduleMethodologyListLoad(true); });
    headRow->addWidget(refreshButton);
    _methodologyLayout->addWidget(head);
    if (!r.methodologyLoaded) {
        _methodologyLayout->addWidget(new QLabel(QStringLiteral("Загрузка…"), _methodologyHost));
    } else if (r.methodologyFiles.isEmpty()) {
        _methodologyLayout->addWidget(wrapped(QStringLiteral("Нет .md методичек для года %1.")
                                                  .arg(session ? QString::number(session->year) : QStringLiteral("—")),
                                              _methodologyHost));
    } else {
        for (const MethodologyFile &f : r.methodologyFiles) {
            // The box and its name, the name in at most two lines: a click
            // on either ticks the document.
            auto *row = new QWidget(_methodologyHost);
            auto *rowLayout = new QHBoxLayout(row);
            rowLayout->setContentsMargins(0, 0, 0, 0);
            auto *box = new QCheckBox(row);
            const QString name = ControlAiReviewViewModel::basenameWithoutExt(f.name);
            box->setChecked(r.selectedMethodologyPaths.contains(f.path));
            box->setEnabled(!r.running);
            auto *label = new QLabel(row);
            label->setWordWrap(true);
            const QFontMetrics metrics = label->fontMetrics();
            // Allows text for two lines of 220 pixels, less four average characters, because word
            // wrap rarely fills the first line completely. With an average width of 7 pixels that
            // is 440 - 28 = 412. The height limit below cuts off a third line if the name wraps
            // badly, and the tooltip keeps the full name.
            label->setText(metrics.elidedText(name, Qt::ElideRight, 2 * 220 - metrics.averageCharWidth() * 4));
            label->setMaximumHeight(2 * metrics.lineSpacing() + 2);
            label->setToolTip(name);
            label->setEnabled(!r.running);
            const QString path = f.path;
            // clicked() is emitted for user clicks only, so the setChecked() above can't toggle
            // the selection back. The path is copied, since the file list it came from may be
            // replaced before the click.
            connect(box, &QCheckBox::clicked, this, [this, path] { _vm->toggleMethodology(path); });
            // A QLabel has no click signal. The property marks the label for eventFilter() and
            // carries the path to toggle.
            label->setProperty("controlAiMethodologyPath", path);
            label->installEventFilter(this);
            rowLayout->addWidget(box, 0, Qt::AlignTop);
            rowLayout->addWidget(label, 1);
            _methodologyLayout->addWidget(row);
        }
    }
    auto *open = new QPushButton(QStringLiteral("Открыть конвертацию"), _methodologyHost);
    open->setEnabled(!r.running);
    QPointer<ControlAiReviewScreen> self(this);
    connect(open, &QPushButton::clicked, this, [this, self] {
        // The inner callback is handed to the navigation and may run after this screen has been
        // destroyed, so it goes through the QPointer. It forces a fresh load, because a conversion
        // may have added documents in the meantime.
        if (_push)
            _push(QStringLiteral("/methodology-conversion"), [self] {
                if (self)
                    self->_vm->scheduleMethodologyListLoad(true);
            });
    });
    _methodologyLayout->addWidget(open);
}

bool ControlAiReviewScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _actionsContent && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Resize)) {
        // The filter runs before the widget has handled the event, so the measuring waits for the
        // next turn of the event loop. That also keeps the relayout, which may resize this same
        // widget, out of its own resize event. sizeHint() is used and not height(), because the
        // scroll area stretches the content to the viewport and height() would just echo the pane.
        // The event itself goes on to its normal handling.
        QTimer::singleShot(0, this, [this] { _panes->setActionsHeight(_actionsContent->sizeHint().height()); });
    }
    if (event->type() == QEvent::MouseButtonRelease && watched->property("controlAiMethodologyPath").isValid()) {
        // The toggle is deferred because it can rebuild the block that holds the clicked label,
        // which must not happen while the label's event is still being delivered. While a review
        // runs the click is swallowed without effect.
        if (!_vm->state().running) {
            const QString path = watched->property("controlAiMethodologyPath").toString();
            QTimer::singleShot(0, this, [this, path] { _vm->toggleMethodology(path); });
        }
        return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && watched->property("controlAiReviewIndex").isValid()) {
        const int index = watched->property("controlAiReviewIndex").toInt();
        const auto &result = _vm->state().result;
        // The index was stored when the row was drawn, so it is checked against the present
        // result. The review is then copied, because the deferred call may come after the result
        // has been replaced.
        if (result && index >= 0 && index < result->controls.size()) {
            const ControlAiControlReview review = result->controls[index];
            QTimer::singleShot(0, this, [this, review] { openReview(review); });
        }
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- the result pane -------------------------------------------------------

void ControlAiReviewScreen::refreshResult()
{
    const ControlAiReviewState &r = _vm->state();
    const FormControlsReady *s = _vm->controls()->ready();
    // The new content is built without a parent and put into the scroll area at the end, which
    // then owns it. The cases are tried in order: a running review hides any earlier result, then
    // comes the state without a result, then the result itself.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("controlAiResult"));
    auto *col = new QVBoxLayout(content);
    col->setContentsMargins(8, 6, 8, 6);
    if (r.running) {
        auto *box = new QWidget(content);
        box->setMinimumWidth(360);
        box->setMaximumWidth(440);
        auto *boxLayout = new QVBoxLayout(box);
        auto *bar = new QProgressBar(box);
        bar->setTextVisible(false);
        // A fraction from 0 to 1 is shown in thousandths, so 0.375 becomes 375 of 1000. A missing
        // value or one outside that range gives the moving busy bar instead.
        if (r.progress && *r.progress >= 0 && *r.progress <= 1) {
            bar->setRange(0, 1000);
            bar->setValue(int(*r.progress * 1000));
        } else {
            bar->setRange(0, 0);
        }
        boxLayout->addWidget(bar);
        auto *text =
            new QLabel(r.progressText.trimmed().isEmpty() ? QStringLiteral("Обработка…") : r.progressText, box);
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        boxLayout->addWidget(text);
        if (r.batchSummary) {
            auto *summary = new QLabel(*r.batchSummary, box);
            summary->setAlignment(Qt::AlignCenter);
            boxLayout->addWidget(summary);
        }
        col->addStretch(1);
        col->addWidget(box, 0, Qt::AlignHCenter);
        col->addStretch(1);
    } else if (!r.result) {
        // An answer without a parsed result is shown as it came, in a fixed-width font. The
        // starting hint appears only if there is no error either; with an error the pane stays
        // blank, since the text already stands in the label above the panes.
        if (!r.rawAnswer.isEmpty()) {
            auto *raw = wrapped(r.rawAnswer, content);
            raw->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
            col->addWidget(raw);
            col->addStretch(1);
        } else if (!r.error) {
            auto *hint = wrapped(QStringLiteral("Нажмите «Запустить проверку» или «Вставить "
                                                "ответ». При отключённом "
                                                "ИИ будет собран только текст промпта."),
                                 content);
            hint->setAlignment(Qt::AlignCenter);
            col->addStretch(1);
            col->addWidget(hint);
            col->addStretch(1);
        } else {
            col->addStretch(1);
        }
    } else {
        const ControlAiReviewResult &result = *r.result;
        int okCount = 0;
        for (const ControlAiControlReview &c : result.controls)
            okCount += c.verdict == ControlAiVerdict::ok ? 1 : 0;
        auto *head = new QHBoxLayout;
        auto *title = new QLabel(QStringLiteral("Результат"), content);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        head->addWidget(title, 1);
        auto *showAll = new QCheckBox(content);
        showAll->setObjectName(QStringLiteral("controlAiShowAll"));
        // Counts what the filter hides: with five reviews of which three are ok, the box says that
        // 3 are hidden and two rows follow. Once all are shown, the count is dropped.
        showAll->setText(!r.showAll && okCount >= 1 ? QStringLiteral("Показывать все (скрыто ok: %1)").arg(okCount)
                                                    : QStringLiteral("Показывать все"));
        showAll->setChecked(r.showAll);
        // Connected after setChecked(), so drawing the box doesn't count as a change by the user.
        // The call is deferred because the state change leads to a rebuild that discards this very
        // box.
        connect(showAll, &QCheckBox::toggled, this,
                [this](bool on) { QTimer::singleShot(0, this, [this, on] { _vm->setShowAll(on); }); });
        head->addWidget(showAll);
        col->addLayout(head);
        col->addWidget(wrapped(QStringLiteral("Кликните строку — откроется в редакторе. "
                                              "Кнопкой «Применить» рядом с "
                                              "предложением заменяется фрагмент в текущем "
                                              "поле редактора (Сохранение "
                                              "— вручную)."),
                               content));
        const std::optional<qint64> editing = editingId();
        const QColor surface = palette().color(QPalette::Base);
        int shown = 0;
        for (const ControlAiControlReview &review : result.controls) {
            if (!r.showAll && review.verdict == ControlAiVerdict::ok)
                continue;
            ++shown;
            const FormControlOrigin origin =
                ControlAiReviewViewModel::originForReview(review, s ? s->controls : QList<ControlRecord>());
            auto *row = new StripedRow(verdictBackground(review.verdict, surface), originStripe(origin), content);
            // A review may have no control id and a new record has none either, and two empty
            // optionals compare equal. The first test keeps such a pair from counting as a match.
            // A review of id 17 is thus applicable only while record 17 is in the editor.
            const bool applicable = review.controlId && review.controlId == editing;
            auto *first = new QWidget(row);
            auto *firstRow = new QHBoxLayout(first);
            firstRow->setContentsMargins(0, 0, 0, 0);
            auto *icon = new QLabel(first);
            icon->setPixmap(style()->standardIcon(verdictIcon(review.verdict)).pixmap(16, 16));
            firstRow->addWidget(icon, 0, Qt::AlignTop);
            auto *link = new QLabel(first);
            link->setPixmap(style()
                                ->standardIcon(review.controlId ? QStyle::SP_ArrowRight : QStyle::SP_DialogCancelButton)
                                .pixmap(14, 14));
            firstRow->addWidget(link, 0, Qt::AlignTop);
            auto *text = new QLabel(
                QStringLiteral("id=") + (review.controlId ? QString::number(*review.controlId) : QStringLiteral("—"))
                    + QStringLiteral(" [") + originLabel(origin) + QStringLiteral("] ")
                    + ControlAiReviewViewModel::verdictName(review.verdict) + QStringLiteral(": ") + review.rationale,
                first);
            text->setObjectName(QStringLiteral("controlAiVerdictLine"));
            text->setWordWrap(true);
            firstRow->addWidget(text, 1);
            // Only a row with an id can be opened. The filter sits on the verdict line and not on
            // the whole row, so pressing an apply button or selecting text in a suggestion doesn't
            // open the control.
            if (review.controlId) {
                first->setCursor(Qt::PointingHandCursor);
                first->installEventFilter(this);
                // The position in the full list, including reviews skipped as ok. With verdicts
                // ok, suspicious, ok, invalid and the ok ones hidden, the two visible rows carry 1
                // and 3. The subtraction works only because the loop holds a reference into the
                // list; a copy of the element would break it.
                first->setProperty("controlAiReviewIndex", int(&review - result.controls.data()));
            }
            row->body->addWidget(first);
            for (int i = 0; i < review.fieldReplacements.size(); ++i) {
                const ControlAiFieldReplacement &f = review.fieldReplacements[i];
                auto *line = new QHBoxLayout;
                line->setContentsMargins(24, 0, 0, 0);
                QString t = QStringLiteral("[%1] «%2» → «%3»").arg(f.side, f.fromOperand, f.toOperandSuggestion);
                if (!f.rationale.isEmpty())
                    t += QLatin1Char('\n') + f.rationale;
                line->addWidget(wrapped(t, row), 1);
                auto *apply = new QPushButton(QStringLiteral("Применить"), row);
                apply->setEnabled(applicable);
                // The handler owns its copy of the review, so the index i stays valid for it even
                // if the state gets a new result before the click.
                const ControlAiControlReview copy = review;
                connect(apply, &QPushButton::clicked, this, [this, copy, i] { applyReplacement(copy, i); });
                line->addWidget(apply, 0, Qt::AlignTop);
                row->body->addLayout(line);
            }
            if (review.suggestedFix) {
                const ControlAiSuggestedFix &fix = *review.suggestedFix;
                auto *frame = new QFrame(row);
                frame->setFrameShape(QFrame::StyledPanel);
                auto *fixLayout = new QVBoxLayout(frame);
                auto *fixHead = new QHBoxLayout;
                auto *wand = new QLabel(frame);
                wand->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(14, 14));
                fixHead->addWidget(wand);
                auto *fixTitle = new QLabel(QStringLiteral("Предложенная исправленная формула"), frame);
                QFont semi = fixTitle->font();
                semi.setWeight(QFont::DemiBold);
                fixTitle->setFont(semi);
                fixHead->addWidget(fixTitle, 1);
                auto *apply = new QPushButton(QStringLiteral("Применить в редактор"), frame);
                apply->setEnabled(applicable);
                const ControlAiControlReview copy = review;
                connect(apply, &QPushButton::clicked, this, [this, copy] { applyFix(copy); });
                fixHead->addWidget(apply);
                fixLayout->addLayout(fixHead);
                const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
                // The four pairs form one initializer list, so all four values must have the same
                // optional type. A part that is missing or empty gets no line: a fix that gives
                // only a right side shows one line.
                for (const auto &[label, value] : {std::pair{QStringLiteral("Левое:"), fix.leftExpression},
                                                   std::pair{QStringLiteral("Знак:"), fix.relation},
                                                   std::pair{QStringLiteral("Правое:"), fix.rightExpression},
                                                   std::pair{QStringLiteral("Цикл:"), fix.cycl}}) {
                    if (!value || value->isEmpty())
                        continue;
                    auto *line = new QHBoxLayout;
                    auto *l = new QLabel(label, frame);
                    l->setFont(semi);
                    auto *v = wrapped(*value, frame);
                    v->setFont(mono);
                    line->addWidget(l);
                    line->addWidget(v, 1);
                    fixLayout->addLayout(line);
                }
                if (!fix.rationale.isEmpty())
                    fixLayout->addWidget(wrapped(fix.rationale, frame));
                auto *indent = new QHBoxLayout;
                indent->setContentsMargins(24, 0, 0, 0);
                indent->addWidget(frame);
                row->body->addLayout(indent);
            }
            col->addWidget(row);
        }
        // Shown only when the pane would otherwise be empty. With the filter on, it explains that
        // the ok reviews are hidden; with all shown, there really are no rows.
        if (shown == 0 && result.suggestedNewControls.isEmpty())
            col->addWidget(wrapped(r.showAll ? QStringLiteral("Нет строк результата.")
                                             : QStringLiteral("Нет предложений (все проверки ok). Включите «Показывать "
                                                              "все», чтобы увидеть их."),
                                   content));
        if (!result.suggestedNewControls.isEmpty()) {
            auto *t = new QLabel(QStringLiteral("Предложенные новые контроли"), content);
            QFont b = t->font();
            b.setBold(true);
            t->setFont(b);
            col->addWidget(t);
            for (int i = 0; i < result.suggestedNewControls.size(); ++i) {
                const ControlAiSuggestedControl &p = result.suggestedNewControls[i];
                // The proposal is validated on each redraw. A problem is printed under it and
                // disables its draft button, so only a proposal without one can be saved from
                // here.
                const std::optional<QString> problem = _vm->proposalProblem(p);
                auto *frame = new QFrame(content);
                frame->setObjectName(QStringLiteral("controlAiProposal"));
                frame->setFrameShape(QFrame::StyledPanel);
                auto *pl = new QVBoxLayout(frame);
                QString line = QStringLiteral("[%1] %2 / %3: %4 %5 %6")
                                   .arg(p.kind, p.formName.value_or(QStringLiteral("—")),
                                        p.tableName.value_or(QStringLiteral("—")), p.leftExpression, p.relation,
                                        p.rightExpression);
                if (!p.cycl.isEmpty())
                    line += QStringLiteral("  цикл: ") + p.cycl;
                pl->addWidget(wrapped(line, frame));
                if (!p.comment.isEmpty())
                    pl->addWidget(wrapped(p.comment, frame));
                if (problem) {
                    auto *err = wrapped(QStringLiteral("Валидатор: ") + *problem, frame);
                    err->setStyleSheet(QStringLiteral("color: #b3261e;"));
                    pl->addWidget(err);
                }
                auto *draft = new QPushButton(QStringLiteral("Создать черновик"), frame);
                draft->setEnabled(!problem);
                // Unlike the apply buttons, this captures only the position, and saveProposal()
                // looks the proposal up in the state that holds at the click.
                connect(draft, &QPushButton::clicked, this, [this, i] { saveProposal(i); });
                pl->addWidget(draft, 0, Qt::AlignLeft);
                col->addWidget(frame);
            }
        }
        col->addStretch(1);
    }
    // Read before the swap, because taking the old content out resets the scroll bar.
    const int scroll = _resultScroll->verticalScrollBar() ? _resultScroll->verticalScrollBar()->value() : 0;
    // takeWidget() returns ownership to the caller. Deletion is deferred, since this rebuild may
    // have been started by a button inside the old content.
    if (QWidget *old = _resultScroll->takeWidget())
        old->deleteLater();
    _resultScroll->setWidget(content);
    // Points the two lookup functions below at the new content, so they don't find widgets of the
    // old one that is still waiting for deletion.
    _resultContent = content;
    QPointer<QScrollArea> area(_resultScroll);
    // The new content hasn't been laid out yet, so the bar's range is too short and setting the
    // position now would clamp it. By the next turn of the event loop the range is known; if the
    // new content is shorter than before, the bar stops at its end.
    QTimer::singleShot(0, this, [area, scroll] {
        if (area)
            area->verticalScrollBar()->setValue(scroll);
    });
}

// Gives all non-empty label texts first and the checkbox captions after them, so the order isn't
// that on the screen. Labels that hold only an icon have no text and are left out.
QStringList ControlAiReviewScreen::resultTexts() const
{
    QStringList out;
    if (!_resultContent)
        return out;
    for (const QLabel *l : _resultContent->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            out.append(l->text());
    for (const QCheckBox *b : _resultContent->findChildren<QCheckBox *>())
        out.append(b->text());
    return out;
}

// Returns a list because captions repeat: there is one «Применить» for each field replacement
// shown. Disabled buttons are included, so a caller has to check whether the one it picks is
// enabled.
QList<QPushButton *> ControlAiReviewScreen::resultButtons(const QString &text) const
{
    QList<QPushButton *> out;
    if (!_resultContent)
        return out;
    for (QPushButton *b : _resultContent->findChildren<QPushButton *>())
        if (b->text() == text)
            out.append(b);
    return out;
}

// ---- result actions
// ----------------------------------------------------------

void ControlAiReviewScreen::openReview(const ControlAiControlReview &review)
{
    if (!review.controlId)
        return;
    QPointer<ControlAiReviewScreen> self(this);
    // The message is optional, and only a present one is shown.
    _vm->focusReview(review, [self](const std::optional<QString> &m) {
        if (self && m)
            self->notice(*m);
    });
}

void ControlAiReviewScreen::applyFix(const ControlAiControlReview &review)
{
    if (!review.suggestedFix)
        return;
    // The fields are a snapshot that the view model edits in place. They go back to the editor
    // only if the fix was applied, so a refusal leaves the user's text alone, and the message
    // explains the outcome in both cases. The edited id is read now and not when the button was
    // drawn. Nothing is saved here; the user does that with the editor's own command.
    ControlAiEditorFields fields = editorFields();
    const ControlAiApplyOutcome o =
        ControlAiReviewViewModel::applySuggestedFix(review, *review.suggestedFix, editingId(), fields);
    if (o.applied)
        setEditorFields(fields);
    notice(o.message);
}

void ControlAiReviewScreen::applyReplacement(const ControlAiControlReview &review, int index)
{
    // The index counts within the review passed in, not within the current result. From there on
    // the steps are those of applyFix(), for one operand instead of a whole formula.
    if (index < 0 || index >= review.fieldReplacements.size())
        return;
    ControlAiEditorFields fields = editorFields();
    const ControlAiApplyOutcome o =
        ControlAiReviewViewModel::applyFieldReplacement(review, review.fieldReplacements[index], editingId(), fields);
    if (o.applied)
        setEditorFields(fields);
    notice(o.message);
}

void ControlAiReviewScreen::saveProposal(int index)
{
    const auto &r = _vm->state().result;
    // The result may have gone or become shorter since the button was drawn, so both are checked
    // before the proposal is read.
    if (!r || index < 0 || index >= r->suggestedNewControls.size())
        return;
    QPointer<ControlAiReviewScreen> self(this);
    _vm->saveSuggestedAsDraft(r->suggestedNewControls[index], [self](const QString &m) {
        if (self)
            self->notice(m);
    });
}

// ---- dialogs
// -----------------------------------------------------------------

void ControlAiReviewScreen::showPrompt()
{
    QPointer<ControlAiReviewScreen> self(this);
    // The prompt is delivered through a callback, which may come after the screen has gone. The
    // dialog runs inside that callback, so the view model gets control back from it only when the
    // user closes the dialog. With no batches there is nothing to display, and a notice takes its
    // place.
    _vm->preparePrompt([self](const ControlAiPromptWork &work) {
        if (!self)
            return;
        if (work.userBatches.isEmpty())
            return self->notice(QStringLiteral("Промпт пуст."));
        ControlAiPromptDialog dialog(work.systemPrompt, work.userBatches, self);
        connect(&dialog, &ControlAiPromptDialog::copied, self, [self](const QString &m) { self->notice(m); });
        self->execDialog(&dialog);
    });
}

void ControlAiReviewScreen::showAnswer()
{
    const QString text = _vm->answerText();
    if (text.isEmpty())
        return notice(QStringLiteral("Нет ответа для просмотра (сначала выполните "
                                     "проверку или дождитесь результата)."));
    ControlAiAnswerDialog dialog(text, this);
    execDialog(&dialog);
}

void ControlAiReviewScreen::pasteAnswer()
{
    // The button is disabled during a review, but this method can also be reached by another call,
    // so the state is checked again. An answer pasted now would compete with the one being
    // awaited.
    if (_vm->state().running)
        return;
    // A weak pointer, so the open dialog doesn't keep the view model alive. If it has gone, the
    // dialog gets a default outcome instead of a call through a dead pointer.
    QPointer<ControlAiReviewViewModel> vm(_vm.get());
    ControlAiPasteDialog dialog(
        _vm->state().rawAnswer,
        [vm](const QString &text) {
            if (!vm)
                return ControlAiReviewViewModel::PasteOutcome{};
            return vm->pasteAnswer(text);
        },
        this);
    connect(&dialog, &ControlAiPasteDialog::notice, this, &ControlAiReviewScreen::notice);
    // The success message is read only after the dialog was accepted; closing it in another way
    // says nothing here. Messages during the dialog arrive through the connection above.
    if (execDialog(&dialog) == QDialog::Accepted)
        notice(dialog.successMessage());
}

// ---- editor
// ------------------------------------------------------------------

void ControlAiReviewScreen::save()
{
    QPointer<ControlAiReviewScreen> self(this);
    _editor->save([self](const FormControlsViewModel::Message &m) {
        if (self && m)
            self->notice(*m);
    });
}

void ControlAiReviewScreen::deleteConfirmed()
{
    // Without a way to ask, nothing is deleted: the question is a condition and not a courtesy.
    if (!_services.ask)
        return;
    const auto answer = _services.ask(this, QStringLiteral("Удаление"), QStringLiteral("Удалить отмеченные записи?"),
                                      {QStringLiteral("Отмена"), QStringLiteral("Удалить")});
    // The options count from 0, so 1 is «Удалить». Any other answer leaves the records alone; if
    // the options are reordered, this number has to change with them.
    if (answer != 1)
        return;
    QPointer<ControlAiReviewScreen> self(this);
    _vm->controls()->deleteMarked([self](const FormControlsViewModel::Message &m) {
        if (self && m)
            self->notice(*m);
    });
}

// This and the three methods below only pass the call to the editor. paste() is the editor's own
// command and has nothing to do with pasteAnswer(), which takes in a model's answer.
void ControlAiReviewScreen::normalize()
{
    _editor->normalize();
}

void ControlAiReviewScreen::copy()
{
    _editor->copy();
}

void ControlAiReviewScreen::paste()
{
    _editor->paste();
}

void ControlAiReviewScreen::generateComment()
{
    _editor->generateComment();
}
