#pragma once

#include <QString>
#include <optional>

// Where a control came from; stored and sent as the lower-case member name.
enum class FormControlOrigin { main, msk, ai, user };

namespace form_control_origin {
// "main", "msk", "ai", "user"
QString dbValue(FormControlOrigin origin);
// The label of the AI review: "Основной", "Росстат", "ИИ", "Пользовательский".
QString label(FormControlOrigin origin);
// Trimmed and lower-cased; none, empty and unknown words give main.
FormControlOrigin fromDbValue(const std::optional<QString> &value);
} // namespace form_control_origin

// The scope of a control, implied by which of form and table are set.
enum class FormControlKind { intraTable, interTable, interForm };

namespace form_control_kind {
QString name(FormControlKind kind);
std::optional<FormControlKind> fromName(const QString &name);
// Table set needs the form set too; a table without a form reads as between forms.
FormControlKind of(const std::optional<QString> &formName, const std::optional<QString> &tableName);
} // namespace form_control_kind

// How a list of controls is narrowed.
enum class FormControlListFilter { all, byForm, byTable };

namespace form_control_list_filter {
QString name(FormControlListFilter filter);
std::optional<FormControlListFilter> fromName(const QString &name);
} // namespace form_control_list_filter
