/*
 * Maps the origin, kind and filter enums to text and back, and derives a control's kind from which
 * names are set. In each namespace the reader compares its input with what the writer returns, so
 * every spelling stands in one place and the two directions cannot drift apart. The readers differ
 * on unknown text: the origin reader falls back to main, while the kind and filter readers return
 * none and leave the choice to the caller.
 */
#include "shared/data/form_control_origin.h"

namespace form_control_origin {

QString dbValue(FormControlOrigin origin)
{
    switch (origin) {
    case FormControlOrigin::main: return QStringLiteral("main");
    case FormControlOrigin::msk: return QStringLiteral("msk");
    case FormControlOrigin::ai: return QStringLiteral("ai");
    case FormControlOrigin::user: return QStringLiteral("user");
    }
    // Reached only by a value outside the enum, such as one cast from a number; it gives the same
    // fallback as fromDbValue.
    return QStringLiteral("main");
}

QString label(FormControlOrigin origin)
{
    switch (origin) {
    case FormControlOrigin::main: return QStringLiteral("Основной");
    case FormControlOrigin::msk: return QStringLiteral("Росстат");
    case FormControlOrigin::ai: return QStringLiteral("ИИ");
    case FormControlOrigin::user: return QStringLiteral("Пользовательский");
    }
    return QString();
}

FormControlOrigin fromDbValue(const std::optional<QString> &value)
{
    if (!value)
        return FormControlOrigin::main;
    const QString v = value->trimmed().toLower();
    // A new origin has to be added to this list too, or dbValue would write it and this loop would
    // read it back as main.
    for (auto o : {FormControlOrigin::main, FormControlOrigin::msk, FormControlOrigin::ai, FormControlOrigin::user})
        if (v == dbValue(o))
            return o;
    return FormControlOrigin::main;
}

} // namespace form_control_origin

namespace form_control_kind {

QString name(FormControlKind kind)
{
    switch (kind) {
    case FormControlKind::intraTable: return QStringLiteral("intraTable");
    case FormControlKind::interTable: return QStringLiteral("interTable");
    case FormControlKind::interForm: return QStringLiteral("interForm");
    }
    return QString();
}

std::optional<FormControlKind> fromName(const QString &n)
{
    // The comparison is exact, with no trimming or change of case: "IntraTable" gives none.
    for (auto k : {FormControlKind::intraTable, FormControlKind::interTable, FormControlKind::interForm})
        if (n == name(k))
            return k;
    return std::nullopt;
}

FormControlKind of(const std::optional<QString> &formName, const std::optional<QString> &tableName)
{
    // Only presence counts, so a name that is set but empty is treated like any other.
    if (!formName)
        return FormControlKind::interForm;
    return tableName ? FormControlKind::intraTable : FormControlKind::interTable;
}

} // namespace form_control_kind

namespace form_control_list_filter {

QString name(FormControlListFilter filter)
{
    switch (filter) {
    case FormControlListFilter::all: return QStringLiteral("all");
    case FormControlListFilter::byForm: return QStringLiteral("byForm");
    case FormControlListFilter::byTable: return QStringLiteral("byTable");
    }
    return QString();
}

std::optional<FormControlListFilter> fromName(const QString &n)
{
    for (auto f : {FormControlListFilter::all, FormControlListFilter::byForm, FormControlListFilter::byTable})
        if (n == name(f))
            return f;
    return std::nullopt;
}

} // namespace form_control_list_filter
