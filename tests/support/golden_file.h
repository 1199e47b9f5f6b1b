#pragma once

#include "support/test_files.h"

#include <QByteArray>
#include <QString>
#include <cstdlib>
#include <gtest/gtest.h>

// The one golden-file check: bytes against a file kept under tests/
// (relativePath from there). Run with ORVANTA_UPDATE_GOLDEN=1 to rewrite
// the file from what the code makes now, then read the diff before
// committing it.
inline QString goldenFilePath(const QString &relativePath)
{
    return QStringLiteral(ORVANTA_SOURCE_DIR "/tests/") + relativePath;
}

inline void expectGoldenFile(const QString &relativePath, const QByteArray &bytes)
{
    const QString path = goldenFilePath(relativePath);
    if (std::getenv("ORVANTA_UPDATE_GOLDEN"))
        writeText(path, bytes);
    EXPECT_EQ(readText(path), bytes) << relativePath.toStdString();
}
