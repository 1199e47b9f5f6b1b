#pragma once

#include <QObject>
#include <QRectF>

namespace worksheet {

// The on-screen keyboard as the grid sees it: something it can ask to come
// up, and the rectangle it covers in window coordinates (empty while it is
// down or where the platform does not tell).
class OnScreenKeyboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void show() = 0;
    virtual QRectF rectangle() const = 0;

signals:
    void rectangleChanged();
};

// The application's input method.
class InputMethodKeyboard : public OnScreenKeyboard {
    Q_OBJECT
public:
    explicit InputMethodKeyboard(QObject *parent = nullptr);

    void show() override;
    QRectF rectangle() const override;
};

} // namespace worksheet
