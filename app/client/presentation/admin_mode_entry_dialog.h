#pragma once

#include <QDialog>
#include <QPointer>

class AdminModeService;
class QLabel;
class QLineEdit;
class QPushButton;

// The admin-mode dialog: the password, or, with admin mode on, the offer to
// switch it off. A click beside it closes it without a change.
class AdminModeEntryDialog : public QDialog {
    Q_OBJECT
public:
    AdminModeEntryDialog(AdminModeService *adminMode, QWidget *parent = nullptr);

    bool isPasswordDialog() const { return _passwordDialog; }
    QLineEdit *passwordField() const { return _password; }
    QLabel *failureLine() const { return _failure; }
    QPushButton *okButton() const { return _ok; }
    QPushButton *disableButton() const { return _disable; }
    bool isChecking() const { return _checking; }

    // "OK": the password goes to the service; accepted closes the dialog.
    void submit();

signals:
    // A check of the typed password ended.
    void checkFinished(bool accepted);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<AdminModeService> _adminMode;
    bool _passwordDialog = true;
    bool _checking = false;
    QLineEdit *_password = nullptr;
    QLabel *_failure = nullptr;
    QPushButton *_ok = nullptr;
    QPushButton *_disable = nullptr;
};

// Opens the dialog modally over parent; a second call while one is open
// opens nothing. Notices go to the window of parent after it closes.
void showAdminModeEntryDialog(QWidget *parent, AdminModeService *adminMode);
// The dialog open now, or null.
AdminModeEntryDialog *openAdminModeEntryDialog();
