#include "shared/api/server_connection_error.h"

#include "shared/api/http_client_error.h"

#include <system_error>

namespace {

bool isSocketErrorCode(const std::error_code &code)
{
    const std::error_condition c = code.default_error_condition();
    if (c.category() != std::generic_category())
        return false;
    switch (static_cast<std::errc>(c.value())) {
    case std::errc::connection_refused:
    case std::errc::connection_reset:
    case std::errc::connection_aborted:
    case std::errc::network_unreachable:
    case std::errc::network_down:
    case std::errc::host_unreachable:
    case std::errc::timed_out:
    case std::errc::broken_pipe:
        return true;
    default:
        return false;
    }
}

} // namespace

bool isServerConnectionError(const std::exception &error)
{
    if (auto *http = dynamic_cast<const HttpClientError *>(&error)) {
        switch (http->type()) {
        case HttpClientError::Type::ConnectTimeout:
        case HttpClientError::Type::SendTimeout:
        case HttpClientError::Type::ReceiveTimeout:
        case HttpClientError::Type::ConnectionError:
            return true;
        case HttpClientError::Type::BadCertificate:
        case HttpClientError::Type::BadResponse:
        case HttpClientError::Type::Cancelled:
            return false;
        case HttpClientError::Type::Unknown:
            return http->wrapsSocketError();
        }
        return false;
    }
    if (auto *sys = dynamic_cast<const std::system_error *>(&error))
        return isSocketErrorCode(sys->code());
    return false;
}

bool isServerConnectionError(const std::exception_ptr &error)
{
    if (!error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return isServerConnectionError(e);
    } catch (...) {
        return false;
    }
}

QString serverConnectionUserMessage(const std::optional<QString> &serverUrl)
{
    QString text = QStringLiteral("Не удалось подключиться к серверу Орванта.");
    if (serverUrl && !serverUrl->trimmed().isEmpty())
        text += QStringLiteral("\n\nАдрес сервера в настройках: ") + serverUrl->trimmed();
    text += QStringLiteral("\n\n");
    text += QStringLiteral("Попробуйте:\n");
    text += QStringLiteral("• убедиться, что серверная программа запущена;\n");
    text += QStringLiteral("• проверить адрес и порт в файле orvanta.config.json (секция serverClient → url);\n");
    text += QStringLiteral("• проверить сеть: доступен ли сервер с этого компьютера.\n");
    text += QStringLiteral("\n");
    text += QStringLiteral("Если не получилось — обратитесь к администратору.");
    return text;
}
