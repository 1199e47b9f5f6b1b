#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Turns an old ".doc" template into ".docx" bytes with the office suite in
// headless mode. Each conversion runs in a fresh private user profile (so no
// macro or setting of the user's own profile applies) and in its own process
// group; a conversion that outlives its limit is killed with everything it
// started, and its folders are removed either way.
class DocToDocxConverter {
public:
    static constexpr int kDefaultLimitMs = 180000;

    // The suite's launcher: the settable override, else "soffice" or
    // "libreoffice" on the PATH, else the Debian install folder.
    static std::optional<QString> findLibreOfficeSoffice();
    // For tests: a launcher to use instead of the search (empty: search).
    static void setSofficeOverrideForTesting(const QString &path);

    explicit DocToDocxConverter(int limitMs = kDefaultLimitMs) : _limitMs(limitMs) {}

    // Throws AppError (Io) with the reason.
    QByteArray convertDocToDocx(const QString &docPath) const;
    QByteArray convertDocToDocxViaLibreOffice(const QString &docPath, const QString &sofficePath) const;

private:
    int _limitMs;
};
