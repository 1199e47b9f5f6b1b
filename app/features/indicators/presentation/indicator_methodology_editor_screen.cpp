/*
 * Builds the editing screen for one methodology's table and turns user actions into calls on the
 * view model. The view model's state comes back through render, which picks a page of the stacked
 * body and, when the state is ready, copies it to _shown and fills the grid. Selecting a cell sets
 * _selection, from which the edit field, the save button, the menu commands and the scoped replace
 * take their target. Edits follow the opposite path: save, insertRow, deleteRow and the like call
 * the view model, and the screen redraws when stateChanged arrives. Deletions go through the
 * replaceable confirm function first.
 */
#include "features/indicators/presentation/indicator_methodology_editor_screen.h"

#include "core/router/orvanta_router.h"
#include "features/indicators/presentation/indicator_methodology_editor_grid.h"
#include "shared/app/app_context.h"
#include "shared/presentation/dropdown/orvanta_dropdown_button.h"
#include "shared/presentation/formula_decode/formula_decode_binder.h"
#include "shared/presentation/formula_decode/formula_decode_panel.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/app/repository_builder.h"
#include "shared/services/formula/formula_decoder.h"
#include "shared/services/logging/app_logger.h"
#include "shared/presentation/dialogs/orvanta_destructive_question.h"
#include "shared/presentation/font_scale.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kTag = QStringLiteral("Indicators");

// Wraps the content in a new page with equal stretch above and below, so it stays in the middle at
// any height. The page has no parent yet; the stacked widget it is added to takes ownership.
QWidget *centred(QWidget *content)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->addStretch(1);
    layout->addWidget(content, 0, Qt::AlignCenter);
    layout->addStretch(1);
    return page;
}

QFrame *line(bool vertical)
{
    auto *f = new QFrame;
    f->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    f->setFrameShadow(QFrame::Sunken);
    return f;
}

// Condenses the titles, sizes and formulas into one number, so renderBody can tell whether a new
// state brought different data. Each step feeds the previous hash back in as the seed, so the
// order of the lists counts too. Changing one row's size from 72 to 90, for instance, gives a
// different input and so in practice a different result.
size_t dataSignatureOf(const IndicatorEditorReady &r)
{
    size_t h = 0;
    for (const QList<IndicatorAxisTitle> *list : {&r.rowTitles, &r.columnTitles})
        for (const IndicatorAxisTitle &t : *list)
            h = qHashMulti(h, t.id, t.title, t.size);
    // value_or turns a missing formula into an empty string, so has_value is hashed as well;
    // otherwise a cell without a formula and a cell holding an empty one would contribute the same
    // values.
    for (const IndicatorFormulaCell &c : r.formulas)
        h = qHashMulti(h, c.row, c.column, c.formula.value_or(QString()), c.formula.has_value());
    return h;
}

// The edit field activates the decode binder when it is clicked.
class ActivateOnPress : public QObject {
public:
    ActivateOnPress(QObject *parent, std::function<void()> onPress) : QObject(parent), _onPress(std::move(onPress)) {}
    // Runs the callback on a mouse press or on gaining focus, which also covers reaching the field
    // with the keyboard.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn)
            _onPress();
        // Returning false lets the event go on to the watched widget; returning true would swallow
        // it, and the field would lose its normal focus and click handling.
        return false;
    }

private:
    std::function<void()> _onPress;
};

} // namespace

// Assembles the widgets, wires the signals and draws the first state. Several member widgets are
// created without a parent here and get one when the layouts below take them in, so a widget
// dropped from the layouts would no longer be freed with the screen.
IndicatorMethodologyEditorScreen::IndicatorMethodologyEditorScreen(std::shared_ptr<const AppContext> context,
                                                                   IndicatorEditorViewModel *viewModel,
                                                                   qint64 methodologyId, QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _viewModel(viewModel), _methodologyId(methodologyId),
      _breadcrumb(new OrvantaBreadcrumbBar(this)), _body(new QStackedWidget(this)), _error(new QLabel),
      _menu(new OrvantaMenuBarRow), _grid(new IndicatorMethodologyEditorGrid), _selectionLabel(new QLabel),
      _edit(new QPlainTextEdit), _save(new QPushButton(QStringLiteral("Сохранить"))), _search(new QLineEdit),
      _replace(new QLineEdit), _scopeBox(new OrvantaDropdownButton<IndicatorFormulaReplaceScope>),
      _decodePanel(new FormulaDecodePanel)
{
    // The screen becomes the Qt parent of the view model, so the model is deleted together with
    // the screen and must not be deleted elsewhere or shared with a screen that lives longer.
    _viewModel->setParent(this);
    // The default confirmation opens a question dialog and passes onYes to it. The member is
    // public and can be replaced after construction; a replacement must call onYes itself for the
    // deletion to go ahead.
    confirm = [this](const QString &title, const QString &text, std::function<void()> onYes) {
        openOrvantaDestructiveQuestion(this, {title, text, QStringLiteral("Отмена"), QStringLiteral("Удалить")},
                                       std::move(onYes));
    };

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _breadcrumb->setTitle(QStringLiteral("Показатели: редактор"));
    // The router is looked up at the time of navigation, not stored, and the lambda gives null
    // when the screen has no context.
    _breadcrumb->navigateWithRouter([this] { return _context ? _context->router() : nullptr; });
    _breadcrumb->setOnBack([this] {
        OrvantaRouter *router = _context ? _context->router() : nullptr;
        if (!router)
            return;
        // When the screen is the first entry in the navigation stack there is nothing to pop, so
        // going back opens the list route instead of leaving the user stuck here.
        if (router->canPop())
            router->pop();
        else
            router->go(QStringLiteral("/indicator-methodologies"));
    });
    layout->addWidget(_breadcrumb);

    auto *bar = new QProgressBar;
    // A range of 0 to 0 makes QProgressBar show a busy animation without a percentage.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(160, 8);
    // The order of the addWidget calls on _body fixes the page numbers: 0 loading, 1 error, 2 no
    // axes, 3 editor. render, renderBody and the name list in bodyKind rely on these numbers, so a
    // page added in between means changing all three.
    _body->addWidget(centred(bar));
    _error->setWordWrap(true);
    _body->addWidget(centred(_error));
    _body->addWidget(centred(new QLabel(QStringLiteral("Нет осей таблицы"))));

    auto *editor = new QWidget;
    auto *el = new QVBoxLayout(editor);
    el->setContentsMargins(0, 0, 0, 0);
    el->setSpacing(0);
    el->addWidget(_menu);
    auto *gridBox = new QWidget;
    auto *gl = new QVBoxLayout(gridBox);
    gl->setContentsMargins(0, 0, 12, 12);
    gl->addWidget(_grid);
    el->addWidget(gridBox, 1);
    el->addWidget(line(false));

    auto *band = new QWidget;
    auto *bl = new QHBoxLayout(band);
    bl->setContentsMargins(8, 4, 8, 4);
    auto *editSection = new QWidget;
    auto *es = new QVBoxLayout(editSection);
    es->setContentsMargins(0, 0, 0, 0);
    _selectionLabel->setFont(scaledFont(_selectionLabel->font(), 0.9));
    _selectionLabel->setStyleSheet(QStringLiteral("color: palette(mid);"));
    es->addWidget(_selectionLabel);
    _edit->setPlaceholderText(QStringLiteral("Выберите ячейку в таблице выше"));
    _edit->setObjectName(QStringLiteral("indicatorFormulaEdit"));
    es->addWidget(_edit, 1);
    auto *saveRow = new QHBoxLayout;
    saveRow->addStretch(1);
    saveRow->addWidget(_save);
    es->addLayout(saveRow);
    bl->addWidget(editSection, 3);
    bl->addWidget(line(true));
    auto *replaceSection = new QWidget;
    auto *rs = new QVBoxLayout(replaceSection);
    rs->setContentsMargins(0, 0, 0, 0);
    auto *heading = new QLabel(QStringLiteral("Поиск и замена"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    rs->addWidget(heading);
    _search->setPlaceholderText(QStringLiteral("Найти"));
    _replace->setPlaceholderText(QStringLiteral("Заменить на"));
    rs->addWidget(_search);
    rs->addWidget(_replace);
    auto *scopeRow = new QHBoxLayout;
    scopeRow->addWidget(new QLabel(QStringLiteral("Область:")));
    // The initial choice matches the default value of _scope. The callback stores later choices,
    // and replaceAll reads _scope rather than asking the dropdown.
    _scopeBox->setup(IndicatorFormulaReplaceScope::allFormulasInTable,
                     {{IndicatorFormulaReplaceScope::allFormulasInTable, QStringLiteral("Во всей таблице")},
                      {IndicatorFormulaReplaceScope::selectedColumn, QStringLiteral("Текущий столбец")},
                      {IndicatorFormulaReplaceScope::selectedRow, QStringLiteral("Текущая строка")}},
                     [this](const IndicatorFormulaReplaceScope &scope) { _scope = scope; });
    scopeRow->addWidget(_scopeBox, 1);
    rs->addLayout(scopeRow);
    rs->addStretch(1);
    auto *replaceButton = new QPushButton(QStringLiteral("Заменить"));
    rs->addWidget(replaceButton);
    bl->addWidget(replaceSection, 2);
    el->addWidget(band, 1);
    _decodePanel->setPanelHeight(110);
    el->addWidget(_decodePanel, 1);
    _body->addWidget(editor);
    layout->addWidget(_body, 1);

    // Nothing is selected at the start, so there is no target to edit or save;
    // setEditTextFromSelection enables both widgets once a cell is chosen.
    _save->setEnabled(false);
    _edit->setEnabled(false);
    connect(_save, &QPushButton::clicked, this, &IndicatorMethodologyEditorScreen::save);
    connect(replaceButton, &QPushButton::clicked, this, &IndicatorMethodologyEditorScreen::replaceAll);
    connect(_grid, &IndicatorMethodologyEditorGrid::cellSelected, this, &IndicatorMethodologyEditorScreen::select);
    connect(_grid, &IndicatorMethodologyEditorGrid::cellContextMenu, this,
            [this](const MethodologyCellRef &ref, const QPoint &pos) { openContextMenu(ref, pos); });
    // Stores a column width dragged in the grid. The view model takes title and size in one call,
    // so the present title is sent along unchanged; leaving it out would overwrite it.
    connect(_grid, &IndicatorMethodologyEditorGrid::columnWidthChanged, this, [this](int position, qint64 width) {
        const IndicatorEditorReady *r = _viewModel->ready();
        if (!r)
            return;
        const MethodologyAxesForDisplay axes = methodologyAxesForDisplay(r->rowTitles, r->columnTitles);
        // Position 0 is the header column, stored as the title of column axis 0. That title may
        // not exist yet, in which case an empty text is stored with the width.
        if (position == 0) {
            const IndicatorAxisTitle *t = title(IndicatorTitleAxisType::column, 0);
            _viewModel->upsertAxisTitle(_methodologyId, IndicatorTitleAxisType::column, 0, t ? t->title : QString(),
                                        width, [this](const auto &e) { failed(e); });
        } else if (position <= axes.dataColumns.size()) {
            // Data columns are counted from position 1 in the grid but from 0 in the list, so
            // position 2 reads dataColumns[1]. The axis index comes from the title itself and need
            // not equal the position. Positions past the last data column are ignored by the check
            // above.
            const IndicatorAxisTitle &t = axes.dataColumns[position - 1];
            _viewModel->upsertAxisTitle(_methodologyId, IndicatorTitleAxisType::column, t.axisIndex, t.title, width,
                                        [this](const auto &e) { failed(e); });
        }
    });
    // The same scheme for row heights: position 0 writes row axis 0, and position 3 writes the
    // axis of dataRows[2], each with its title kept.
    connect(_grid, &IndicatorMethodologyEditorGrid::rowHeightChanged, this, [this](int position, qint64 height) {
        const IndicatorEditorReady *r = _viewModel->ready();
        if (!r)
            return;
        const MethodologyAxesForDisplay axes = methodologyAxesForDisplay(r->rowTitles, r->columnTitles);
        if (position == 0) {
            const IndicatorAxisTitle *t = title(IndicatorTitleAxisType::row, 0);
            _viewModel->upsertAxisTitle(_methodologyId, IndicatorTitleAxisType::row, 0, t ? t->title : QString(),
                                        height, [this](const auto &e) { failed(e); });
        } else if (position <= axes.dataRows.size()) {
            const IndicatorAxisTitle &t = axes.dataRows[position - 1];
            _viewModel->upsertAxisTitle(_methodologyId, IndicatorTitleAxisType::row, t.axisIndex, t.title, height,
                                        [this](const auto &e) { failed(e); });
        }
    });

    // The menu entries capture the screen and read _selection when they are chosen, so they act on
    // the cell selected at that moment. Without a selection they still run, and the command
    // answers with a notice.
    OrvantaMenuEntry add = OrvantaMenuEntry::submenu(
        QStringLiteral("Добавить"), QStringLiteral("indicator_editor_add"),
        {OrvantaMenuEntry::submenu(
             QStringLiteral("Добавить строку"), QStringLiteral("indicator_editor_add_row"),
             {OrvantaMenuEntry::item(QStringLiteral("Перед текущей"), QStringLiteral("indicator_editor_add_row_before"),
                                     [this] { insertRow(_selection, false); }),
              OrvantaMenuEntry::item(QStringLiteral("После текущей"), QStringLiteral("indicator_editor_add_row_after"),
                                     [this] { insertRow(_selection, true); })}),
         OrvantaMenuEntry::submenu(
             QStringLiteral("Добавить столбец"), QStringLiteral("indicator_editor_add_column"),
             {OrvantaMenuEntry::item(QStringLiteral("Перед текущим"),
                                     QStringLiteral("indicator_editor_add_column_before"),
                                     [this] { insertColumn(_selection, false); }),
              OrvantaMenuEntry::item(QStringLiteral("После текущего"),
                                     QStringLiteral("indicator_editor_add_column_after"),
                                     [this] { insertColumn(_selection, true); })})});
    OrvantaMenuEntry remove = OrvantaMenuEntry::submenu(
        QStringLiteral("Удалить"), QStringLiteral("indicator_editor_delete"),
        {OrvantaMenuEntry::item(QStringLiteral("Удалить строку"), QStringLiteral("indicator_editor_delete_row"),
                                [this] { deleteRow(_selection); }),
         OrvantaMenuEntry::item(QStringLiteral("Удалить столбец"), QStringLiteral("indicator_editor_delete_column"),
                                [this] { deleteColumn(_selection); })});
    _menu->setContent({}, {add, remove}, {});

    // Decoding is optional. When the context is missing or offers no decoder builder, _binder
    // stays null, the panel receives no state from here and the rest of the editor works as usual.
    if (_context)
        if (auto decoder = _context->find<RepositoryBuilder<FormulaDecoder>>()) {
            _binder = new FormulaDecodeBinder(decoder->build(), this);
            FormulaDecodeFieldConfig config;
            config.controller = _edit;
            config.controlKind = FormulaDecodeControlKind::direct;
            _binder->registerField(QStringLiteral("indicator_formula"), config);
            // The filter is a child of _edit, so it lives exactly as long as the field it watches.
            // The field name must be the same one used in registerField above.
            _edit->installEventFilter(new ActivateOnPress(
                _edit, [this] { _binder->activateField(QStringLiteral("indicator_formula")); }));
            // The binder works out the state, and the panel is refreshed from it on each change
            // signal.
            connect(_binder, &FormulaDecodeBinder::stateChanged, this,
                    [this] { _decodePanel->setState(_binder->state()); });
        }

    // Connected before the first render below, so state changes from here on lead to a redraw.
    connect(_viewModel, &IndicatorEditorViewModel::stateChanged, this, &IndicatorMethodologyEditorScreen::render);
    connect(_viewModel, &IndicatorEditorViewModel::operationFailed, this, [this](const QString &message) {
        if (_context)
            _context->logger().error(QStringLiteral("Ошибка правки методики: ") + message, kTag);
        notice(message);
    });
    // The view model may already hold a state whose signal was sent before the connection was
    // made, so the present one is drawn explicitly. It comes last because render uses the pages,
    // labels and grid set up above.
    render();
}

// The child objects, _edit among them, are deleted by the base class after this body has run.
// Disposing of the binder here happens while the field registered with it still exists.
IndicatorMethodologyEditorScreen::~IndicatorMethodologyEditorScreen()
{
    if (_binder)
        _binder->dispose();
}

// Maps the visible page to a name by position in the list. An index outside the list, such as -1
// for an empty stack, gives an empty string instead of failing.
QString IndicatorMethodologyEditorScreen::bodyKind() const
{
    static const QStringList kinds{QStringLiteral("loading"), QStringLiteral("error"), QStringLiteral("noAxes"),
                                   QStringLiteral("ready")};
    return kinds.value(_body->currentIndex());
}

void IndicatorMethodologyEditorScreen::notice(const QString &text)
{
    OrvantaNotice::show(this, text);
}

void IndicatorMethodologyEditorScreen::failed(const std::optional<QString> &)
{
    // The view model has reported and logged the failure already.
}

// Chooses the page from the view model's state: the error is tested first, then readiness, and
// whatever remains counts as loading. On the first two paths the breadcrumb goes back to the
// general title, so the name of a loaded methodology does not stay above a loading or error page.
void IndicatorMethodologyEditorScreen::render()
{
    const IndicatorEditorState &state = _viewModel->state();
    if (const auto *error = std::get_if<IndicatorEditorError>(&state)) {
        _breadcrumb->setTitle(QStringLiteral("Показатели: редактор"));
        _error->setText(error->message);
        _body->setCurrentIndex(1);
        return;
    }
    const IndicatorEditorReady *ready = _viewModel->ready();
    if (!ready) {
        _breadcrumb->setTitle(QStringLiteral("Показатели: редактор"));
        _body->setCurrentIndex(0);
        return;
    }
    _breadcrumb->setTitle(QStringLiteral("Показатели: ") + ready->title);
    renderBody(*ready);
}

void IndicatorMethodologyEditorScreen::renderBody(const IndicatorEditorReady &ready)
{
    // The copy is taken before the early return below, so title, save and the delete commands work
    // on the latest ready state even when there are no axes to show. Replacing it invalidates
    // pointers obtained earlier from title.
    _shown = ready;
    const MethodologyAxesForDisplay axes = methodologyAxesForDisplay(ready.rowTitles, ready.columnTitles);
    // Titles may exist while the derived data axes are still empty, for example when only header
    // titles are present, so both the raw lists and the display axes are checked before the grid
    // is filled.
    if (ready.rowTitles.isEmpty() || ready.columnTitles.isEmpty() || axes.dataRows.isEmpty()
        || axes.dataColumns.isEmpty()) {
        _body->setCurrentIndex(2);
        return;
    }
    _grid->setContent(axes, ready.rowTitles, ready.columnTitles, ready.formulas);
    // The selection is kept by the screen and applied after the new content, so the mark belongs
    // to the cells just set.
    _grid->setSelected(_selection);
    _body->setCurrentIndex(3);
    // A reload that brought other titles, sizes or formulas shows the stored text of the selection.
    const size_t signature = dataSignatureOf(ready);
    // With an unchanged signature the edit field is left alone, so text being typed survives a
    // state signal that brought the same data. The signature starts at 0, so the first ready state
    // normally fills the field as well.
    if (signature != _dataSignature) {
        _dataSignature = signature;
        setEditTextFromSelection();
    }
}

// Searches the shown titles of one axis type for an axis index and returns the first match, or
// null when nothing is shown or no title has that index. The pointer refers into _shown and is
// valid only until the next renderBody.
const IndicatorAxisTitle *IndicatorMethodologyEditorScreen::title(IndicatorTitleAxisType type, qint64 axis) const
{
    if (!_shown)
        return nullptr;
    const QList<IndicatorAxisTitle> &list = type == IndicatorTitleAxisType::row ? _shown->rowTitles : _shown->columnTitles;
    for (const IndicatorAxisTitle &t : list)
        if (t.axisIndex == axis)
            return &t;
    return nullptr;
}

// Gives the stored size, or no value when the title is missing, which leaves the choice of a
// fallback to the caller: for a new column that is 96, for a new row 72.
std::optional<qint64> IndicatorMethodologyEditorScreen::sizeOfTitle(IndicatorTitleAxisType type, qint64 axis) const
{
    const IndicatorAxisTitle *t = title(type, axis);
    return t ? std::optional<qint64>(t->size) : std::nullopt;
}

// Fills the label and the field from the stored data of the selection, replacing whatever was
// typed. The text starts out empty and stays so when no title or formula is found, so an empty
// cell can be selected and given its first formula.
void IndicatorMethodologyEditorScreen::setEditTextFromSelection()
{
    QString text;
    QString label = QStringLiteral("Редактирование");
    if (_selection && _shown) {
        if (std::holds_alternative<MethodologyCornerRef>(*_selection)) {
            // The corner shows one combined label taken from the display axes, although save
            // writes it to two titles.
            text = methodologyAxesForDisplay(_shown->rowTitles, _shown->columnTitles).cornerLabel;
            label = QStringLiteral("Угол (заголовки строк и столбцов)");
        } else if (const auto *c = std::get_if<MethodologyColumnHeaderRef>(&*_selection)) {
            const IndicatorAxisTitle *t = title(IndicatorTitleAxisType::column, c->axisIndex);
            text = t ? t->title : QString();
            label = QStringLiteral("Заголовок столбца (ось %1)").arg(c->axisIndex);
        } else if (const auto *r = std::get_if<MethodologyRowHeaderRef>(&*_selection)) {
            const IndicatorAxisTitle *t = title(IndicatorTitleAxisType::row, r->axisIndex);
            text = t ? t->title : QString();
            label = QStringLiteral("Заголовок строки (ось %1)").arg(r->axisIndex);
        } else if (const auto *f = std::get_if<MethodologyFormulaRef>(&*_selection)) {
            for (const IndicatorFormulaCell &cell : _shown->formulas)
                if (cell.row == f->row && cell.column == f->column) {
                    text = cell.formula.value_or(QString());
                    break;
                }
            label = QStringLiteral("Формула: строка %1 × столбец %2").arg(f->row).arg(f->column);
        }
    }
    _selectionLabel->setText(label);
    _edit->setPlainText(text);
    // Both widgets depend on a selection alone, not on the text, so an empty field can be saved in
    // order to clear a formula.
    _edit->setEnabled(_selection.has_value());
    _save->setEnabled(_selection.has_value());
}

// The selection is stored first because setEditTextFromSelection reads it. Choosing another cell
// discards text that has not been saved.
void IndicatorMethodologyEditorScreen::select(const MethodologyCellRef &ref)
{
    _selection = ref;
    _grid->setSelected(ref);
    setEditTextFromSelection();
}

// Writes the edit field to whatever is selected: the corner, a header or a formula. The sizes are
// sent back unchanged, since the title call covers both values. Nothing is updated on the screen
// here; the new content arrives with the next state.
void IndicatorMethodologyEditorScreen::save()
{
    if (!_selection || !_shown)
        return;
    const QString text = _edit->toPlainText();
    auto onDone = [this](const std::optional<QString> &e) { failed(e); };
    if (std::holds_alternative<MethodologyCornerRef>(*_selection)) {
        // The corner stands for axis 0 of both directions, so the same text goes to the column
        // title and to the row title. If a title does not exist yet, width 96 or height 36 is
        // used.
        _viewModel->upsertAxisTitle(_methodologyId, IndicatorTitleAxisType::column, 0, text,
                                    sizeOfTitle(IndicatorTitleAxisType::column, 0).value_or(96), onDone);
        _viewModel->upsertAxisTitle(_methodologyId, IndicatorTitleAxisType::row, 0, text,
                                    sizeOfTitle(IndicatorTitleAxisType::row, 0).value_or(36), onDone);
    } else if (const auto *c = std::get_if<MethodologyColumnHeaderRef>(&*_selection)) {
        // A header is saved only while its title is still among the shown ones; if it is gone, the
        // command does nothing and so does not create a title for a removed axis.
        if (const IndicatorAxisTitle *t = title(IndicatorTitleAxisType::column, c->axisIndex))
            _viewModel->upsertAxisTitle(_methodologyId, IndicatorTitleAxisType::column, c->axisIndex, text, t->size,
                                        onDone);
    } else if (const auto *r = std::get_if<MethodologyRowHeaderRef>(&*_selection)) {
        if (const IndicatorAxisTitle *t = title(IndicatorTitleAxisType::row, r->axisIndex))
            _viewModel->upsertAxisTitle(_methodologyId, IndicatorTitleAxisType::row, r->axisIndex, text, t->size,
                                        onDone);
    } else if (const auto *f = std::get_if<MethodologyFormulaRef>(&*_selection)) {
        // Text made only of spaces or line breaks is stored as no formula. Other text is passed on
        // untrimmed, so " a + b " keeps its outer spaces; the trimming serves the test alone.
        _viewModel->upsertFormula(_methodologyId, f->row, f->column,
                                  text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text), onDone);
    }
}

// Inserts a row next to the one that ref points to and then selects it. A reference without a data
// row, or no reference at all, ends in a notice.
void IndicatorMethodologyEditorScreen::insertRow(const std::optional<MethodologyCellRef> &ref, bool after)
{
    const auto k = ref ? dataRowAxis(*ref) : std::nullopt;
    if (!k) {
        notice(QStringLiteral("Выберите строку для вставки (ячейку или заголовок строки)"));
        return;
    }
    // Before the row means taking over its index, after it means the next one: with the current
    // row at 3, the new row gets 3 or 4. The height is copied from the current row, with 72 as the
    // fallback.
    const qint64 index = after ? *k + 1 : *k;
    const qint64 size = sizeOfTitle(IndicatorTitleAxisType::row, *k).value_or(72);
    // Worked out before the call because ref may be _selection itself, which the callback changes
    // through select.
    const auto column = dataColumnAxis(*ref);
    // The result may arrive after the screen has been closed; the guarded pointer is then null and
    // the callback stops. On an error the old selection stays.
    QPointer<IndicatorMethodologyEditorScreen> self(this);
    _viewModel->insertRow(_methodologyId, index, size, [self, index, column](const std::optional<QString> &error) {
        if (!self || error)
            return;
        // The selection keeps its kind: inserting after formula cell row 3, column 2 selects the
        // cell at row 4, column 2, while starting from a row header selects the new row's header.
        self->select(column ? MethodologyCellRef(MethodologyFormulaRef{index, *column})
                            : MethodologyCellRef(MethodologyRowHeaderRef{index}));
    });
}

// The column counterpart of insertRow: the index is the current one or one more, the width is
// copied with 96 as the fallback, and the row of the starting cell is kept for the selection
// afterwards.
void IndicatorMethodologyEditorScreen::insertColumn(const std::optional<MethodologyCellRef> &ref, bool after)
{
    const auto k = ref ? dataColumnAxis(*ref) : std::nullopt;
    if (!k) {
        notice(QStringLiteral("Выберите столбец для вставки (ячейку или заголовок столбца)"));
        return;
    }
    const qint64 index = after ? *k + 1 : *k;
    const qint64 size = sizeOfTitle(IndicatorTitleAxisType::column, *k).value_or(96);
    const auto row = dataRowAxis(*ref);
    QPointer<IndicatorMethodologyEditorScreen> self(this);
    _viewModel->insertColumn(_methodologyId, index, size, [self, index, row](const std::optional<QString> &error) {
        if (!self || error)
            return;
        self->select(row ? MethodologyCellRef(MethodologyFormulaRef{*row, index})
                         : MethodologyCellRef(MethodologyColumnHeaderRef{index}));
    });
}

// Checks the target, asks for confirmation and only then calls the view model. The corner gets its
// own message, because it is a selection but names no row that can be deleted.
void IndicatorMethodologyEditorScreen::deleteRow(const std::optional<MethodologyCellRef> &ref)
{
    const auto k = ref ? dataRowAxis(*ref) : std::nullopt;
    if (!k) {
        notice(ref && std::holds_alternative<MethodologyCornerRef>(*ref)
                   ? QStringLiteral("Нельзя удалить заголовки столбцов!")
                   : QStringLiteral("Выберите строку для удаления (ячейку или заголовок строки)"));
        return;
    }
    if (!_shown)
        return;
    const MethodologyAxesForDisplay axes = methodologyAxesForDisplay(_shown->rowTitles, _shown->columnTitles);
    // One data row has to remain: without any, renderBody switches to the page without axes, where
    // neither the grid nor the menu for adding rows is visible.
    if (axes.dataRows.size() <= 1) {
        notice(QStringLiteral("Нельзя удалить последнюю строку"));
        return;
    }
    const IndicatorAxisTitle *t = title(IndicatorTitleAxisType::row, *k);
    // The question names the row by its header label, or by its axis number if the title is not
    // found.
    const QString label = t ? methodologyAxisHeaderLabel(*t, true) : QString::number(*k);
    const qint64 index = *k;
    // The answer may come much later than this call, so the index is captured by value and the
    // screen through a guarded pointer; if the screen is gone by then, nothing is deleted.
    QPointer<IndicatorMethodologyEditorScreen> self(this);
    confirm(QStringLiteral("Удалить строку?"), QStringLiteral("Строка «%1» и формулы в ней будут удалены.").arg(label),
            [self, index] {
                if (self)
                    self->_viewModel->deleteRow(self->_methodologyId, index);
            });
}

// Follows the same steps as deleteRow for columns, including the separate message for the corner
// and the rule that the last data column stays.
void IndicatorMethodologyEditorScreen::deleteColumn(const std::optional<MethodologyCellRef> &ref)
{
    const auto k = ref ? dataColumnAxis(*ref) : std::nullopt;
    if (!k) {
        notice(ref && std::holds_alternative<MethodologyCornerRef>(*ref)
                   ? QStringLiteral("Нельзя удалить заголовки строк!")
                   : QStringLiteral("Выберите столбец для удаления (ячейку или заголовок столбца)"));
        return;
    }
    if (!_shown)
        return;
    const MethodologyAxesForDisplay axes = methodologyAxesForDisplay(_shown->rowTitles, _shown->columnTitles);
    if (axes.dataColumns.size() <= 1) {
        notice(QStringLiteral("Нельзя удалить последний столбец"));
        return;
    }
    const IndicatorAxisTitle *t = title(IndicatorTitleAxisType::column, *k);
    const QString label = t ? methodologyAxisHeaderLabel(*t, false) : QString::number(*k);
    const qint64 index = *k;
    QPointer<IndicatorMethodologyEditorScreen> self(this);
    confirm(QStringLiteral("Удалить столбец?"),
            QStringLiteral("Столбец «%1» и формулы в нём будут удалены.").arg(label), [self, index] {
                if (self)
                    self->_viewModel->deleteColumn(self->_methodologyId, index);
            });
}

// Checks the input in order of what the user can correct, then hands the replacement to the view
// model and reports the number of replacements. An empty replacement text is allowed and removes
// the text found, while an empty search text is refused.
void IndicatorMethodologyEditorScreen::replaceAll()
{
    const QString search = _search->text();
    if (search.isEmpty()) {
        notice(QStringLiteral("Введите строку для поиска"));
        return;
    }
    const auto focusColumn = _selection ? focusColumnAxis(*_selection) : std::nullopt;
    const auto focusRow = _selection ? focusRowAxis(*_selection) : std::nullopt;
    // The focus axes matter only for the scope that uses them: replacing in the whole table works
    // without a selection, whereas the column and row scopes stop with a notice if the selection
    // gives no such axis.
    if (_scope == IndicatorFormulaReplaceScope::selectedColumn && !focusColumn) {
        notice(QStringLiteral("Выберите графу для замены (ячейку или заголовок столбца)"));
        return;
    }
    if (_scope == IndicatorFormulaReplaceScope::selectedRow && !focusRow) {
        notice(QStringLiteral("Выберите строку для замены (ячейку или заголовок строки)"));
        return;
    }
    if (!_shown)
        return;
    const MethodologyAxesForDisplay axes = methodologyAxesForDisplay(_shown->rowTitles, _shown->columnTitles);
    // The sets hold the axis indexes of the rows and columns on display and tell the view model
    // which part of the table is in view. They hold axis indexes, not grid positions.
    QSet<qint64> rows, columns;
    for (const IndicatorAxisTitle &t : axes.dataRows)
        rows.insert(t.axisIndex);
    for (const IndicatorAxisTitle &t : axes.dataColumns)
        columns.insert(t.axisIndex);
    QPointer<IndicatorMethodologyEditorScreen> self(this);
    _viewModel->bulkReplaceFormulas(_methodologyId, search, _replace->text(), _scope, focusColumn, focusRow, columns,
                                    rows, [self](int count) {
                                        if (self)
                                            self->notice(QStringLiteral("Замен произведено: %1").arg(count));
                                    });
}

// Selects the clicked cell first, so the edit field and the menu refer to the same place. The
// actions hold their own copy of ref and keep acting on that cell even if the selection changes
// while the menu is open.
QMenu *IndicatorMethodologyEditorScreen::openContextMenu(const MethodologyCellRef &ref, const QPoint &globalPos)
{
    select(ref);
    auto *menu = new QMenu(this);
    // The menu deletes itself on closing. popup returns at once, so the returned pointer is usable
    // only while the menu is open.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Строку перед"), this, [this, ref] { insertRow(ref, false); });
    menu->addAction(QStringLiteral("Строку после"), this, [this, ref] { insertRow(ref, true); });
    menu->addAction(QStringLiteral("Столбец перед"), this, [this, ref] { insertColumn(ref, false); });
    menu->addAction(QStringLiteral("Столбец после"), this, [this, ref] { insertColumn(ref, true); });
    menu->addSeparator();
    menu->addAction(QStringLiteral("Удалить строку"), this, [this, ref] { deleteRow(ref); });
    menu->addAction(QStringLiteral("Удалить столбец"), this, [this, ref] { deleteColumn(ref); });
    menu->popup(globalPos);
    return menu;
}
