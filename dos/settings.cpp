/*
 * One process-wide Settings, created on the first call and shared afterwards.
 */
#include "dos/settings.h"

namespace dos::detail {

Settings& settings() {
    static Settings current;
    return current;
}

} // namespace dos::detail
