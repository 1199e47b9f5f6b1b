#pragma once

#include <QString>

class QWidget;

// A field with its caption above it, packed tight, as the controls screen
// and the control edit dialog lay out their formula and comment fields.
QWidget *labelledField(QWidget *parent, const QString &label, QWidget *field);
