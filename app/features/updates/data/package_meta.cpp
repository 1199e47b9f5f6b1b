/*
 * Loads meta.json from an unpacked package folder, insists on valid UTF-8 and hands the text to
 * updates_wire for parsing. A missing, an unopenable and a wrongly encoded file fail with
 * different errors, which the try variant folds into none.
 */
#include "features/updates/data/package_meta.h"

#include "core/utils/app_error.h"
#include "features/updates/data/updates_wire.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

PackageMeta PackageMeta::fromJsonString(const QString &sourceLabel, const QString &text)
{
    return updates_wire::packageMetaFromJsonText(sourceLabel, text);
}

PackageMeta PackageMeta::readFromExtractRoot(const QString &folder)
{
    const QString path = QDir(folder).filePath(QStringLiteral("meta.json"));
    QFile file(path);
    if (!file.exists())
        throw AppError::state(QStringLiteral("Нет meta.json в ") + folder);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError::io(QStringLiteral("Не удалось прочитать %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // Stateless makes a sequence cut off at the end of the file an error instead of keeping it for
    // a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The QString type matters: decode() is lazy, and hasError() is meaningful only after this
    // conversion.
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        throw AppError::invalidArgument(QStringLiteral("meta.json"), QStringLiteral("файл не в UTF-8"), path);
    return fromJsonString(path, text);
}

std::optional<PackageMeta> PackageMeta::tryReadFromExtractRoot(const QString &folder)
{
    try {
        return readFromExtractRoot(folder);
    } catch (...) {
        return std::nullopt;
    }
}
