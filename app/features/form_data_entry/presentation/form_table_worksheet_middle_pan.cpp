/*
 * Pans the worksheet by filtering the mouse events of the grid widget. A middle press records the
 * pointer, its position and both scroll offsets; later moves of that same pointer set the offsets
 * from this starting point, and a release, a hide or a change of grid ends the pan. _pointer
 * doubles as the running flag: it is set only while a pan is on. The filter never consumes an
 * event.
 */
#include "features/form_data_entry/presentation/form_table_worksheet_middle_pan.h"

#include "worksheet_view/view/worksheet_controller.h"

#include <QEvent>
#include <QMouseEvent>
#include <algorithm>

using worksheet::ScrollAxis;
using worksheet::WorksheetController;

namespace {

std::pair<const void *, int> pointerOf(const QPointerEvent &event)
{
    // An event without points counts as id 0, so it can still be compared.
    const int id = event.points().isEmpty() ? 0 : event.points().first().id();
    return {event.pointingDevice(), id};
}

} // namespace

FormTableWorksheetMiddlePan::FormTableWorksheetMiddlePan(WorksheetController *controller, QObject *parent)
    : QObject(parent), _controller(controller)
{
}

// Detaching ends a running pan, which gives the grid its cursor back.
FormTableWorksheetMiddlePan::~FormTableWorksheetMiddlePan() { setChild(nullptr); }

void FormTableWorksheetMiddlePan::setChild(QWidget *child)
{
    if (child == _child)
        return;
    if (_child) {
        // Must run while _child is still the old grid, as endPan restores the cursor on _child.
        endPan();
        _child->removeEventFilter(this);
    }
    _pointer.reset();
    _childCursor.reset();
    _child = child;
    if (_child)
        _child->installEventFilter(this);
}

bool FormTableWorksheetMiddlePan::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _child)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (mouse->buttons() & Qt::MiddleButton)
            startPan(*mouse, mouse->globalPosition());
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (!_pointer || pointerOf(*mouse) != *_pointer)
            break;
        // A move without the middle button held means that its release never came through here, so
        // the pan stops.
        if (mouse->buttons() & Qt::MiddleButton)
            updatePan(mouse->globalPosition());
        else
            endPan();
        break;
    }
    case QEvent::MouseButtonRelease: {
        const auto *mouse = static_cast<const QMouseEvent *>(event);
        if (_pointer && pointerOf(*mouse) == *_pointer && mouse->button() == Qt::MiddleButton)
            endPan();
        break;
    }
    case QEvent::Hide:
        // The grid going away mid-drag cancels the pan.
        endPan();
        break;
    default:
        break;
    }
    // The grid still gets every event.
    return false;
}

void FormTableWorksheetMiddlePan::startPan(const QPointerEvent &event, QPointF position)
{
    if (!_controller)
        return;
    const ScrollAxis *h = _controller->horizontalScrollController();
    const ScrollAxis *v = _controller->verticalScrollController();
    if (!h->hasPosition() || !v->hasPosition())
        return;
    // A new press starts the pan afresh.
    _pointer = pointerOf(event);
    _start = position;
    _startHorizontal = h->offset();
    _startVertical = v->offset();
    if (_child) {
        // Saved once per pan: a further press during it would otherwise store the all-scroll
        // cursor as the grid's own.
        if (!_childCursor)
            _childCursor = _child->cursor();
        _child->setCursor(Qt::SizeAllCursor);
    }
}

void FormTableWorksheetMiddlePan::updatePan(QPointF position)
{
    const QPointF moved = position - _start;
    // Measured from the start, not from the last move, so clamping at an edge adds no drift. From
    // offset 200, a pointer 30 to the right gives 170, and the content moves with the hand.
    jumpTo(_startHorizontal - moved.x(), _startVertical - moved.y());
}

void FormTableWorksheetMiddlePan::jumpTo(double horizontal, double vertical)
{
    if (!_controller)
        return;
    ScrollAxis *h = _controller->horizontalScrollController();
    ScrollAxis *v = _controller->verticalScrollController();
    if (!h->hasPosition() || !v->hasPosition())
        return;
    h->jumpTo(std::clamp(horizontal, 0.0, h->maxScrollExtent()));
    v->jumpTo(std::clamp(vertical, 0.0, v->maxScrollExtent()));
}

void FormTableWorksheetMiddlePan::endPan()
{
    // Makes the call harmless when no pan is running, as on an ordinary Hide.
    if (!_pointer)
        return;
    _pointer.reset();
    _start = QPointF();
    if (_child && _childCursor) {
        // The grid's own cursor (it sets one as the pointer hovers).
        _child->setCursor(*_childCursor);
    }
    _childCursor.reset();
}
