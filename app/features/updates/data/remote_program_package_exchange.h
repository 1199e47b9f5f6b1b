#pragma once

#include "features/updates/data/program_update_status.h"

class OrvantaApiClient;

// The program half of a server's /app-update routes, as a remote client
// uses them to bring its program and the server's together. Synchronous:
// call it off the UI thread. A request the server refuses fails with the
// server's own text ("Пакет программы на сервере ещё не опубликован", …);
// other failures are the transport's.
class RemoteProgramPackageExchange {
public:
    explicit RemoteProgramPackageExchange(OrvantaApiClient &client) : _client(client) {}

    // Fails with AppError when the answer's appVersion is not text.
    ProgramUpdateStatus programStatus();
    ServerProgramPackage downloadPackage();
    // The server installs the package and restarts; its answer is not needed.
    void uploadPackage(const QByteArray &package, const QString &version);

private:
    OrvantaApiClient &_client;
};
