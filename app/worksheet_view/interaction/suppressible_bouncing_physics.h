#pragma once

#include "worksheet/core/models/freeze_config.h"

#include <Qt>

namespace worksheet {

// What the pointer handlers tell the scrolling: while suppressed (a drag of
// the selection, a handle, a resize or a pinch runs) the content neither
// follows the finger nor flings; the frozen lines decide where the content
// may be pulled past its start.
struct ScrollSuppressor {
    bool suppressed = false;
    FreezeConfig freezeConfig;
};

// The kinetic scrolling of both axes: a drag follows the finger, a release
// flings, the content bounces past its ends, save on an axis with frozen
// lines, where it cannot be pulled away from them at its start.
class SuppressibleBouncingPhysics {
public:
    explicit SuppressibleBouncingPhysics(const ScrollSuppressor *suppressor) : _suppressor(suppressor) {}

    bool isSuppressed() const { return _suppressor && _suppressor->suppressed; }
    // How far a drag step of offset moves the content (0 while suppressed).
    double applyPhysicsToUserOffset(double offset) const { return isSuppressed() ? 0.0 : offset; }
    // Whether a release may start a fling.
    bool allowsBallistic() const { return !isSuppressed(); }
    // The part of a position the axis refuses: below the minimum on an axis
    // with frozen lines, the whole overshoot; anything else bounces (0).
    double applyBoundaryConditions(Qt::Orientation axis, double minimum, double value) const;

private:
    const ScrollSuppressor *_suppressor;
};

} // namespace worksheet
