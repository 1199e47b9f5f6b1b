/*
 * Holds the view's zoom factor and signals its changes. The constructor and setValue both go
 * through clamp, and the two steps go through setValue, so the limits hold on each of these paths.
 */
#pragma once

#include <QObject>
#include <cmath>

namespace worksheet {

// The zoom factor, always within 0.1 to 4.0, stepped by 0.25. Listeners run
// only when the stored value changes.
class ZoomController : public QObject {
    Q_OBJECT
public:
    static constexpr double kMinZoom = 0.1;
    static constexpr double kMaxZoom = 4.0;
    static constexpr double kStep = 0.25;

    explicit ZoomController(double value = 1.0, QObject *parent = nullptr) : QObject(parent), _value(clamp(value)) {}

    double value() const { return _value; }
    void setValue(double value)
    {
        const double next = clamp(value);
        // Stepping further at a limit gives the same clamped value and so emits nothing.
        if (next == _value)
            return;
        _value = next;
        emit changed();
    }
    int percentage() const { return int(std::round(_value * 100)); }
    bool canZoomIn() const { return _value < kMaxZoom; }
    bool canZoomOut() const { return _value > kMinZoom; }
    void zoomIn() { setValue(_value + kStep); }
    // Steps are not always reversible: 0.25 goes down to 0, is clamped to 0.1, and the next step
    // up gives 0.35.
    void zoomOut() { setValue(_value - kStep); }

    static double clamp(double value)
    {
        // Comparisons with NaN are false, so the expression below would turn it into kMinZoom;
        // this branch chooses the upper limit instead.
        if (std::isnan(value))
            return kMaxZoom;
        return std::min(kMaxZoom, std::max(kMinZoom, value));
    }

signals:
    void changed();

private:
    double _value;
};

} // namespace worksheet
