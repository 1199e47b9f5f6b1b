#pragma once

#include <QByteArray>
#include <QString>

// Writes the whole file so that a crash leaves either the old or the new
// content: a uniquely named temporary file beside it is written, flushed to
// disk and renamed over the target. The file gets mode 0600 (owner read and
// write only), since the files written this way may hold secrets. Throws
// AppError (Io) naming the file; the target is then unchanged.
void writeFileAtomically(const QString &path, const QByteArray &content);
