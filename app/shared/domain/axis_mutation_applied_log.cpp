/*
 * Renders an applied batch as plain text for people and builds the file name stem that goes with
 * it. buildText writes the batch header, then the operations, then one block per formula change,
 * whose heading comes from itemHeader. The stem joins two cleaned names and a local-time stamp.
 * Nothing is written to disk here; the caller gets strings and passes the time in.
 */
#include "shared/domain/axis_mutation_applied_log.h"
#include "shared/domain/axis_mutation_journal_codec.h"

#include <QRegularExpression>

namespace AxisMutationAppliedLog {

namespace {

// The heading of one change, built from its ref. refText spells a missing key as "null", so a gap
// stays visible: a ref with controlId 12 and no field gives "control #12 · null · " and the
// status.
QString itemHeader(const AxisMutationChangeItem &c)
{
    const QString sep = QStringLiteral(" · ");
    const QString status = axis_mutation_names::checkStatusName(c.checkStatus);
    switch (c.kind) {
    case AxisMutationChangeKind::control: {
        QString h = QStringLiteral("control #") + axis_mutation_codec::refText(c.ref, "controlId") + sep + axis_mutation_codec::refText(c.ref, "field") + sep + status;
        if (c.deleteControl)
            h += QStringLiteral(" · DELETE");
        return h;
    }
    case AxisMutationChangeKind::calculationCondition: {
        QStringList parts;
        // Blank form and table names are left out rather than printed as "null"; row and column
        // are printed even when missing.
        if (const QString f = axis_mutation_codec::refTrimmed(c.ref, "formName"); !f.isEmpty())
            parts.append(f);
        if (const QString t = axis_mutation_codec::refTrimmed(c.ref, "tableName"); !t.isEmpty())
            parts.append(t);
        parts.append(QStringLiteral("стр.") + axis_mutation_codec::refText(c.ref, "rowIndex"));
        parts.append(QStringLiteral("гр.") + axis_mutation_codec::refText(c.ref, "columnIndex"));
        return QStringLiteral("condition · ") + parts.join(sep) + sep + axis_mutation_codec::refText(c.ref, "field") + sep + status;
    }
    case AxisMutationChangeKind::indicatorFormula: {
        QString path = axis_mutation_codec::refTrimmed(c.ref, "indicatorsPath");
        // A blank path falls back to the formula's number, so the heading still identifies the
        // formula.
        if (path.isEmpty())
            path = QStringLiteral("formula #") + axis_mutation_codec::refText(c.ref, "formulaId");
        return QStringLiteral("indicator · ") + path + QStringLiteral(" · стр.") + axis_mutation_codec::refText(c.ref, "row")
            + QStringLiteral(" гр.") + axis_mutation_codec::refText(c.ref, "column") + sep + status;
    }
    }
    // Reached only by a kind outside the cases above; the status alone still makes a heading.
    return status;
}

} // namespace

QString sanitizeFilePart(const QString &text)
{
    static const QRegularExpression unsafe(QStringLiteral("[\\\\/:*?\"<>|\\s]+"));
    // Trimming comes first so that outer blanks do not turn into underscores: " Form 1 / A " gives
    // "Form_1_A". A text of slashes alone gives "_", not "unknown".
    QString s = text.trimmed();
    s.replace(unsafe, QStringLiteral("_"));
    return s.isEmpty() ? QStringLiteral("unknown") : s;
}

QString formatStamp(const QDateTime &time)
{
    const QDateTime t = time.toLocalTime();
    // Zero padding keeps the parts at a fixed width, so stamps with four-digit years sort by time
    // as plain text.
    return QStringLiteral("%1%2%3_%4%5%6")
        .arg(t.date().year())
        .arg(t.date().month(), 2, 10, QLatin1Char('0'))
        .arg(t.date().day(), 2, 10, QLatin1Char('0'))
        .arg(t.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(t.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(t.time().second(), 2, 10, QLatin1Char('0'));
}

QString formatDisplayDateTime(const QDateTime &time)
{
    const QDateTime t = time.toLocalTime();
    return QStringLiteral("%1-%2-%3 %4:%5:%6")
        .arg(t.date().year())
        .arg(t.date().month(), 2, 10, QLatin1Char('0'))
        .arg(t.date().day(), 2, 10, QLatin1Char('0'))
        .arg(t.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(t.time().minute(), 2, 10, QLatin1Char('0'))
        .arg(t.time().second(), 2, 10, QLatin1Char('0'));
}

QString fileNameStem(const QDateTime &time, const QString &formName, const QString &tableName)
{
    // The stamp counts whole seconds, so two stems for the same form and table differ only if
    // their seconds do.
    return sanitizeFilePart(formName) + QLatin1Char('_') + sanitizeFilePart(tableName) + QLatin1Char('_')
        + formatStamp(time);
}

QString buildText(const AxisMutationBatch &batch, bool allowWarnings, const QDateTime &time)
{
    const auto &m = batch.meta;
    QStringList lines;
    // The empty strings in the list become blank lines once everything is joined.
    lines << QStringLiteral("Применение правки структуры таблицы") << QStringLiteral("Дата: ") + formatDisplayDateTime(time)
          << QStringLiteral("Batch: ") + m.id << QStringLiteral("Форма: %1 (id=%2)").arg(m.formName).arg(m.formId)
          << QStringLiteral("Таблица: %1 (id=%2)").arg(m.tableName).arg(m.tableId)
          << QStringLiteral("С предупреждениями: ") + (allowWarnings ? QStringLiteral("да") : QStringLiteral("нет"))
          << QStringLiteral("Блокирующих на момент apply: %1").arg(m.blockingCount) << QString()
          << QStringLiteral("Операции:");
    if (batch.ops.isEmpty())
        lines << QStringLiteral("  (нет)");
    for (const auto &op : batch.ops) {
        QString line = QStringLiteral("  ") + op.shortLabel() + QStringLiteral(" (")
            + (op.zone == AxisMutationZone::fixed ? QStringLiteral("fixed") : QStringLiteral("data"));
        // Presence is tested, not the value, so a pivot of 0 is printed too: "(data,
        // formulaPivot=0)".
        if (op.formulaPivot)
            line += QStringLiteral(", formulaPivot=%1").arg(*op.formulaPivot);
        lines << line + QLatin1Char(')');
    }
    lines << QString() << QStringLiteral("Изменения формул (%1):").arg(batch.changes.size());
    if (batch.changes.isEmpty())
        lines << QStringLiteral("(нет)");
    for (const auto &c : batch.changes) {
        lines << QString() << QStringLiteral("--- ") + itemHeader(c) + QStringLiteral(" ---")
              << QStringLiteral("Было: ") + c.before << QStringLiteral("Стало: ") + c.effectiveAfter();
        // A manual comment wins over the earlier one even when it is empty. With "Sum" before and
        // an empty manual one, this line is dropped and only the "было" line below appears.
        const QString comment = (c.commentManual ? *c.commentManual : c.commentBefore ? *c.commentBefore : QString()).trimmed();
        if (!comment.isEmpty())
            lines << QStringLiteral("Комментарий: ") + comment;
        if (c.commentManual && c.commentBefore && *c.commentManual != *c.commentBefore)
            lines << QStringLiteral("Комментарий (было): ") + *c.commentBefore;
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

} // namespace AxisMutationAppliedLog
