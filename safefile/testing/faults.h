#pragma once

// Makes one of the writer's system calls fail, for as long as the object lives; several may
// be alive at once.

#include "safefile/system_calls.h"

namespace safefile::testing {

class InjectedFault {
public:
    // The call of kind `call` that comes after `skip` others of its kind fails with `error`,
    // once; every other call runs.
    InjectedFault(Call call, int error, int skip = 0);
    ~InjectedFault();
    InjectedFault(const InjectedFault&) = delete;
    InjectedFault& operator=(const InjectedFault&) = delete;

    // Whether the fault was injected.
    bool hit() const;
};

// The name of a call, for messages.
const char* callName(Call call);

} // namespace safefile::testing
