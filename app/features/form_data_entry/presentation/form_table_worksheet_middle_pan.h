#pragma once

#include <QCursor>
#include <QEventPoint>
#include <QMouseEvent>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace worksheet {
class WorksheetController;
}

// Drags the table with the middle mouse button. It watches the pointer
// events that reach the grid without taking them from it, and while a pan
// runs the grid shows the "all scroll" cursor. The offsets follow the
// pointer one to one, clamped to the scroll range; nothing pans before the
// grid has laid out its scroll positions.
class FormTableWorksheetMiddlePan : public QObject {
    Q_OBJECT
public:
    explicit FormTableWorksheetMiddlePan(worksheet::WorksheetController *controller, QObject *parent = nullptr);
    ~FormTableWorksheetMiddlePan() override;

    // The grid it watches (a new grid replaces the old one; none detaches).
    void setChild(QWidget *child);
    QWidget *child() const { return _child; }
    bool isPanning() const { return _pointer.has_value(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void startPan(const QPointerEvent &event, QPointF position);
    void updatePan(QPointF position);
    void endPan();
    void jumpTo(double horizontal, double vertical);

    QPointer<worksheet::WorksheetController> _controller;
    QPointer<QWidget> _child;
    // The pointer that pans: its device and point id.
    std::optional<std::pair<const void *, int>> _pointer;
    QPointF _start;
    double _startHorizontal = 0;
    double _startVertical = 0;
    std::optional<QCursor> _childCursor;
};
