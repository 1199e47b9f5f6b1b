#pragma once

#include "shared/data/form_control_origin.h"
#include "shared/data/json_support.h"

#include <QString>
#include <optional>

// One control rule.
struct ControlRecord {
    std::optional<qint64> id;       // none until stored
    std::optional<QString> formName;  // none: a control between forms
    std::optional<QString> tableName; // none unless inside one table
    QString leftExpression;
    QString rightExpression;
    QString relation = QStringLiteral("=");
    QString cycl;
    QString comment;
    FormControlOrigin origin = FormControlOrigin::main;
    std::optional<QString> userName;

    FormControlKind kind() const { return form_control_kind::of(formName, tableName); }

    struct Changes {
        std::optional<QString> leftExpression;
        std::optional<QString> rightExpression;
        std::optional<QString> relation;
        std::optional<QString> cycl;
        std::optional<QString> comment;
        std::optional<FormControlOrigin> origin;
    };
    // id, form, table and author always stay.
    ControlRecord copyWith(const Changes &changes) const;
    bool operator==(const ControlRecord &) const = default;
};

// A control as the one-table evaluator takes it.
struct FormTableIntraControlRule {
    qint64 id = 0;
    QString leftExpression;
    QString rightExpression;
    QString relation = QStringLiteral("=");
    QString cycl;
    QString comment;

    static FormTableIntraControlRule fromJson(const Json &j);
    Json toJson() const;
    bool operator==(const FormTableIntraControlRule &) const = default;
};
