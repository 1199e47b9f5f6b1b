/*
 * Turns a route path into a screen name by trying rules in a fixed order: the path is normalised,
 * then tested against patterns for nested screens, then looked up exactly in a table, and last
 * matched to the longest table path above it. The patterns must come before the table, since the
 * last step would give a nested screen the name of its parent.
 */
#include "client/window_location_for_path.h"

#include <QList>
#include <utility>

namespace {

// Built on the first call and shared afterwards. Paths are stored without a trailing slash,
// because the lookup strips one from its input and appends its own for the prefix test.
const QList<std::pair<QString, QString>> &locationTable()
{
    static const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("/report-forms"), QStringLiteral("Отчётные формы")},
        {QStringLiteral("/form-data-entry"), QStringLiteral("Заполнение и контроль отчётных форм")},
        {QStringLiteral("/summary-reports"), QStringLiteral("Формирование и контроль сводных отчётов")},
        {QStringLiteral("/calculated-forms"), QStringLiteral("Заполнение и контроль рассчитываемых форм (ф47)")},
        {QStringLiteral("/administration"), QStringLiteral("Административная структура территории")},
        {QStringLiteral("/medical-types"), QStringLiteral("Типы медицинских учреждений")},
        {QStringLiteral("/report-levels"), QStringLiteral("Управление уровнями отчёта")},
        {QStringLiteral("/users"), QStringLiteral("Управление пользователями")},
        {QStringLiteral("/app-user-login"), QStringLiteral("Вход")},
        {QStringLiteral("/login"), QStringLiteral("Вход")},
        {QStringLiteral("/form-controls"), QStringLiteral("Контроли")},
        {QStringLiteral("/control-ai-review"), QStringLiteral("ИИ: проверка контролей")},
        {QStringLiteral("/control-comment-review"), QStringLiteral("Сверка комментариев")},
        {QStringLiteral("/methodology-conversion"), QStringLiteral("Методички → Markdown")},
        {QStringLiteral("/app-update"), QStringLiteral("Обновления")},
        {QStringLiteral("/indicator-methodologies"), QStringLiteral("Методика расчёта показателей")},
        {QStringLiteral("/indicators/output"), QStringLiteral("Показатели")},
    };
    return table;
}

} // namespace

std::optional<QString> orvantaWindowLocationForPath(const QString &rawPath)
{
    QString path = rawPath.trimmed();
    if (path.isEmpty())
        path = QStringLiteral("/");
    // Removes a single slash, so /users/ becomes /users and matches exactly; the size test keeps
    // the home path "/" from becoming empty.
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path == QLatin1String("/"))
        return std::nullopt;
    // Tested before the table rule below, so a path that fits both, such as
    // /summary-reports/table/5/forms, gets this name. /summary-reports/12 has no /forms and falls
    // through to its parent's row.
    if (path.startsWith(QLatin1String("/summary-reports/")) && path.contains(QLatin1String("/forms")))
        return QStringLiteral("Сводный отчёт");
    if (path.startsWith(QLatin1String("/summary-reports/table/")))
        return QStringLiteral("Таблица сводного отчёта");
    if (path.startsWith(QLatin1String("/form-data-entry/table/")))
        return QStringLiteral("Таблица отчётной формы");
    if (path.startsWith(QLatin1String("/indicator-methodologies")) && path.contains(QLatin1String("/editor")))
        return QStringLiteral("Редактор методики показателей");
    for (const auto &[p, name] : locationTable())
        if (path == p)
            return name;
    const std::pair<QString, QString> *best = nullptr;
    for (const auto &row : locationTable()) {
        // The added slash limits the match to whole segments: /users/7 belongs to /users, but
        // /users-old does not. Taking the longest row keeps the result independent of the table's
        // order, should one row's path lie under another's.
        if (path.startsWith(row.first + QLatin1Char('/')) && (!best || row.first.size() > best->first.size()))
            best = &row;
    }
    if (best)
        return best->second;
    return std::nullopt;
}
