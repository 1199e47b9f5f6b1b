#pragma once

#include <QString>

// Copies a file, replacing an existing target (deleted, one attempt, only
// once the copy is complete beside it; a failed copy leaves the target as it
// was); creates the target's parent folders. Returns the target path. Throws
// AppError (Io).
QString copyFileReplacing(const QString &sourceFile, const QString &targetPath);

// Copies a tree into the target folder (created with its parents). Links are
// not followed and not copied. The first error stops the copy; what was
// copied stays.
void copyDirectoryRecursive(const QString &targetDirectory, const QString &sourceDirectory);
