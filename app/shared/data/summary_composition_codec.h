#pragma once

#include <QList>
#include <QString>

// The composition column of a summary report as stored: a JSON array of
// numbers, each cut to an integer; anything else (invalid JSON, another
// value, an element that is not a number) reads as empty.
QList<qint64> parseIncludeAdministrationJson(const QString &text);
