#pragma once

#include <QString>

// The relation test and number text every control check shares, so that the
// one-table, several-table and form-level checks agree line for line.

// True when the control line fails. The relation is trimmed; "=" and "<>"
// compare with a tolerance of 1e-9; any relation other than "=", "<>", ">",
// ">=", "<", "<=" fails every line. A value that is not a number (NaN) passes
// no relation.
bool controlRelationFails(const QString &relation, double left, double right);

// A value in a digits summary: rounded to an integer (halves away from zero)
// for integer tables; two decimals with a trailing ".00" dropped otherwise
// («10.50», «10»).
QString formatControlNumber(bool floatType, double value);
