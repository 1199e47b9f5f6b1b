#pragma once

#include <QString>
#include <optional>

// A version published on the update server, with its release notes.
struct PublishedVersion {
    QString version;
    std::optional<QString> releaseNotes;
};

// What the update server publishes, as one check reads it.
struct PublishedManifests {
    PublishedVersion program;
    // None: no pack is published for the year (HTTP 404).
    std::optional<PublishedVersion> year;
};

// What the version corner of the home screen reads: the program's own
// version, the methodology pack installed for a year, and what the update
// server publishes. Synchronous; the corner runs it off the UI thread. The
// update service provides the real one; without it the corner reads the
// program's version and finds no manifest.
class HomeVersionSource {
public:
    virtual ~HomeVersionSource() = default;

    virtual QString programVersion() = 0;
    virtual QString programBuildNumber() = 0;
    // None when unknown or unreadable (the source logs why).
    virtual std::optional<QString> installedPackVersion(int year) = 0;
    // The program's manifest, then the year's, for one check: whatever
    // connection it takes is closed by the time it returns. Throws when
    // either cannot be read, a year with nothing published aside.
    virtual PublishedManifests fetchManifests(int year) = 0;
    virtual bool isPublishedVersionNewer(const QString &published, const QString &current) = 0;
};

// The program's own version and build number; no update server: every
// manifest read fails, and no pack version is known.
class BuiltInHomeVersionSource : public HomeVersionSource {
public:
    QString programVersion() override;
    QString programBuildNumber() override;
    std::optional<QString> installedPackVersion(int) override { return std::nullopt; }
    PublishedManifests fetchManifests(int year) override;
    bool isPublishedVersionNewer(const QString &published, const QString &current) override;
};

// Dotted numbers compared part by part ("1.10" > "1.9"); a blank current
// version makes any published one newer; a blank published one never is.
bool dottedVersionNewer(const QString &published, const QString &current);
