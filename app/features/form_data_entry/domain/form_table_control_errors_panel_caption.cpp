/*
 * Builds the heading of a control violations window from whichever parts are filled in, and turns
 * free text into a name usable for an exported file. Blank parts are left out together with their
 * separators.
 */
#include "features/form_data_entry/domain/form_table_control_errors_panel_caption.h"

#include <QStringList>

QString FormTableControlErrorsPanelCaption::fullHeading() const
{
    QStringList parts;
    if (year)
        parts << QString::number(*year);
    const QString storage = storageTitle.value_or(QString()).trimmed();
    if (!storage.isEmpty())
        parts << storage;
    const QString level = reportLevelTitle.value_or(QString()).trimmed();
    const QString entity = entityTitle.value_or(QString()).trimmed();
    // The colon appears only between two filled titles; a lone level or entity stands by itself.
    if (!level.isEmpty())
        parts << (entity.isEmpty() ? level : level + QStringLiteral(": ") + entity);
    else if (!entity.isEmpty())
        parts << entity;
    const QString context = contextLabel.trimmed();
    if (parts.isEmpty())
        return QStringLiteral("ошибки контроля: ") + context;
    return parts.join(QStringLiteral(" - ")) + QStringLiteral(" - ошибки контроля: ") + context;
}

QString FormTableControlErrorsPanelCaption::safeFileStemForExport(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("errors");
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    QString out;
    out.reserve(trimmed.size());
    for (const QChar c : trimmed) {
        const bool bad = c.unicode() < 32 || forbidden.contains(c);
        const QChar put = bad ? QChar(u'_') : c;
        // Underscores already in the text collapse with the replaced characters, so "a/:_b"
        // becomes "a_b".
        if (put == u'_' && out.endsWith(u'_'))
            continue;
        out.append(put);
    }
    while (out.startsWith(u'_'))
        out.remove(0, 1);
    while (out.endsWith(u'_'))
        out.chop(1);
    // Text made up only of forbidden characters ends here, after its underscores are stripped.
    if (out.isEmpty())
        return QStringLiteral("errors");
    return out.left(80);
}
