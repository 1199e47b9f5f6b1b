#pragma once

#include "shared/services/formula/formula_normalization_service.h"
#include "shared/services/formula/formula_parser_service.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class FormulaAxisKind { row, col };

enum class FormulaAxisMutationOp { insert, remove, move };

// One formula field and one structural edit of a table.
struct FormulaAxisRemapRequest {
    // The field as stored: an expression, or a cycle field.
    QString text;
    FormulaAxisKind axis = FormulaAxisKind::row;
    FormulaAxisMutationOp op = FormulaAxisMutationOp::insert;
    // The first number affected (data row for rows, grid column for columns);
    // for a move, the number that moves. A table's positions are 64-bit:
    // one past the largest int touches no number a formula can hold.
    qint64 pivot = 0;
    // Rows or columns inserted or deleted.
    int count = 0;
    // For a move: by how many positions (negative: towards the start).
    int moveDelta = 0;
    // The edited form and table.
    QString formName;
    QString tableName;
    // Form and table of the control or condition that owns the field.
    std::optional<QString> defaultFormName;
    std::optional<QString> defaultTableName;
    bool isCycleField = false;
    // For a cycle field: the control's left and right sides. When given, the
    // cycle follows the edit only when some operand of them names the edited
    // table, so the cycle of a control over other tables stays put.
    QStringList controlExpressions;
};

struct FormulaAxisRemapResult {
    // The rewritten field, or the input unchanged when nothing changed.
    QString text;
    bool touchedDeleted = false;
    // Old numbers whose meaning changed, ascending, without repeats.
    QList<int> touchedNumbers;

    bool operator==(const FormulaAxisRemapResult &) const = default;
};

// Rewrites the row or column numbers of a stored formula after rows or
// columns of a table were inserted, deleted or moved. Operands of other
// tables, inside parenthesised groups too, keep their numbers.
class FormulaAxisRemapper {
public:
    FormulaAxisRemapper() = default;

    FormulaAxisRemapResult remap(const FormulaAxisRemapRequest &request) const;

private:
    struct Outcome;
    FormulaAxisRemapResult _remapCycleField(const FormulaAxisRemapRequest &request) const;
    bool _operandMatchesTarget(const QString &operand, const FormulaAxisRemapRequest &request,
                               const QString &inheritedForm, const QString &inheritedTable) const;
    QString _remapExpression(const QString &expression, const FormulaAxisRemapRequest &request,
                             const QString &inheritedForm, const QString &inheritedTable, Outcome &outcome) const;
    QString _remapPart(const QString &part, const FormulaAxisRemapRequest &request, const QString &inheritedForm,
                       const QString &inheritedTable, Outcome &outcome) const;
    QString _remapMarkersInOperand(const QString &operand, const FormulaAxisRemapRequest &request,
                                   Outcome &outcome) const;

    const FormulaParserService &_parser = FormulaParserService::instance();
    FormulaNormalizationService _normalizer;
};
