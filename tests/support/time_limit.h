#pragma once
// A step that could hang runs under a watchdog: past its limit the whole test binary stops with
// a message, so a hang fails the suite instead of blocking it.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include <unistd.h>

namespace testing_support {

template<class Step> decltype(auto) withinSeconds(int seconds, const std::string& what, Step&& step)
{
    struct Watchdog {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::thread thread;
        Watchdog(int seconds, std::string what)
        {
            thread = std::thread([this, seconds, what = std::move(what)] {
                std::unique_lock lock(m);
                if (!cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return done; })) {
                    std::fprintf(stderr, "\nHANG: %s did not return within %d s\n", what.c_str(), seconds);
                    std::fflush(stderr);
                    std::abort();
                }
            });
        }
        ~Watchdog()
        {
            {
                std::lock_guard lock(m);
                done = true;
            }
            cv.notify_one();
            thread.join();
        }
    } watchdog(seconds, what);
    return std::forward<Step>(step)();
}

// For a whole test that could hang in a modal loop or a blocking call: past the limit the
// process gets SIGALRM and dies, which fails the test instead of blocking the suite.
class TimeLimit {
public:
    explicit TimeLimit(unsigned seconds) { ::alarm(seconds); }
    ~TimeLimit() { ::alarm(0); }
    TimeLimit(const TimeLimit&) = delete;
    TimeLimit& operator=(const TimeLimit&) = delete;
};

} // namespace testing_support
