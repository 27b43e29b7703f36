#pragma once

// The system calls the writer makes, each behind one seam: a test can make any of them fail with
// an errno of its choosing, to see what a full disk, a failing device or a refused rename leave.

namespace safefile {

enum class Call {
    open,
    write,
    fsync,
    rename,
    link,
    fchmod,
    fchown,
    truncate,
    unlink,
    setxattr,
    count
};

// Consulted before each call: 0 lets the call run, anything else is the errno it fails with.
// Null (the default) lets every call run.
using FaultHook = int (*)(Call call);
void setFaultHook(FaultHook hook);

} // namespace safefile
