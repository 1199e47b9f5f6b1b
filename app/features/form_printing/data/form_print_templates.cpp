/*
 * Finds the pair of files a form is printed from. The form name is reduced to one path segment,
 * which is combined with the storage and application folders into an ordered list of stems, and
 * the first stem with both a mapping and a template wins. The files are only looked up here, not
 * read.
 */
#include "features/form_printing/data/form_print_templates.h"

#include "shared/services/export/export_text_cleaners.h"

#include <QDir>
#include <QFileInfo>

namespace {

bool isFile(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile();
}

} // namespace

bool FormPrintTemplateFiles::isDocx() const
{
    return QFileInfo(templatePath).suffix().toLower() == QLatin1String("docx");
}

std::optional<QString> formPrintSafePathSegment(const QString &name)
{
    // The empty fallback lets a name that reduces to nothing show up as empty and be refused.
    const QString stem = sanitizeExportFileStem(name, QString(), 120);
    if (stem.isEmpty() || stem == QLatin1String(".") || stem == QLatin1String(".."))
        return std::nullopt;
    return stem;
}

QStringList formPrintTemplateStemCandidates(const QString &appRoot, const QString &formName,
                                            const QString &storageRoot, int year)
{
    const auto segment = formPrintSafePathSegment(formName);
    if (!segment)
        return {};
    const QString y = QString::number(year);
    QStringList stems;
    const auto add = [&](const QString &root, const QStringList &parts) {
        // A blank root is skipped, as its path would otherwise begin at "/".
        if (root.trimmed().isEmpty())
            return;
        QString path = QDir::cleanPath(root);
        for (const QString &p : parts)
            path += QLatin1Char('/') + p;
        stems.append(path);
    };
    // The order is the priority: a form in the storage folder wins over the application's copy,
    // and the application's folder for the year wins over its undated one.
    add(storageRoot, {y, QStringLiteral("forms"), *segment});
    add(storageRoot, {y, QStringLiteral("Forms"), *segment, *segment});
    add(appRoot, {y, QStringLiteral("forms"), *segment});
    add(appRoot, {QStringLiteral("forms"), *segment});
    return stems;
}

std::optional<FormPrintTemplateFiles> resolveFormPrintTemplates(const QString &appRoot, const QString &formName,
                                                                const QString &storageRoot, int year)
{
    for (const QString &stem : formPrintTemplateStemCandidates(appRoot, formName, storageRoot, year)) {
        const QString mapping = stem + QStringLiteral(".txt");
        // A template without its mapping does not count, and the search moves on to the next stem.
        if (!isFile(mapping))
            continue;
        if (const QString docx = stem + QStringLiteral(".docx"); isFile(docx))
            return FormPrintTemplateFiles{docx, mapping};
        if (const QString doc = stem + QStringLiteral(".doc"); isFile(doc))
            return FormPrintTemplateFiles{doc, mapping};
    }
    return std::nullopt;
}
