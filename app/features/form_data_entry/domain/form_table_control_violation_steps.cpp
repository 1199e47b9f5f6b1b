/*
 * Keeps a position within a list of control check results and words the messages about it. The
 * lists mix section headers with data lines, so stepping and counting skip the headers, while
 * indexes always refer to the full list. The functions hold no state: the caller keeps the current
 * index and passes it in.
 */
#include "features/form_data_entry/domain/form_table_control_violation_steps.h"

#include <algorithm>

namespace form_table_control_violation_steps {

int preservedIndex(const QList<FormTableControlViolation> &fresh, const QList<FormTableControlViolation> &old,
                   int oldIndex)
{
    if (fresh.isEmpty() || old.isEmpty())
        return 0;
    // The old index may be out of range; clamping makes the read below valid, since the list is
    // known not to be empty.
    const int clampedOld = std::clamp(oldIndex, 0, int(old.size()) - 1);
    const FormTableControlViolation &current = old[clampedOld];
    // Control id and cycle label together identify a line; when several match, the first wins.
    for (int i = 0; i < fresh.size(); ++i)
        if (fresh[i].controlId == current.controlId && fresh[i].cycleLabel == current.cycleLabel)
            return i;
    // With the line gone, the position is kept as nearly as possible: old index 7 in a new list of
    // three lines becomes 2.
    return std::clamp(clampedOld, 0, int(fresh.size()) - 1);
}

int stepDataIndex(const QList<FormTableControlViolation> &lines, int index, int delta)
{
    // A step of 0 stays put (it would otherwise look at the same line for ever).
    if (delta == 0 || lines.isEmpty())
        return index;
    // Repeats the whole delta past headers, so -1 from just below a header lands on the line above
    // it.
    for (int i = index + delta; i >= 0 && i < lines.size(); i += delta)
        if (!lines[i].isSectionHeader)
            return i;
    return index;
}

int firstDataIndex(const QList<FormTableControlViolation> &lines)
{
    for (int i = 0; i < lines.size(); ++i)
        if (!lines[i].isSectionHeader)
            return i;
    // Also the answer for an empty list, so callers must check before using it as a subscript.
    return 0;
}

QString currentViolationDescription(const QList<FormTableControlViolation> &lines, int index)
{
    if (lines.isEmpty())
        return {};
    const int i = std::clamp(index, 0, int(lines.size()) - 1);
    const FormTableControlViolation &line = lines[i];
    const QString comment = line.comment.trimmed();
    const QString cycle = line.cycleLabel.trimmed();
    const QString tail = line.digitsForDisplay() + (cycle.isEmpty() ? QString() : QStringLiteral(" · ") + cycle);
    const QString head = QStringLiteral("Ошибка %1 / %2:  ").arg(i + 1).arg(lines.size());
    return comment.isEmpty() ? head + tail : head + comment + QStringLiteral("  —  ") + tail;
}

int notComputedCount(const QList<FormTableControlViolation> &lines)
{
    return int(std::count_if(lines.begin(), lines.end(),
                             [](const FormTableControlViolation &v) { return !v.isSectionHeader && v.notComputed; }));
}

QString resultNotice(const QList<FormTableControlViolation> &lines)
{
    const int total = int(std::count_if(lines.begin(), lines.end(),
                                        [](const FormTableControlViolation &v) { return !v.isSectionHeader; }));
    if (total == 0)
        return QStringLiteral("Ошибок контроля нет");
    const int uncomputed = notComputedCount(lines);
    if (uncomputed == 0)
        return QStringLiteral("Обнаружены ошибки контроля: %1").arg(total);
    // The two figures are disjoint: five data lines with two not computed read as 3 violations and
    // 2 not computed.
    return QStringLiteral("Контроль: нарушений %1, не вычислено %2").arg(total - uncomputed).arg(uncomputed);
}

int dataLineCount(const QList<FormTableControlViolation> &lines)
{
    return int(std::count_if(lines.begin(), lines.end(),
                             [](const FormTableControlViolation &v) { return !v.isSectionHeader; }));
}

QString notComputedExplanation(int notComputed, int dataLines)
{
    return QStringLiteral("Не удалось вычислить %1 из %2 записей. В колонке «Цифры» для них показана формула с "
                          "префиксом «не вычисл.» — это сбой расчёта (нет данных таблицы или ссылка вне диапазона), "
                          "а не обязательно неверные цифры отчёта. Остальные строки — обычные нарушения контролей.")
        .arg(notComputed)
        .arg(dataLines);
}

} // namespace form_table_control_violation_steps
