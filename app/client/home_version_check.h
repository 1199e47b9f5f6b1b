#pragma once

#include "client/home_version_source.h"

#include <QString>
#include <optional>

// What the version corner shows after a check.
struct HomeVersionCornerState {
    QString programLabel = QStringLiteral("…");   // "<version>+<build>"
    QString programVersion = QStringLiteral("…"); // without the build number
    QString publishedProgramVersion;
    QString packLabel = QStringLiteral("1.0.0");
    QString publishedPackVersion;
    bool programUpdateAvailable = false;
    bool packUpdateAvailable = false;
    std::optional<QString> programReleaseNotes;
    std::optional<QString> packReleaseNotes;
    std::optional<QString> statusLine;

    bool updateAvailable() const { return programUpdateAvailable || packUpdateAvailable; }
    bool operator==(const HomeVersionCornerState &) const = default;
};

// What this machine tells before the update server is asked.
struct HomeVersionLocalReads {
    QString version;
    QString build;
    std::optional<QString> installedPack;
};

// A check in its two halves, both off the UI thread. The local half is
// quick, so the corner shows its versions while the update server, which
// may take up to the connect timeout to fail, is still being asked.
// None when the program's version cannot be read (its text goes to
// warningOut for the log).
std::optional<HomeVersionLocalReads> readHomeVersionLocally(HomeVersionSource &source, int year,
                                                            QString *warningOut = nullptr);
// The version labels of what was read; the rest stays as the last check left it.
void showHomeVersionLocalReads(HomeVersionCornerState &state, const HomeVersionLocalReads &reads);
// The manifests against what was read locally (absent: that reading
// failed, and the check has failed with it). A failure of the program's
// manifest or of the year's manifest (other than "none published") ends
// in "нет обновлений" under the two version lines, read again; its text
// goes to warningOut. None when even that second reading fails: then the
// corner only adds the status line "нет обновлений" to what it shows.
std::optional<HomeVersionCornerState> finishHomeVersionCheck(HomeVersionSource &source, int year,
                                                             const std::optional<HomeVersionLocalReads> &reads,
                                                             QString *warningOut = nullptr);

// Both halves, for a corner that showed nothing yet.
HomeVersionCornerState runHomeVersionCheck(HomeVersionSource &source, int year, QString *warningOut = nullptr);

// The text of the update icon's tooltip (and of the block when no update).
QString homeVersionUpdateText(const HomeVersionCornerState &state, int year);
