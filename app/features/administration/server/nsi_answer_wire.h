#pragma once

// A page of the reference-data service's answer: {"total", "list": [[{"column",
// "value"}, …], …]}, or {"result": "ERROR", "resultText", "resultCode"}.

#include "features/administration/domain/nsi_dictionary_row.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <string>

namespace nsi_answer_wire {

struct Page {
    QList<NsiDictionaryRow> rows;
    qint64 total = 0;
};

// The rows and the total of a UTF-8 answer; column names are kept once in
// `columns` across the pages of a download. Throws NsiRestException for a
// value that is no object and for the service's own refusal, and AppError
// for text that is not JSON.
Page readPage(const QByteArray &utf8, QHash<std::string, QString> &columns);

} // namespace nsi_answer_wire
