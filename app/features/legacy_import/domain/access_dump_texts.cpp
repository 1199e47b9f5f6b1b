#include "features/legacy_import/domain/access_dump_texts.h"

#include <QRegularExpression>
#include <algorithm>

namespace accessdump {

QString toolFileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("OrvantaMdbDump.exe");
#else
    return QStringLiteral("OrvantaMdbDump");
#endif
}

QString trimForLog(const QString &text, int maximum)
{
    const QString trimmed = text.trimmed();
    if (trimmed.size() <= maximum)
        return trimmed;
    return trimmed.left(maximum) + QStringLiteral("… (%1 симв.)").arg(trimmed.size());
}

int percentForElapsed(qint64 elapsedMs)
{
    const double fraction = std::clamp(double(std::max<qint64>(elapsedMs, 0)) / 600000.0, 0.0, 1.0);
    return 6 + int(35.0 * fraction);
}

QString userFacingError(int exitCode, const QString &errorText, const QString &outputText)
{
    const QString output = outputText.trimmed();
    if (!output.isEmpty()) {
        const QString first = output.section(QLatin1Char('\n'), 0, 0).trimmed();
        if (!first.isEmpty())
            return first;
    }
    static const QRegularExpression fatal(QStringLiteral("\\[OrvantaMdbDump\\]\\s*CLI:\\s*FATAL[^\\n]+"));
    if (const QRegularExpressionMatch m = fatal.match(errorText); m.hasMatch())
        return m.captured(0).trimmed();
    static const QRegularExpression violation(QStringLiteral("Access violation[^\\n\\r]*"),
                                              QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = violation.match(errorText); m.hasMatch())
        return m.captured(0).trimmed();
    if (!errorText.trimmed().isEmpty())
        return trimForLog(errorText, 400);
    return QStringLiteral("Ошибка выгрузки Access (код %1)").arg(exitCode);
}

bool pathHasNonAscii(const QString &path)
{
    for (const char32_t c : path.toUcs4()) {
        if (c > 127)
            return true;
    }
    return false;
}

std::optional<int> tryParseYearFromDirectoryPath(const QString &path)
{
    QString trimmed = path.trimmed();
    while (trimmed.size() > 1 && (trimmed.endsWith(QLatin1Char('/')) || trimmed.endsWith(QLatin1Char('\\'))))
        trimmed.chop(1);
    const qsizetype cut = std::max(trimmed.lastIndexOf(QLatin1Char('/')), trimmed.lastIndexOf(QLatin1Char('\\')));
    const QString name = trimmed.mid(cut + 1);
    if (name.isEmpty())
        return std::nullopt;
    static const QRegularExpression whole(QStringLiteral("^[0-9]+$"));
    if (whole.match(name).hasMatch()) {
        bool ok = false;
        const int year = name.toInt(&ok);
        if (ok && year >= 1900 && year <= 2100)
            return year;
    }
    // Word boundaries of ASCII letters, digits and "_" only: "Отчёт 2018"
    // and "2018г" give a year, "2019_base" does not.
    static const QRegularExpression free(QStringLiteral("(?<![A-Za-z0-9_])(19|20)[0-9]{2}(?![A-Za-z0-9_])"));
    if (const QRegularExpressionMatch m = free.match(name); m.hasMatch())
        return m.captured(0).toInt();
    return std::nullopt;
}

QString formatImportElapsed(qint64 elapsedMs)
{
    const qint64 total = std::max<qint64>(elapsedMs, 0) / 1000;
    const qint64 hours = total / 3600;
    const qint64 minutes = (total / 60) % 60;
    const qint64 seconds = total % 60;
    if (hours == 0)
        return QStringLiteral("%1:%2").arg(minutes).arg(seconds, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds, 2, 10, QLatin1Char('0'));
}

QString crashedToolError(int signal)
{
    QString text = QStringLiteral("Программа выгрузки завершилась аварийно");
    if (signal > 0)
        text += QStringLiteral(" (сигнал %1)").arg(signal);
    return text + QStringLiteral(". Проверьте файлы .mdb года и повторите импорт.");
}

} // namespace accessdump
