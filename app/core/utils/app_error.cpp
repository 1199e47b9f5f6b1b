/*
 * Builds the application's exceptions and turns them into text and back. The UTF-8 bytes behind
 * what() are prepared while the error is built, so what() has only to return a pointer. fullText()
 * adds the wording of the kind, and fromFullText() takes the state prefix off again.
 */
#include "core/utils/app_error.h"

AppError::AppError(QString message, Kind kind)
    : _message(std::move(message)), _kind(kind), _utf8(_message.toUtf8())
{
}

AppError AppError::invalidArgument(const QString &name, const QString &message, const QString &value)
{
    AppError e(message, Kind::InvalidArgument);
    e._argumentName = name;
    e._argumentValue = value;
    // The constructor encoded the bare message before name and value were set, so the bytes are
    // made anew.
    e._utf8 = e.fullText().toUtf8();
    return e;
}

namespace {

const QString kStatePrefix = QStringLiteral("Bad state: ");

} // namespace

AppError AppError::fromFullText(const QString &text, Kind kind)
{
    if (text.startsWith(kStatePrefix))
        return AppError(text.mid(kStatePrefix.size()), Kind::State);
    // Invalid-argument text is not taken apart: it becomes the whole message with an empty
    // argument name, so fullText() returns it unchanged.
    return AppError(text, kind);
}

QString AppError::fullText() const
{
    switch (_kind) {
    case Kind::State:
        return kStatePrefix + _message;
    case Kind::InvalidArgument:
        if (_argumentName.isEmpty())
            return _message;
        if (_argumentValue.isEmpty())
            return QStringLiteral("Invalid argument (%1): %2").arg(_argumentName, _message);
        return QStringLiteral("Invalid argument (%1): %2: %3").arg(_argumentName, _message, _argumentValue);
    default:
        return _message;
    }
}

QString exceptionText(const std::exception &e)
{
    if (auto app = dynamic_cast<const AppError *>(&e))
        return app->message();
    return QString::fromUtf8(e.what());
}
