#!/usr/bin/env bash
# The layer check catches what it is for: an upward include, a shipped file
# that includes a testing folder, an include without its folder; and lets
# through what the table allows.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{tv/testing,pages,app,run}
printf '#include "tv/view.h"\n#include "app/installer_app.h"\n' > "$tree/pages/page.cpp"
printf '#include "tv/testing/headless_driver.h"\n' > "$tree/tv/shipped.cpp"
printf '#include "view.h"\n' > "$tree/run/bare.cpp"
printf '#include "tv/testing/headless_driver.h"\n#include "dos/testing/temp_drives.h"\n' > "$tree/pages/page_test.cpp"
printf '#include "run/run_command.h"\n#include "pages/path_dialog.h"\n' > "$tree/app/app.cpp"

set +e
out=$(python3 "$here/check_layers.py" "$tree")
code=$?
set -e
echo "$out"
[ "$code" = 1 ] || { echo "FAIL: exit code $code, expected 1"; exit 1; }
expect() { grep -qF -- "$1" <<<"$out" || { echo "FAIL: missing: $1"; exit 1; }; }
expect "pages/page.cpp:2: includes app/installer_app.h"
expect "tv/shipped.cpp:1: includes tv/testing/headless_driver.h"
expect "run/bare.cpp:1: include \"view.h\" without its folder"
[ "$(grep -c . <<<"$out")" = 4 ] || { echo "FAIL: allowed edges were reported"; exit 1; }
echo ok
