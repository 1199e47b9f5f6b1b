#include "features/summary_reports/data/calculated_table_breakdown.h"

#include <mutex>

namespace {

// Set on the thread that composes the program, read by the server's workers.
std::mutex &breakdownMutex()
{
    static std::mutex mutex;
    return mutex;
}

CalculatedTableBreakdown &breakdownSlot()
{
    static CalculatedTableBreakdown breakdown;
    return breakdown;
}

} // namespace

void setCalculatedTableBreakdown(CalculatedTableBreakdown breakdown)
{
    const std::lock_guard lock(breakdownMutex());
    breakdownSlot() = std::move(breakdown);
}

CalculatedTableBreakdown calculatedTableBreakdown()
{
    const std::lock_guard lock(breakdownMutex());
    return breakdownSlot();
}
