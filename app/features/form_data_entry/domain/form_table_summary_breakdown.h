#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What a breakdown of a summary table shows: one cell, a data row or a data
// column. Sent on the wire by member name.
enum class FormTableSummaryBreakdownKind { cell, row, column };

QString formTableSummaryBreakdownKindName(FormTableSummaryBreakdownKind kind);
// The member of exactly that name (case counts); none otherwise.
std::optional<FormTableSummaryBreakdownKind> formTableSummaryBreakdownKindFromName(const QString &name);

// One organisation a summary report includes: a line of its breakdowns.
struct SummaryIncludedHospital {
    qint64 id = 0;
    QString title;

    bool operator==(const SummaryIncludedHospital &) const = default;
};

// The read-only table of a breakdown: a line per organisation and a last
// line «Всего» with the stored totals.
struct FormTableSummaryBreakdownTable {
    QString title;
    QStringList columnHeaders;
    QList<QStringList> dataRows;

    bool operator==(const FormTableSummaryBreakdownTable &) const = default;
};
