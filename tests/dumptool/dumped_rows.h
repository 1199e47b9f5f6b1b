#pragma once

// The dump tool's table files read back with Qt's own JSON reader: the tool
// and its tests stand apart from the application, and its JSON library's
// header costs more to build than these tests take to run.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <gtest/gtest.h>

#include <ostream>

// The rows of a table file, a JSON list; a file that is not one fails the test.
inline QJsonArray dumpedRows(const QByteArray &bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(document.isArray()) << bytes.left(200).toStdString();
    return document.array();
}

// A value as its JSON text in a failure's message (a document holds only a
// list or an object, so the value goes in a list whose brackets are cut).
inline void PrintTo(const QJsonValue &value, std::ostream *out)
{
    const QByteArray list = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    *out << list.mid(1, list.size() - 2).toStdString();
}
