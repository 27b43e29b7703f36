#pragma once

// The DOS services the installer asks about, answered from the environment read by the last
// `configure` (drives.h).

namespace dos {

// KIRNEX_DOS_VERSION when it is a whole number, else 0 (no DOS).
int dosMajorVersion();

// Whether the long-file-name service answers (Windows is running): KIRNEX_WINDOWS is "1".
bool longFileNameServiceAnswers();

} // namespace dos
