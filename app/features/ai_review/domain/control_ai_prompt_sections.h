#pragma once

#include "features/ai_review/domain/control_ai_axis_glossary.h"

#include <QString>
#include <QStringList>

#include <optional>

// The texts of one batch's user prompt that need no database: the
// builder looks titles, decodings and layouts up and hands them here.
namespace control_ai_sections {

// The core of a table name as an operand's table marker: "((1000))" → "[1000]".
QString tableInnerForPrepare(const QString &table);

// Whether the reminder on a row cycle over column comparisons applies.
bool needsCycleHint(FormControlKind kind, const ControlRecord &record);

struct ControlSectionInput {
    FormControlKind kind = FormControlKind::intraTable;
    ControlRecord record;
    std::optional<QString> formTitle;
    std::optional<QString> tableTitle;
    bool valid = true;
    QString validatorError;
    QString leftDecoding;
    QString rightDecoding;
    QString cyclDecoding;
};
QString controlSection(const ControlSectionInput &input);

// The uncovered data cells of a one-table batch, keys sorted as texts.
QString uncoveredSection(QStringList keys);

// One line of a table's cell list.
QString cellCatalogLine(int dataRow, int dataColumn, int gridRow, int gridColumn, const QString &rowTitle,
                        const QString &columnTitle);

struct AxisSlices {
    QStringList headerLines;
    QStringList rowLines;
    QStringList columnLines;
};
// Splits an operand's decoding into its header and its row and column lines.
AxisSlices sliceDecodedAxes(const QString &decoding);
bool isAxisExplanationLine(const QString &line);
bool operandMayProduceAxisSlices(const QString &operand, const QString &decoding);
bool decodingHasAxisHeader(const QString &decoding);

QString plainOperand(const QString &part, const QString &decoding);

// The operand written with glossary labels; allocates its row and column
// lines in the glossary.
QString labelledOperand(ControlAiAxisGlossary &glossary, FormControlKind kind, const std::optional<QString> &formName,
                        const std::optional<QString> &tableName, const QString &part, const AxisSlices &slices);

// The operand comes with its table parentheses already rewritten to
// brackets, so Т(…) and Т[…] of the same table share one cache entry.
QString operandDecodeCacheKey(FormControlKind kind, const std::optional<QString> &formName,
                              const std::optional<QString> &tableName, const QString &bracketedOperand);

} // namespace control_ai_sections
