#pragma once

#include "features/form_controls/data/control_validation_context.h"
#include "shared/data/control_record.h"

#include <QString>
#include <QStringList>
#include <optional>

class FormulaParserService;

// Decides whether a control may be stored: a known relation, sides of the
// shape the kind allows, references to existing forms and tables, and row
// and column numbers inside the table. Reads text only. Built for one batch
// (a save, an import) and reused for each control of it.
class ControlValidator {
public:
    ControlValidator();

    // True when the control passes; otherwise false with lastError() set.
    // The kind governs only the shape check.
    bool validate(const ControlRecord &record, const ControlValidationContext &context, FormControlKind kind);
    const std::optional<QString> &lastError() const { return _lastError; }

    // The catalogue's name of a table: «(1000)» for «Т[1000]», «[1000]» or «1000».
    static QString tableNameForDbLookup(const QString &text);
    // "=", "<>", ">", ">=", "<", "<=" in this order.
    static const QStringList &allowedRelations();
    // Drops wrapping "[…]" or "(…)" pairs, trimming after each.
    static QString stripWrappingBracketsOrParens(QString text);
    // The range check of row and column lists; none on success, else the message.
    static std::optional<QString> checkRange(const QString &list, qint64 low, qint64 high, const QString &label);

private:
    std::optional<QString> checkExpressionShape(const QString &side, const QString &cycleC1, FormControlKind kind) const;
    std::optional<QString> checkExp(const QString &side, const QString &formName, const QString &tableName,
                                    const QString &cycleC2, const ControlValidationContext &context) const;
    std::optional<QString> parseExp(const QString &part, const QString &prefix, const QString &cycleC2,
                                    const ControlValidationContext &context) const;
    std::optional<QString> checkData(const QString &operand, const QString &prefix, const QString &cycleC2,
                                     const ControlValidationContext &context) const;

    const FormulaParserService &_parser;
    std::optional<QString> _lastError;
};
