/*
 * Declares a form widget that keeps its fields, labels, button and progress bar as plain pointers
 * beside the view model carrying the login state. The optional "from" value comes in once, through
 * the constructor, and is held for the widget's life.
 */
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

class AppContext;
class AppUserLoginNameField;
class AppUserLoginViewModel;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// "/app-user-login": the form "Орванта — вход". Reached only through the
// router's login gate, which also leads away from it once a login is in.
class AppUserLoginScreen : public QWidget {
    Q_OBJECT
public:
    AppUserLoginScreen(std::shared_ptr<const AppContext> context, std::optional<QString> from,
                       QWidget *parent = nullptr);

    // The accessors below hand out the pointers themselves: callers may use them while the screen
    // exists, but must not delete them.
    AppUserLoginViewModel *viewModel() const { return _viewModel; }
    AppUserLoginNameField *loginField() const { return _login; }
    QLineEdit *passwordField() const { return _password; }
    QPushButton *submitButton() const { return _submit; }
    QString errorText() const;
    QLabel *serviceLoginHint() const { return _serviceHint; }
    void submit();

    static const QString kServiceLoginHintLocal;
    static const QString kServiceLoginHintRemote;

private:
    void render();

    std::shared_ptr<const AppContext> _context;
    // Either empty or a non-empty text: the route's builder turns an empty query value into
    // nullopt.
    std::optional<QString> _from;
    AppUserLoginViewModel *_viewModel;
    AppUserLoginNameField *_login;
    QLineEdit *_password;
    QLabel *_error;
    QLabel *_serviceHint;
    QPushButton *_submit;
    QProgressBar *_busy;
};
