#pragma once

#include <QString>
#include <optional>

// The two parts of a year directory that travel with its catalogue: the
// print forms folder and links.mdb. Each step is logged under the given tag;
// a missing source is a warning and gives none; copy errors are thrown.

// Copies "Forms" (else "forms") of the source into <target>/forms.
std::optional<QString> copyLegacyFormsDirectory(const QString &sourceDirectory, const QString &targetDirectory,
                                                const QString &logTag = QStringLiteral("AccessImport"));

// Copies links.mdb (the exact name first, else any letter case) into
// <target>/links.mdb.
std::optional<QString> copyLegacyLinksMdb(const QString &sourceDirectory, const QString &targetDirectory,
                                          const QString &logTag = QStringLiteral("AccessImport"));

// The print forms folder of a legacy year directory ("Forms", else "forms").
std::optional<QString> findLegacyFormsDirectory(const QString &sourceDirectory, const QString &logTag);
// links.mdb of a legacy year directory, the exact name first, else any case.
std::optional<QString> findLegacyLinksMdb(const QString &sourceDirectory, const QString &logTag);
// "name (file), sub (directory)" for the log; "(пусто)" for an empty folder.
QString listSiblingNamesForLog(const QString &directory);
// Files in the whole tree, links not followed; 0 when it does not exist.
int countFilesInTree(const QString &directory);
