#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// In-memory ZIP archives over libzip, for the Office Open XML packages.

// Builds an archive from (entry name, content) pairs in the given order,
// each entry deflated. Throws AppError on a libzip failure.
QByteArray buildZipBytes(const QList<std::pair<QString, QByteArray>> &entries);

// Reads every entry of an archive, in archive order. Throws AppError when the
// bytes are not a readable archive.
QList<std::pair<QString, QByteArray>> readZipEntries(const QByteArray &bytes);

// One entry's content, or a null array when the archive has no such entry.
QByteArray readZipEntry(const QByteArray &bytes, const QString &name);
