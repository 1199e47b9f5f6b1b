#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

// The update server: a fixed HTTPS root whose path ends in "/update/". The
// program is published in bin/, a year's methodology pack in <year>/; every
// request carries the update key in X-Orvanta-Update-Key when one is set.
class UpdateConstants {
public:
    // The program's own update server.
    static const QString kDefaultUpdateRoot;

    // Refuses a root that is not HTTPS or does not end in "/update/": the
    // update key travels with every request. Tests point it at their own server.
    explicit UpdateConstants(QString updateRoot = kDefaultUpdateRoot);

    const QString &updateRoot() const { return _root; }
    QString binManifestUri() const;
    QString binPackageBaseUri() const;
    QString yearManifestUri(int year) const;
    QString yearPackageBaseUri(int year) const;
    // The trimmed key in X-Orvanta-Update-Key; no header at all for a blank key.
    static QList<std::pair<QByteArray, QByteArray>> updateRequestHeaders(const QString &updateKey);

    // A manifest's package location: absolute http(s) as written; "bin/…"
    // or "<four digits>/…" against the update root; anything else against
    // the manifest's folder (RFC 3986).
    QString resolvePackageUri(const QString &location, const QString &manifestFolder) const;

private:
    QString _root;
};

struct BinManifest {
    QString version;
    std::optional<QString> minSupportedVersion;
    QString packageUri;
    QString sha256;
    std::optional<QString> releaseNotes;
};

struct YearManifest {
    int year = 0;
    QString version;
    QString packageUri;
    QString sha256;
    std::optional<QString> controlsVersion;
    std::vector<std::pair<QString, QString>> forms;
    std::optional<QString> indicatorsVersion;
    std::optional<QString> releaseNotes;
};

// A manifest request answered with another status than 200.
class UpdateManifestHttpException : public std::runtime_error {
public:
    UpdateManifestHttpException(int statusCode, QString manifestName);
    int statusCode() const { return _statusCode; }
    const QString &manifestName() const { return _manifestName; }
    // "manifest <name>: HTTP <status>"
    QString text() const;

private:
    int _statusCode;
    QString _manifestName;
};
