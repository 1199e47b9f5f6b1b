#include "features/updates/domain/program_align_decision.h"

#include "features/updates/domain/update_versions.h"

ProgramAlignDecision ProgramAlignDecision::gate(ProgramAlignGateSpec gate)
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
    if (serverVersion.isEmpty() || programVersionsMatch(serverVersion, clientVersion))
        return ProgramAlignDecision::none();

    ProgramAlignGateSpec spec;
    spec.applicationRoot = applicationRoot;
    spec.serverVersion = serverVersion;
    spec.clientVersion = clientVersion;
    if (isPublishedVersionNewer(serverVersion, clientVersion)) {
        spec.mode = serverStatus.packageAvailable ? ProgramAlignMode::pullFromServer
                                                  : ProgramAlignMode::missingServerPackage;
        spec.serverPackagedVersion = serverStatus.packagedVersion;
        return ProgramAlignDecision::gate(std::move(spec));
    }
    if (!isServiceManager)
        return ProgramAlignDecision::serverBehind(clientVersion, serverVersion);
    spec.mode = localPackageExists ? ProgramAlignMode::pushToServer : ProgramAlignMode::missingLocalPackage;
    return ProgramAlignDecision::gate(std::move(spec));
}
