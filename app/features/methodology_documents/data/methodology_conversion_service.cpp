/*
 * Turns one source file into a Markdown file on disk: the extension picks the converter, the
 * storage picks the target path, and the text is saved as UTF-8. Each check throws before the next
 * step begins.
 */
#include "features/methodology_documents/data/methodology_conversion_service.h"

#include "core/utils/app_error.h"

#include <QFileInfo>
#include <QSaveFile>

MethodologyConversionResult MethodologyConversionService::convertFile(const QString &sourcePath, int year) const
{
    const QFileInfo source(sourcePath);
    if (!source.isFile())
        throw AppError::io(QStringLiteral("Файл не найден: ") + sourcePath);
    // The suffix is what follows the last dot, lower-cased: "Plan.v2.DOCX" gives ".docx". A name
    // without one gives an empty string and falls to the refusal below.
    const QString extension = source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix().toLower();
    QString markdown;
    if (extension == QLatin1String(".docx"))
        markdown = _docx.convertFileToMarkdown(sourcePath);
    else if (extension == QLatin1String(".txt"))
        markdown = _txt.convertFileToMarkdown(sourcePath);
    else
        throw AppError(QStringLiteral("Расширение «%1» не поддерживается (только .docx, .txt)").arg(extension),
                       AppError::Kind::InvalidArgument);
    // Checked before the target is resolved, because resolving creates the year folder.
    if (markdown.trimmed().isEmpty())
        throw AppError(QStringLiteral("Конвертация завершилась без содержимого (пустой результат)"),
                       AppError::Kind::InvalidArgument);
    const QString target = _storage.resolveTargetMarkdownPath(source.fileName(), year);
    // Written whole or not at all, flushed before it is reported.
    QSaveFile out(target);
    const QByteArray bytes = markdown.toUtf8();
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        throw AppError::io(QStringLiteral("Не удалось записать %1: %2").arg(target, out.errorString()));
    return {target};
}
