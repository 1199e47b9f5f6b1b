#pragma once

#include <QByteArray>
#include <QString>

// Files that hold credentials (the access token, the cookie jar) are kept
// readable by the current user only. A write goes to a unique temporary
// file of mode 0600 in the same folder, is flushed to disk and renamed over
// the old file, so a crash never leaves a half-written or world-readable
// copy. Throws AppError (kind Io) when the folder or the file cannot be
// written.
namespace private_file {

void writeAtomically(const QString &path, const QByteArray &content);
// Creates the folder with missing parents and mode 0700 for new folders.
void ensureDirectory(const QString &path);

// Where the credential files of an application root live: the root itself,
// or "$XDG_CONFIG_HOME/orvanta" (~/.config/orvanta) when the root exists but
// cannot be written (a program installed read-only). Blank stays blank.
QString credentialDirectory(const QString &applicationRoot);

} // namespace private_file
