/*
 * Draws the state of the view model and sends the user's choices back to it. Each stateChanged
 * signal runs render(), which picks the error, loading or ready page; the ready page refills the
 * slice box and both trees and ends in renderMatrix(). A click in the table changes _selection,
 * which tintMatrix() paints and breakdown() turns into a request. The exports combine _axes, set
 * when a matrix is drawn, with the values in the current state. Stacked pages are switched by
 * number, so the order in which the constructor adds them must match the render methods.
 */
#include "features/indicators/presentation/indicators_output_screen.h"

#include "core/utils/app_error.h"
#include "features/indicators/domain/indicators_matrix_export.h"
#include "shared/app/app_context.h"
#include "shared/presentation/dropdown/orvanta_dropdown_button.h"
#include "shared/presentation/menu/orvanta_breadcrumb_bar.h"
#include "shared/presentation/menu/orvanta_menu_bar_row.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/read_only_table/orvanta_read_only_table_overlay_controller.h"
#include "shared/presentation/tree/orvanta_tree_view.h"
#include "shared/services/export/export_file_service.h"
#include "shared/services/export/export_text_cleaners.h"
#include "shared/services/logging/app_logger.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kTag = QStringLiteral("Indicators");

// The frame is returned without a parent and takes the content over through its layout, so the
// caller must add the frame to a layout or stack for it to be shown and deleted with the screen.
QFrame *framed(QWidget *content)
{
    auto *frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(content);
    return frame;
}

// The label has no parent yet; the stacked widget that it is added to as a page takes it over.
// Wrapping lets a long error text use several lines instead of widening the page.
QLabel *centredLabel()
{
    auto *label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// The key joins a fixed prefix and the id, so id 7 gives "m_7". renderReady() builds selectedKey
// by the same rule, and the two must stay alike for the chosen node to be found. A node without
// children gets an empty list, which ends the recursion.
QList<OrvantaTreeNodeData> methodologyNodes(const QList<IndicatorMethodologyTreeNode> &nodes)
{
    QList<OrvantaTreeNodeData> out;
    for (const IndicatorMethodologyTreeNode &n : nodes) {
        OrvantaTreeNodeData d;
        d.key = QStringLiteral("m_") + QString::number(n.record.id);
        d.title = n.record.title;
        // The bare id travels as the payload, so the callbacks read it from the value and need not
        // parse the key.
        d.value = QVariant::fromValue(n.record.id);
        d.children = methodologyNodes(n.children);
        out.append(std::move(d));
    }
    return out;
}

// Uses the "e_" prefix that renderReady() puts before each selected id when it fills checkedKeys;
// a change on one side alone would leave chosen nodes unchecked.
QList<OrvantaTreeNodeData> administrationNodes(const QList<OrganisationTreeNode> &nodes)
{
    QList<OrvantaTreeNodeData> out;
    for (const auto &n : nodes) {
        OrvantaTreeNodeData d;
        d.key = QStringLiteral("e_") + QString::number(n.id);
        d.title = n.title;
        d.value = QVariant::fromValue(n.id);
        d.children = administrationNodes(n.children);
        out.append(std::move(d));
    }
    return out;
}

// Shares the "e_" prefix with administrationNodes(). Equal ids from the two trees do not mix,
// because one slice is shown at a time and selectSlice() clears the chosen ids.
QList<OrvantaTreeNodeData> typeNodes(const QList<indicators::MedicalTypeTreeNode> &nodes)
{
    QList<OrvantaTreeNodeData> out;
    for (const auto &n : nodes) {
        OrvantaTreeNodeData d;
        d.key = QStringLiteral("e_") + QString::number(n.id);
        d.title = n.type;
        d.value = QVariant::fromValue(n.id);
        d.children = typeNodes(n.children);
        out.append(std::move(d));
    }
    return out;
}

// Descends to the nodes without children and appends their ids in tree order. For a group with
// leaves 4 and 5 the result is 4, 5; the id of the group itself is left out. A leaf passed
// directly gives just its own id.
void leafPayloadIds(const OrvantaTreeNodeData &node, QList<qint64> &out)
{
    if (node.children.isEmpty()) {
        out.append(node.value.toLongLong());
        return;
    }
    for (const OrvantaTreeNodeData &child : node.children)
        leafPayloadIds(child, out);
}

} // namespace

IndicatorsOutputScreen::IndicatorsOutputScreen(std::shared_ptr<const AppContext> context,
                                               IndicatorsOutputViewModel *viewModel, IndicatorsScreenServices services,
                                               QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _viewModel(viewModel), _services(std::move(services)),
      _breadcrumb(new OrvantaBreadcrumbBar(this)), _body(new QStackedWidget(this)), _error(centredLabel()),
      _slice(new OrvantaDropdownButton<IndicatorsViewSlice>), _calculate(new QPushButton(QStringLiteral("Рассчитать"))),
      _busy(new QProgressBar), _entities(new OrvantaTreeView), _methodologies(new OrvantaTreeView),
      _message(new QLabel), _matrixStack(new QStackedWidget), _matrixHint(centredLabel()),
      _matrixError(centredLabel()), _menu(new OrvantaMenuBarRow), _table(new QTableWidget),
      _panel(new OrvantaReadOnlyTableOverlayController(this))
{
    // The screen becomes the owner, so the view model must not be null or be deleted elsewhere. It
    // is destroyed with the other child objects, after the body of this class's destructor has
    // run.
    _viewModel->setParent(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _breadcrumb->setTitle(QStringLiteral("Показатели"));
    // The router is looked up on each call and not stored; without a context the answer is a null
    // pointer.
    _breadcrumb->navigateWithRouter([this] { return _context ? _context->router() : nullptr; });
    auto *refresh = new QToolButton;
    refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    refresh->setToolTip(QStringLiteral("Обновить"));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, [this] { _viewModel->load(); });
    _breadcrumb->addTrailing(refresh);
    layout->addWidget(_breadcrumb);

    // The order of the pages in _body is fixed by render(): 0 is the error, 1 the loading bar, 2
    // the ready content. A page added in between would shift these numbers.
    _body->addWidget(_error);
    auto *progress = new QProgressBar;
    // An equal minimum and maximum of zero makes Qt show a moving bar with no percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(160, 8);
    auto *progressPage = new QWidget;
    auto *pl = new QVBoxLayout(progressPage);
    pl->addStretch(1);
    pl->addWidget(progress, 0, Qt::AlignCenter);
    pl->addStretch(1);
    _body->addWidget(progressPage);

    auto *ready = new QWidget;
    auto *rl = new QVBoxLayout(ready);
    rl->setContentsMargins(8, 8, 8, 8);
    auto *controls = new QHBoxLayout;
    _slice->setFormFieldLabel(QStringLiteral("Разрез"));
    _slice->setFixedWidth(280);
    controls->addWidget(_slice);
    controls->addStretch(1);
    _busy->setRange(0, 0);
    _busy->setTextVisible(false);
    _busy->setFixedSize(18, 18);
    _busy->hide();
    controls->addWidget(_busy);
    controls->addWidget(_calculate);
    rl->addLayout(controls);
    // The button has no check of its own here: renderReady() disables it during a calculation, and
    // calculate() reports missing choices as a message in the state.
    connect(_calculate, &QPushButton::clicked, this, [this] { _viewModel->calculate(); });

    auto *trees = new QHBoxLayout;
    trees->setSpacing(8);
    trees->addWidget(framed(_entities), 1);
    trees->addWidget(framed(_methodologies), 1);
    // The stretch factors give the trees and the matrix area the free height in the ratio 2 to 3.
    rl->addLayout(trees, 2);
    _message->setStyleSheet(QStringLiteral("color: #b3261e;"));
    _message->setWordWrap(true);
    rl->addWidget(_message);

    _matrixHint->setText(QStringLiteral("Нажмите «Рассчитать»."));
    // renderMatrix() selects these pages by number: 0 is this hint, 1 the matrix error, 2 the text
    // about missing axes, 3 the table with its menu.
    _matrixStack->addWidget(_matrixHint);
    _matrixError->setStyleSheet(QStringLiteral("color: #b3261e;"));
    _matrixStack->addWidget(_matrixError);
    auto *noAxes = centredLabel();
    noAxes->setText(QStringLiteral("Нет осей в методике"));
    _matrixStack->addWidget(noAxes);
    auto *matrixArea = new QWidget;
    auto *ml = new QVBoxLayout(matrixArea);
    ml->setContentsMargins(0, 0, 0, 0);
    ml->setSpacing(0);
    OrvantaMenuEntry excel = OrvantaMenuEntry::item(QStringLiteral("Excel"), QStringLiteral("ind_out_excel"),
                                                    [this] { exportExcel(); });
    excel.icon = QIcon::fromTheme(QStringLiteral("x-office-spreadsheet"));
    OrvantaMenuEntry word = OrvantaMenuEntry::item(QStringLiteral("Word"), QStringLiteral("ind_out_word"),
                                                   [this] { exportWord(); });
    word.icon = QIcon::fromTheme(QStringLiteral("x-office-document"));
    OrvantaMenuEntry split = OrvantaMenuEntry::submenu(
        QStringLiteral("Разрезать"), QStringLiteral("ind_split"),
        {OrvantaMenuEntry::item(QStringLiteral("Ячейку"), QStringLiteral("ind_split_cell"),
                                [this] { breakdown(IndicatorsOutputBreakdownKind::cell); }),
         OrvantaMenuEntry::item(QStringLiteral("Строку"), QStringLiteral("ind_split_row"),
                                [this] { breakdown(IndicatorsOutputBreakdownKind::row); }),
         OrvantaMenuEntry::item(QStringLiteral("Графу"), QStringLiteral("ind_split_col"),
                                [this] { breakdown(IndicatorsOutputBreakdownKind::column); })});
    split.icon = QIcon::fromTheme(QStringLiteral("view-split-left-right"));
    _menu->setContent({}, {excel, word, split}, {});
    ml->addWidget(_menu);
    // The real headers are hidden because row 0 and column 0 of the table hold the titles as
    // ordinary cells, which can be clicked and tinted like the numbers.
    _table->horizontalHeader()->hide();
    _table->verticalHeader()->hide();
    _table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's own selection is off, since the screen keeps its selection in _selection and paints it
    // through cell backgrounds.
    _table->setSelectionMode(QAbstractItemView::NoSelection);
    _table->setShowGrid(true);
    _table->setWordWrap(true);
    ml->addWidget(_table, 1);
    connect(_table, &QTableWidget::cellClicked, this, [this](int r, int c) { selectMatrixAt(r, c); });
    _matrixStack->addWidget(framed(matrixArea));
    rl->addWidget(_matrixStack, 3);
    _body->addWidget(ready);
    layout->addWidget(_body, 1);

    _panel->setSavePathPicker([this](const QString &title, const QString &name, const QString &extension) {
        return _services.pickSavePath(this, title, name, extension);
    });
    // Connected before the first render() below, which needs all the pages above in place. That
    // call only draws the state the view model already has; the constructor starts no load.
    connect(_viewModel, &IndicatorsOutputViewModel::stateChanged, this, &IndicatorsOutputScreen::render);
    render();
}

// The panel is disposed of here, while the child widgets still exist; the QWidget base destructor
// deletes them only afterwards.
IndicatorsOutputScreen::~IndicatorsOutputScreen()
{
    _panel->dispose();
}

void IndicatorsOutputScreen::notice(const QString &text)
{
    OrvantaNotice::show(this, text);
}

// An error is tested first, then a ready state; whatever remains is shown as loading. The page is
// switched after its content is filled, so old content is not brought to the front.
void IndicatorsOutputScreen::render()
{
    const IndicatorsOutputState &state = _viewModel->state();
    if (const auto *error = std::get_if<IndicatorsOutputError>(&state)) {
        _error->setText(error->message);
        _body->setCurrentIndex(0);
        return;
    }
    const IndicatorsOutputReady *ready = _viewModel->ready();
    if (!ready) {
        _body->setCurrentIndex(1);
        return;
    }
    renderReady(*ready);
    _body->setCurrentIndex(2);
}

// Refills every control from the state, even when one field changed. What the state does not hold,
// such as the text typed in the tree filters, has to be carried over by hand.
void IndicatorsOutputScreen::renderReady(const IndicatorsOutputReady &ready)
{
    // While a calculation runs the choices stay as they are, so the result shown belongs to them.
    const bool busy = ready.calculating;
    _slice->setup(ready.slice,
                  {{IndicatorsViewSlice::lpu, QStringLiteral("В разрезе ЛПУ")},
                   {IndicatorsViewSlice::medicalType, QStringLiteral("В разрезе типов учреждений")},
                   {IndicatorsViewSlice::summary, QStringLiteral("В разрезе сводов (районы и т.п.)")}},
                  busy ? std::function<void(const IndicatorsViewSlice &)>()
                       : [this](const IndicatorsViewSlice &slice) { _viewModel->selectSlice(slice); });
    _calculate->setEnabled(!busy);
    _calculate->setText(busy ? QString() : QStringLiteral("Рассчитать"));
    _busy->setVisible(busy);

    OrvantaTreeViewConfig entities;
    entities.showCheckboxes = true;
    entities.cascadeCheckboxes = true;
    entities.emphasizeChecked = true;
    entities.checkboxesEnabled = !busy;
    entities.showSearch = true;
    entities.searchHint = QStringLiteral("Фильтр по названию");
    // Must match the prefix of the keys of the nodes below: "e_" for the two trees, changed to
    // "sr_" in the summary case.
    QString prefix = QStringLiteral("e_");
    switch (ready.slice) {
    case IndicatorsViewSlice::lpu:
        entities.title = QStringLiteral("ЛПУ");
        entities.nodes = administrationNodes(ready.administrationRoots);
        entities.emptyMessage = QStringLiteral("Нет объектов в разрезе");
        break;
    case IndicatorsViewSlice::medicalType:
        entities.title = QStringLiteral("Тип учреждения");
        entities.nodes = typeNodes(ready.medicalTypeRoots);
        entities.emptyMessage = QStringLiteral("Нет объектов в разрезе");
        break;
    case IndicatorsViewSlice::summary:
        entities.title = QStringLiteral("Сводные отчёты");
        // Summary reports form a flat list, so each one is a leaf and leafPayloadIds() returns its
        // id unchanged.
        for (const IndicatorsSummaryReportItem &item : ready.summaryReports) {
            OrvantaTreeNodeData d;
            d.key = QStringLiteral("sr_") + QString::number(item.id);
            d.title = item.title;
            d.value = QVariant::fromValue(item.id);
            entities.nodes.append(d);
        }
        entities.emptyMessage = QStringLiteral("Нет сводных отчётов");
        prefix = QStringLiteral("sr_");
        break;
    }
    // Selected id 12 becomes "e_12" or "sr_12", the key its node was given above.
    for (qint64 id : ready.selectedEntityIds)
        entities.checkedKeys.insert(prefix + QString::number(id));
    // Checking a group is passed on as its leaves, so the state keeps leaf ids from this tree and
    // no group ids.
    entities.onCheckChanged = [this](const OrvantaTreeNodeData &node, bool checked) {
        QList<qint64> ids;
        leafPayloadIds(node, ids);
        _viewModel->setEntityChecked(checked, ids);
    };
    // Read before setConfig() and set again after it: this method runs after each check mark, and
    // the user's filter should outlive the new configuration.
    const QString search = _entities->searchText();
    _entities->setConfig(std::move(entities));
    if (!search.isEmpty())
        _entities->setSearchText(search);

    OrvantaTreeViewConfig methods;
    methods.title = QStringLiteral("Методика");
    methods.nodes = methodologyNodes(ready.methodologyTree);
    // With no methodology chosen the key is left unset, so no node is marked.
    if (ready.selectedMethodologyId)
        methods.selectedKey = QStringLiteral("m_") + QString::number(*ready.selectedMethodologyId);
    methods.selectionMode = OrvantaTreeSelectionMode::leavesOnly;
    methods.showSearch = true;
    methods.searchHint = QStringLiteral("Фильтр по названию");
    methods.emptyMessage = QStringLiteral("Нет методик");
    // A methodology can be chosen while a calculation runs (its result is
    // then dropped as one for other choices); only a second calculation
    // waits for the first.
    methods.onSelected = [this](const OrvantaTreeNodeData &node) {
        // Groups carry an id too, but only a node without children is passed on as a methodology.
        if (node.children.isEmpty())
            _viewModel->selectMethodology(node.value.toLongLong());
    };
    // A double click chooses the methodology and calculates in one step. If a calculation is
    // already running, the choice is still made, which makes the running result outdated, but no
    // new run starts.
    methods.onLeafDoubleTap = [this](const OrvantaTreeNodeData &node) {
        if (!_viewModel->ready())
            return;
        _viewModel->selectMethodology(node.value.toLongLong());
        // The state is fetched again because selectMethodology() has just published a new one; the
        // calculating flag survives that change, so it still tells whether a run is under way.
        if (const IndicatorsOutputReady *r = _viewModel->ready(); r && !r->calculating)
            _viewModel->calculate();
    };
    const QString methodSearch = _methodologies->searchText();
    _methodologies->setConfig(std::move(methods));
    if (!methodSearch.isEmpty())
        _methodologies->setSearchText(methodSearch);

    // A missing message also empties the label, so no earlier text stays in it while it is hidden.
    _message->setText(ready.message.value_or(QString()));
    _message->setVisible(ready.message.has_value());
    renderMatrix(ready);
}

// Records what is shown, then picks one of the four matrix pages. Only the last path fills the
// table; on the others the table and possibly _axes keep their earlier content behind the visible
// page.
void IndicatorsOutputScreen::renderMatrix(const IndicatorsOutputReady &ready)
{
    // The selection holds axis indexes of the matrix on screen, so it is dropped when the
    // methodology or the matrix differs. A state that changes only its message or busy flag keeps
    // the selection, as does a new calculation with an equal result.
    if (_shownMethodology != ready.selectedMethodologyId || _shownMatrix != ready.matrix)
        _selection = SelNone{};
    _shownMethodology = ready.selectedMethodologyId;
    _shownMatrix = ready.matrix;
    if (!ready.matrix) {
        _matrixStack->setCurrentIndex(0);
        return;
    }
    // hasError() has to be tested before the text is read, because error is an optional value.
    if (ready.matrix->hasError()) {
        _matrixError->setText(*ready.matrix->error);
        _matrixStack->setCurrentIndex(1);
        return;
    }
    // Set before the table is filled, since selectMatrixAt(), tintMatrix() and both exports
    // translate between table positions and axes through it.
    _axes = methodologyAxesForDisplay(ready.rowTitles, ready.columnTitles);
    // Titles alone are not enough: the display axes must also have at least one data row and one
    // data column, otherwise there would be no numbers to show.
    if (ready.rowTitles.isEmpty() || ready.columnTitles.isEmpty() || _axes.dataRows.isEmpty()
        || _axes.dataColumns.isEmpty()) {
        _matrixStack->setCurrentIndex(2);
        return;
    }
    const QList<QStringList> rows = indicatorsMatrixTextRows(_axes, ready.matrix->values);
    // Clearing deletes the old items, whose colours would otherwise remain from the previous
    // matrix. The first text row, which holds the column titles, gives the column count.
    _table->clear();
    _table->setRowCount(int(rows.size()));
    _table->setColumnCount(int(rows.first().size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            // The top row and the left column are titles and become bold; all other cells are
            // numbers and are aligned to the right.
            if (r == 0 || c == 0) {
                QFont f = item->font();
                f.setBold(true);
                item->setFont(f);
            } else {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            _table->setItem(r, c, item);
        }
    _table->resizeColumnsToContents();
    // Axis titles may hold line breaks; their lines are shown whole.
    _table->resizeRowsToContents();
    // New items have no background yet, so the tint is applied after every fill, also when the
    // selection was kept.
    tintMatrix();
    _matrixStack->setCurrentIndex(3);
}

// Turns a table position into axis indexes. Data starts at row 1 and column 1, so a click at row
// 2, column 3 selects the axis indexes of dataRows[1] and dataColumns[2]. Row 0 selects a column,
// column 0 selects a row, and the corner clears the selection. A position beyond the axes leaves
// the selection as it was.
void IndicatorsOutputScreen::selectMatrixAt(int tableRow, int tableColumn)
{
    if (tableRow == 0 && tableColumn == 0)
        _selection = SelNone{};
    else if (tableRow == 0 && tableColumn - 1 < _axes.dataColumns.size())
        _selection = SelCol{_axes.dataColumns[tableColumn - 1].axisIndex};
    else if (tableColumn == 0 && tableRow - 1 < _axes.dataRows.size())
        _selection = SelRow{_axes.dataRows[tableRow - 1].axisIndex};
    else if (tableRow - 1 < _axes.dataRows.size() && tableColumn - 1 < _axes.dataColumns.size())
        _selection = SelCell{_axes.dataRows[tableRow - 1].axisIndex, _axes.dataColumns[tableColumn - 1].axisIndex};
    tintMatrix();
}

// Paints every cell anew from _selection, so the previous highlight disappears without being
// tracked. The colours come from the widget's palette, apart from the white of the data cells.
void IndicatorsOutputScreen::tintMatrix()
{
    const QColor primary = palette().color(QPalette::Highlight);
    // Takes the highlight colour at partial opacity, so the text of the cell stays readable above
    // it.
    auto tint = [&](double alpha) {
        QColor c = primary;
        c.setAlphaF(alpha);
        return QBrush(c);
    };
    const QBrush header = palette().brush(QPalette::Button);
    const QBrush white(Qt::white);
    for (int r = 0; r < _table->rowCount(); ++r)
        for (int c = 0; c < _table->columnCount(); ++c) {
            QTableWidgetItem *item = _table->item(r, c);
            if (!item)
                continue;
            // Title positions get 0 as a placeholder. An axis index could have the same value, so
            // the comparisons below also test r > 0 or c > 0 before they trust it.
            const qint64 rowAxis = r > 0 ? _axes.dataRows.value(r - 1).axisIndex : 0;
            const qint64 colAxis = c > 0 ? _axes.dataColumns.value(c - 1).axisIndex : 0;
            QBrush brush = (r == 0 || c == 0) ? header : white;
            // A selected cell is tinted strongest, and the titles of its row and column a little
            // less, so that the user can follow it to both axes.
            if (const auto *cell = std::get_if<SelCell>(&_selection)) {
                if (r > 0 && c > 0 && rowAxis == cell->row && colAxis == cell->column)
                    brush = tint(0.45);
                else if ((c == 0 && r > 0 && rowAxis == cell->row) || (r == 0 && c > 0 && colAxis == cell->column))
                    brush = tint(0.35);
            } else if (const auto *row = std::get_if<SelRow>(&_selection)) {
                // The whole row is tinted, with its title slightly stronger at 0.35 against 0.3
                // for the numbers. The column case below mirrors this.
                if (r > 0 && rowAxis == row->row)
                    brush = tint(c == 0 ? 0.35 : 0.3);
            } else if (const auto *col = std::get_if<SelCol>(&_selection)) {
                if (c > 0 && colAxis == col->column)
                    brush = tint(r == 0 ? 0.35 : 0.3);
            }
            item->setBackground(brush);
        }
}

// Joins cells with tabs and rows with line breaks, titles included. A position without an item
// gives an empty string, so later cells keep their column.
QString IndicatorsOutputScreen::matrixText() const
{
    QStringList lines;
    for (int r = 0; r < _table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < _table->columnCount(); ++c)
            cells.append(_table->item(r, c) ? _table->item(r, c)->text() : QString());
        lines.append(cells.join(QLatin1Char('\t')));
    }
    return lines.join(QLatin1Char('\n'));
}

// Accepts the request only if the selection is of the matching kind: a selected cell does not
// count as a selected row. Otherwise a notice tells the user where to click and nothing is loaded.
void IndicatorsOutputScreen::breakdown(IndicatorsOutputBreakdownKind kind)
{
    // Only the axes that the kind needs are filled. A row breakdown leaves the column empty, and
    // loadLpuBreakdownByLpu() checks the same rule again.
    std::optional<qint64> row, column;
    switch (kind) {
    case IndicatorsOutputBreakdownKind::cell:
        if (const auto *cell = std::get_if<SelCell>(&_selection)) {
            row = cell->row;
            column = cell->column;
        } else {
            notice(QStringLiteral("Выберите ячейку в таблице (клик по числу)."));
            return;
        }
        break;
    case IndicatorsOutputBreakdownKind::row:
        if (const auto *r = std::get_if<SelRow>(&_selection)) {
            row = r->row;
        } else {
            notice(QStringLiteral("Выберите строку (клик по заголовку строки)."));
            return;
        }
        break;
    case IndicatorsOutputBreakdownKind::column:
        if (const auto *c = std::get_if<SelCol>(&_selection)) {
            column = c->column;
        } else {
            notice(QStringLiteral("Выберите графу (клик по заголовку столбца)."));
            return;
        }
        break;
    }
    // QPromise can be moved but not copied, while std::function requires copyable callbacks. The
    // shared pointer solves that and lets the success and failure callbacks finish the same
    // promise.
    auto promise = std::make_shared<QPromise<std::optional<OrvantaReadOnlyTableData>>>();
    promise->start();
    // The panel gets its future before the request is made, because the view model can answer at
    // once, inside the call, when it has nothing to load.
    _panel->show(this, promise->future());
    _viewModel->loadLpuBreakdownByLpu(
        column, kind, row,
        [promise](std::optional<IndicatorsLpuBreakdownTable> table) {
            // A missing table is still delivered as a result, an empty optional, so that the panel
            // can tell it from a failure, which arrives as an exception.
            if (table)
                promise->addResult(OrvantaReadOnlyTableData{table->title, table->headers, table->rows});
            else
                promise->addResult(std::optional<OrvantaReadOnlyTableData>());
            // Without finish() the future would stay unfinished even though it already holds a
            // result.
            promise->finish();
        },
        [promise](const QString &error) {
            // The error text is wrapped in an exception and stored in the future, which throws it
            // again when the result is read.
            promise->setException(std::make_exception_ptr(AppError::state(error)));
            promise->finish();
        });
}

// Gives the base of the export file names. Without a ready state or a methodology it is
// "pokazateli"; an id that is not among the options, such as 12, gives "pokazateli_12".
QString IndicatorsOutputScreen::methodologyStem() const
{
    const IndicatorsOutputReady *r = _viewModel->ready();
    if (!r || !r->selectedMethodologyId)
        return QStringLiteral("pokazateli");
    // The label of an option is the full path with " / " between the titles, so it has to be
    // cleaned before it can serve as a file name.
    for (const MethodologyOption &option : r->methodologyOptions)
        if (option.id == *r->selectedMethodologyId)
            return sanitizeExportFileStem(option.label, QStringLiteral("pokazateli"), 40);
    return QStringLiteral("pokazateli_") + QString::number(*r->selectedMethodologyId);
}

// Does nothing unless a matrix without an error is present. Once it is, every outcome except a
// cancelled one ends in a notice.
void IndicatorsOutputScreen::exportExcel()
{
    const IndicatorsOutputReady *r = _viewModel->ready();
    if (!r || !r->matrix || r->matrix->hasError())
        return;
    try {
        const QString stem = methodologyStem();
        // The axes come from the last drawn matrix and the values from the state; they belong
        // together because render() runs on each published change.
        const auto bytes = buildIndicatorsMatrixExcelBytes(_axes, stem, r->matrix->values);
        if (!bytes) {
            notice(QStringLiteral("Не удалось сформировать Excel"));
            return;
        }
        // The export flow can call back into the save dialog, and the screen may be closed before
        // it returns. QPointer becomes null when the widget is destroyed, which a plain this would
        // not show.
        QPointer<IndicatorsOutputScreen> self(this);
        const auto [outcome, message] = runXlsxBytesExportFlow(
            (stem + QStringLiteral(".xlsx")).toLower(), stem,
            [self](const QString &title, const QString &name) -> std::optional<QString> {
                // Answering with no path when the screen is gone avoids opening a dialog on a
                // destroyed parent.
                if (!self)
                    return std::nullopt;
                return self->_services.pickSavePath(self, title, name, QStringLiteral("xlsx"));
            },
            *bytes, QStringLiteral("Выгрузить показатели в Excel"));
        // Has to come before the switch, since each notice below uses the screen.
        if (!self)
            return;
        switch (outcome) {
        case XlsxBytesExportFlowOutcome::openedWithOsAssociation:
            notice(QStringLiteral("Открыто в Excel (временный файл). При необходимости сохраните копию из Excel."));
            break;
        case XlsxBytesExportFlowOutcome::savedToPath:
            notice(QStringLiteral("Сохранено: ") + message.value_or(QString()));
            break;
        // The user cancelled, so no notice is needed.
        case XlsxBytesExportFlowOutcome::cancelled:
            break;
        case XlsxBytesExportFlowOutcome::saveFailed:
            notice(message.value_or(QStringLiteral("Не удалось сохранить файл")));
            break;
        }
    } catch (const std::exception &e) {
        notice(QStringLiteral("Ошибка выгрузки в Excel: ") + exceptionText(e));
    }
}

// Tries to open the document with the system's application first and asks for a path only if that
// does not work, so a successful opening never shows the save dialog.
void IndicatorsOutputScreen::exportWord()
{
    const IndicatorsOutputReady *r = _viewModel->ready();
    if (!r || !r->matrix || r->matrix->hasError())
        return;
    const QString stem = methodologyStem();
    // All that is needed from the state is read here, before any dialog opens; afterwards only the
    // built document and the stem are used.
    const IndicatorsDocxResult doc =
        buildIndicatorsMatrixDocxBytes(QStringLiteral("Показатели: ") + stem, _axes, r->matrix->values,
                                       indicatorsOutputScopeText(*r));
    if (!doc.bytes) {
        notice(doc.message.value_or(QStringLiteral("Не удалось сформировать Word")));
        return;
    }
    if (tryOpenDocxWithOsAssociation(*doc.bytes, stem)) {
        notice(QStringLiteral("Открыто приложением по умолчанию для .docx (временный файл в каталоге temp)."));
        return;
    }
    const auto path = _services.pickSavePath(this, QStringLiteral("Сохранить показатели в Word"),
                                             stem + QStringLiteral(".docx"), QStringLiteral("docx"));
    // No path means that the user cancelled, which ends the export without a notice.
    if (!path)
        return;
    // The final name is kept in target so that the file written and the name shown in the notice
    // are the same.
    const QString target = withRequiredSuffix(*path, QStringLiteral(".docx"));
    // A returned value is the failure text; an empty one means that the file was written.
    if (const auto failure = writeDocxBytesToPath(*doc.bytes, target)) {
        notice(*failure);
        return;
    }
    notice(QStringLiteral("Документ сохранён: ") + target);
}
