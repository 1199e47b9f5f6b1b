/*
 * Computes the panel's rectangle without side effects: each change returns a new value, and
 * drawnRect() clamps again for the current view while the stored numbers stay as they are. The
 * inner max calls keep the upper bound of std::clamp from dropping below the lower one in a small
 * view.
 */
#pragma once

#include <QRect>

#include <algorithm>

// Where the floating read-only table panel stands, in logical pixels of the
// view it floats over.
struct OverlayGeometry {
    double left = 0;
    double top = 48;
    double panelWidth = 640;
    double bodyHeight = 360;

    bool operator==(const OverlayGeometry &) const = default;

    // The first placement: centred, near the top.
    static OverlayGeometry firstPlacement(const OverlayGeometry &g, double viewWidth, double viewHeight)
    {
        OverlayGeometry r = g;
        // A view of 1200 × 800 and a width of 640 give left 280 and top min(80, 96) = 80.
        r.left = std::max(8.0, (viewWidth - g.panelWidth) / 2.0);
        r.top = std::min(80.0, 0.12 * viewHeight);
        return r;
    }

    // The rectangle drawn for the flags on a view of W × H.
    QRectF drawnRect(double W, double H, bool collapsed, bool maximized) const
    {
        const double l = std::clamp(left, 0.0, std::max(0.0, W - 48));
        const double t = std::clamp(top, 0.0, std::max(0.0, H - 30));
        const double w = std::clamp(panelWidth, 360.0, std::max(360.0, W - left - 8));
        // A bodyHeight of 360 gives 30 + 34 + 360 + 14 = 438.
        const double h = collapsed ? 30 : 30 + 34 + std::max(160.0, bodyHeight) + (maximized ? 0 : 14);
        return QRectF(l, t, w, h);
    }

    OverlayGeometry dragged(double dx, double dy, double W, double H) const
    {
        OverlayGeometry r = *this;
        r.left = std::clamp(left + dx, 0.0, std::max(0.0, W - 48));
        r.top = std::clamp(top + dy, 0.0, std::max(0.0, H - 30));
        return r;
    }

    OverlayGeometry resized(double dx, double dy, double W, double H, bool collapsed) const
    {
        OverlayGeometry r = *this;
        r.panelWidth = std::clamp(panelWidth + dx, 360.0, std::max(360.0, W - left - 4));
        // Expanded, this is 82: with H 800 and top 80 the body can reach 638, and the drawn panel
        // ends at 796.
        const double chrome = 30 + (collapsed ? 0 : 34) + 14 + 4;
        r.bodyHeight = std::clamp(bodyHeight + dy, 160.0, std::max(160.0, H - top - chrome));
        return r;
    }

    static OverlayGeometry maximizedFor(double W, double H)
    {
        return {4, 4, std::max(360.0, W - 8), std::max(160.0, H - 8 - 30 - 34 - 14)};
    }
};
