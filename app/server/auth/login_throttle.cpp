/*
 * Works out how long a login attempt must wait and limits how many hashings run in parallel. The
 * counts rest on callers reporting each outcome through recordFailure or recordSuccess; refusal
 * reads them, and withHashingSlot leaves them alone. One mutex guards both failure maps and the
 * sweep time, another the slot count, so a long hashing does not hold up a refusal.
 */
#include "server/auth/login_throttle.h"

#include <algorithm>
#include <thread>

namespace {

// A login's failures count per calling address: counted for the login
// alone, one stranger's guesses every few minutes would keep its owner out
// from everywhere for ever.
std::string loginKey(const QString &login, const std::string &address)
{
    // Trimmed and lower-cased, so that " Anna" and "anna" share one count at an address.
    return login.trimmed().toLower().toStdString() + '\n' + address;
}

} // namespace

LoginThrottle::LoginThrottle(Limits limits, Clock clock) : _limits(limits), _clock(std::move(clock))
{
    // With 16 cores this gives 8 slots; an unknown core count is reported as 0 and gives 2.
    _slots = _limits.concurrentHashings > 0 ? _limits.concurrentHashings
                                            : std::max(2, int(std::thread::hardware_concurrency()) / 2);
    _lastSweep = now();
}

std::chrono::steady_clock::time_point LoginThrottle::now() const
{
    return _clock ? _clock() : std::chrono::steady_clock::now();
}

std::optional<std::chrono::milliseconds> LoginThrottle::blocked(std::unordered_map<std::string, Failures> &map,
                                                                const std::string &key)
{
    // find rather than operator[], so that asking about an unknown key adds no entry. The caller
    // holds _mutex.
    const auto it = map.find(key);
    if (it == map.end())
        return std::nullopt;
    const auto t = now();
    if (it->second.blockedUntil <= t)
        return std::nullopt;
    // Rounded up, so that a rest of 0.4 ms is told as 1 ms and not as no wait.
    return std::chrono::ceil<std::chrono::milliseconds>(it->second.blockedUntil - t);
}

std::optional<std::chrono::milliseconds> LoginThrottle::refusal(const QString &login, const std::string &address)
{
    std::lock_guard lock(_mutex);
    forgetOld();
    const auto byLogin = blocked(_byLogin, loginKey(login, address));
    const auto byAddress = blocked(_byAddress, address);
    if (byLogin && byAddress)
        return std::max(*byLogin, *byAddress);
    return byLogin ? byLogin : byAddress;
}

void LoginThrottle::fail(std::unordered_map<std::string, Failures> &map, const std::string &key, int freeFailures)
{
    Failures &f = map[key];
    const auto t = now();
    ++f.count;
    f.last = t;
    if (f.count >= freeFailures) {
        // Once the free failures are spent: 1 s, then 2 s, 4 s, … for each
        // further one.
        const int doublings = std::min(f.count - freeFailures, 20);
        const std::chrono::milliseconds longest = _limits.longestWait;
        // With the default limits the 5th failure of a login waits 1 s, the 6th 2 s, the 13th 256
        // s, and the 14th 300 s instead of 512 s. The cap of 20 doublings keeps the shift and the
        // product in range however high the count goes.
        const std::chrono::milliseconds wait =
            std::min<std::chrono::milliseconds>(_limits.firstWait * (1LL << doublings), longest);
        f.blockedUntil = t + wait;
    }
}

void LoginThrottle::recordFailure(const QString &login, const std::string &address)
{
    std::lock_guard lock(_mutex);
    fail(_byLogin, loginKey(login, address), _limits.freeFailuresPerLogin);
    fail(_byAddress, address, _limits.freeFailuresPerAddress);
}

void LoginThrottle::recordSuccess(const QString &login, const std::string &address)
{
    std::lock_guard lock(_mutex);
    // The address keeps its count, so one good login does not wipe out the failures made there on
    // other logins.
    _byLogin.erase(loginKey(login, address));
}

void LoginThrottle::forgetOld()
{
    const auto t = now();
    // The sweep walks both maps under _mutex, so it runs at most once in 30 seconds.
    if (t - _lastSweep < std::chrono::seconds(30))
        return;
    _lastSweep = t;
    for (auto *map : {&_byLogin, &_byAddress}) {
        for (auto it = map->begin(); it != map->end();) {
            // An entry still blocking is kept however old it is, since erasing it would end the
            // wait early.
            if (t - it->second.last > _limits.forgetAfter && it->second.blockedUntil <= t)
                it = map->erase(it);
            else
                ++it;
        }
    }
}

bool LoginThrottle::withHashingSlot(const std::function<void()> &hashing)
{
    {
        std::unique_lock lock(_slotsMutex);
        // The condition is tested again at each wake-up and at the timeout, so a spurious wake-up
        // takes no slot.
        if (!_slotFreed.wait_for(lock, _limits.hashingQueueWait, [&] { return _slotsInUse < _slots; }))
            return false;
        ++_slotsInUse;
    }
    // Gives the slot back in a destructor, so that it is freed even when the hashing throws.
    struct Release {
        LoginThrottle *self;
        ~Release()
        {
            {
                std::lock_guard lock(self->_slotsMutex);
                --self->_slotsInUse;
            }
            // Notified after the unlock, so that the woken thread does not run into a held mutex.
            self->_slotFreed.notify_one();
        }
    } release{this};
    hashing();
    return true;
}
