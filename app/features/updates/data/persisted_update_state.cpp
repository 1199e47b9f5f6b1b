/*
 * Reads and writes the update state file and finds year pack versions in it by storage root and
 * year. Stored keys are normalised when compared, not in the list itself, so differently spelled
 * roots meet while the entries keep their spelling. Lookup and removal share this key rule, and
 * both also accept a bare year.
 */
#include "features/updates/data/persisted_update_state.h"

#include "core/utils/app_error.h"
#include "features/updates/data/updates_wire.h"
#include "shared/services/config/atomic_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString normalizedKey(const QString &key)
{
    // "<root>|<year>": the root part is compared as the key rule writes it.
    const qsizetype bar = key.lastIndexOf(QLatin1Char('|'));
    // A bare year has no root to normalise.
    if (bar < 0)
        return key;
    // "C:\Data\|2024" becomes "c:/data|2024". Splitting at the last bar leaves a bar inside the
    // root alone.
    QString root = key.left(bar).trimmed();
    root.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir::cleanPath(root).toLower() + key.mid(bar);
}

} // namespace

FormVersionList YearPersistedVersions::mergeFormVersions(const FormVersionList &existing, const FormVersionList &incoming)
{
    if (incoming.empty())
        return existing;
    if (existing.empty())
        return incoming;
    FormVersionList out = existing;
    // Existing A=1, B=2 with incoming B=3, C=1 gives A=1, B=3, C=1; a form repeated in the
    // incoming list ends with its last version.
    for (const auto &[form, version] : incoming) {
        auto it = std::find_if(out.begin(), out.end(), [&](const auto &e) { return e.first == form; });
        if (it != out.end())
            it->second = version;
        else
            out.emplace_back(form, version);
    }
    return out;
}

PersistedUpdateState PersistedUpdateState::load(const UpdatePaths &paths)
{
    QFile file(paths.stateFilePath());
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Не удалось прочитать %1: %2").arg(file.fileName(), file.errorString()));
    QByteArray bytes = file.readAll();
    // A UTF-8 byte order mark is dropped before parsing.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return updates_wire::stateFromFileText(bytes);
}

void PersistedUpdateState::save(const UpdatePaths &paths) const
{
    if (!QDir().mkpath(paths.stateDir()))
        throw AppError::io(QStringLiteral("Не удалось создать каталог %1").arg(paths.stateDir()));
    writeFileAtomically(paths.stateFilePath(), updates_wire::stateFileText(*this));
}

QString PersistedUpdateState::yearVersionKey(const QString &storageRoot, int year)
{
    return normalizedKey(storageRoot + QLatin1Char('|') + QString::number(year));
}

std::optional<YearPersistedVersions> PersistedUpdateState::yearVersionsFor(const QString &storageRoot, int year) const
{
    const QString key = yearVersionKey(storageRoot, year);
    for (const auto &[stored, versions] : yearVersions)
        if (normalizedKey(stored) == key)
            return versions;
    // A second pass, so that an entry for this root wins even over a bare-year one earlier in the
    // list.
    const QString bare = QString::number(year);
    for (const auto &[stored, versions] : yearVersions)
        if (stored == bare)
            return versions;
    return std::nullopt;
}

void PersistedUpdateState::clearYearVersionsFor(const QString &storageRoot, int year)
{
    const QString key = yearVersionKey(storageRoot, year);
    const QString bare = QString::number(year);
    // Both go together: a bare entry left behind would be found by the next yearVersionsFor().
    std::erase_if(yearVersions, [&](const auto &entry) { return entry.first == bare || normalizedKey(entry.first) == key; });
}
