#pragma once

#include "shared/data/control_record.h"

#include <QList>
#include <QString>

#include <optional>

enum class ControlAiVerdict { ok, suspicious, invalidSemantics };

// "ok", "suspicious", "invalid_semantics" (also "invalidsemantics"), after
// trimming and lower-casing; anything else is none.
std::optional<ControlAiVerdict> controlAiVerdictFromString(const std::optional<QString> &text);
// "ok", "suspicious", "invalidSemantics": the names of the simplified review.
QString controlAiVerdictName(ControlAiVerdict verdict);

struct ControlAiFieldReplacement {
    QString side;
    QString fromOperand;
    QString toOperandSuggestion;
    QString rationale;
    bool operator==(const ControlAiFieldReplacement &) const = default;
};

// Only the fields the model changes; a present field is trimmed and not empty.
struct ControlAiSuggestedFix {
    std::optional<QString> leftExpression;
    std::optional<QString> rightExpression;
    std::optional<QString> relation;
    std::optional<QString> cycl;
    QString rationale;

    bool hasAnyChange() const { return leftExpression || rightExpression || relation || cycl; }
    bool operator==(const ControlAiSuggestedFix &) const = default;
};

struct ControlAiControlReview {
    std::optional<qint64> controlId;
    ControlAiVerdict verdict = ControlAiVerdict::ok;
    QString rationale;
    QList<ControlAiFieldReplacement> fieldReplacements;
    std::optional<ControlAiSuggestedFix> suggestedFix; // only with a change
    bool operator==(const ControlAiControlReview &) const = default;
};

struct ControlAiSuggestedControl {
    std::optional<QString> formName;
    std::optional<QString> tableName;
    QString leftExpression;
    QString rightExpression;
    QString relation = QStringLiteral("=");
    QString cycl;
    QString comment;
    QString kind = QStringLiteral("intraTable");

    // A new, unsaved control; the kind follows from its form and table.
    ControlRecord toControlRecord() const;
    bool operator==(const ControlAiSuggestedControl &) const = default;
};

struct ControlAiReviewResult {
    QList<ControlAiControlReview> controls;
    QList<ControlAiSuggestedControl> suggestedNewControls;
    QString content; // the answer as received

    // The lists one after another; each non-empty content followed by a line feed.
    static ControlAiReviewResult merge(const QList<ControlAiReviewResult> &results);
    bool operator==(const ControlAiReviewResult &) const = default;
};

// The answer text without a Markdown code fence around it.
QString stripMarkdownJsonFence(const QString &text);
// The first balanced {…} of the text (strings and escapes respected).
std::optional<QString> extractFirstJsonObject(const QString &text);
