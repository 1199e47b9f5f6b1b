/*
 * Edits one stored condition through a working copy, _form: field signals write into it, and
 * refresh() writes it back into the fields. The constructor builds the widgets once and shows the
 * busy page; the first show event starts the read, and onLoaded() or onLoadFailed() picks the next
 * page. save() and remove() hand the work to the view model; its written signal accepts the
 * dialog, while writeFailed leaves it open with the fields as they were. The flags _loading,
 * _writing and _stored and the optional _loadError decide which buttons work and which calls go
 * through.
 */
#include "features/calculated_forms/presentation/calculated_condition_edit_dialog.h"

#include "shared/presentation/font_scale.h"
#include "shared/presentation/formula_decode/formula_decode_binder.h"
#include "shared/presentation/formula_decode/formula_decode_panel.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/tree/orvanta_tree_view.h"
#include "shared/presentation/widgets/orvanta_compact_radio_column.h"
#include "shared/presentation/dialogs/orvanta_destructive_question.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using calculated_formula::ConditionForm;

namespace {

const QString kFormulaField = QStringLiteral("formula");
const QString kConditionField = QStringLiteral("condition");

// The recursion keeps the shape of the type tree. The key identifies the node to the view, while
// value carries the bare id that the check callback in refreshTree() reads back.
OrvantaTreeNodeData treeNodeOf(const MedicalTypeNodeForEntry &type)
{
    OrvantaTreeNodeData node;
    node.key = CalculatedConditionEditDialog::treeKey(type.id);
    node.title = type.type;
    node.value = type.id;
    for (const MedicalTypeNodeForEntry &child : type.children)
        node.children.append(treeNodeOf(child));
    return node;
}

// Adds branch keys as well as leaf keys: a parent 1 with leaves 2 and 3 gives mu_1, mu_2 and mu_3.
void collectKeys(const QList<MedicalTypeNodeForEntry> &types, QSet<QString> &out)
{
    for (const MedicalTypeNodeForEntry &t : types) {
        out.insert(CalculatedConditionEditDialog::treeKey(t.id));
        collectKeys(t.children, out);
    }
}

QLabel *fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

CalculatedConditionEditDialog::CalculatedConditionEditDialog(CalculatedConditionDialogServices services,
                                                             qint64 tableId, qint64 rowIndex, qint64 columnIndex,
                                                             CalculatedFormulaTarget target, QWidget *parent)
    : QDialog(parent), _services(std::move(services)), _tableId(tableId), _rowIndex(rowIndex),
      _columnIndex(columnIndex), _target(target)
{
    setWindowTitle(calculated_formula::dialogTitle(target, rowIndex, columnIndex));
    setModal(true);
    _confirmDelete = [](QWidget *parent) {
        return askOrvantaDestructiveQuestion(parent, {QStringLiteral("Удалить условие?"),
                                                      QStringLiteral("Удалить условие?"), QStringLiteral("Отмена"),
                                                      QStringLiteral("Удалить")});
    };
    if (_services.decoder)
        _binder = new FormulaDecodeBinder(_services.decoder, this);
    // With no view model nothing is connected; load() then sets _loadError, and that keeps save()
    // and remove() from reaching the null pointer.
    if (const auto *vm = _services.viewModel.get()) {
        connect(vm, &CalculatedConditionEditViewModel::loaded, this, &CalculatedConditionEditDialog::onLoaded);
        connect(vm, &CalculatedConditionEditViewModel::loadFailed, this, &CalculatedConditionEditDialog::onLoadFailed);
        connect(vm, &CalculatedConditionEditViewModel::written, this, [this] {
            _writing = false;
            accept();
        });
        connect(vm, &CalculatedConditionEditViewModel::writeFailed, this, &CalculatedConditionEditDialog::onWriteFailed);
    }
    buildContent();
    refresh();
}

CalculatedConditionEditDialog::~CalculatedConditionEditDialog()
{
    // The binder is a child QObject, deleted only by the base destructor after this class's
    // members are gone. Disposing it here happens while the editors it was given still exist.
    if (_binder)
        _binder->dispose();
}

QString CalculatedConditionEditDialog::treeKey(qint64 typeId)
{
    return QStringLiteral("mu_") + QString::number(typeId);
}

// Builds the three pages and the button row. The order of the addWidget() calls on _pages matters,
// as refresh() selects by index: 0 busy, 1 error, 2 form.
void CalculatedConditionEditDialog::buildContent()
{
    auto *outer = new QVBoxLayout(this);
    _pages = new QStackedWidget(this);
    _pages->setFixedWidth(520);

    auto *busy = new QWidget(_pages);
    busy->setFixedHeight(200);
    auto *busyLayout = new QVBoxLayout(busy);
    auto *spinner = new QProgressBar(busy);
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(200);
    busyLayout->addWidget(spinner, 0, Qt::AlignCenter);
    _pages->addWidget(busy);

    _error = new QLabel(_pages);
    _error->setWordWrap(true);
    _error->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    _error->setStyleSheet(QStringLiteral("color: #ba1a1a"));
    _pages->addWidget(_error);

    auto *scroll = new QScrollArea(_pages);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    column->addWidget(fieldLabel(QStringLiteral("Типы медицинских учреждений"), content));
    _allTypes = new QCheckBox(QStringLiteral("Все типы (*)"), content);
    connect(_allTypes, &QCheckBox::toggled, this, [this](bool on) {
        _form.setAllTypes(on);
        refreshTree();
    });
    column->addWidget(_allTypes);
    _tree = new OrvantaTreeView(content);
    _tree->setFixedHeight(200);
    column->addWidget(_tree);

    column->addWidget(fieldLabel(QStringLiteral("Тип расчёта"), content));
    _calcType = new OrvantaCompactRadioColumn<CalculatedAggregationType>(content);
    column->addWidget(_calcType);

    // Fixed height, so the fields below do not move when refresh() hides the label and the editor
    // inside.
    _formulaBox = new QWidget(content);
    _formulaBox->setFixedHeight(56);
    auto *formulaLayout = new QVBoxLayout(_formulaBox);
    formulaLayout->setContentsMargins(0, 0, 0, 0);
    formulaLayout->setSpacing(2);
    _formula = new QLineEdit(_formulaBox);
    auto *formulaLabel = new QLabel(QStringLiteral("Формула"), _formulaBox);
    formulaLayout->addWidget(formulaLabel);
    formulaLayout->addWidget(_formula);
    formulaLayout->addStretch(1);
    column->addWidget(_formulaBox);
    connect(_formula, &QLineEdit::textChanged, this, [this](const QString &text) { _form.formula = text; });

    column->addWidget(new QLabel(QStringLiteral("Условие отбора учреждений"), content));
    _condition = new QPlainTextEdit(content);
    // Heights follow the font: with a line spacing of 16 the editor is between 44 and 76 pixels
    // high, about two to four lines.
    const int line = _condition->fontMetrics().lineSpacing();
    _condition->setMinimumHeight(line * 2 + 12);
    _condition->setMaximumHeight(line * 4 + 12);
    column->addWidget(_condition);
    connect(_condition, &QPlainTextEdit::textChanged, this, [this] { _form.conditionText = _condition->toPlainText(); });

    auto *koeffRow = new QHBoxLayout();
    auto *koeffColumn = new QVBoxLayout();
    koeffColumn->addWidget(new QLabel(QStringLiteral("Коэффициент (делитель)"), content));
    _koeff = new QLineEdit(content);
    _koeff->setMaximumWidth(160);
    koeffColumn->addWidget(_koeff);
    koeffColumn->addStretch(1);
    koeffRow->addLayout(koeffColumn);
    connect(_koeff, &QLineEdit::textChanged, this, [this](const QString &text) { _form.koeffText = text; });
    auto *boxes = new QVBoxLayout();
    _average = new QCheckBox(QStringLiteral("Среднее"), content);
    auto *averageNote = new QLabel(QStringLiteral("Делить на число учреждений (legacy midle)"), content);
    QFont small = averageNote->font();
    small = scaledFont(small, 0.85);
    averageNote->setFont(small);
    averageNote->setContentsMargins(24, 0, 0, 0);
    _country = new QCheckBox(QStringLiteral("Сельская местность"), content);
    boxes->addWidget(_average);
    boxes->addWidget(averageNote);
    boxes->addWidget(_country);
    koeffRow->addLayout(boxes, 1);
    column->addLayout(koeffRow);
    connect(_average, &QCheckBox::toggled, this, [this](bool on) { _form.average = on; });
    connect(_country, &QCheckBox::toggled, this, [this](bool on) { _form.country = on; });

    _decodePanel = new FormulaDecodePanel(content);
    _decodePanel->setPanelHeight(132);
    column->addWidget(_decodePanel);
    if (_binder)
        connect(_binder, &FormulaDecodeBinder::stateChanged, this, [this] { _decodePanel->setState(_binder->state()); });
    _formula->installEventFilter(this);
    // A plain text editor gets focus events itself, but mouse presses arrive at its viewport, so
    // both objects are watched.
    _condition->installEventFilter(this);
    _condition->viewport()->installEventFilter(this);

    scroll->setWidget(content);
    scroll->setMinimumHeight(520);
    _pages->addWidget(scroll);
    outer->addWidget(_pages, 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    _delete = new QPushButton(QStringLiteral("Удалить"), this);
    _cancel = new QPushButton(QStringLiteral("Отмена"), this);
    _ok = new QPushButton(QStringLiteral("OK"), this);
    _ok->setDefault(true);
    _ok->setAutoDefault(true);
    // Push buttons in a QDialog are auto-default from the start, and a focused one would take over
    // Enter. Switching that off leaves Enter with OK.
    _delete->setAutoDefault(false);
    _cancel->setAutoDefault(false);
    buttons->addWidget(_delete);
    buttons->addWidget(_cancel);
    buttons->addWidget(_ok);
    outer->addLayout(buttons);
    connect(_ok, &QPushButton::clicked, this, [this] { save(); });
    connect(_cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(_delete, &QPushButton::clicked, this, [this] { remove(); });
}

// Runs on each refresh(), because the form and table names are unknown at construction. onLoaded()
// fills them and then refreshes, which registers the same two fields again, now with their default
// names.
void CalculatedConditionEditDialog::registerDecodeFields()
{
    if (!_binder)
        return;
    for (const auto &[name, editor] : {std::pair<QString, QObject *>{kFormulaField, _formula},
                                       std::pair<QString, QObject *>{kConditionField, _condition}}) {
        FormulaDecodeFieldConfig config;
        config.controller = editor;
        config.controlKind = FormulaDecodeControlKind::intraTable;
        config.defaultFormName = _formName;
        config.defaultTableName = _tableName;
        _binder->registerField(name, config);
    }
}

bool CalculatedConditionEditDialog::eventFilter(QObject *watched, QEvent *event)
{
    // FocusIn covers moving by keyboard, and the mouse press covers a click in an editor that
    // already has the focus. The event is only observed and goes on to the base class.
    if (_binder && (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress)) {
        if (watched == _formula)
            _binder->activateField(kFormulaField);
        else if (watched == _condition || watched == _condition->viewport())
            _binder->activateField(kConditionField);
    }
    return QDialog::eventFilter(watched, event);
}

void CalculatedConditionEditDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog that is hidden and shown again gets another show event; the flag limits the read to
    // the first, so a second load cannot overwrite edits.
    if (_loadStarted)
        return;
    _loadStarted = true;
    // The zero timer lets showEvent() return before the read begins. With this as context object,
    // the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, this, [this] { load(); });
}

void CalculatedConditionEditDialog::load()
{
    if (!_services.viewModel) {
        onLoadFailed(QStringLiteral("Нет хранилища данных формы"));
        return;
    }
    _services.viewModel->load(_tableId, _rowIndex, _columnIndex);
}

void CalculatedConditionEditDialog::onLoaded(const CalculatedConditionEditData &data)
{
    _loading = false;
    _types = data.types;
    // With no stored condition _form keeps its defaults and _stored stays false, which hides
    // Delete.
    if (data.stored) {
        _stored = true;
        _form.apply(*data.stored);
    }
    if (data.names) {
        _formName = data.names->formName;
        _tableName = data.names->tableName;
    }
    refresh();
    emit loadFinished();
}

void CalculatedConditionEditDialog::onLoadFailed(const QString &message)
{
    _loading = false;
    // Nothing in this class clears _loadError, and the read is not repeated, so from here the
    // dialog can only be closed.
    _loadError = message;
    refresh();
    emit loadFinished();
}

void CalculatedConditionEditDialog::onWriteFailed(const QString &message)
{
    // Cleared before refreshButtons(), which would otherwise leave OK and Delete disabled and bar
    // a second try.
    _writing = false;
    refreshButtons();
    const QString text = _writeFailurePrefix + message;
    OrvantaNotice::show(this, text);
    emit writeFailed(text);
}

void CalculatedConditionEditDialog::refreshTree()
{
    OrvantaTreeViewConfig config;
    for (const MedicalTypeNodeForEntry &t : _types)
        config.nodes.append(treeNodeOf(t));
    config.selectionMode = OrvantaTreeSelectionMode::leavesOnly;
    config.showCheckboxes = true;
    config.cascadeCheckboxes = true;
    config.checkboxesEnabled = !_form.allTypes;
    // With all types on, the ticks come from the tree itself and chosenTypeIds is not consulted.
    // Otherwise only the chosen ids are ticked: 2 and 3 give mu_2 and mu_3.
    if (_form.allTypes) {
        collectKeys(_types, config.checkedKeys);
    } else {
        for (qint64 id : _form.chosenTypeIds)
            config.checkedKeys.insert(treeKey(id));
    }
    config.onCheckChanged = [this](const OrvantaTreeNodeData &node, bool ticked) {
        // The node carries only an id, so the type is looked up in _types to reach its leaves; an
        // id not found there changes nothing. Ticking a parent with leaves 2 and 3 adds both ids
        // to _form.
        if (const MedicalTypeNodeForEntry *type = calculated_formula::findType(_types, node.value.toLongLong())) {
            _form.setTypeTicked(*type, ticked);
            // The view calls back from its own click handling: rebuild after.
            QTimer::singleShot(0, this, [this] { refreshTree(); });
        }
    };
    _tree->setConfig(config);
    // setChecked() would otherwise emit toggled, whose handler calls refreshTree() again from
    // inside this one.
    _allTypes->blockSignals(true);
    _allTypes->setChecked(_form.allTypes);
    _allTypes->blockSignals(false);
}

void CalculatedConditionEditDialog::refresh()
{
    if (_loading)
        _pages->setCurrentIndex(0);
    else if (_loadError) {
        _error->setText(*_loadError);
        _pages->setCurrentIndex(1);
    } else {
        _pages->setCurrentIndex(2);
    }
    refreshTree();
    OrvantaCompactRadioColumn<CalculatedAggregationType>::Config radio;
    radio.groupValue = _form.calcType;
    radio.options = {CalculatedAggregationType::cnt, CalculatedAggregationType::sum};
    radio.labelOf = [](const CalculatedAggregationType &t) {
        return t == CalculatedAggregationType::cnt ? QStringLiteral("Счётчик") : QStringLiteral("Сумма");
    };
    // The refresh waits for the event loop because it calls setConfig(), which would replace this
    // very callback while it is running.
    radio.onChanged = [this](const CalculatedAggregationType &t) {
        _form.calcType = t;
        QTimer::singleShot(0, this, [this] { refresh(); });
    };
    _calcType->setConfig(radio);
    // The formula keeps its place and its text while "Счётчик" hides it.
    const bool showFormula = _form.calcType == CalculatedAggregationType::sum;
    // The children are hidden rather than the box, whose fixed height holds the space. children()
    // also lists the layout, hence the cast to QWidget.
    for (QObject *child : _formulaBox->children())
        if (auto *w = qobject_cast<QWidget *>(child))
            w->setVisible(showFormula);
    // Setting equal text would still move the cursor and drop the undo history, so the three texts
    // are written only when they differ.
    if (_formula->text() != _form.formula)
        _formula->setText(_form.formula);
    if (_condition->toPlainText() != _form.conditionText)
        _condition->setPlainText(_form.conditionText);
    if (_koeff->text() != _form.koeffText)
        _koeff->setText(_form.koeffText);
    _average->blockSignals(true);
    _average->setChecked(_form.average);
    _average->blockSignals(false);
    _country->blockSignals(true);
    _country->setChecked(_form.country);
    _country->blockSignals(false);
    registerDecodeFields();
    refreshButtons();
}

void CalculatedConditionEditDialog::refreshButtons()
{
    // After a failed read nothing can be written: the fields hold defaults,
    // not what is stored.
    const bool usable = !_loading && !_loadError && !_writing;
    _ok->setEnabled(usable);
    _delete->setVisible(_stored);
    _delete->setEnabled(usable && _stored);
    // Depends on the read alone, so Cancel works after a failed read and also while a write is
    // under way.
    _cancel->setEnabled(!_loading);
}

void CalculatedConditionEditDialog::save()
{
    if (_loading || _loadError || _writing)
        return;
    const auto built = _form.toRecord(_tableId, _rowIndex, _columnIndex);
    if (const QString *message = std::get_if<QString>(&built)) {
        OrvantaNotice::show(this, *message);
        return;
    }
    const CalculatedConditionRecord record = std::get<CalculatedConditionRecord>(built);
    // Set before the view model is called, since that can emit writeFailed before its save()
    // returns. Setting it afterwards would leave _writing true and the buttons disabled.
    _writing = true;
    _writeFailurePrefix = QStringLiteral("Ошибка сохранения: ");
    refreshButtons();
    _services.viewModel->save(record);
}

void CalculatedConditionEditDialog::remove()
{
    if (!_stored || _loading || _loadError || _writing)
        return;
    // Asked only after the state checks, so no question appears for a delete that cannot run. An
    // empty function counts as a refusal.
    if (!_confirmDelete || !_confirmDelete(this))
        return;
    _writing = true;
    _writeFailurePrefix = QStringLiteral("Ошибка удаления: ");
    refreshButtons();
    _services.viewModel->remove(_tableId, _rowIndex, _columnIndex);
}
