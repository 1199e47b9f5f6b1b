#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

struct LoginLimits {
    int freeFailuresPerLogin = 5;
    int freeFailuresPerAddress = 20;
    std::chrono::milliseconds firstWait{1000};
    std::chrono::milliseconds longestWait{5 * 60 * 1000};
    std::chrono::minutes forgetAfter{15};
    // Hashings at once; 0: half the processor cores, at least two.
    int concurrentHashings = 0;
    // How long a login waits for a hashing slot before it is refused.
    std::chrono::milliseconds hashingQueueWait{10000};
};

// Slows repeated failed logins down, per login at one client address and per
// client address, and
// bounds how many password hashings run at once. A login or address past
// its free failures is refused for a wait that doubles with each further
// failure (429, without hashing anything, whether the login exists or not);
// a success clears the login's failures at that address. Failures are forgotten after a
// quiet quarter of an hour.
class LoginThrottle {
public:
    using Limits = LoginLimits;
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit LoginThrottle(Limits limits = {}, Clock clock = {});

    // How long the attempt must wait, or none when it may go on.
    std::optional<std::chrono::milliseconds> refusal(const QString &login, const std::string &address);
    void recordFailure(const QString &login, const std::string &address);
    void recordSuccess(const QString &login, const std::string &address);

    // Runs `hashing` when a slot frees within the queue wait; false (and
    // `hashing` not run) otherwise.
    bool withHashingSlot(const std::function<void()> &hashing);

    const Limits &limits() const { return _limits; }

private:
    struct Failures {
        int count = 0;
        std::chrono::steady_clock::time_point last;
        std::chrono::steady_clock::time_point blockedUntil;
    };
    std::chrono::steady_clock::time_point now() const;
    void fail(std::unordered_map<std::string, Failures> &map, const std::string &key, int freeFailures);
    std::optional<std::chrono::milliseconds> blocked(std::unordered_map<std::string, Failures> &map,
                                                     const std::string &key);
    void forgetOld();

    Limits _limits;
    Clock _clock;
    std::mutex _mutex;
    std::unordered_map<std::string, Failures> _byLogin;
    std::unordered_map<std::string, Failures> _byAddress;
    std::chrono::steady_clock::time_point _lastSweep;

    std::mutex _slotsMutex;
    std::condition_variable _slotFreed;
    int _slotsInUse = 0;
    int _slots = 2;
};
