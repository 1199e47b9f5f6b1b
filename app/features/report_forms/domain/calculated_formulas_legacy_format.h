#pragma once

#include <QString>
#include <optional>

// One line of the legacy calculated-formulas file (".cnd") as read.
struct ParsedLegacyFormulaLine {
    QString formName;
    QString tableName;
    qint64 rowIndex = 0;
    qint64 columnIndex = 0;
    QString calcType;
    QString formula;
    QString conditionText;
    qint64 koeff = 0;
    qint64 country = 0;
    qint64 average = 0;
    QString types;

    bool operator==(const ParsedLegacyFormulaLine &) const = default;
};

// Reads and writes single lines of the ".cnd" file: eleven TAB-separated
// fields, the last one the rest of the line.
namespace CalculatedFormulasLegacyFormat {

std::optional<ParsedLegacyFormulaLine> tryParseLine(const QString &line);

struct LineValues {
    qint64 average = 0;
    QString calcType;
    qint64 columnIndex = 0;
    QString conditionText;
    qint64 country = 0;
    QString formName;
    QString formula;
    qint64 koeff = 0;
    qint64 rowIndex = 0;
    QString tableName;
    QString types;
};

// Line breaks inside the formula and the types are written as the condition
// writes them, and a TAB inside the formula as a blank, so that every
// written line reads back as one line of eleven fields.
QString formatLine(const LineValues &values);
QString conditionToFile(const QString &text);
QString conditionFromFile(const QString &text);
QString calcTypeDbToLegacyFile(const QString &storedType);
// "cnt" for "cnt" and "false", "sum" for everything else.
QString calcTypeLegacyFileToDb(const QString &field);
std::optional<qint64> tryParseLegacyBoolOrInt(const QString &text);

} // namespace CalculatedFormulasLegacyFormat
