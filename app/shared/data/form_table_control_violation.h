#pragma once

#include "shared/data/json_support.h"

#include <QSet>
#include <QString>
#include <optional>

// One line of a control check result, or a group title row.
struct FormTableControlViolation {
    qint64 controlId = 0; // 0 in a section header
    QString cycleLabel;
    QString relation;
    QString comment; // the header's title in a section header
    QString leftExpression;
    QString rightExpression;
    // Summary of the computed values; the evaluator appends a TAB and the cycle item.
    QString digits;
    QSet<QString> leftCellKeys;
    QSet<QString> rightCellKeys;
    bool notComputed = false;
    std::optional<QString> reason;
    bool isSectionHeader = false;

    // digits up to its first TAB; "" for a section header.
    QString digitsRaw() const;
    // digitsRaw, after "не вычисл.: " when a side was not computed.
    QString digitsForDisplay() const;

    static FormTableControlViolation sectionHeader(const QString &title);

    // Key sets are written sorted, so equal values give equal text.
    static FormTableControlViolation fromJson(const Json &j);
    Json toJson() const;
    bool operator==(const FormTableControlViolation &) const = default;
};
