#pragma once

#include "features/updates/data/program_update_status.h"

#include <QString>

#include <optional>

// How a remote client's program and its server's program come together.
enum class ProgramAlignMode {
    pullFromServer,      // the server is newer and publishes its package: install it here
    pushToServer,        // this client is newer, the user is the service manager: send its package
    missingLocalPackage, // as pushToServer, but this installation has no package to send
    missingServerPackage // the server is newer but publishes no package
};

// Everything the align gate is built from, so that the decision can be
// made off the UI thread and the gate built on it.
struct ProgramAlignGateConfig {
    QString applicationRoot;
    QString serverVersion;
    QString clientVersion;
    ProgramAlignMode mode = ProgramAlignMode::missingServerPackage;
    // Set for pullFromServer and missingServerPackage.
    std::optional<QString> serverPackagedVersion;

    bool operator==(const ProgramAlignGateConfig &) const = default;
};

// What the version check decided: go on, go on knowing that the server is
// behind (only the service manager could update it), or show a gate.
class ProgramAlignDecision {
public:
    static ProgramAlignDecision gate(ProgramAlignGateConfig gate);
    static ProgramAlignDecision serverBehind(const QString &clientVersion, const QString &serverVersion);
    static ProgramAlignDecision none() { return {}; }

    const std::optional<ProgramAlignGateConfig> &alignGate() const { return _alignGate; }
    bool isServerBehind() const { return _isServerBehind; }
    // Set with isServerBehind.
    const std::optional<QString> &serverVersion() const { return _serverVersion; }
    const std::optional<QString> &clientVersion() const { return _clientVersion; }

    bool operator==(const ProgramAlignDecision &) const = default;

private:
    std::optional<ProgramAlignGateConfig> _alignGate;
    bool _isServerBehind = false;
    std::optional<QString> _serverVersion;
    std::optional<QString> _clientVersion;
};

// The decision for a server's program status. The two versions match when
// they name the same release (build metadata and letter case aside); a
// server that reports no version is not compared.
ProgramAlignDecision decideProgramAlign(const ProgramUpdateStatus &serverStatus, const QString &clientVersion,
                                        const QString &applicationRoot, bool isServiceManager,
                                        bool localPackageExists);
