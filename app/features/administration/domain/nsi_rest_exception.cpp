/*
 * Builds the message of a service failure once, hands it to AppError as an Io error, and keeps
 * text and code separately for callers.
 */
#include "features/administration/domain/nsi_rest_exception.h"

NsiRestException::NsiRestException(const QString &resultText, const std::optional<QString> &resultCode)
    : AppError(textFor(resultText, resultCode), AppError::Kind::Io), _resultText(resultText), _resultCode(resultCode)
{
}

QString NsiRestException::textFor(const QString &resultText, const std::optional<QString> &resultCode)
{
    return resultCode ? QStringLiteral("%1 (%2)").arg(resultText, *resultCode) : resultText;
}
