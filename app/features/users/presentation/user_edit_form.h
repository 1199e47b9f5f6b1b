/*
 * Declares the edit form for one user, which is driven from outside. The owner sets the save
 * operation once and calls setInputs on each change of state; save() then builds a draft and waits
 * for Done, with no error meaning success. The accessors expose the widgets and the values
 * currently chosen, which may differ from the stored user until a save.
 */
#pragma once

#include "features/users/data/app_user_draft.h"
#include "features/users/data/app_user_record.h"
#include "features/users/presentation/summary_report_picker_item.h"
#include "shared/data/organisation_tree.h"

#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class SummaryAdminCheckTree;
class SummaryReportsCheckList;
template <typename T>
class OrvantaDropdownFormField;

// The edit form of the selected or new user. It keeps what the user typed
// while the same user stays selected in the same mode (a reload included).
class UserEditForm : public QWidget {
    Q_OBJECT
public:
    using Done = std::function<void(const std::optional<QString> &error)>;
    using SaveOperation = std::function<void(const AppUserDraft &, Done)>;

    explicit UserEditForm(QWidget *parent = nullptr);
    ~UserEditForm() override;

    // draftNumber: which new draft is edited (another one empties the form).
    void setInputs(const AppUserRecord *selectedUser, bool isNewDraft, quint64 draftNumber,
                   const QList<OrganisationTreeNode> &administrationTree,
                   const QList<SummaryReportPickerItem> &summaryReports);
    // Until an operation is set, save() returns without doing anything.
    void setSaveOperation(SaveOperation save) { _save = std::move(save); }
    // Shows above the fields why the next user must be a supervisor.
    void setSupervisorFirstNote(const QString &note);
    QLabel *supervisorFirstNote() const { return _supervisorFirst; }

    // Also runs on a click of the save button.
    void save();
    bool showsHint() const;
    // True from the moment a draft is handed over until its Done is called.
    bool isSaving() const { return _saving; }

    QLineEdit *loginField() const { return _login; }
    QLineEdit *passwordField() const { return _password; }
    QLabel *passwordLabel() const { return _passwordLabel; }
    QLabel *passwordHint() const { return _passwordHint; }
    QCheckBox *clearPasswordBox() const { return _clearPassword; }
    OrvantaDropdownFormField<AppUserType> *typeField() const { return _type; }
    SummaryAdminCheckTree *administrationTree() const { return _tree; }
    SummaryReportsCheckList *summaryReportsList() const { return _reports; }
    QPushButton *saveButton() const { return _saveButton; }

    // The choice in the form, not the type of the stored user.
    AppUserType userType() const { return _userType; }
    const QSet<qint64> &administrationIds() const { return _administrationIds; }
    const QSet<qint64> &summaryReportIds() const { return _summaryReportIds; }

    static const QString kServerLoginNote;

private:
    // Discards what was typed and loads _user, or blanks for a new draft.
    void fill();
    void refreshType();
    void setSaving(bool saving);

    // A copy of the user last passed to setInputs; none when no user was selected.
    std::optional<AppUserRecord> _user;
    bool _isNewDraft = false;
    // Compared only while a new draft is edited.
    quint64 _draftNumber = 0;
    // False until the first setInputs. Without it, a first call with nothing selected would look
    // unchanged and skip the fill that sets labels and type.
    bool _shown = false;
    AppUserType _userType = AppUserType::user;
    // Both sets follow the ticks at once and become sorted lists only when a draft is built.
    QSet<qint64> _administrationIds;
    QSet<qint64> _summaryReportIds;
    bool _saving = false;
    SaveOperation _save;

    // Page 0 is the hint to select a user, page 1 the form.
    QStackedWidget *_stack;
    QLabel *_supervisorFirst;
    QLineEdit *_login;
    QLabel *_passwordLabel;
    QLineEdit *_password;
    QLabel *_passwordHint;
    QCheckBox *_clearPassword;
    OrvantaDropdownFormField<AppUserType> *_type;
    SummaryAdminCheckTree *_tree;
    SummaryReportsCheckList *_reports;
    QPushButton *_saveButton;
    QProgressBar *_savingIndicator;
};
