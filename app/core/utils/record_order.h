#pragma once

#include <QtGlobal>

// The one order of report forms in every list, tree and picker: by sort
// value, then by id, both ascending. Negative, zero or positive.
int compareBySortThenId(qint64 sortA, qint64 idA, qint64 sortB, qint64 idB);
