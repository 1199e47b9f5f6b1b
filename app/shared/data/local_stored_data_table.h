#pragma once

#include "shared/data/cell_value_map.h"

class LocalDatabase;

// Replaces an organisation's stored table ("data") with the map on a
// transaction the caller holds: keys that are not "<int>_<int>" and values
// below 1e-12 are skipped. No refusal of fractions here: the form data store
// refuses them before it calls this, and the transfer imports replace many
// tables in one transaction with cells chosen without any.
void replaceStoredDataTableOn(LocalDatabase &tx, const CellValueMap &values, qint64 hospitalId, qint64 tableId,
                              int year);
