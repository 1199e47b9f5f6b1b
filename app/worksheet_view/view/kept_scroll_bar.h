#pragma once

#include <QScrollBar>

namespace worksheet {

// The grid's scroll bar. The style paints a scroll bar in about as long as
// the grid paints its cells, and a table opened again, or the same place
// shown again, shows the bar as it was. So a bar painted onto the window's
// surface in a state it was painted in before (size, position, range,
// hover, palette, style, pixel ratio, surface format) is kept as an image
// and copied from then on. The style's bar is opaque, so the copy is the
// painted bar. Pictures taken of the widget are always painted.
class KeptScrollBar final : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

    // Bars copied from a kept image since the start, for tests.
    static int copiedCount();
    static void clearKept();

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace worksheet
