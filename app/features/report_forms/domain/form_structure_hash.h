#pragma once

#include "features/report_forms/data/frs_form_data.h"

#include <QList>
#include <QString>
#include <QStringList>

// The hash input of one table: its name and one label per row and column
// entry, in ascending index order.
struct FormTableAxisSnapshot {
    QString tableName;
    QStringList rowLabels;
    QStringList columnLabels;

    bool operator==(const FormTableAxisSnapshot &) const = default;
};

// SHA-256 (64 lower-case hex digits) of the canonical text of a form's
// tables, so two structures whose stored values fit the same cells hash
// the same whatever their sizes, fonts or alignments.
// The canonical text is hashed as it is produced, never held whole; one
// longer than this (in UTF-8) is refused as a damaged structure.
inline constexpr qint64 kMaxFormStructureCanonicalBytes = qint64(256) * 1024 * 1024;
QString formStructureCanonicalString(const QList<FormTableAxisSnapshot> &snapshots);
QString hashFormStructure(const QList<FormTableAxisSnapshot> &snapshots);
QString normalizeFormAxisLabel(const QString &text);
// Parts joined by " -> ", empty parts and a repeat of the part before dropped.
QString formAxisLabelFromParts(const QStringList &parts);
QList<FormTableAxisSnapshot> formTableAxisSnapshotsFromFrs(const FrsFormData &form);
QString hashFormStructureFromFrs(const FrsFormData &form);
