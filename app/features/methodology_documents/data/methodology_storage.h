#pragma once

#include "shared/data/methodology_file.h"

#include <QString>

// The Markdown methodology documents of each report year:
// <application root>/methodology/<year>/*.md. Local files only.
class MethodologyStorage : public MethodologyFileLister {
public:
    explicit MethodologyStorage(QString applicationRoot) : _applicationRoot(std::move(applicationRoot)) {}

    QString rootDirectory() const;
    QString directoryForYear(int year) const;
    // The year folder, created with its parents when missing; throws AppError (Io).
    QString ensureYearDirectory(int year) const;
    // The .md files directly in the year folder (any letter case), by name
    // lower-cased in code-unit order; none when the folder is missing.
    QList<MethodologyFile> listForYear(int year) override;
    // A free path in the year folder for the document converted from the
    // named source: <stem>.md, else <stem> (2).md, <stem> (3).md … Creates
    // the year folder first.
    QString resolveTargetMarkdownPath(const QString &sourceFileName, int year) const;

private:
    QString _applicationRoot;
};
