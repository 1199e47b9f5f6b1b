#pragma once

#include "shared/data/control_record.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

// One item of a review batch: the control's scope and the control itself.
using ControlAiBatchItem = std::pair<FormControlKind, ControlRecord>;
using ControlAiBatch = QList<ControlAiBatchItem>;

enum class ControlAiAxisKind { row, col };

// The per-batch numbering of the row and column lines the batch's operands
// refer to: operands list only short labels, one section maps each label to
// its header title once.
class ControlAiAxisGlossary {
public:
    // Starts a batch: numbering restarts at 1.
    void begin();
    bool isActive() const { return m_active; }

    // Same key, or same line of the same table reached through another key:
    // the same number.
    int allocate(ControlAiAxisKind axis, const QString &key, const QString &line, const QString &contextKey);

    // Adds a neighbour line of a table unless the batch already lists that
    // line; returns whether it was added.
    bool addNeighbour(ControlAiAxisKind axis, const QString &contextKey, const QString &line);

    // Empty when the batch allocated nothing.
    QString section() const;

private:
    struct Axis {
        QHash<QString, int> keyMap;
        QList<int> order;
        QHash<int, QString> texts;
        QSet<int> neighbours;
        QHash<QString, int> lineMap;
    };
    Axis &axisOf(ControlAiAxisKind axis) { return axis == ControlAiAxisKind::row ? m_rows : m_cols; }

    bool m_active = false;
    Axis m_rows;
    Axis m_cols;
};

namespace control_ai_axis {

// Runs of white space become one blank; trimmed.
QString normalizeLine(const QString &line);

// "intraTable", "interTable" or "direct" (the decoder's kind names).
QString decodeKindName(FormControlKind kind);

QString tableContextKey(FormControlKind kind, const std::optional<QString> &formName,
                        const std::optional<QString> &tableName);

// The context key plus the decoding's header lines, which tell apart the
// same row number of different tables in a between-tables operand.
QString realmKey(const QString &contextKey, const QStringList &headerLines);

// The row (or column) indices that the records' expressions and cycles
// name after СТР (or ГР), as a number or a bracketed list with ranges.
QList<int> mentionedIndices(const QList<ControlRecord> &records, ControlAiAxisKind axis);

} // namespace control_ai_axis

namespace control_ai_batching {

// The estimated size of an item: expressions and comment plus a fixed share.
int itemCost(const ControlRecord &record);

// Splits items into batches whose estimated cost stays within the budget;
// a single larger item forms a batch of its own.
QList<ControlAiBatch> batchItems(const ControlAiBatch &items, int budget);

} // namespace control_ai_batching
