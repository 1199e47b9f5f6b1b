#pragma once

#include "features/administration/domain/nsi_dictionary_row.h"

#include <QHashFunctions>
#include <QString>
#include <optional>

// A region of the country from the subjects dictionary.
struct NsiRfSubject {
    QString subjectId;   // "ID"
    QString subjectName; // "SUBJECT"
    QString codeOkato;   // "CODE_OKATO"
    QString okato5;      // "OKATO_5"
    QString codeFns;     // "CODE_FNS"

    static NsiRfSubject fromRow(const NsiDictionaryRow &row);
    // Regions are the same region when their ids are.
    bool operator==(const NsiRfSubject &other) const { return subjectId == other.subjectId; }
};

inline size_t qHash(const NsiRfSubject &subject, size_t seed = 0)
{
    return qHash(subject.subjectId, seed);
}
