/*
 * Pins down which failures count as a lost server connection and what the user is then told. The
 * check accepts an exception or an exception_ptr and goes by error type or code, not by message
 * text. The user message is built from an optional server address.
 */
#include "shared/api/server_connection_error.h"

#include "shared/api/http_client_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

TEST(ServerConnectionError, KindsOfFailures)
{
    using Type = HttpClientError::Type;
    // Timeouts and connection errors count; a bad certificate or a cancelled request does not.
    const struct {
        Type type;
        bool connection;
    } cases[] = {
        {Type::ConnectTimeout, true}, {Type::SendTimeout, true},     {Type::ReceiveTimeout, true},
        {Type::ConnectionError, true}, {Type::BadCertificate, false}, {Type::Cancelled, false},
        {Type::Unknown, false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isServerConnectionError(HttpClientError(c.type, "x")), c.connection)
            << HttpClientError::typeName(c.type).toStdString();

    // A 503 is still an answer, so the server was reached.
    EXPECT_FALSE(isServerConnectionError(HttpClientError::badResponse(503, "{}", "GET", "u")));
    // For system errors the code decides: a refused connection counts, a missing file doesn't.
    EXPECT_TRUE(isServerConnectionError(HttpClientError::wrappingOsError(ECONNREFUSED, "x", "GET", "u")));
    EXPECT_FALSE(isServerConnectionError(HttpClientError::wrappingOsError(ENOENT, "x", "GET", "u")));
    EXPECT_TRUE(isServerConnectionError(std::system_error(std::make_error_code(std::errc::connection_reset))));
    EXPECT_FALSE(isServerConnectionError(std::system_error(std::make_error_code(std::errc::permission_denied))));
    // The wording alone must not be enough to match.
    EXPECT_FALSE(isServerConnectionError(std::runtime_error("connection refused")));
    // A null pointer holds no exception and gives false; it must not reach std::rethrow_exception,
    // whose behaviour would be undefined.
    EXPECT_FALSE(isServerConnectionError(std::exception_ptr()));
    EXPECT_TRUE(isServerConnectionError(std::make_exception_ptr(HttpClientError(Type::ReceiveTimeout, "x"))));
}

TEST(ServerConnectionError, UserMessage)
{
    const QString tail = QStringLiteral(
        "Попробуйте:\n"
        "• убедиться, что серверная программа запущена;\n"
        "• проверить адрес и порт в файле orvanta.config.json (секция serverClient → url);\n"
        "• проверить сеть: доступен ли сервер с этого компьютера.\n"
        "\n"
        "Если не получилось — обратитесь к администратору.");
    // The address is shown without its surrounding blanks.
    EXPECT_EQ(serverConnectionUserMessage(QStringLiteral("  http://srv:17890  ")),
              QStringLiteral("Не удалось подключиться к серверу Орванта.\n\n"
                             "Адрес сервера в настройках: http://srv:17890\n\n") +
                  tail);
    // A blank address and an absent one both drop the whole address paragraph, leaving no empty
    // label.
    const QString bare = QStringLiteral("Не удалось подключиться к серверу Орванта.\n\n") + tail;
    EXPECT_EQ(serverConnectionUserMessage(QStringLiteral("   ")), bare);
    EXPECT_EQ(serverConnectionUserMessage(std::nullopt), bare);
}
