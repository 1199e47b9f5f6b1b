#pragma once

#include "shared/domain/axis_mutation_records.h"

#include <QDateTime>
#include <QString>

// The plain-text log written for people when a batch has been applied, and
// the file name stem that also names new batches.
namespace AxisMutationAppliedLog {

QString fileNameStem(const QDateTime &time, const QString &formName, const QString &tableName);
// 20250314_153005, local time.
QString formatStamp(const QDateTime &time);
// Runs of \ / : * ? " < > | and white space become one "_"; empty gives "unknown".
QString sanitizeFilePart(const QString &text);
// 2025-03-14 15:30:05, local time.
QString formatDisplayDateTime(const QDateTime &time);
QString buildText(const AxisMutationBatch &batch, bool allowWarnings, const QDateTime &time);

} // namespace AxisMutationAppliedLog
