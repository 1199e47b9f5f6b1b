/*
 * Moves a scroll offset by jumps or by an eased animation, both ending in setOffset, which clamps
 * to the extent and emits changed() only on a real move. Jumps and animations need an attached
 * axis.
 */
#include "worksheet_view/interaction/scroll_axis.h"

#include <algorithm>

namespace worksheet {

ScrollAxis::ScrollAxis(QObject *parent) : QObject(parent)
{
    _animation.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { setOffset(value.toDouble()); });
}

void ScrollAxis::detach()
{
    _animation.stop();
    _attached = false;
}

void ScrollAxis::applyDimensions(double viewport, double maxExtent)
{
    _viewport = viewport;
    _maxExtent = std::max(0.0, maxExtent);
    // During an animation the offset is left alone here; the next animation step clamps it to the
    // new extent.
    if (_offset > _maxExtent && !isAnimating())
        setOffset(_maxExtent);
}

void ScrollAxis::setOffset(double offset)
{
    const double next = std::clamp(offset, 0.0, _maxExtent);
    if (next == _offset)
        return;
    _offset = next;
    emit changed();
}

void ScrollAxis::jumpTo(double offset)
{
    if (!_attached)
        return;
    _animation.stop();
    setOffset(offset);
}

void ScrollAxis::animateTo(double offset, int milliseconds)
{
    if (!_attached)
        return;
    // Stopped before the target is compared, so a request for the current offset also halts a
    // running scroll.
    _animation.stop();
    const double target = std::clamp(offset, 0.0, _maxExtent);
    if (target == _offset)
        return;
    _animation.setDuration(milliseconds);
    _animation.setStartValue(_offset);
    _animation.setEndValue(target);
    _animation.start();
}

} // namespace worksheet
