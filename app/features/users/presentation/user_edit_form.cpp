/*
 * Fills the form from the selected user or a new draft, collects the edits and passes them to the
 * save operation as an AppUserDraft. setInputs decides whether the fields are refilled or what was
 * typed stays. The type and both id sets live in members that the widgets' callbacks update,
 * whereas login and password are read from their fields when save() runs. The save operation
 * answers through a callback, which ends the saving state and shows the result.
 */
#include "features/users/presentation/user_edit_form.h"

#include "features/users/presentation/summary_reports_check_list.h"
#include "shared/data/service_login.h"
#include "shared/presentation/dropdown/orvanta_dropdown_button.h"
#include "shared/presentation/notice/orvanta_notice.h"
#include "shared/presentation/tree/summary_admin_check_tree.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

const QString UserEditForm::kServerLoginNote = QStringLiteral("Через сервер учётная запись без пароля войти не может.");

namespace {

QSet<qint64> toSet(const QList<qint64> &ids)
{
    return QSet<qint64>(ids.begin(), ids.end());
}

// QSet has no fixed order, so the ids are sorted to give equal sets equal lists: {7, 2, 5} becomes
// 2, 5, 7.
QList<qint64> sortedList(const QSet<qint64> &ids)
{
    QList<qint64> list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

} // namespace

UserEditForm::UserEditForm(QWidget *parent)
    : QWidget(parent), _stack(new QStackedWidget(this)), _supervisorFirst(new QLabel), _login(new QLineEdit), _passwordLabel(new QLabel),
      _password(new QLineEdit), _passwordHint(new QLabel),
      _clearPassword(new QCheckBox(QStringLiteral("Снять пароль (вход без пароля)"))),
      _type(new OrvantaDropdownFormField<AppUserType>), _tree(new SummaryAdminCheckTree),
      _reports(new SummaryReportsCheckList), _saveButton(new QPushButton(QStringLiteral("Сохранить"))),
      _savingIndicator(new QProgressBar)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_stack);
    auto *hint = new QLabel(QStringLiteral("Выберите учётную запись"));
    hint->setAlignment(Qt::AlignCenter);
    // The hint has to be added first: setInputs and showsHint rely on page 0 being the hint and
    // page 1 the form.
    _stack->addWidget(hint);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(6);
    _supervisorFirst->setObjectName(QStringLiteral("usersSupervisorFirstNote"));
    _supervisorFirst->setWordWrap(true);
    _supervisorFirst->setStyleSheet(QStringLiteral("color: #b3261e;"));
    _supervisorFirst->hide();
    layout->addWidget(_supervisorFirst);
    layout->addWidget(new QLabel(QStringLiteral("Имя (логин)")));
    layout->addWidget(_login);
    layout->addSpacing(6);
    layout->addWidget(_passwordLabel);
    _password->setEchoMode(QLineEdit::Password);
    // Echo mode 2 is QLineEdit::Password, so the rule applies only while the field masks its text.
    _password->setStyleSheet(QStringLiteral("QLineEdit[echoMode=\"2\"] { lineedit-password-character: 8226; }"));
    layout->addWidget(_password);
    _passwordHint->setWordWrap(true);
    layout->addWidget(_passwordHint);
    layout->addWidget(_clearPassword);
    layout->addSpacing(6);
    _type->setDecoration(QStringLiteral("Тип пользователя"), std::nullopt);
    layout->addWidget(_type);
    layout->addSpacing(8);
    _tree->setTitle(QStringLiteral("Административная структура"));
    _tree->setFixedHeight(280);
    layout->addWidget(_tree);
    layout->addSpacing(8);
    _reports->setTitle(QStringLiteral("Сводные отчёты"));
    _reports->setFixedHeight(220);
    layout->addWidget(_reports);
    layout->addSpacing(10);
    auto *saveRow = new QHBoxLayout;
    // An equal minimum and maximum of 0 makes QProgressBar show a busy animation without a
    // percentage.
    _savingIndicator->setRange(0, 0);
    _savingIndicator->setTextVisible(false);
    _savingIndicator->setFixedSize(96, 8);
    _savingIndicator->hide();
    saveRow->addWidget(_saveButton);
    saveRow->addWidget(_savingIndicator);
    saveRow->addStretch(1);
    layout->addLayout(saveRow);
    layout->addStretch(1);
    scroll->setWidget(page);
    _stack->addWidget(scroll);

    _tree->setOnChanged([this](const QSet<qint64> &ids) {
        _administrationIds = ids;
        _tree->setSelectedIds(ids);
    });
    // The set must be handed back, because the list works out each change from the set it was last
    // given. Without this, ticking 3 and then 5 would report {3} and then {5}, and the first tick
    // would be lost.
    _reports->setOnChanged([this](const QSet<qint64> &ids) {
        _summaryReportIds = ids;
        _reports->setSelectedIds(ids);
    });
    connect(_clearPassword, &QCheckBox::toggled, this, [this](bool on) {
        // Removing the password makes a typed new one pointless.
        _password->setEnabled(!on);
    });
    connect(_saveButton, &QPushButton::clicked, this, &UserEditForm::save);
    _stack->setCurrentIndex(0);
}

UserEditForm::~UserEditForm() = default;

void UserEditForm::setSupervisorFirstNote(const QString &note)
{
    _supervisorFirst->setText(note);
    _supervisorFirst->setVisible(!note.isEmpty());
}

bool UserEditForm::showsHint() const
{
    return _stack->currentIndex() == 0;
}

// Takes over a new state, possibly the same user after a reload. The fields are refilled on the
// first call, for another user, on a change between draft and stored user, and for another draft
// number while drafting. Going from draft 2 to draft 3 empties the form; a changed number with
// stored user 4 still selected does not.
void UserEditForm::setInputs(const AppUserRecord *selectedUser, bool isNewDraft, quint64 draftNumber,
                             const QList<OrganisationTreeNode> &administrationTree,
                             const QList<SummaryReportPickerItem> &summaryReports)
{
    // Compared before _user is overwritten below. Two users are the same by id alone, and having
    // no user both times counts as the same too.
    const bool sameUser = selectedUser && _user ? selectedUser->id == _user->id : !selectedUser && !_user;
    const bool refill = !_shown || !sameUser || isNewDraft != _isNewDraft
                        || (isNewDraft && draftNumber != _draftNumber);
    _shown = true;
    _draftNumber = draftNumber;
    // The record is copied, so the pointer has to be valid only during this call.
    _user = selectedUser ? std::optional<AppUserRecord>(*selectedUser) : std::nullopt;
    _isNewDraft = isNewDraft;
    _tree->setNodes(administrationTree);
    _reports->setItems(summaryReports);
    _stack->setCurrentIndex(_user || _isNewDraft ? 1 : 0);
    if (refill)
        fill();
    // The stored user may have changed (a password set or removed).
    _clearPassword->setVisible(!_isNewDraft && _user && _user->hasPassword);
    // A tick must not outlive its box. Unticking also enables the password field again through the
    // toggled handler.
    if (_clearPassword->isHidden() && _clearPassword->isChecked())
        _clearPassword->setChecked(false);
}

// Overwrites every input, so it runs only when setInputs finds a refill due. A new draft takes
// blank values even if a user is selected as well.
void UserEditForm::fill()
{
    _login->setText(_isNewDraft || !_user ? QString() : _user->login);
    // The login can be typed only for a new user; for a stored one it is shown but locked.
    _login->setEnabled(_isNewDraft);
    _password->clear();
    _password->setEnabled(true);
    _clearPassword->setChecked(false);
    if (_isNewDraft) {
        _passwordLabel->setText(QStringLiteral("Пароль (необязательно)"));
        _passwordHint->setText(QStringLiteral("Пустой пароль — вход без пароля") + QStringLiteral("\n")
                               + kServerLoginNote);
    } else {
        _passwordLabel->setText(QStringLiteral("Новый пароль"));
        _passwordHint->setText(QStringLiteral("Оставьте пустым, чтобы не менять"));
    }
    _userType = _user && !_isNewDraft ? _user->userType : AppUserType::user;
    _administrationIds = _user && !_isNewDraft ? toSet(_user->administrationIds) : QSet<qint64>();
    _summaryReportIds = _user && !_isNewDraft ? toSet(_user->summaryReportIds) : QSet<qint64>();
    _tree->setSelectedIds(_administrationIds);
    _reports->setSelectedIds(_summaryReportIds);
    refreshType();
}

// Sets the dropdown up with the current type. A choice is stored first and then set up again, so
// that the field shows the new value.
void UserEditForm::refreshType()
{
    _type->setup(
        _userType,
        {{AppUserType::user, QStringLiteral("Пользователь")}, {AppUserType::supervisor, QStringLiteral("Управляющий")}},
        [this](const AppUserType &type) {
            _userType = type;
            refreshType();
        });
}

// The flag matters besides the disabled button: save() is public and can be called without a
// click.
void UserEditForm::setSaving(bool saving)
{
    _saving = saving;
    _saveButton->setEnabled(!saving);
    _saveButton->setText(saving ? QString() : QStringLiteral("Сохранить"));
    _savingIndicator->setVisible(saving);
}

// Does nothing while a save is running, without a save operation, or when neither a user nor a
// draft is shown. A blank or reserved login stops here with a notice, before the save operation is
// called; the test for characters that do not show is made in UsersRepository::saveableLogin.
void UserEditForm::save()
{
    if (_saving || !_save || (!_user && !_isNewDraft))
        return;
    const QString login = _login->text().trimmed();
    if (login.isEmpty()) {
        OrvantaNotice::show(this, QStringLiteral("Укажите имя (логин)"));
        return;
    }
    if (isReservedServiceLogin(login)) {
        OrvantaNotice::show(this, QStringLiteral("Имя «manager» зарезервировано"));
        return;
    }
    AppUserDraft draft;
    // Only a stored user's draft carries an id; a new one goes out without.
    if (!_isNewDraft && _user)
        draft.id = _user->id;
    draft.login = login;
    draft.userType = _userType;
    draft.administrationIds = sortedList(_administrationIds);
    draft.summaryReportIds = sortedList(_summaryReportIds);
    // An empty field leaves newPassword unset: a stored user keeps the password, and a new one
    // gets none. The text is not trimmed, unlike the login.
    if (!_password->text().isEmpty())
        draft.newPassword = _password->text();
    // The box counts only when it is offered, that is for a stored user with a password.
    draft.clearPassword = !_clearPassword->isHidden() && _clearPassword->isChecked();
    // Must come before the call: the operation may answer before it returns, and the saving state
    // would then be switched on after its end.
    setSaving(true);
    // The form may be destroyed while the save runs; the pointer then becomes null and the answer
    // is dropped.
    QPointer<UserEditForm> guard(this);
    _save(draft, [guard](const std::optional<QString> &error) {
        if (!guard)
            return;
        guard->setSaving(false);
        if (error) {
            OrvantaNotice::show(guard, *error);
            return;
        }
        // Reached only on success, so a failed save keeps the typed password for another try.
        // Clearing it here keeps the next save from sending the same password again.
        guard->_password->clear();
        guard->_password->setEnabled(true);
        guard->_clearPassword->setChecked(false);
        OrvantaNotice::show(guard, QStringLiteral("Сохранено"));
    });
}
