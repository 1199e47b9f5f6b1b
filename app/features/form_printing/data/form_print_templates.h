#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// The mapping file "<form>.txt" and the Word template "<form>.docx" (or, from
// older years, "<form>.doc") of a printable form.
struct FormPrintTemplateFiles {
    QString templatePath;
    QString mappingPath;
    bool isDocx() const;
};

// The form name as one path segment: the safe file stem, none for a name
// that reduces to nothing, "." or "..".
std::optional<QString> formPrintSafePathSegment(const QString &name);

// The stems searched, in order: <storage>/<year>/forms/<form>,
// <storage>/<year>/Forms/<form>/<form>, <app>/<year>/forms/<form>,
// <app>/forms/<form>. Empty when the form name is no safe segment.
QStringList formPrintTemplateStemCandidates(const QString &appRoot, const QString &formName,
                                            const QString &storageRoot, int year);

// The first stem with both files (".docx" preferred to ".doc"); none else.
std::optional<FormPrintTemplateFiles> resolveFormPrintTemplates(const QString &appRoot, const QString &formName,
                                                                const QString &storageRoot, int year);
