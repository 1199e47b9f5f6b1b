/*
 * Shows the filter state of the controls screen and passes the user's choices to the view model.
 * Data runs in a circle: a click or an edit calls a setter of the view model, and setState() fills
 * the widgets from the state it is given. The handlers listen to signals that only user actions
 * raise, so filling the widgets does not send the values back. The flag _active, set in
 * setState(), is read by the segment and picker handlers at the moment of the choice.
 */
#include "features/form_controls/presentation/form_controls_filter_bar.h"

#include "features/form_controls/presentation/form_controls_view_model.h"
#include "shared/presentation/dropdown/orvanta_dropdown_button.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// The position of a label becomes its button id. The caller casts that id to an enum and
// setState() looks buttons up by enum value, so the labels must stand in the order of the enum's
// values.
QButtonGroup *segmentRow(QWidget *parent, QHBoxLayout *row, const QStringList &labels)
{
    auto *group = new QButtonGroup(parent);
    group->setExclusive(true);
    for (int i = 0; i < labels.size(); ++i) {
        auto *b = new QPushButton(labels[i], parent);
        b->setCheckable(true);
        b->setFlat(false);
        b->setMinimumHeight(26);
        row->addWidget(b);
        group->addButton(b, i);
    }
    row->addSpacing(12);
    return group;
}

void dim(QWidget *w, bool dimmed)
{
    if (dimmed) {
        // The widget takes ownership of the effect and deletes the one it had before, so repeated
        // calls do not pile up effects.
        auto *effect = new QGraphicsOpacityEffect(w);
        effect->setOpacity(0.55);
        w->setGraphicsEffect(effect);
    } else {
        w->setGraphicsEffect(nullptr);
    }
}

} // namespace

FormControlsFilterBar::FormControlsFilterBar(FormControlsViewModel *viewModel, bool showCommentFilter, QWidget *parent)
    : QWidget(parent), _viewModel(viewModel), _showComment(showCommentFilter)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    _segments = new QWidget(this);
    auto *top = new QHBoxLayout(_segments);
    top->setContentsMargins(0, 0, 0, 0);
    _kinds = segmentRow(_segments, top,
                        {QStringLiteral("Внутритабличные"), QStringLiteral("Межтабличные"), QStringLiteral("Межформенные")});
    _filters = segmentRow(_segments, top, {QStringLiteral("Все"), QStringLiteral("Форма"), QStringLiteral("Таблица")});
    _form = new OrvantaDropdownFormField<qint64>(_segments);
    _form->setDecoration(QStringLiteral("Форма"), std::nullopt);
    _form->setMinimumWidth(260);
    _table = new OrvantaDropdownFormField<qint64>(_segments);
    _table->setDecoration(QStringLiteral("Таблица"), std::nullopt);
    _table->setMinimumWidth(220);
    top->addWidget(_form, 2);
    top->addWidget(_table, 2);
    layout->addWidget(_segments);

    // idClicked comes from user clicks only. The test of _active is still needed, since the mouse
    // block in setState() does not stop the keyboard.
    connect(_kinds, &QButtonGroup::idClicked, this, [this](int id) {
        if (_active)
            _viewModel->setKind(static_cast<FormControlKind>(id));
    });
    connect(_filters, &QButtonGroup::idClicked, this, [this](int id) {
        if (_active)
            _viewModel->setListFilter(static_cast<FormControlListFilter>(id));
    });

    // Without the comment filter these widgets are never created, so each later use must stay
    // behind _showComment.
    if (_showComment) {
        _commentRow = new QWidget(this);
        auto *row = new QHBoxLayout(_commentRow);
        row->setContentsMargins(0, 0, 0, 0);
        _comment = new QLineEdit(_commentRow);
        _comment->setPlaceholderText(QStringLiteral("Подстрока в комментарии"));
        _everywhere = new QCheckBox(QStringLiteral("Искать везде"), _commentRow);
        row->addWidget(_comment, 1);
        row->addWidget(_everywhere);
        layout->addWidget(_commentRow);
        connect(_comment, &QLineEdit::textEdited, this, [this](const QString &t) { _viewModel->setCommentSubstring(t); });
        connect(_everywhere, &QCheckBox::clicked, this, [this](bool checked) {
            _viewModel->setCommentSearchEverywhere(checked);
        });
    }
}

void FormControlsFilterBar::setState(const FormControlsReady &s, bool interactive)
{
    // A search everywhere overrides the segments and pickers, but only once there is text to look
    // for: a substring of blanks leaves them active.
    const bool searchingEverywhere = _showComment && s.commentSearchEverywhere && !s.commentSubstring.trimmed().isEmpty();
    _active = interactive && !searchingEverywhere;
    dim(_segments, !_active);
    _segments->setAttribute(Qt::WA_TransparentForMouseEvents, !_active);
    {
        const QSignalBlocker a(_kinds);
        const QSignalBlocker b(_filters);
        _kinds->button(int(s.kind))->setChecked(true);
        _filters->button(int(s.listFilter))->setChecked(true);
    }
    // Sorts a copy by the sort value and then by id, leaving the state's own list as it was.
    QList<FormControlsFormRow> forms = s.forms;
    std::stable_sort(forms.begin(), forms.end(), [](const auto &a, const auto &b) {
        return a.sort != b.sort ? a.sort < b.sort : a.id < b.id;
    });
    QList<OrvantaDropdownButton<qint64>::Item> formItems;
    // Stays empty when the selected form is not in the list; the table picker then has no items
    // and is disabled.
    std::optional<qint64> shownForm;
    for (const auto &f : forms) {
        formItems.append({f.id, f.formName + QStringLiteral(" — ") + f.title});
        if (s.selectedFormId == f.id)
            shownForm = f.id;
    }
    // Inter-form controls listed without a filter are not tied to one form, so there is no form to
    // pick.
    _formEnabled = !(s.kind == FormControlKind::interForm && s.listFilter == FormControlListFilter::all)
        && !forms.isEmpty();
    _form->setup(shownForm, formItems,
                 _formEnabled ? std::function<void(const qint64 &)>([this](const qint64 &id) {
                     if (_active)
                         _viewModel->selectForm(id);
                 })
                              : std::function<void(const qint64 &)>());
    QList<OrvantaDropdownButton<qint64>::Item> tableItems;
    std::optional<qint64> shownTable;
    if (shownForm)
        for (const auto &t : s.tables)
            if (t.formId == *shownForm) {
                tableItems.append({t.id, t.tableName + QStringLiteral(" — ") + t.title});
                if (s.selectedTableId == t.id)
                    shownTable = t.id;
            }
    // Intra-table controls take a table under any list filter, the other kinds only when filtering
    // by table. In each case a form must be shown and have tables.
    _tableEnabled = (s.kind == FormControlKind::intraTable || s.listFilter == FormControlListFilter::byTable)
        && shownForm && !tableItems.isEmpty();
    _table->setup(shownTable, tableItems,
                  _tableEnabled ? std::function<void(const qint64 &)>([this](const qint64 &id) {
                      if (_active)
                          _viewModel->selectTable(id);
                  })
                                : std::function<void(const qint64 &)>());

    if (_showComment) {
        // This row follows interactive alone, not _active, so that a search everywhere can still
        // be edited or switched off while it holds the segments inactive.
        dim(_commentRow, !interactive);
        _comment->setEnabled(interactive);
        _everywhere->setEnabled(interactive);
        _everywhere->setChecked(s.commentSearchEverywhere);
        // The field is overwritten only when the state brings a new substring. If the user has
        // typed "abc" while the state still says "ab", as it did last time, the typing stays; if
        // the state then changes to an empty substring, the field is cleared.
        if (s.commentSubstring != _comment->text() && s.commentSubstring != _previousComment) {
            _comment->setText(s.commentSubstring);
            _comment->setCursorPosition(int(_comment->text().size()));
        }
        // Remembered on every call, even when the field was left alone, so that the next call can
        // tell a new value from a repeated one.
        _previousComment = s.commentSubstring;
    }
}

bool FormControlsFilterBar::segmentsActive() const { return _active; }
// The two picker flags follow kind, filter and available items only, so they can be true while
// segmentsActive() is false.
bool FormControlsFilterBar::formPickerEnabled() const { return _formEnabled; }
bool FormControlsFilterBar::tablePickerEnabled() const { return _tableEnabled; }
QString FormControlsFilterBar::shownFormText() const { return _form->shownText(); }
QString FormControlsFilterBar::shownTableText() const { return _table->shownText(); }
