#pragma once
// Fault switches of the simulated coupler. Settable at any time; the next request obeys them.

#include <map>
#include <set>

namespace tarvek::sim {

struct SimFaults {
    // Every reply waits this long before it is sent.
    int delayMs = 0;
    // Requests with these function codes are never answered.
    std::set<int> silent;
    // Requests with these function codes are answered with this exception code.
    std::map<int, int> exceptions;
    // Firmware page index -> how many more times that page is refused (NACK).
    std::map<int, int> nacks;
    // A connection answers this many frames; the next one closes it unanswered. Negative: off.
    int dropAfter = -1;
    // Requests with these function codes close their connection unanswered.
    std::set<int> closeOn;
    // Every reply goes out in two TCP segments.
    bool split = false;
};

} // namespace tarvek::sim
