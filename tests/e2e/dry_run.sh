#!/usr/bin/env bash
# kirnex --dry-run on a machine of its own, no terminal: each reason a real run
# would fail gives its line on standard error and exit code 3, a run that
# would succeed gives the summary in the conditional and 0; after every row,
# drive C:, drive A:, the registry and the current folder are byte for byte
# as they were (names, kinds, modes, sizes, times and contents).
source "$(dirname "$0")/lib.sh"

m=$work/machine
mkdir -p "$m/c" "$m/a/empty" "$m/a/bad_kind/dir.zip" "$m/a/bad_zip" "$m/a/bad_link" \
    "$m/a/bad_climb" "$m/state" "$m/cwd" "$work/nodrive"
cp "$repo/demo/autoexec.bat" "$m/c/AUTOEXEC.BAT"
demo_archives "$m/a"
python3 - "$m/a" <<'PY'
import sys, zipfile
target = sys.argv[1]
link = zipfile.ZipInfo("bin/kv")
link.external_attr = 0o120777 << 16
with zipfile.ZipFile(f"{target}/bad_link/link.zip", "w") as z:
    z.writestr(link, "/etc/passwd")
with zipfile.ZipFile(f"{target}/bad_climb/climb.zip", "w") as z:
    z.writestr("../outside.txt", "x")
PY
echo "not a zip archive" >"$m/a/bad_zip/junk.zip"
# The registry as regedit keeps it (with its lock file beside it): numeric
# tails enabled.
regedit_import() { KIRNEX_REGISTRY="$m/state/registry.reg" "$dist/regedit" "$dist/$1"; }
regedit_import onnumtl.reg
# An installer without its regedit and registry files beside it.
mkdir -p "$work/alone"
cp "$dist/kirnex" "$work/alone/kirnex"

answers() { printf '%s\n' "$@" >"$work/answers.txt"; }

# Everything a run may change, one line per file: kind, mode, size, time,
# name, and the contents' checksum for regular files.
snapshot() {
    (cd "$m" && find . -printf '%y %m %s %T@ %p %l\n' | LC_ALL=C sort &&
        find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
}

# run_dry EXPECTED_CODE [VAR=VALUE...]: kirnex --dry-run with the answers in
# $work/answers.txt, from $m/cwd, with no terminal and a clean environment.
run_dry() {
    local expected=$1 kirnex=$dist/kirnex code
    shift
    snapshot >"$work/before"
    set +e
    (cd "$m/cwd" && env -i PATH=/usr/bin:/bin HOME="$work" KIRNEX_DRIVE_C="$m/c" \
        KIRNEX_DRIVE_A="$m/a" KIRNEX_REGISTRY="$m/state/registry.reg" "$@" \
        ${KIRNEX:-$kirnex} --answers "$work/answers.txt" --dry-run \
        </dev/null >"$work/out" 2>"$work/err")
    code=$?
    set -e
    snapshot >"$work/after"
    diff "$work/before" "$work/after" >"$work/diff" ||
        fail "$row: the dry run changed files: $(cat "$work/diff")"
    [ "$code" = "$expected" ] ||
        fail "$row: exit code $code, expected $expected; stderr: $(cat "$work/err")"
}

# expect_reasons LINE...: standard error holds exactly these lines after the
# registry check's progress, and standard output is empty.
expect_reasons() {
    local expected
    expected=$(printf 'kirnex: %s\n' "$@")
    [ "$(grep -v '^kirnex: Checking registry\.\.\.$' "$work/err")" = "$expected" ] ||
        fail "$row: standard error: $(cat "$work/err")"
    [ ! -s "$work/out" ] || fail "$row: standard output: $(cat "$work/out")"
}

# Each reason a real run would fail: answers as lines, the environment added,
# the reasons expected.
row="a fault in the answers file"
answers "packages-dir = A:/" "autoexec = save" "colour = blue"
run_dry 3
expect_reasons "$work/answers.txt:3: unknown key 'colour'"

row="a drive that is not set up, named in the answers"
answers "packages-dir = B:/" "autoexec = save"
run_dry 3
expect_reasons "$work/answers.txt:1: Drive B: is not set up: set KIRNEX_DRIVE_B to the folder that holds it."

row="a drive whose folder is missing, named in the answers"
answers "install-dir = D:/KAVRO" "packages-dir = A:/" "autoexec = save"
run_dry 3 KIRNEX_DRIVE_D="$work/nodrive/gone"
expect_reasons "$work/answers.txt:1: Drive D: is not set up: set KIRNEX_DRIVE_D to the folder that holds it."

row="drive C: not set up, where C:/autoexec.bat would be saved"
answers "install-dir = A:/KAVRO" "packages-dir = A:/" "autoexec = save"
run_dry 3 KIRNEX_DRIVE_C="$work/nodrive/gone"
expect_reasons "Drive C: is not set up: set KIRNEX_DRIVE_C to the folder that holds it."

row="an installation folder whose parent is missing"
answers "install-dir = C:/missing/KAVRO" "packages-dir = A:/" "autoexec = save"
run_dry 3
expect_reasons "KAVRO directory creation failed: No such file or directory"

row="a file in the installation folder's place"
answers "install-dir = C:/AUTOEXEC.BAT" "packages-dir = A:/" "autoexec = leave"
run_dry 3
expect_reasons "KAVRO directory creation failed: Not a directory"

row="no packages folder"
answers "packages-dir = A:/none" "autoexec = save"
run_dry 3
expect_reasons "No archive to extract: A:/none: No such file or directory"

row="a packages folder without archives"
answers "packages-dir = A:/empty" "autoexec = save"
run_dry 3
expect_reasons "No archive to extract: A:/empty holds no *.zip file"

row="archives that fail the archive check"
for case in "bad_kind|dir.zip is not a regular file" \
    "bad_zip|junk.zip cannot be read: Not a zip archive" \
    "bad_link|link.zip holds a symbolic link, bin/kv" \
    "bad_climb|climb.zip holds a name that leads out of its folder, ../outside.txt"; do
    folder=${case%%|*}
    answers "packages-dir = A:/$folder" "autoexec = save"
    row="archive check: $folder"
    run_dry 3
    expect_reasons "A:/$folder/${case#*|}"
done

row="no unzip to start"
mkdir -p "$work/nobin"
answers "packages-dir = A:/" "autoexec = save"
run_dry 3 PATH="$work/nobin"
expect_reasons "Package extraction (launching unzip) failed: No such file or directory"

row="a registry that cannot be exported"
cp "$m/state/registry.reg" "$work/registry.good"
printf 'not a registry\n' >"$m/state/registry.reg"
answers "packages-dir = A:/" "autoexec = save"
run_dry 3
grep -qx "kirnex: Registry check failed: regedit ended with code 1\..*" "$work/err" ||
    fail "$row: standard error: $(cat "$work/err")"
cp "$work/registry.good" "$m/state/registry.reg"

row="no regedit to start"
answers "packages-dir = A:/" "autoexec = save"
KIRNEX=$work/alone/kirnex run_dry 3
expect_reasons "Registry check (launching regedit) failed: No such file or directory"

row="no registry file to enable numeric tails again"
mkdir -p "$work/noreg"
cp "$dist/kirnex" "$dist/regedit" "$work/noreg/"
regedit_import nonumtl.reg
answers "packages-dir = A:/" "autoexec = save"
KIRNEX=$work/noreg/kirnex run_dry 3
expect_reasons "Registry update would fail: onnumtl.reg: No such file or directory"
regedit_import onnumtl.reg

row="C:/autoexec.bat that is no file"
mv "$m/c/AUTOEXEC.BAT" "$work/autoexec.kept"
mkdir "$m/c/AUTOEXEC.BAT"
answers "packages-dir = A:/" "autoexec = save"
run_dry 3
expect_reasons "Could not read C:/autoexec.bat: not a regular file"
rmdir "$m/c/AUTOEXEC.BAT"
mv "$work/autoexec.kept" "$m/c/AUTOEXEC.BAT"

row="several reasons at once"
answers "install-dir = C:/missing/KAVRO" "packages-dir = A:/bad_zip" "autoexec = save"
run_dry 3
expect_reasons "KAVRO directory creation failed: No such file or directory" \
    "A:/bad_zip/junk.zip cannot be read: Not a zip archive"

# Folders another user cannot write: the installer run as nobody.
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null; then
    chmod 755 "$work" "$m" "$m/cwd" "$m/a" "$m/state"
    chmod 644 "$m/state/registry.reg"
    chmod 555 "$m/c"
    nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    row="a drive C: the user cannot write"
    answers "packages-dir = A:/" "autoexec = save"
    KIRNEX="${nobody[*]} $dist/kirnex" run_dry 3
    expect_reasons "KAVRO directory creation failed: Permission denied" \
        "Could not save c:/autoexec.bat: Permission denied"
    chmod 755 "$m/c"
fi

# Runs that would succeed: the summary in the conditional, nothing changed.
row="a first run"
answers "packages-dir = A:/" "autoexec = save"
run_dry 0
[ "$(cat "$work/out")" = "kirnex: would create the installation folder C:/KAVRO
kirnex: would extract 6 files of 3 archives in A:/ into C:/KAVRO: 6 new, 0 changed, 0 unchanged
kirnex: would leave numeric tails enabled
kirnex: would add the KAVRO lines to C:/autoexec.bat and keep the old file as C:/autoexec.zqb
kirnex: changes would be made" ] || fail "$row: standard output: $(cat "$work/out")"
[ "$(cat "$work/err")" = "kirnex: Checking registry..." ] || fail "$row: stderr: $(cat "$work/err")"

# The real run, then the dry run finds nothing to do.
(cd "$m/cwd" && env -i PATH=/usr/bin:/bin HOME="$work" KIRNEX_DRIVE_C="$m/c" \
    KIRNEX_DRIVE_A="$m/a" KIRNEX_REGISTRY="$m/state/registry.reg" \
    "$dist/kirnex" --answers "$work/answers.txt" --silent </dev/null >"$work/out" 2>"$work/err") ||
    fail "the real run ended with $?: $(cat "$work/err")"
[ "$(tail -n 1 "$work/out")" = "kirnex: changes made" ] || fail "the real run: $(cat "$work/out")"
row="a run after the installation"
run_dry 0
[ "$(cat "$work/out")" = "kirnex: the installation folder C:/KAVRO is there already
kirnex: would extract 6 files of 3 archives in A:/ into C:/KAVRO: 0 new, 0 changed, 6 unchanged
kirnex: would leave numeric tails enabled
kirnex: would leave C:/autoexec.bat as it is: it holds the KAVRO lines already
kirnex: nothing would change" ] || fail "$row: standard output: $(cat "$work/out")"

# No drive set: drive C: is the default folder, made on first need; the dry
# run makes nothing, not even that folder.
row="the default drive C:, not made yet"
mkdir -p "$work/home"
answers "packages-dir = $m/a" "autoexec = save"
set +e
(cd "$m/cwd" && env -i PATH=/usr/bin:/bin HOME="$work/home" \
    KIRNEX_REGISTRY="$m/state/registry.reg" "$dist/kirnex" --answers "$work/answers.txt" \
    --dry-run </dev/null >"$work/out" 2>"$work/err")
code=$?
set -e
[ "$code" = 0 ] || fail "$row: exit code $code: $(cat "$work/err")"
[ -z "$(ls -A "$work/home")" ] || fail "$row: made $(find "$work/home")"
[ "$(cat "$work/out")" = "kirnex: would create the installation folder C:/KAVRO
kirnex: would extract 6 files of 3 archives in $m/a into C:/KAVRO: 6 new, 0 changed, 0 unchanged
kirnex: would leave numeric tails enabled
kirnex: would add the KAVRO lines to C:/autoexec.bat and keep the old file as C:/autoexec.zqb
kirnex: changes would be made" ] || fail "$row: standard output: $(cat "$work/out")"

row="--dry-run with --record"
answers "packages-dir = A:/" "autoexec = save"
(cd "$m/cwd" && env -i PATH=/usr/bin:/bin HOME="$work" KIRNEX_DRIVE_C="$m/c" \
    KIRNEX_DRIVE_A="$m/a" KIRNEX_REGISTRY="$m/state/registry.reg" "$dist/kirnex" \
    --answers "$work/answers.txt" --record "$work/record.txt" --dry-run \
    </dev/null >"$work/out" 2>"$work/err") || fail "$row: exit code $?: $(cat "$work/err")"
[ ! -e "$work/record.txt" ] || fail "$row: a record was written"
[ "$(tail -n 1 "$work/out")" = "kirnex: nothing would change" ] || fail "$row: $(cat "$work/out")"

row="--dry-run without --answers"
set +e
"$dist/kirnex" --dry-run </dev/null >"$work/out" 2>"$work/err"
code=$?
set -e
[ "$code" = 3 ] && [ "$(cat "$work/err")" = "kirnex: --dry-run needs --answers FILE (see kirnex --help)" ] ||
    fail "$row: $code, $(cat "$work/err")"
echo "ok"
