/*
 * Keeps the live InjectedFault objects in one static list and installs a hook that walks it in
 * construction order for each call. A matching fault that is still skipping uses up that call, and
 * the first one whose skips are spent fails the call with its errno, only once. Destroying a fault
 * drops its entry and clears the hook when none remain.
 */
#include "safefile/testing/faults.h"

#include <algorithm>
#include <vector>

namespace safefile::testing {

namespace {

struct Fault {
    const InjectedFault* owner;
    Call call;
    int error;
    int callsLeft;
    bool injected;
};

std::vector<Fault>& faults() {
    static std::vector<Fault> list;
    return list;
}

int hook(Call call) {
    for (Fault& f : faults()) {
        if (f.call != call || f.injected) continue;
        // Post-decrement: with skip 1 on rename, the first rename passes (1 becomes 0) and the
        // second fails (0 is not above 0).
        if (f.callsLeft-- > 0) continue;
        f.injected = true;
        return f.error;
    }
    return 0;
}

} // namespace

InjectedFault::InjectedFault(Call call, int error, int skip) {
    faults().push_back({this, call, error, skip, false});
    setFaultHook(hook);
}

InjectedFault::~InjectedFault() {
    auto& list = faults();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const Fault& f) { return f.owner == this; }),
               list.end());
    if (list.empty()) setFaultHook(nullptr);
}

bool InjectedFault::hit() const {
    for (const Fault& f : faults())
        if (f.owner == this) return f.injected;
    return false;
}

const char* callName(Call call) {
    switch (call) {
    case Call::open: return "open";
    case Call::write: return "write";
    case Call::fsync: return "fsync";
    case Call::rename: return "rename";
    case Call::link: return "link";
    case Call::fchmod: return "fchmod";
    case Call::fchown: return "fchown";
    case Call::truncate: return "ftruncate";
    case Call::unlink: return "unlink";
    case Call::setxattr: return "fsetxattr";
    case Call::count: break;
    }
    return "?";
}

} // namespace safefile::testing
