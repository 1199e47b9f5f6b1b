#pragma once

#include "features/form_controls/data/form_controls_form_row.h"
#include "features/form_controls/data/form_controls_table_row.h"
#include "shared/data/control_record.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

// The editor texts copied by "Копировать", exactly as they stood.
struct ControlClipboard {
    QString leftExpression;
    QString rightExpression;
    QString relation;
    QString cycl;
    QString comment;

    bool operator==(const ControlClipboard &) const = default;
};

struct FormControlsInitial {
    bool operator==(const FormControlsInitial &) const = default;
};
struct FormControlsLoading {
    bool operator==(const FormControlsLoading &) const = default;
};
struct FormControlsError {
    QString message;
    bool operator==(const FormControlsError &) const = default;
};

// The list of a controls editor with its filters, editing row, marks and clipboard.
struct FormControlsReady {
    QList<FormControlsFormRow> forms;
    QList<FormControlsTableRow> tables;
    FormControlKind kind = FormControlKind::intraTable;
    FormControlListFilter listFilter = FormControlListFilter::all;
    std::optional<qint64> selectedFormId;
    std::optional<qint64> selectedTableId;
    // May end with one unsaved draft (a record without id).
    QList<ControlRecord> controls;
    std::optional<int> editingIndex;
    // Insertion-ordered, no repeats.
    QList<qint64> markedForDeleteIds;
    QList<FormControlOrigin> selectedOrigins;
    // As typed, not trimmed.
    QString commentSubstring;
    bool commentSearchEverywhere = false;
    std::optional<ControlClipboard> clipboard;
    std::optional<QString> loadHint;
    int contentEpoch = 0;

    const FormControlsFormRow *selectedForm() const;
    const FormControlsTableRow *selectedTable() const;
    std::optional<QString> selectedFormName() const;
    std::optional<QString> selectedTableName() const;
    // The row at editingIndex when it lies inside the list.
    const ControlRecord *editingRecord() const;

    static QList<FormControlOrigin> allOrigins()
    {
        return {FormControlOrigin::main, FormControlOrigin::msk, FormControlOrigin::ai, FormControlOrigin::user};
    }
    // Lists of records and picker rows are equal only when they are the same
    // list (a reload always brings a new one); everything else by value.
    // A state copied to change one field keeps its lists, so publishing it
    // compares cheaply even over tens of thousands of controls.
    bool operator==(const FormControlsReady &other) const;
};

using FormControlsState = std::variant<FormControlsInitial, FormControlsLoading, FormControlsError, FormControlsReady>;

// What an export produced: the exchange-file text or the message, never both.
struct ControlsExportContent {
    std::optional<QString> content;
    std::optional<QString> error;
};
