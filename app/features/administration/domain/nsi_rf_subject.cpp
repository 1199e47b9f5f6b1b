/*
 * Maps a subjects dictionary row to a region; the values follow the field order of NsiRfSubject.
 */
#include "features/administration/domain/nsi_rf_subject.h"

NsiRfSubject NsiRfSubject::fromRow(const NsiDictionaryRow &row)
{
    return {row.textOf(QStringLiteral("ID")), row.textOf(QStringLiteral("SUBJECT")),
            row.textOf(QStringLiteral("CODE_OKATO")), row.textOf(QStringLiteral("OKATO_5")),
            row.textOf(QStringLiteral("CODE_FNS"))};
}
