/*
 * Refuses the overshoot before the start of an axis with frozen lines: minimum 0 and value -12
 * give -12, or 0 without a suppressor.
 */
#include "worksheet_view/interaction/suppressible_bouncing_physics.h"

namespace worksheet {

double SuppressibleBouncingPhysics::applyBoundaryConditions(Qt::Orientation axis, double minimum, double value) const
{
    if (!_suppressor || value >= minimum)
        return 0.0;
    const FreezeConfig &freeze = _suppressor->freezeConfig;
    const bool frozen = axis == Qt::Vertical ? freeze.frozenRows > 0 : freeze.frozenColumns > 0;
    return frozen ? value - minimum : 0.0;
}

} // namespace worksheet
