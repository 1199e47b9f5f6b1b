#pragma once

#include <QString>

class LocalDatabase;

// Whether a table of the year holds a row with this id. The table's name is
// always one of our own constants, never a caller's text.
bool hasRowWithId(LocalDatabase &database, const QString &table, qint64 id);

// Throws the not-found error with the given text unless the row is there: a
// store calls it before it reads or writes by an id it was handed, so that an
// unknown id is refused instead of reading as an empty result or a write
// that changes nothing.
void requireRowWithId(LocalDatabase &database, const QString &table, qint64 id, const QString &missingText);
