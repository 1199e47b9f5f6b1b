#pragma once

#include <QString>
#include <optional>

// Keys of the forms trees of the form entry, summary forms and calculated
// forms screens: "f<form id>" for a form, "t_<form id>_<table id>" for a
// table.
struct FormTreeKey {
    qint64 formId = 0;
    std::optional<qint64> tableId; // none: a form node
    bool operator==(const FormTreeKey &) const = default;
};

QString formTreeKey(qint64 formId);
QString tableTreeKey(qint64 formId, qint64 tableId);
// None for anything else: another prefix, a table key of more or fewer than
// three parts, a part that is not an integer.
std::optional<FormTreeKey> parseFormTreeKey(const QString &key);
