#pragma once

#include <QEasingCurve>
#include <QObject>
#include <QVariantAnimation>

namespace worksheet {

// One scroll position of the grid in zoomed screen pixels. It has a
// position only while a view shows the grid; before that offsets read 0 and
// scrolling requests do nothing.
class ScrollAxis : public QObject {
    Q_OBJECT
public:
    explicit ScrollAxis(QObject *parent = nullptr);

    bool hasPosition() const { return _attached; }
    void attach() { _attached = true; }
    void detach();

    double offset() const { return _attached ? _offset : 0; }
    double viewportExtent() const { return _viewport; }
    double maxScrollExtent() const { return _maxExtent; }
    // Sets the viewport and the content extent; the offset is kept within them.
    void applyDimensions(double viewport, double maxExtent);

    void jumpTo(double offset);
    // 200 ms with a symmetric ease-in-out, as scrolls to a cell are drawn.
    void animateTo(double offset, int milliseconds = 200);
    bool isAnimating() const { return _animation.state() == QAbstractAnimation::Running; }

signals:
    void changed();

private:
    void setOffset(double offset);

    bool _attached = false;
    double _offset = 0;
    double _viewport = 0;
    double _maxExtent = 0;
    QVariantAnimation _animation;
};

} // namespace worksheet
