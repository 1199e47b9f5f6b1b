#include "features/users/data/users_repository.h"

#include "core/utils/app_error.h"
#include "shared/data/service_login.h"

QString UsersRepository::saveableLogin(const AppUserDraft &draft)
{
    // These failures carry neither a name nor a value: callers answer their
    // message alone.
    const QString login = draft.login.trimmed();
    if (login.isEmpty())
        throw AppError(QStringLiteral("login is required"), AppError::Kind::InvalidArgument);
    if (isReservedServiceLogin(login))
        throw AppError(QStringLiteral("login is reserved"), AppError::Kind::InvalidArgument);
    // «manager» followed by a zero-width space displays as "manager": no
    // login may hold characters that do not show.
    for (const char32_t c : login.toUcs4()) {
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            throw AppError(QStringLiteral("Логин содержит невидимые или управляющие символы"), AppError::Kind::InvalidArgument);
        default:
            break;
        }
    }
    return login;
}

bool UsersRepository::namesNoStoredUser(const QString &trimmedLogin)
{
    return trimmedLogin.isEmpty() || isReservedServiceLogin(trimmedLogin);
}
