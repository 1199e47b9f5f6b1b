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

// One check for a year, off the UI thread. A failure of the program's
// manifest, of the year's manifest (other than "none published") or of the
// version reading ends in "нет обновлений" under the two version lines; its
// text goes to warningOut for the log.
HomeVersionCornerState runHomeVersionCheck(HomeVersionSource &source, int year, QString *warningOut = nullptr);

// The text of the update icon's tooltip (and of the block when no update).
QString homeVersionUpdateText(const HomeVersionCornerState &state, int year);
