#pragma once

#include "shared/data/form_table_control_violation.h"

#include <QList>
#include <QString>

// Moving through the lines of a control check and describing them; shared
// by the fill screen, its violations window and the form entry screen.
namespace form_table_control_violation_steps {

// The index a new check keeps current: the line of the same control and
// cycle item when it is still there, else the old position clamped.
int preservedIndex(const QList<FormTableControlViolation> &fresh, const QList<FormTableControlViolation> &old,
                   int oldIndex);
// The nearest line in the direction that is not a section header; the
// index itself at either end.
int stepDataIndex(const QList<FormTableControlViolation> &lines, int index, int delta);
// The first line that is not a section header, 0 when none.
int firstDataIndex(const QList<FormTableControlViolation> &lines);
// «Ошибка 2 / 5:  Итог  —  10 = 12 · 3».
QString currentViolationDescription(const QList<FormTableControlViolation> &lines, int index);
// The notice after a check the user asked for.
QString resultNotice(const QList<FormTableControlViolation> &lines);
int notComputedCount(const QList<FormTableControlViolation> &lines);
// Lines that are not section headers.
int dataLineCount(const QList<FormTableControlViolation> &lines);
// The text of the dialog that follows a check with lines not computed.
QString notComputedExplanation(int notComputed, int dataLines);

} // namespace form_table_control_violation_steps
