/*
 * Draws a small on/off switch and joins it with a caption into one clickable row. The row keeps
 * the flag it was last given; a left click or Space hands the opposite value to the callback and
 * changes nothing here. The switch therefore moves only when the owner answers with setFlag, which
 * updates the stored flag and the drawing together. Both child widgets let mouse events through,
 * so hit testing is done in the row alone.
 */
#include "features/form_data_entry/presentation/form_table_worksheet_freeze_headers_control.h"

#include "core/theme/presentation/app_theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>

namespace {

// The switch at full size; it is drawn at kScale of it.
constexpr double kTrackWidth = 36, kTrackHeight = 20, kThumbInset = 3;

} // namespace

FormTableFreezeSwitch::FormTableFreezeSwitch(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(sizeHint());
}

QSize FormTableFreezeSwitch::sizeHint() const
{
    // Rounded up so that the scaled track is not cut off: 36 * 0.82 = 29.52 gives 30, and 20 *
    // 0.82 = 16.4 gives 17.
    return QSize(int(std::ceil(kTrackWidth * kScale)), int(std::ceil(kTrackHeight * kScale)));
}

void FormTableFreezeSwitch::setOn(bool on)
{
    if (on == _on)
        return;
    _on = on;
    update();
}

QColor FormTableFreezeSwitch::trackColour() const { return QColor::fromRgba(_on ? kTrackOn : kTrackOff); }

QColor FormTableFreezeSwitch::thumbColour() const { return QColor::fromRgba(_on ? kThumbOn : kThumbOff); }

void FormTableFreezeSwitch::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Anchored at its left centre.
    p.translate(0, height() / 2.0);
    p.scale(kScale, kScale);
    // From here on the units are those of the full-size switch, so going up by half of 20 centres
    // the track on the middle line.
    p.translate(0, -kTrackHeight / 2);
    p.setPen(Qt::NoPen);
    p.setBrush(trackColour());
    p.drawRoundedRect(QRectF(0, 0, kTrackWidth, kTrackHeight), kTrackHeight / 2, kTrackHeight / 2);
    const double d = kTrackHeight - 2 * kThumbInset;
    // The thumb is 20 - 2 * 3 = 14 across. It starts at 3 when off and at 36 - 3 - 14 = 19 when
    // on.
    const double x = _on ? kTrackWidth - kThumbInset - d : kThumbInset;
    p.setBrush(thumbColour());
    p.drawEllipse(QRectF(x, kThumbInset, d, d));
}

FormTableWorksheetFreezeHeadersControl::FormTableWorksheetFreezeHeadersControl(bool enabled,
                                                                               std::function<void(bool)> onChanged,
                                                                               QWidget *parent)
    : QWidget(parent), _enabled(enabled), _onChanged(std::move(onChanged))
{
    setToolTip(QStringLiteral("Фиксировать строки и столбцы заголовков при прокрутке"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(4);
    _label = new QLabel(QStringLiteral("Заголовки"), this);
    _label->setFont(orvantaFont(OrvantaTextStyle::bodySmall));
    // The label's clicks belong to the row as well.
    _label->setAttribute(Qt::WA_TransparentForMouseEvents);
    _switch = new FormTableFreezeSwitch(this);
    _switch->setOn(enabled);
    row->addWidget(_label);
    row->addWidget(_switch, 0, Qt::AlignVCenter);
}

void FormTableWorksheetFreezeHeadersControl::setFlag(bool enabled)
{
    _enabled = enabled;
    _switch->setOn(enabled);
}

void FormTableWorksheetFreezeHeadersControl::toggle()
{
    // _enabled is left alone, so a second click before setFlag arrives asks for the same value
    // again.
    if (_onChanged)
        _onChanged(!_enabled);
}

void FormTableWorksheetFreezeHeadersControl::mouseReleaseEvent(QMouseEvent *event)
{
    // Releasing outside the row abandons the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        toggle();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void FormTableWorksheetFreezeHeadersControl::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        toggle();
        return;
    }
    QWidget::keyPressEvent(event);
}
