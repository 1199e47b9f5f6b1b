/*
 * Maps each replace scope to a fixed identifier text and to the Russian label for display. Neither
 * switch has a default, which lets the compiler warn about a scope added without its strings.
 */
#include "features/form_controls/data/control_replace_scope.h"

namespace control_replace_scope {

QString text(ControlReplaceScope scope)
{
    switch (scope) {
    case ControlReplaceScope::everywhere: return QStringLiteral("ControlReplaceScope.everywhere");
    case ControlReplaceScope::leftOnly: return QStringLiteral("ControlReplaceScope.leftOnly");
    case ControlReplaceScope::rightOnly: return QStringLiteral("ControlReplaceScope.rightOnly");
    case ControlReplaceScope::cyclOnly: return QStringLiteral("ControlReplaceScope.cyclOnly");
    case ControlReplaceScope::commentOnly: return QStringLiteral("ControlReplaceScope.commentOnly");
    }
    // Reached only when the value matches no listed scope, for instance after a cast from an
    // integer; the result is then an empty string.
    return {};
}

QString label(ControlReplaceScope scope)
{
    switch (scope) {
    case ControlReplaceScope::everywhere: return QStringLiteral("Везде");
    case ControlReplaceScope::leftOnly: return QStringLiteral("Слева");
    case ControlReplaceScope::rightOnly: return QStringLiteral("Справа");
    case ControlReplaceScope::cyclOnly: return QStringLiteral("Цикл");
    case ControlReplaceScope::commentOnly: return QStringLiteral("Комментарий");
    }
    return {};
}

} // namespace control_replace_scope
