/*
 * A check box that proposes values but does not change itself: a click or key passes the next
 * value to the callback, and the box shows it once setValue is called. An empty value means mixed.
 * paintBox holds the drawing apart from the widget's state, so item delegates can use it too.
 */
#include "shared/presentation/widgets/orvanta_compact_checkbox.h"

#include "core/theme/presentation/app_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

OrvantaCompactCheckbox::OrvantaCompactCheckbox(QWidget *parent) : QWidget(parent)
{
    setFixedSize(kBoxSize, kBoxSize);
    setFocusPolicy(Qt::NoFocus);
    // Disabled until setOnChanged supplies a callback; clearing the callback disables it again.
    setEnabled(false);
}

void OrvantaCompactCheckbox::setValue(Value value)
{
    // Mixed exists only in tri-state mode, so setTristate(true) must come before setting an empty
    // value, which would otherwise turn into unticked.
    if (!_tristate && !value)
        value = false;
    if (_value == value)
        return;
    _value = value;
    update();
}

void OrvantaCompactCheckbox::setTristate(bool on)
{
    _tristate = on;
    if (!on && !_value)
        _value = false;
    update();
}

void OrvantaCompactCheckbox::setOnChanged(OnChanged onChanged)
{
    _onChanged = std::move(onChanged);
    setEnabled(bool(_onChanged));
    setFocusPolicy(_onChanged ? Qt::TabFocus : Qt::NoFocus);
    update();
}

// Tri-state goes unticked, ticked, mixed, unticked; two-state alternates. Mixed leads to unticked
// in both modes.
OrvantaCompactCheckbox::Value OrvantaCompactCheckbox::nextValue(Value current, bool tristate)
{
    if (!current)
        return false;
    if (!*current)
        return true;
    return tristate ? Value() : Value(false);
}

void OrvantaCompactCheckbox::paintBox(QPainter &p, const QRect &cell, Value value, bool enabled, const QWidget *, bool onPrimary)
{
    // A compact box: 14 px square centred in the cell, as the dense check box
    // of the theme draws it.
    const int side = 14;
    // The half pixel puts the outline on pixel centres. In a 22 px cell at 0 the box runs from 4.5
    // to 17.5, and the filled form, widened by half a pixel a side, covers 4 to 18, the full 14.
    const QRectF box(cell.x() + (cell.width() - side) / 2.0 + 0.5, cell.y() + (cell.height() - side) / 2.0 + 0.5, side - 1,
                     side - 1);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    // On a selected (primary) row the box is drawn in the on-primary colour.
    const QColor base = onPrimary ? OrvantaColors::onPrimary : OrvantaColors::onSurface;
    const QColor accent = onPrimary ? OrvantaColors::onPrimary
        : enabled                   ? OrvantaColors::primary
                                    : withOpacity(OrvantaColors::onSurface, 0.38);
    // Mixed is filled like ticked; only the mark differs, a dash in place of the tick.
    const bool filled = !value || *value;
    if (filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(box.adjusted(-0.5, -0.5, 0.5, 0.5), 2, 2);
        QPen mark(onPrimary ? OrvantaColors::primary : OrvantaColors::onPrimary, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(mark);
        if (!value) {
            p.drawLine(QPointF(box.left() + 3, box.center().y()), QPointF(box.right() - 3, box.center().y()));
        } else {
            QPainterPath tick;
            tick.moveTo(box.left() + 2.5, box.center().y());
            tick.lineTo(box.left() + 5.5, box.bottom() - 3);
            tick.lineTo(box.right() - 2.5, box.top() + 3);
            p.drawPath(tick);
        }
    } else {
        p.setPen(QPen(enabled ? base : withOpacity(base, 0.38), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box, 2, 2);
    }
    p.restore();
}

void OrvantaCompactCheckbox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    paintBox(p, rect(), _value, isActive(), this);
}

void OrvantaCompactCheckbox::propose()
{
    if (_onChanged)
        _onChanged(nextValue(_value, _tristate));
}

void OrvantaCompactCheckbox::mouseReleaseEvent(QMouseEvent *event)
{
    // A release outside the box proposes nothing, so dragging off before letting go cancels the
    // click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        propose();
}

void OrvantaCompactCheckbox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        propose();
        return;
    }
    // Other keys go to the base class, which ignores them so that a parent can handle them.
    QWidget::keyPressEvent(event);
}
