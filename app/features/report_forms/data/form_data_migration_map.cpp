#include "features/report_forms/data/form_data_migration_map.h"

#include "core/utils/app_error.h"
#include "features/report_forms/data/form_frs_import_wire.h"
#include "shared/services/config/atomic_file_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

QStringList candidateFiles(const QString &frsPath)
{
    const QFileInfo frs(frsPath);
    QStringList out;
    for (const QString &folder : {frs.dir().filePath(QStringLiteral("map")), frs.absolutePath()}) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
            if (f.isSymLink())
                continue;
            if (f.fileName().toLower().endsWith(QLatin1String(".json")))
                out.append(f.absoluteFilePath());
        }
    }
    return out;
}

FormDataMigrationMap readMapFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("map JSON: ожидался объект"), AppError::Kind::InvalidArgument);
    return formDataMigrationMapFromFileText(f.readAll());
}

} // namespace

QString FormDataMigrationMap::hashFilePrefix(const QString &hash)
{
    return hash.trimmed().toLower().left(12);
}

QString FormDataMigrationMap::suggestedFileName() const
{
    return hashFilePrefix(fromHash) + QStringLiteral("__") + hashFilePrefix(toHash) + QStringLiteral(".json");
}

bool FormDataMigrationMap::matchesTransition(const QString &currentHash, const QString &targetHash,
                                             const FormDataMigrationMap &map)
{
    const QString from = map.fromHash.trimmed();
    return map.toHash == targetHash && !from.isEmpty() && from == currentHash;
}

void FormDataMigrationMap::writeBesideFrs(const QString &frsPath) const
{
    const QDir folder(QFileInfo(frsPath).dir().filePath(QStringLiteral("map")));
    if (!QDir().mkpath(folder.path()))
        throw AppError::io(QStringLiteral("Не удалось создать папку %1").arg(folder.path()));
    writeFileAtomically(folder.filePath(suggestedFileName()), formDataMigrationMapToPrettyJson(*this));
}

std::optional<FormDataMigrationMap> FormDataMigrationMap::tryLoadBesideFrs(const QString &currentHash,
                                                                           const QString &targetHash,
                                                                           const QString &frsPath)
{
    const QStringList files = candidateFiles(frsPath);
    const QString prefixName = hashFilePrefix(currentHash) + QStringLiteral("__") + hashFilePrefix(targetHash)
        + QStringLiteral(".json");
    const QString fullName = currentHash + QStringLiteral("__") + targetHash + QStringLiteral(".json");
    for (const QString &path : files) {
        const QString name = QFileInfo(path).fileName();
        if (name != prefixName && name != fullName)
            continue;
        const FormDataMigrationMap map = readMapFile(path);
        if (matchesTransition(currentHash, targetHash, map))
            return map;
    }
    for (const QString &path : files) {
        try {
            const FormDataMigrationMap map = readMapFile(path);
            if (matchesTransition(currentHash, targetHash, map))
                return map;
        } catch (const std::exception &) {
        }
    }
    return std::nullopt;
}

QList<FormDataMigrationMap> FormDataMigrationMap::loadAllBesideFrs(const QString &frsPath)
{
    QList<FormDataMigrationMap> out;
    QSet<QString> seen;
    for (const QString &path : candidateFiles(frsPath)) {
        try {
            const FormDataMigrationMap map = readMapFile(path);
            const QString key = map.fromHash + u'|' + map.toHash + u'|' + map.formName;
            if (seen.contains(key))
                continue;
            seen.insert(key);
            out.append(map);
        } catch (const std::exception &) {
        }
    }
    return out;
}

void FormDataMigrationMap::checkOperations(const QString &tableName, const QList<AxisMutationStructureOps> &ops)
{
    // Each operation costs a few statements over the table's values; a map
    // of real edits holds a handful.
    constexpr qsizetype kMaxOperations = 10000;
    if (ops.size() > kMaxOperations)
        throw AppError::invalidArgument(QStringLiteral("structureOps"),
                                        QStringLiteral("в таблице %1 больше %2 операций").arg(tableName).arg(kMaxOperations),
                                        QString::number(ops.size()));
}
