/*
 * Shows one control in a modal dialog and writes the edited version back without going through the
 * controls list. The constructor fills the fields from a copy of the control, save() builds a
 * record from them and sends it to updateControl(), and a success closes the dialog with the
 * written record kept for showControlRecordEditDialog() to return. A failure leaves the dialog
 * open with the typed text. The free functions for merging a cycle, showing the relations and
 * activating a decoded field are shared with ControlEditor, so a change to them affects both.
 */
#include "features/form_controls/presentation/control_record_edit_dialog.h"

#include "features/form_controls/presentation/control_commands_view_model.h"
#include "core/async/ui_async.h"
#include "core/theme/presentation/app_theme.h"
#include "features/form_controls/domain/control_validator.h"
#include "features/form_controls/presentation/labelled_field.h"
#include "shared/presentation/formula_decode/formula_decode_binder.h"
#include "shared/presentation/formula_decode/formula_decode_panel.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/widgets/orvanta_compact_radio_column.h"
#include "shared/services/logging/app_logger.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// Completes a reference with the cycle unless both name СТР or both name ГР. "ГР3" with the cycle
// " СТР5 " becomes "ГР3СТР5", while "СТР1ГР3" with the same cycle stays as it is. One shared name
// is enough to leave out the whole cycle. Case is ignored in the comparison only; the result keeps
// the original letters.
QString mergeReferenceWithCycle(const QString &reference, const QString &cycle)
{
    const QString c = cycle.trimmed();
    if (c.isEmpty())
        return reference;
    const QString cu = c.toUpper();
    const QString ru = reference.toUpper();
    if ((cu.contains(QStringLiteral("СТР")) && ru.contains(QStringLiteral("СТР")))
        || (cu.contains(QStringLiteral("ГР")) && ru.contains(QStringLiteral("ГР"))))
        return reference;
    return reference + c;
}

namespace {

QPlainTextEdit *formulaField(QWidget *parent, const QString &label, const QString &text, int lines)
{
    auto *field = new QPlainTextEdit(text, parent);
    field->setPlaceholderText(label);
    // The placeholder disappears once the field has text, so the tooltip keeps the label within
    // reach.
    field->setToolTip(label);
    const int lineHeight = field->fontMetrics().lineSpacing();
    // With a line spacing of 16, five lines give 16 * 5 + 12 = 92 pixels.
    field->setFixedHeight(lineHeight * lines + 12);
    return field;
}

} // namespace

// The kind is worked out once from the control as it was opened. The subtitle, the decoding and
// the save all use that value, so editing the expressions does not change it.
ControlRecordEditDialog::ControlRecordEditDialog(const ControlRecord &control,
                                                 const FormControlsWidgetServices &services, QWidget *parent)
    : QDialog(parent), _control(control), _services(services), _kind(ControlCommandsViewModel::kindOf(control))
{
    setModal(true);
    setWindowTitle(control.id ? QStringLiteral("Контроль #%1").arg(*control.id) : QStringLiteral("Контроль #—"));
    // The column can show only allowed relations, so another stored value opens as "=", and a save
    // then writes "=".
    _relation = ControlValidator::allowedRelations().contains(control.relation) ? control.relation
                                                                                : QStringLiteral("=");
    auto *outer = new QVBoxLayout(this);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    auto *content = new QWidget(scroll);
    // Below this width the scroll area scrolls sideways instead of squeezing the three expression
    // fields.
    content->setMinimumWidth(900);
    auto *layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel(scopeSubtitle(), content));

    auto *row = new QHBoxLayout;
    _left = formulaField(content, QStringLiteral("Левое выражение"), control.leftExpression, 5);
    _right = formulaField(content, QStringLiteral("Правое выражение"), control.rightExpression, 5);
    _cycl = formulaField(content, QStringLiteral("Цикл"), control.cycl, 5);
    _relations = new OrvantaCompactRadioColumn<QString>(content);
    row->addWidget(labelledField(content, QStringLiteral("Левое выражение"), _left), 2);
    row->addWidget(_relations);
    row->addWidget(labelledField(content, QStringLiteral("Правое выражение"), _right), 2);
    row->addWidget(labelledField(content, QStringLiteral("Цикл"), _cycl), 1);
    layout->addLayout(row);
    _comment = new QLineEdit(control.comment, content);
    layout->addWidget(labelledField(content, QStringLiteral("Комментарий"), _comment));
    auto *heading = new QLabel(QStringLiteral("Расшифровка"), content);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    auto *panelArea = new QWidget(content);
    // A fixed height, 8 pixels more than the panel's 132, keeps the layout from moving as the
    // decoding changes.
    panelArea->setFixedHeight(140);
    auto *panelLayout = new QVBoxLayout(panelArea);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    _panel = new FormulaDecodePanel(panelArea);
    _panel->setPanelHeight(132);
    panelLayout->addWidget(_panel);
    layout->addWidget(panelArea);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    _closeButton = new QPushButton(QStringLiteral("Закрыть"), this);
    _saveButton = new QPushButton(QStringLiteral("Сохранить"), this);
    buttons->addWidget(_closeButton);
    buttons->addWidget(_saveButton);
    outer->addLayout(buttons);
    connect(_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(_saveButton, &QPushButton::clicked, this, &ControlRecordEditDialog::save);
    // The column is still empty here; this call gives it its options, the selected sign and the
    // callback.
    setRelation(_relation);

    // Without a decoder there is no binder and the panel receives no states, but editing and
    // saving work the same. The fields are registered once, because the control's form and table
    // stay fixed while the dialog is open.
    if (_services.decoder) {
        _binder = new FormulaDecodeBinder(_services.decoder, this);
        const auto kind = decodeKind();
        // Reads the cycle field at each call, so references are decoded with the cycle as
        // currently typed.
        const auto transform = [this](const QString &ref) -> std::optional<QString> { return mergeRefWithCycle(ref); };
        _binder->registerField(QStringLiteral("left"), {_left, kind, _control.formName, _control.tableName, transform});
        _binder->registerField(QStringLiteral("right"), {_right, kind, _control.formName, _control.tableName, transform});
        _binder->registerField(QStringLiteral("cycl"), {_cycl, kind, _control.formName, _control.tableName, {}});
        connect(_binder, &FormulaDecodeBinder::stateChanged, this, [this] { _panel->setState(_binder->state()); });
        // Lets eventFilter() see the focus coming into a field, which makes that field the decoded
        // one.
        for (QPlainTextEdit *field : {_left, _right, _cycl})
            field->installEventFilter(this);
    }
    resize(960, 520);
}

ControlRecordEditDialog::~ControlRecordEditDialog()
{
    // Done before the base destructors delete the fields that the binder was given.
    if (_binder)
        _binder->dispose();
}

bool ControlRecordEditDialog::eventFilter(QObject *watched, QEvent *event)
{
    activateFocusedFormulaField(_binder, watched, event, _left, _right, _cycl);
    return QDialog::eventFilter(watched, event);
}

// The column's callback leads back here, so a choice updates `_relation`, which save() reads, as
// well as the column.
void ControlRecordEditDialog::setRelation(const QString &relation)
{
    _relation = relation;
    showControlRelations(_relations, relation, [this](const QString &s) { setRelation(s); });
}

QString ControlRecordEditDialog::scopeSubtitle() const
{
    // A missing name and one made of spaces alike are shown as a dash, so an inter-table control
    // without a form reads "Межтабличный · форма —".
    const auto name = [](const std::optional<QString> &n) {
        const QString t = n.value_or(QString()).trimmed();
        return t.isEmpty() ? QStringLiteral("—") : t;
    };
    switch (_kind) {
    case FormControlKind::interForm: return QStringLiteral("Межформенный");
    case FormControlKind::interTable: return QStringLiteral("Межтабличный · форма ") + name(_control.formName);
    case FormControlKind::intraTable:
        return QStringLiteral("Внутритабличный · форма ") + name(_control.formName) + QStringLiteral(" · таблица ")
            + name(_control.tableName);
    }
    // Reached only by a value outside the three kinds; the switch has no default, so a compiler
    // can warn when a new kind is not handled.
    return {};
}

FormulaDecodeControlKind ControlRecordEditDialog::decodeKind() const
{
    switch (_kind) {
    case FormControlKind::interForm: return FormulaDecodeControlKind::direct;
    case FormControlKind::interTable: return FormulaDecodeControlKind::interTable;
    case FormControlKind::intraTable: return FormulaDecodeControlKind::intraTable;
    }
    return FormulaDecodeControlKind::direct;
}

QString ControlRecordEditDialog::mergeRefWithCycle(const QString &reference) const
{
    return mergeReferenceWithCycle(reference, _cycl->toPlainText());
}

void ControlRecordEditDialog::save()
{
    // Ignores a repeated call while a save is running, and a control without an id, as there is no
    // stored record to update.
    if (_saving || !_control.id)
        return;
    _saving = true;
    _saveButton->setEnabled(false);
    _closeButton->setEnabled(false);
    _saveButton->setText(QStringLiteral("Сохранение…"));
    // The fields are read once here; text typed while the save runs is not part of this record.
    ControlRecord record = _control.copyWith({_left->toPlainText(), _right->toPlainText(), _relation,
                                              _cycl->toPlainText(), _comment->text(), std::nullopt});
    const FormControlKind kind = _kind;
    orvanta::async::whenDone(
        _services.commands->updateControl(record, kind), this,
        [this](ControlRecord written) {
            // Set before accept(), because showControlRecordEditDialog() reads it as soon as
            // exec() returns. It is the record handed back by the update, not the one built above.
            // The buttons stay disabled, as the dialog is closing.
            _saved = written;
            emit saveFinished(std::nullopt);
            accept();
        },
        [this](const QString &error) {
            AppLogger::instance().error(QStringLiteral("Ошибка сохранения контроля в диалоге сверки"),
                                        QStringLiteral("FormControls"), error);
            OrvantaNotice::show(this, error);
            // Undoes the locking done at the start of the save, so that the user can correct the
            // text and try again or close the dialog.
            _saving = false;
            _saveButton->setEnabled(true);
            _closeButton->setEnabled(true);
            _saveButton->setText(QStringLiteral("Сохранить"));
            emit saveFinished(error);
        });
}

std::optional<ControlRecord> showControlRecordEditDialog(QWidget *parent, const ControlRecord &control,
                                                         const FormControlsWidgetServices &services)
{
    // exec() blocks the caller in its own event loop until the dialog closes, so the dialog can
    // live on the stack. Closing without a successful save gives no record.
    ControlRecordEditDialog dialog(control, services, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.saved();
}

// Replaces the column's whole configuration on each call. The callers' callbacks lead back to
// their own setRelation(), which calls this again with the chosen sign.
void showControlRelations(OrvantaCompactRadioColumn<QString> *column, const QString &relation,
                          std::function<void(const QString &)> onChanged)
{
    OrvantaCompactRadioColumn<QString>::Config config;
    config.groupValue = relation;
    config.options = ControlValidator::allowedRelations();
    config.labelOf = [](const QString &s) { return s; };
    config.onChanged = std::move(onChanged);
    // One label width for all six signs, so that their rows line up.
    config.labelWidth = int(orvantaTheme(column).radioLabelWidth);
    column->setConfig(config);
}

void activateFocusedFormulaField(FormulaDecodeBinder *binder, const QObject *watched, const QEvent *event,
                                 const QPlainTextEdit *left, const QPlainTextEdit *right, const QPlainTextEdit *cycl)
{
    // A null binder is accepted, so callers without a decoder need no check of their own.
    if (!binder || event->type() != QEvent::FocusIn)
        return;
    // The names must match those passed to registerField(). Another watched object, such as the
    // editor's generate button, gives an empty name and is ignored.
    const QString name = watched == left ? QStringLiteral("left")
        : watched == right               ? QStringLiteral("right")
        : watched == cycl                ? QStringLiteral("cycl")
                                         : QString();
    // A field that is already active is not activated again when the focus returns to it.
    if (!name.isEmpty() && binder->activeField() != name)
        binder->activateField(name);
}
