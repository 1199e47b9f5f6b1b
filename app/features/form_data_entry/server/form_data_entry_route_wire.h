#pragma once

// The answers the form data routes build and the request bodies they read
// beyond the records of form_data_entry_wire.h (reading rules:
// shared/data/json_support.h).

#include "features/form_data_entry/data/form_data_entry_wire.h"
#include "shared/data/json_holder.h"
#include "shared/data/json_support.h"

#include <QList>
#include <QString>

namespace form_data_entry_route_wire {

// {"navItems": [...]}.
JsonHolder navItemsAnswer(const QList<FormDataTableNavItem> &items);
// {"tableId": id}.
JsonHolder tableIdAnswer(qint64 tableId);
// {"formName", "tableName"}.
JsonHolder tableMetaAnswer(const QString &formName, const QString &tableName);
// {"layout": {...}}.
JsonHolder layoutAnswer(const FormTableLayoutForEntry &layout);
// {"cellValues": [...]}.
JsonHolder cellValuesAnswer(const CellValueMap &values);
// {"ok": true}, and with "applied" the number of changes written.
JsonHolder okAnswer();
JsonHolder appliedAnswer(qsizetype applied);

// The "hospitalIds" of a summing request, any number cut to its integral part.
QList<qint64> summedHospitalIdsFromBody(const Json &body);
// The "hospitalId" of a bundles request: an integer, else an argument failure.
qint64 bundlesHospitalIdFromBody(const Json &body);
// The "tableIds" of a bundles request: integers only.
QList<qint64> bundlesTableIdsFromBody(const Json &body);
// The "replace" flag of a summary cells change: absent is false, a value
// that is no truth value an argument failure.
bool replaceFlagFromBody(const Json &body);

// A title merge: the four corners must be integers from 0 to maxIndex, then
// the style keys are read.
struct TitleMergeRequest {
    qint64 rowIndex = 0;
    qint64 colIndex = 0;
    qint64 mergeToRow = 0;
    qint64 mergeToCol = 0;
    TableTitleStyle style;
};
TitleMergeRequest titleMergeFromBody(const Json &body, qint64 maxIndex);

} // namespace form_data_entry_route_wire
