#pragma once

#include "support/signal_wait.h"

#include <functional>

// The screens' tests say "until"; it is the one wait of signal_wait.h.
inline bool waitUntil(const std::function<bool()> &condition, int deadlineMs = 15000)
{
    return waitFor(condition, deadlineMs);
}
