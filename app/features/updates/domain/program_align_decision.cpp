/*
 * Decides how to bring differing client and server program versions together. decideProgramAlign()
 * compares the two and returns no action, a gate with its mode, or a server-behind notice; the
 * factories above it fill just the fields of their own kind.
 */
#include "features/updates/domain/program_align_decision.h"

#include "features/updates/domain/update_versions.h"

ProgramAlignDecision ProgramAlignDecision::gate(ProgramAlignGateConfig gate)
{
    ProgramAlignDecision d;
    d._alignGate = std::move(gate);
    return d;
}

ProgramAlignDecision ProgramAlignDecision::serverBehind(const QString &clientVersion, const QString &serverVersion)
{
    ProgramAlignDecision d;
    d._isServerBehind = true;
    d._clientVersion = clientVersion;
    d._serverVersion = serverVersion;
    return d;
}

ProgramAlignDecision decideProgramAlign(const ProgramUpdateStatus &serverStatus, const QString &clientVersion,
                                        const QString &applicationRoot, bool isServiceManager,
                                        bool localPackageExists)
{
    const QString serverVersion = serverStatus.appVersion.trimmed();
    // A blank server version gives nothing to compare with, so it counts as no mismatch.
    if (serverVersion.isEmpty() || programVersionsMatch(serverVersion, clientVersion))
        return ProgramAlignDecision::none();

    ProgramAlignGateConfig config;
    config.applicationRoot = applicationRoot;
    config.serverVersion = serverVersion;
    config.clientVersion = clientVersion;
    if (isPublishedVersionNewer(serverVersion, clientVersion)) {
        config.mode = serverStatus.packageAvailable ? ProgramAlignMode::pullFromServer
                                                  : ProgramAlignMode::missingServerPackage;
        config.serverPackagedVersion = serverStatus.packagedVersion;
        return ProgramAlignDecision::gate(std::move(config));
    }
    // Here the versions differ and the server's is not newer. With server 1.4 and client 1.5, a
    // service manager gets a push or missing-package gate, anyone else the notice.
    if (!isServiceManager)
        return ProgramAlignDecision::serverBehind(clientVersion, serverVersion);
    config.mode = localPackageExists ? ProgramAlignMode::pushToServer : ProgramAlignMode::missingLocalPackage;
    return ProgramAlignDecision::gate(std::move(config));
}
