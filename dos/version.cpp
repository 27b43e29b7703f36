/*
 * Both answers read fields that the last configure parsed, so they change only when configure runs
 * again.
 */
#include "dos/version.h"

#include "dos/settings.h"

namespace dos {

int dosMajorVersion() {
    return detail::settings().dosMajorVersion;
}

bool longFileNameServiceAnswers() {
    return detail::settings().windows;
}

} // namespace dos
