/*
 * Acts as a drop-down built from a frame, a label and a popup menu. The options and the current id
 * arrive separately and in either order, and each change recomputes the label from both. A menu
 * choice goes through setTypeId like a change from code, but it alone also calls the chosen
 * callback.
 */
#include "features/administration/presentation/administration_medical_type_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>

AdministrationMedicalTypeField::AdministrationMedicalTypeField(QWidget *parent)
    : QFrame(parent), _label(new QLabel(this))
{
    setFrameShape(QFrame::StyledPanel);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(_label, 1);
    auto *arrow = new QLabel(QStringLiteral("▾"), this);
    layout->addWidget(arrow);
    // Gives the label a text before any setter runs: with no options and id 0 it is the missing
    // label for 0.
    refresh();
}

QString AdministrationMedicalTypeField::missingLabel(qint64 typeId)
{
    return QStringLiteral("%1 (нет в справочнике типов)").arg(typeId);
}

// Drops the hyphens, then the blanks behind them: "-- Больница" stops at i = 2, then 3, and gives
// "Больница". A label with no leading hyphen comes back whole, leading blanks included.
QString AdministrationMedicalTypeField::plainLabel(const QString &displayLabel)
{
    qsizetype i = 0;
    while (i < displayLabel.size() && displayLabel.at(i) == QLatin1Char('-'))
        ++i;
    if (i == 0)
        return displayLabel;
    while (i < displayLabel.size() && displayLabel.at(i).isSpace())
        ++i;
    return displayLabel.mid(i);
}

void AdministrationMedicalTypeField::setOptions(const QList<MedicalTypeDropdownRow> &options)
{
    _options = options;
    refresh();
}

void AdministrationMedicalTypeField::setTypeId(qint64 typeId)
{
    _typeId = typeId;
    refresh();
}

void AdministrationMedicalTypeField::setOnChosen(std::function<void(qint64)> onChosen)
{
    _onChosen = std::move(onChosen);
}

QString AdministrationMedicalTypeField::shownText() const
{
    for (const MedicalTypeDropdownRow &row : _options)
        if (row.id == _typeId)
            return plainLabel(row.displayLabel);
    return missingLabel(_typeId);
}

void AdministrationMedicalTypeField::refresh()
{
    _label->setText(shownText());
}

QMenu *AdministrationMedicalTypeField::openMenu()
{
    auto *menu = new QMenu(this);
    // The menu deletes itself on closing, so the returned pointer must not be kept beyond that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(width());
    QAction *current = nullptr;
    bool known = false;
    const auto addEntry = [&](qint64 id, const QString &label, bool enabled) {
        QAction *action = menu->addAction(label);
        action->setEnabled(enabled);
        action->setCheckable(true);
        if (!enabled) {
            QFont font = action->font();
            font.setBold(true);
            action->setFont(font);
        }
        if (id == _typeId) {
            action->setChecked(true);
            current = action;
        }
        QPointer<AdministrationMedicalTypeField> guard(this);
        connect(action, &QAction::triggered, this, [guard, id]() {
            if (!guard)
                return;
            // The id is stored before the callback runs, so typeId() already gives the new value
            // inside it.
            guard->setTypeId(id);
            if (guard->_onChosen)
                guard->_onChosen(id);
        });
    };
    for (const MedicalTypeDropdownRow &row : _options) {
        if (row.id == _typeId)
            known = true;
        addEntry(row.id, row.displayLabel, row.selectable);
    }
    // An id outside the options gets an enabled entry of its own, so the current value can still
    // be seen and picked again.
    if (!known)
        addEntry(_typeId, missingLabel(_typeId), true);
    if (current)
        menu->setActiveAction(current);
    // Passing the current action makes Qt place that entry, not the menu's top, at the field's
    // corner.
    menu->popup(mapToGlobal(QPoint(0, 0)), current);
    return menu;
}

void AdministrationMedicalTypeField::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the field cancels the click, so a press can be dragged off without opening
    // the menu.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        openMenu();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}
