#include "features/updates/data/remote_program_package_exchange.h"

#include "core/utils/app_error.h"
#include "features/updates/data/updates_wire.h"
#include "shared/api/http_client_error.h"
#include "shared/api/orvanta_api_client.h"

namespace {

// The server's {"error": text} of a refused request becomes the message, so
// the user reads why (a 403 or a 404 of the program routes) rather than a
// status code.
template <typename F>
auto withServerRefusals(F &&call)
{
    try {
        return call();
    } catch (const HttpClientError &e) {
        const std::optional<QString> error = e.errorText();
        if (e.statusCode() == 0 || !error)
            throw;
        AppError refusal = AppError::fromFullText(*error, e.kind());
        refusal.setDetail(e.message());
        throw refusal;
    }
}

} // namespace

ProgramUpdateStatus RemoteProgramPackageExchange::programStatus()
{
    return withServerRefusals([&] {
        return updates_wire::programStatusFromJson(
            *_client.getValue(QString::fromLatin1(updates_wire::kProgramStatusPath)));
    });
}

ServerProgramPackage RemoteProgramPackageExchange::downloadPackage()
{
    return withServerRefusals([&] {
        ApiBytesAnswer answer = _client.getBytes();
        ServerProgramPackage package;
        package.bytes = std::move(answer.bytes);
        const QStringList values = answer.headers.value(QString::fromLatin1(updates_wire::kProgramVersionHeader).toLower());
        if (!values.isEmpty())
            package.headerVersion = values.first().trimmed();
        return package;
    });
}

void RemoteProgramPackageExchange::uploadPackage(const QByteArray &package, const QString &version)
{
    // A line break in the version would end the header and start another.
    for (const QChar c : version)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            throw AppError::invalidArgument(QStringLiteral("version"), QStringLiteral("недопустимая версия пакета"),
                                            version);
    withServerRefusals([&] {
        return _client.postBytesValue(package, {{QString::fromLatin1(updates_wire::kProgramVersionHeader), version}});
    });
}
