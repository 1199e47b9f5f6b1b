/*
 * Builds the login form and shows the state of its view model. Enter in the name field moves to
 * the password, and Enter there or the button calls submit(), which hands both texts and the
 * wanted location to the view model. Its stateChanged signal comes back to render(), which either
 * refreshes the form or, after a successful login, leaves for the target. The widgets are thus
 * changed from the state in one place, and the constructor connects that path before it asks for
 * the recent logins.
 */
#include "features/app_user_session/presentation/app_user_login_screen.h"
#include "shared/presentation/font_scale.h"

#include "core/router/orvanta_router.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "features/app_user_session/presentation/app_user_login_name_field.h"
#include "features/app_user_session/presentation/app_user_login_view_model.h"
#include "shared/app/app_context.h"
#include "shared/app/orvanta_data_source_mode.h"
#include "shared/app/orvanta_session_scope.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

// The two texts differ in where the password is set: a file in the program folder or the server's
// settings. The constructor picks one by the data source mode.
const QString AppUserLoginScreen::kServiceLoginHintLocal =
    QStringLiteral("Служебный вход: имя «manager» и пароль из параметра managerPassword файла orvanta.config.json "
                   "в папке программы (без него служебный вход закрыт).");
const QString AppUserLoginScreen::kServiceLoginHintRemote =
    QStringLiteral("Служебный вход: имя «manager» и пароль из параметра managerPassword в настройках сервера.");

AppUserLoginScreen::AppUserLoginScreen(std::shared_ptr<const AppContext> context, std::optional<QString> from,
                                       QWidget *parent)
    : QWidget(parent), _context(std::move(context)), _from(std::move(from))
{
    setObjectName(QStringLiteral("appUserLoginScreen"));
    // Stays empty without a session scope; the recent logins then come from the empty storage, so
    // nothing is offered or kept.
    QString root;
    if (const auto scope = _context->find<OrvantaSessionScope>())
        root = scope->data().applicationRoot;
    auto recent = std::make_shared<RecentAppUserLoginsService>(RecentAppUserLoginsService::forApplicationRoot(root));
    _viewModel = new AppUserLoginViewModel(recent, _context->find<AppUserSessionService>().get(), this);

    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *row = new QHBoxLayout();
    outer->addLayout(row);
    outer->addStretch(1);
    auto *column = new QWidget(this);
    // The column stays between 320 and 420 pixels wide, and the stretches around it keep it in the
    // middle of the window.
    column->setMaximumWidth(420);
    column->setMinimumWidth(320);
    row->addStretch(1);
    row->addWidget(column, 2);
    row->addStretch(1);

    auto *layout = new QVBoxLayout(column);
    auto *title = new QLabel(QStringLiteral("Орванта — вход"), column);
    QFont titleFont = scaledFont(title->font(), 1.6);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(16);

    layout->addWidget(new QLabel(QStringLiteral("Имя (логин)"), column));
    _login = new AppUserLoginNameField(column);
    layout->addWidget(_login);
    layout->addSpacing(8);
    layout->addWidget(new QLabel(QStringLiteral("Пароль"), column));
    _password = new QLineEdit(column);
    _password->setObjectName(QStringLiteral("appUserLoginPasswordField"));
    _password->setEchoMode(QLineEdit::Password);
    // Asks an on-screen keyboard not to predict, show or capitalise what is typed, which a masked
    // echo alone does not cover.
    _password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    layout->addWidget(_password);
    auto *hint = new QLabel(QStringLiteral("Если пароль не задан — оставьте поле пустым"), column);
    hint->setFont(scaledFont(hint->font(), 0.85));
    hint->setStyleSheet(QStringLiteral("color: palette(mid);"));
    layout->addWidget(hint);
    // Whoever set the program up needs a way in that no user record can close.
    const auto mode = _context->find<OrvantaDataSourceMode>();
    // A context without a mode counts as local.
    const bool remote = mode && mode->remote;
    _serviceHint = new QLabel(remote ? kServiceLoginHintRemote : kServiceLoginHintLocal, column);
    _serviceHint->setObjectName(QStringLiteral("appUserLoginServiceHint"));
    _serviceHint->setWordWrap(true);
    _serviceHint->setFont(scaledFont(_serviceHint->font(), 0.85));
    _serviceHint->setStyleSheet(QStringLiteral("color: palette(mid);"));
    layout->addSpacing(6);
    layout->addWidget(_serviceHint);

    _error = new QLabel(column);
    _error->setObjectName(QStringLiteral("appUserLoginError"));
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: #b3261e;"));
    // A hidden label takes no room in the layout; render() shows it once there is an error.
    _error->hide();
    layout->addWidget(_error);
    layout->addSpacing(12);

    auto *buttonRow = new QHBoxLayout();
    _submit = new QPushButton(QStringLiteral("Войти"), column);
    _submit->setObjectName(QStringLiteral("appUserLoginSubmit"));
    _submit->setDefault(true);
    _busy = new QProgressBar(column);
    // Equal limits of 0 make the bar an endless busy indicator, as the length of a login check is
    // unknown.
    _busy->setRange(0, 0);
    _busy->setTextVisible(false);
    _busy->setFixedSize(96, 8);
    _busy->hide();
    buttonRow->addStretch(1);
    buttonRow->addWidget(_submit);
    buttonRow->addWidget(_busy);
    buttonRow->addStretch(1);
    layout->addLayout(buttonRow);

    connect(_login, &AppUserLoginNameField::finished, this, [this] { _password->setFocus(); });
    connect(_password, &QLineEdit::returnPressed, this, &AppUserLoginScreen::submit);
    connect(_submit, &QPushButton::clicked, this, &AppUserLoginScreen::submit);
    // Connected before loadRecentLogins() below, so that no state change it causes is missed.
    connect(_viewModel, &AppUserLoginViewModel::stateChanged, this, &AppUserLoginScreen::render);

    _viewModel->loadRecentLogins();
    // Deferred until the event loop runs, because the screen is not yet shown while it is being
    // constructed. The focus then also opens the suggestions.
    QTimer::singleShot(0, this, [this] { _login->setFocus(); });
}

QString AppUserLoginScreen::errorText() const
{
    // isVisible() is false for every child of a screen that is not shown, while isHidden() tells
    // whether the label itself was hidden. The error can therefore be read even before the screen
    // appears.
    return _error->isVisible() || !_error->isHidden() ? _error->text() : QString();
}

void AppUserLoginScreen::submit()
{
    // The texts go on as typed, without trimming, together with the location the user came from.
    _viewModel->submit(_login->text(), _password->text(), _from);
}

void AppUserLoginScreen::render()
{
    const AppUserLoginState &state = _viewModel->state();
    if (const auto *ready = std::get_if<AppUserLoginReady>(&state)) {
        _login->setRecentLogins(ready->recentLogins);
        // The newest login is filled in only while the field is blank, so a name already typed
        // survives later states. For stored "anna", "ivan" a blank field gets "anna".
        if (!ready->recentLogins.isEmpty() && _login->text().trimmed().isEmpty())
            _login->setText(ready->recentLogins.first());
        _error->setText(ready->error.value_or(QString()));
        // Follows the presence of an error, so the next state without one hides the old message.
        _error->setVisible(ready->error.has_value());
        _submit->setEnabled(!ready->busy);
        // The button and the busy bar take turns: exactly one of them is set visible.
        _submit->setVisible(!ready->busy);
        _busy->setVisible(ready->busy);
        return;
    }
    if (const auto *done = std::get_if<AppUserLoginSucceeded>(&state)) {
        // The gate usually leads away first; this covers a gate that has not run.
        _password->clear();
        // A stored location such as "/reports" is the target; a missing or empty one leads to "/".
        const QString target = done->from && !done->from->isEmpty() ? *done->from : QStringLiteral("/");
        if (OrvantaRouter *router = _context->router())
            QTimer::singleShot(0, router, [router, target] {
                // Checked when the timer fires: if the gate has already led elsewhere, its choice
                // stands.
                if (router->currentLocation().startsWith(QStringLiteral("/app-user-login")))
                    router->go(target);
            });
    }
}
