/*
 * Stacks a caption over a caller-supplied field in a new box owned by the parent; adding the field
 * moves it into that box.
 */
#include "features/form_controls/presentation/labelled_field.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

QWidget *labelledField(QWidget *parent, const QString &label, QWidget *field)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(label, box));
    layout->addWidget(field);
    return box;
}
