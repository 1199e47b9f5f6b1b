#pragma once

#include "features/administration/domain/nsi_dictionary_row.h"

#include <QString>
#include <optional>

// An entry of the OKATO classifier.
struct NsiOkatoNode {
    QString id;    // "ID"
    QString sCode; // "S_CODE", the 11-digit code
    QString sName; // "S_NAME"
    QString nType; // "N_TYPE"

    static NsiOkatoNode fromRow(const NsiDictionaryRow &row);
    bool operator==(const NsiOkatoNode &) const = default;
};
