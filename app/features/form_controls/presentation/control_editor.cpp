/*
 * Builds the editor's fields and buttons and keeps them in step with the controls view model.
 * bind() takes each new state: it refills the fields through sync() if the open record changed,
 * then sets the lock, the command buttons and the decoding context. The commands work on the text
 * now in the fields, not on the stored record, so unsaved edits count. A click on the generate
 * button and the hover preview share computeComment(), whose answer comes later, so both callers
 * check that the editor still exists before they use it.
 */
#include "features/form_controls/presentation/control_editor.h"

#include "features/form_controls/presentation/control_commands_view_model.h"
#include "core/async/ui_async.h"
#include "features/form_controls/domain/control_comment_generator.h"
#include "features/form_controls/domain/control_expression_normalizer.h"
#include "features/form_controls/domain/control_validator.h"
#include "features/form_controls/presentation/control_record_edit_dialog.h"
#include "features/form_controls/presentation/labelled_field.h"
#include "shared/presentation/formula_decode/formula_decode_binder.h"
#include "shared/presentation/formula_decode/formula_decode_panel.h"
#include "shared/presentation/widgets/orvanta_compact_radio_column.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Answers only the tooltip wake-up delay, with 400 ms, and passes the other hints to the base
// style. It is set on the generate button alone, so other tooltips keep their usual delay.
class QuickToolTipStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == QStyle::SH_ToolTip_WakeUpDelay)
            return 400;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The height is fixed at seven text lines plus 12 pixels: with a line spacing of 16 that is 7 * 16
// + 12 = 124. Longer text scrolls inside the field.
QPlainTextEdit *formulaField(QWidget *parent, const QString &label)
{
    auto *field = new QPlainTextEdit(parent);
    field->setPlaceholderText(label);
    field->setFixedHeight(field->fontMetrics().lineSpacing() * 7 + 12);
    return field;
}

// Writing equal text again would still reset the cursor and the undo history, so the field is
// touched only when the text differs.
void setPlainText(QPlainTextEdit *field, const QString &text)
{
    if (field->toPlainText() != text)
        field->setPlainText(text);
}

} // namespace

// Narrows the screen's services to the part widgets use and delegates, so the widgets are built in
// one place.
ControlEditor::ControlEditor(FormControlsViewModel *viewModel, const FormControlsScreenServices &services,
                             Options options, QWidget *parent)
    : ControlEditor(viewModel, services.forWidgets(), std::move(options), parent)
{
}

ControlEditor::ControlEditor(FormControlsViewModel *viewModel, const FormControlsWidgetServices &services,
                             Options options, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel), _services(services), _options(std::move(options))
{
    _layout = new QVBoxLayout(this);
    if (!_options.title.isEmpty()) {
        auto *title = new QLabel(_options.title, this);
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        _layout->addWidget(title);
    }
    auto *fields = new QHBoxLayout;
    _left = formulaField(this, QStringLiteral("Левое выражение"));
    _right = formulaField(this, QStringLiteral("Правое выражение"));
    _cycl = formulaField(this, QStringLiteral("Цикл"));
    _relations = new OrvantaCompactRadioColumn<QString>(this);
    // The effect exists only when the option asks for it; bind() tests the pointer and changes the
    // opacity with the lock.
    if (_options.fadeLockedRelations) {
        _relationsFade = new QGraphicsOpacityEffect(_relations);
        _relationsFade->setOpacity(1.0);
        _relations->setGraphicsEffect(_relationsFade);
    }
    fields->addWidget(labelledField(this, QStringLiteral("Левое выражение"), _left), 2);
    fields->addWidget(_relations);
    fields->addWidget(labelledField(this, QStringLiteral("Правое выражение"), _right), 2);
    fields->addWidget(labelledField(this, QStringLiteral("Цикл"), _cycl), 1);
    _layout->addLayout(fields);
    auto *commentRow = new QHBoxLayout;
    _comment = new QLineEdit(this);
    commentRow->addWidget(labelledField(this, QStringLiteral("Комментарий"), _comment), 1);
    _generate = new QPushButton(QStringLiteral("Генерировать"), this);
    if (_options.quickPreview) {
        auto *style = new QuickToolTipStyle;
        // setStyle() takes no ownership of the style, so the button is made its parent and deletes
        // it.
        style->setParent(_generate);
        _generate->setStyle(style);
    }
    // Needed even without a decoder: the filter sees the pointer enter and leave for the preview,
    // and the press that takes the focus from the comment.
    _generate->installEventFilter(this);
    connect(_generate, &QPushButton::clicked, this, [this] { generateComment(); });
    commentRow->addWidget(_generate, 0, Qt::AlignBottom);
    _layout->addLayout(commentRow);
    _decodePanel = new FormulaDecodePanel(this);
    _decodePanel->setPanelHeight(132);
    _layout->addWidget(_decodePanel);
    _layout->addStretch(1);

    if (_services.decoder) {
        _binder = new FormulaDecodeBinder(_services.decoder, this);
        connect(_binder, &FormulaDecodeBinder::stateChanged, this, [this] { _decodePanel->setState(_binder->state()); });
        // A tap (the focus coming in) makes a field the decoded one; the
        // editor being refilled from the list moves no focus.
        for (QPlainTextEdit *field : {_left, _right, _cycl})
            field->installEventFilter(this);
    }
    // Gives the relation column its options and callback for the first time. `_relation` already
    // starts as "=", so setExpressions() with "=" would skip the call and leave the column
    // unconfigured.
    setRelation(QStringLiteral("="));
}

ControlEditor::~ControlEditor()
{
    // Runs while the fields still exist: the binder was given pointers to them and transforms that
    // capture this editor. The binder itself is deleted later as a child.
    if (_binder)
        _binder->dispose();
}

void ControlEditor::addRow(QLayout *row)
{
    // Each row goes in directly above the decoding panel, so the rows appear in the order in which
    // they were added.
    _layout->insertLayout(_layout->indexOf(_decodePanel), row);
}

QPushButton *ControlEditor::addButton(QBoxLayout *row, const QString &text, std::function<void()> action,
                                      QStyle::StandardPixmap icon)
{
    auto *b = new QPushButton(text, this);
    // SP_CustomBase is the default argument and stands for "no icon".
    if (icon != QStyle::SP_CustomBase)
        b->setIcon(style()->standardIcon(icon));
    connect(b, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    row->addWidget(b);
    // The list lets button() find a button by its caption. The first match wins, so captions
    // should differ between rows.
    _buttons.append(b);
    return b;
}

void ControlEditor::addEditCommands(QBoxLayout *row, std::function<void()> remove, std::function<void()> save, int gap)
{
    // The captions here double as keys: bind() looks the buttons up by the same strings, so a
    // caption changed in one place must be changed in the other.
    addButton(row, QStringLiteral("Удалить"), std::move(remove));
    addButton(row, QStringLiteral("Сохранить"), std::move(save));
    if (gap > 0)
        row->addSpacing(gap);
    addButton(row, QStringLiteral("Нормализовать"), [this] { normalize(); });
    addButton(row, QStringLiteral("Копировать"), [this] { copy(); });
    addButton(row, QStringLiteral("Вставить"), [this] { paste(); });
}

QPushButton *ControlEditor::button(const QString &text) const
{
    for (QPushButton *b : _buttons)
        if (b->text() == text)
            return b;
    return text == _generate->text() ? _generate : nullptr;
}

// Editing needs a ready state, an open record and fewer than two controls marked for deletion. One
// marked control still leaves the editor open.
bool ControlEditor::locked() const
{
    const FormControlsReady *s = _viewModel->ready();
    return !s || s->markedForDeleteIds.size() >= 2 || !s->editingRecord();
}

QString ControlEditor::leftText() const
{
    return _left->toPlainText();
}

QString ControlEditor::rightText() const
{
    return _right->toPlainText();
}

QString ControlEditor::cyclText() const
{
    return _cycl->toPlainText();
}

// Stores the sign and hands the column a whole new configuration. A choice in the column comes
// back here through the callback, which drops it while the editor is locked.
void ControlEditor::setRelation(const QString &relation)
{
    _relation = relation;
    showControlRelations(_relations, relation, [this](const QString &s) {
        if (!locked())
            setRelation(s);
    });
}

void ControlEditor::setExpressions(const QString &left, const QString &right, const QString &cycl,
                                   const QString &relation)
{
    setPlainText(_left, left);
    setPlainText(_right, right);
    setPlainText(_cycl, cycl);
    // An unchanged relation needs no new column configuration.
    if (relation != _relation)
        setRelation(relation);
}

void ControlEditor::bind(const FormControlsReady &s)
{
    // The fields are filled before the lock is applied. locked() asks the view model rather than
    // `s`, so `s` has to be the state the view model holds at this moment.
    sync(s);
    const bool isLocked = locked();
    for (QWidget *w : {static_cast<QWidget *>(_left), static_cast<QWidget *>(_right), static_cast<QWidget *>(_cycl),
                       static_cast<QWidget *>(_comment), static_cast<QWidget *>(_relations)})
        w->setEnabled(!isLocked);
    if (_relationsFade)
        _relationsFade->setOpacity(isLocked ? 0.45 : 1.0);
    // A screen that did not add one of the command buttons has nothing to enable, so a missing
    // caption is passed over.
    const auto enable = [this](const QString &text, bool on) {
        if (QPushButton *b = button(text))
            b->setEnabled(on);
    };
    // Deletion follows the marks and not the lock: with three controls marked the fields are
    // locked, yet this button stays enabled.
    enable(QStringLiteral("Удалить"), !s.markedForDeleteIds.isEmpty());
    enable(QStringLiteral("Сохранить"), !isLocked);
    enable(QStringLiteral("Нормализовать"), !isLocked);
    enable(QStringLiteral("Копировать"), !isLocked);
    enable(QStringLiteral("Вставить"), s.clipboard.has_value());
    _generate->setEnabled(!isLocked);
    // Repeated for each state, because the selected form, table or control kind may have changed
    // while the record stayed the same.
    registerDecodeFields(s);
}

void ControlEditor::sync(const FormControlsReady &s)
{
    // The fields are refilled only when another record is open (or the list
    // was reloaded), so what is being typed survives every other change.
    const ControlRecord *r = s.editingRecord();
    // The key tells which content the fields hold. With epoch 4, index 2 and id 17 it is
    // "saved:4:2:17"; with no record and no index, "none:4:-1". A draft's key has no epoch, so
    // reloading the list does not overwrite the text typed into it.
    QString key;
    if (!r)
        key = QStringLiteral("none:%1:%2").arg(s.contentEpoch).arg(s.editingIndex.value_or(-1));
    else if (!r->id)
        key = QStringLiteral("draft");
    else
        key = QStringLiteral("saved:%1:%2:%3").arg(s.contentEpoch).arg(s.editingIndex.value_or(-1)).arg(*r->id);
    // `_syncKey` starts unset, so the first state always fills the fields.
    if (_syncKey == key)
        return;
    _syncKey = key;
    _comment->setPlaceholderText(r && !r->id ? _options.newControlHint : QString());
    if (!r) {
        setExpressions({}, {}, {}, QStringLiteral("="));
        _comment->clear();
        return;
    }
    // A stored relation that is not among the allowed ones is shown as "=", since the column has
    // no option for it.
    setExpressions(r->leftExpression, r->rightExpression, r->cycl,
                   ControlValidator::allowedRelations().contains(r->relation) ? r->relation : QStringLiteral("="));
    // Setting the same text again would move the cursor to the end and drop the selection.
    if (_comment->text() != r->comment)
        _comment->setText(r->comment);
}

void ControlEditor::registerDecodeFields(const FormControlsReady &s)
{
    if (!_binder)
        return;
    // Intra-table is the starting value and remains for the kind not tested below.
    FormulaDecodeControlKind kind = FormulaDecodeControlKind::intraTable;
    if (s.kind == FormControlKind::interTable)
        kind = FormulaDecodeControlKind::interTable;
    else if (s.kind == FormControlKind::interForm)
        kind = FormulaDecodeControlKind::direct;
    const auto form = contextFormName();
    const auto table = contextTableName();
    // The cycle is read when the transform runs, not when it is registered, so later edits of the
    // cycle field count. The cycle field itself gets no transform, as it has nothing to be merged
    // with.
    const auto transform = [this](const QString &ref) -> std::optional<QString> {
        return mergeReferenceWithCycle(ref, _cycl->toPlainText());
    };
    _binder->registerField(QStringLiteral("left"), {_left, kind, form, table, transform});
    _binder->registerField(QStringLiteral("right"), {_right, kind, form, table, transform});
    _binder->registerField(QStringLiteral("cycl"), {_cycl, kind, form, table, {}});
}

std::optional<QString> ControlEditor::contextFormName() const
{
    const FormControlsReady *s = _viewModel->ready();
    return s ? s->selectedFormName() : std::nullopt;
}

std::optional<QString> ControlEditor::contextTableName() const
{
    const FormControlsReady *s = _viewModel->ready();
    return s ? s->selectedTableName() : std::nullopt;
}

// ---- commands ------------------------------------------------------------

void ControlEditor::save(std::function<void(const FormControlsViewModel::Message &)> done)
{
    // If the editor is destroyed before the save reports back, `self` is null and `done` is not
    // called.
    QPointer<ControlEditor> self(this);
    _viewModel->saveCurrentDraft(leftText(), rightText(), _relation, cyclText(), _comment->text(),
                                 [self, done = std::move(done)](const FormControlsViewModel::Message &m) {
                                     if (self && done)
                                         done(m);
                                 });
}

void ControlEditor::normalize()
{
    const FormControlsReady *s = _viewModel->ready();
    if (!s || !s->editingRecord() || locked())
        return;
    // The context passed on depends on the kind: none for inter-form controls, the form for
    // inter-table ones, the form and the table for intra-table ones. The result goes only into the
    // three expression fields; the relation and the comment stay, and nothing is saved.
    std::optional<QString> form, table;
    if (s->kind != FormControlKind::interForm)
        form = contextFormName();
    if (s->kind == FormControlKind::intraTable)
        table = contextTableName();
    const NormalizedControlFields n = ControlExpressionNormalizer().normalizeEditingFields(
        cyclText(), form, s->kind, leftText(), rightText(), table);
    setPlainText(_left, n.left);
    setPlainText(_right, n.right);
    setPlainText(_cycl, n.cycl);
}

void ControlEditor::copy()
{
    _viewModel->copyFromEditing(leftText(), rightText(), _relation, cyclText(), _comment->text());
}

void ControlEditor::paste()
{
    const FormControlsReady *s = _viewModel->ready();
    if (!s || !s->clipboard)
        return;
    // A copy, so the values being pasted do not depend on the state staying in place while the
    // fields change.
    const ControlClipboard c = *s->clipboard;
    setPlainText(_left, c.leftExpression);
    setPlainText(_right, c.rightExpression);
    setPlainText(_cycl, c.cycl);
    _comment->setText(c.comment);
    // A relation that is not allowed leaves the current one, unlike sync(), which falls back to
    // "=".
    if (ControlValidator::allowedRelations().contains(c.relation))
        setRelation(c.relation);
}

// ---- the comment ---------------------------------------------------------

void ControlEditor::computeComment(bool showErrors, std::function<void(std::optional<QString>)> done)
{
    // Each early exit still calls `done`, with no text, so a caller gets an answer. Only the
    // missing year is also reported to the user, and only when `showErrors` is set.
    const auto year = _services.reportYear ? _services.reportYear() : std::nullopt;
    if (!year) {
        if (showErrors)
            emit noticeRequested(QStringLiteral("Не определён отчётный год сессии"));
        return done(std::nullopt);
    }
    const FormControlsReady *s = _viewModel->ready();
    if (!s || !_services.commands)
        return done(std::nullopt);
    // The inputs are taken once, before the generation starts; what is typed while it runs does
    // not affect its result.
    const QString left = leftText(), right = rightText(), cycl = cyclText();
    const QString relation = _relation, comment = _comment->text();
    const auto form = contextFormName();
    const auto table = contextTableName();
    const FormControlKind kind = s->kind;
    const int y = *year;
    QPointer<ControlEditor> self(this);
    orvanta::async::whenDone(
        _services.commands->generateComment(form, table, kind, left, relation, right, cycl, comment, y), this, [done](QString text) { done(text); },
        [self, showErrors, done](const QString &error) {
            if (self && showErrors) {
                // The message is searched for inside the error, so text around it does not matter,
                // and it is then shown alone without the failure prefix.
                if (error.contains(ControlCommentGenerator::kBlankSidesMessage))
                    emit self->noticeRequested(ControlCommentGenerator::kBlankSidesMessage);
                else
                    emit self->noticeRequested(QStringLiteral("Не удалось сгенерировать комментарий: ") + error);
            }
            done(std::nullopt);
        });
}

void ControlEditor::generateComment(std::function<void(const QString &)> generated)
{
    if (locked())
        return;
    // Copied now because another press on the button, while the generation runs, may change the
    // member.
    const bool hadFocus = _commentHadFocus;
    QPointer<ControlEditor> self(this);
    computeComment(true, [self, hadFocus, generated = std::move(generated)](std::optional<QString> text) {
        if (!self || !text)
            return;
        QLineEdit *c = self->_comment;
        if (hadFocus) {
            // The selection is read when the text arrives, not at the click. With "abcdef" and
            // "cd" selected, start is 2 and length 2, giving "ab" + text + "ef" with the cursor
            // after the new text. Without a selection selectionStart() is -1, so the text is
            // inserted at the cursor and replaces nothing.
            const int start = c->selectionStart() >= 0 ? c->selectionStart() : c->cursorPosition();
            const int length = c->selectionStart() >= 0 ? int(c->selectedText().size()) : 0;
            QString current = c->text();
            const int at = std::clamp(start, 0, int(current.size()));
            current.replace(at, length, *text);
            c->setText(current);
            c->setCursorPosition(at + int(text->size()));
            c->setFocus();
        } else {
            c->setText(*text);
            c->setCursorPosition(int(text->size()));
        }
        // Called only after the text is in the field; a failed generation ends above without it.
        if (generated)
            generated(*text);
    });
}

void ControlEditor::prefetchPreview()
{
    if (locked())
        return;
    // Numbers this hover, so that a late answer can be recognised. If entering gives 5 and leaving
    // makes it 6, the answer for 5 no longer matches and is dropped.
    const quint64 token = ++_hoverToken;
    _hoverPreview.reset();
    _generate->setToolTip(QStringLiteral("Генерация комментария…"));
    QPointer<ControlEditor> self(this);
    computeComment(false, [self, token](std::optional<QString> text) {
        if (!self || self->_hoverToken != token)
            return;
        // Errors raise no notice here, as a mere hover should not interrupt; the tooltip carries
        // the failure text instead.
        self->_hoverPreview = text.value_or(QStringLiteral("Не удалось сгенерировать комментарий"));
        self->_generate->setToolTip(*self->_hoverPreview);
    });
}

void ControlEditor::clearPreview()
{
    // Moving the token on is what cancels a preview still being generated: the work may finish,
    // but its text is ignored.
    ++_hoverToken;
    _hoverPreview.reset();
    _generate->setToolTip(QString());
}

bool ControlEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Called for each watched object; it does nothing without a binder or for events other than a
    // focus coming in.
    activateFocusedFormulaField(_binder, watched, event, _left, _right, _cycl);
    if (watched == _generate) {
        if (event->type() == QEvent::Enter)
            prefetchPreview();
        else if (event->type() == QEvent::Leave)
            clearPreview();
        else if (event->type() == QEvent::MouseButtonPress && !locked())
            // Pressing the button takes the focus from the comment field:
            // whether it had it is read before that.
            _commentHadFocus = _comment->hasFocus();
    }
    // The events are only observed: the base result lets them go on to the button and the fields.
    return QWidget::eventFilter(watched, event);
}
