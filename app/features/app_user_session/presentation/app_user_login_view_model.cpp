/*
 * Folds the read of the recent logins and a login attempt into one variant state and announces its
 * changes through stateChanged. The two asynchronous paths share that state: the read replaces the
 * names alone, while an attempt replaces error and busy and carries the current names over. After
 * an accepted login, the success state waits until the attempt to remember the name has ended,
 * whether it worked or not.
 */
#include "features/app_user_session/presentation/app_user_login_view_model.h"

#include "core/async/ui_async.h"
#include "features/app_user_session/domain/app_user_session_service.h"
#include "shared/services/logging/app_logger.h"

namespace {
const QString kTag = QStringLiteral("AppUserLogin");
}

AppUserLoginViewModel::AppUserLoginViewModel(std::shared_ptr<RecentAppUserLoginsService> recentLogins,
                                             AppUserSessionService *session, QObject *parent)
    : QObject(parent), _recentLogins(std::move(recentLogins)), _session(session)
{
}

void AppUserLoginViewModel::setState(AppUserLoginState state)
{
    // An equal state emits nothing: a second submit with a blank name and the same names gives the
    // same Ready value, so listeners aren't called again.
    if (state == _state)
        return;
    _state = std::move(state);
    emit stateChanged();
}

QStringList AppUserLoginViewModel::currentLogins() const
{
    // Before the first read and after a success there are no names to carry over, so both give an
    // empty list.
    if (const auto *ready = std::get_if<AppUserLoginReady>(&_state))
        return ready->recentLogins;
    return {};
}

void AppUserLoginViewModel::loadRecentLogins()
{
    // The work holds the service through its own shared pointer, so it neither reaches through
    // this object nor depends on its lifetime.
    const auto recent = _recentLogins;
    orvanta::async::runThen(
        this, [recent] { return recent->loadRecentLogins(); },
        [this](QStringList logins) { showRecentLogins(std::move(logins)); },
        [this](const QString &error) {
            AppLogger::instance().warning(QStringLiteral("Не удалось прочитать последние входы: ") + error, kTag);
            // A failed read counts as an empty list and still leads from Initial to Ready, so the
            // form works without the names.
            showRecentLogins({});
        });
}

void AppUserLoginViewModel::showRecentLogins(QStringList logins)
{
    // The list is read beside a login that may already be under way or
    // answered: it replaces the list alone, never the login's error or its
    // busy state (a busy machine reads the file after a refusal came back).
    if (std::holds_alternative<AppUserLoginSucceeded>(_state))
        return;
    // From Initial this default stands: no error, not busy. From Ready the copy keeps both, so
    // {[], error, false} becomes {names, error, false}.
    AppUserLoginReady next;
    if (const auto *ready = std::get_if<AppUserLoginReady>(&_state))
        next = *ready;
    next.recentLogins = std::move(logins);
    setState(std::move(next));
}

void AppUserLoginViewModel::submit(const QString &login, const QString &password, const std::optional<QString> &from)
{
    const QStringList logins = currentLogins();
    const QString trimmed = login.trimmed();
    // Only the name is trimmed: "  " ends here without reaching the session service, and a
    // password keeps its blanks.
    if (trimmed.isEmpty()) {
        setState(AppUserLoginReady{logins, QStringLiteral("Укажите имя (логин)"), false});
        return;
    }
    // The QPointer is null when no service was given or it has since been destroyed; the attempt
    // then ends like a refused one.
    if (!_session) {
        setState(AppUserLoginReady{logins, QStringLiteral("Неверное имя или пароль"), false});
        return;
    }
    // Busy is set before the call, so even an answer delivered within login() is written after it
    // and not overwritten by it.
    setState(AppUserLoginReady{logins, std::nullopt, true});
    // The answer may come after the form has closed; the QPointer then reads null and the answer
    // is dropped.
    QPointer<AppUserLoginViewModel> self(this);
    _session->login(trimmed, password, [self, trimmed, from](AppUserSessionService::LoginAnswer answer) {
        if (!self)
            return;
        // The recent logins may have been read meanwhile.
        const QStringList logins = self->currentLogins();
        if (answer.error) {
            // The database failed while checking: end the busy state and say why.
            self->setState(AppUserLoginReady{logins, QStringLiteral("Ошибка входа: ") + *answer.error, false});
            return;
        }
        if (!answer.accepted) {
            self->setState(AppUserLoginReady{logins, QStringLiteral("Неверное имя или пароль"), false});
            return;
        }
        const auto recent = self->_recentLogins;
        // Remembering comes first, because listeners may leave the form on the success state. The
        // form stays busy meanwhile.
        orvanta::async::runThen(
            self.data(), [recent, trimmed] { recent->rememberSuccessfulLogin(trimmed); },
            [self, from]() { self->setState(AppUserLoginSucceeded{from}); },
            [self, from](const QString &error) {
                AppLogger::instance().warning(QStringLiteral("Не удалось запомнить вход: ") + error, kTag);
                // The login itself was accepted, so failing to remember the name is only logged
                // and doesn't turn it into an error.
                self->setState(AppUserLoginSucceeded{from});
            });
    });
}
