#pragma once

#include <QList>
#include <QString>

// Which fields a bulk replace rewrites: left, right, cycle and comment, or
// one of them. The relation is never touched.
enum class ControlReplaceScope { everywhere, leftOnly, rightOnly, cyclOnly, commentOnly };

namespace control_replace_scope {
inline QList<ControlReplaceScope> all()
{
    return {ControlReplaceScope::everywhere, ControlReplaceScope::leftOnly, ControlReplaceScope::rightOnly,
            ControlReplaceScope::cyclOnly, ControlReplaceScope::commentOnly};
}
// "ControlReplaceScope.everywhere" …
QString text(ControlReplaceScope scope);
// "Везде", "Слева", "Справа", "Цикл", "Комментарий"
QString label(ControlReplaceScope scope);
} // namespace control_replace_scope
