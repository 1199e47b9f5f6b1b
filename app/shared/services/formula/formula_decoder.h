#pragma once

#include <QString>

#include <optional>

// Which context a decoded reference inherits from the formula it belongs to.
enum class FormulaDecodeControlKind {
    direct,     // decoded as written
    intraTable, // takes the default form and table when it names none
    interTable, // takes the default form when it names none
};

// Wire names ("direct", "intraTable", "interTable").
QString formulaDecodeControlKindName(FormulaDecodeControlKind kind);
// The member for a wire name; none for any other text (blank is the caller's
// business: the server reads a blank kind as "direct").
std::optional<FormulaDecodeControlKind> formulaDecodeControlKindFromName(const QString &name);

struct FormulaDecodeRequest {
    // The reference as the user wrote it.
    QString referenceText;
    FormulaDecodeControlKind controlKind = FormulaDecodeControlKind::direct;
    // The form of the control, or none.
    std::optional<QString> defaultFormName;
    // The table of the control in any of its written forms: (1000), [1000] or 1000.
    std::optional<QString> defaultTableName;
};

struct FormulaDecodeResult {
    // The request's reference, unchanged.
    QString referenceText;
    // The reference as actually decoded, after its context was put in.
    QString normalizedReferenceText;
    // Lines joined with "\n", no trailing line break.
    QString decodeText;
};

// Turns one reference into readable lines of form, table, row and column
// titles. Implemented over the main database and over the built-in server.
class FormulaDecoder {
public:
    virtual ~FormulaDecoder() = default;

    // Synchronous; run off the UI thread. A failing statement or request
    // throws AppError (or the transport's failure) to the caller.
    virtual FormulaDecodeResult decode(const FormulaDecodeRequest &request) = 0;
};
