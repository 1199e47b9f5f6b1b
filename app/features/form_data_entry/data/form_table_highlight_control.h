#pragma once

#include <QString>

// Which of a table's controls a highlight control is, by its names.
enum class FormTableHighlightControlKind { intraTable, interTable, interForm };

// A control that can touch the open table, as the highlight index takes it.
struct FormTableHighlightControl {
    qint64 id = 0;
    FormTableHighlightControlKind kind = FormTableHighlightControlKind::intraTable;
    QString leftExpression;
    QString rightExpression;
    QString relation = QStringLiteral("=");
    QString cycl;
    QString comment;

    bool operator==(const FormTableHighlightControl &) const = default;
};
