// The installer links the C++ run time statically and routes its one use of
// the demangler here (-Wl,--wrap=__cxa_demangle, app/CMakeLists.txt): the run
// time's terminate handler names the type of an uncaught exception with it,
// and that message is all the installer would keep 40 KB of code for. Told
// that the name cannot be demangled, the handler prints it as it is
// ("terminate called after throwing an instance of 'St13runtime_error'").

#include <cstddef>

// The name is the one --wrap gives the linker's reference.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" char* __wrap___cxa_demangle(const char*, char*, std::size_t*, int* status) {
    if (status != nullptr) *status = -2; // not a name this demangler takes
    return nullptr;
}
