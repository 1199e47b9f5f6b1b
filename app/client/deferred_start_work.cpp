#include "client/deferred_start_work.h"

void DeferredStartWork::whenHomeShown(std::function<void()> work)
{
    if (!work)
        return;
    if (_shown) {
        work();
        return;
    }
    _waiting.push_back(std::move(work));
}

void DeferredStartWork::homeShown()
{
    if (_shown)
        return;
    _shown = true;
    // A piece of work may add another; it runs at once then.
    std::vector<std::function<void()>> waiting;
    waiting.swap(_waiting);
    for (const auto &work : waiting)
        work();
}
