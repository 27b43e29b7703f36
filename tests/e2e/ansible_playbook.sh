#!/usr/bin/env bash
# examples/ansible/playbook.yml on three hosts of a local inventory (each with
# drive folders and a registry of its own, forks=3), ansible offline and
# quiet: check mode changes no file; the first run reports changed on all
# three and leaves KAVRO and one KAVRO block on each drive C:; the second run
# changes nothing (changed=0 for all three); a host whose answers name a drive
# that is not set up fails with kirnex's line while the other two succeed.
# kavro_state: absent takes KAVRO away again: check mode changes no file; the
# run leaves drive C: as it was but for autoexec.zqb on the two hosts left
# alone and fails the host whose kavro.env was changed with kirnex's line;
# a second run changes nothing.
# Without ansible-playbook the scenario is skipped (77).
source "$(dirname "$0")/lib.sh"
command -v ansible-playbook >/dev/null || { echo "skipped: no ansible-playbook"; exit 77; }

hosts=$work/hosts
mkdir -p "$work/ansible/tmp" "$work/ansible/home"
: >"$work/ansible/ansible.cfg"
# Offline and quiet: no facts, no cows, no host keys, no colour, no retry
# files, ansible's own files in the scenario's folder, python3 as it is.
export ANSIBLE_CONFIG=$work/ansible/ansible.cfg HOME=$work/ansible/home \
    ANSIBLE_LOCAL_TEMP=$work/ansible/tmp ANSIBLE_REMOTE_TEMP=$work/ansible/tmp \
    ANSIBLE_GATHERING=explicit ANSIBLE_NOCOWS=1 ANSIBLE_HOST_KEY_CHECKING=False \
    ANSIBLE_NOCOLOR=1 ANSIBLE_FORCE_COLOR=0 ANSIBLE_RETRY_FILES_ENABLED=False \
    ANSIBLE_PYTHON_INTERPRETER=/usr/bin/python3 ANSIBLE_LOCALHOST_WARNING=False \
    ANSIBLE_DEPRECATION_WARNINGS=False ANSIBLE_COMMAND_WARNINGS=False ANSIBLE_FORKS=3 \
    ANSIBLE_STDOUT_CALLBACK=default ANSIBLE_LOAD_CALLBACK_PLUGINS=False \
    TMPDIR=$work/ansible/tmp

# Fresh hosts: no registry folder yet (regedit makes it on its first import).
for h in host1 host2 host3; do
    mkdir -p "$hosts/$h/c" "$hosts/$h/a"
    cp "$repo/demo/autoexec.bat" "$hosts/$h/c/AUTOEXEC.BAT"
done
demo_archives "$hosts"/host*/a

# The inventory: host3's packages folder given as $1 (a drive letter of its
# own in the last runs); $2, when given, makes host1 a DOS 7 machine whose
# answers disable numeric tails; $3, when given, is every host's kavro_state.
write_inventory() {
    {
        echo "all:"
        echo "  vars:"
        echo "    ansible_connection: local"
        echo "    kirnex: $dist/kirnex"
        echo "  hosts:"
        for h in host1 host2 host3; do
            echo "    $h:"
            echo "      kirnex_drives: {C: $hosts/$h/c, A: $hosts/$h/a}"
            if [ "$h" = host1 ] && [ -n "${2:-}" ]; then
                echo "      kirnex_environment: {KIRNEX_REGISTRY: $hosts/$h/state/registry.reg, KIRNEX_DOS_VERSION: \"7\"}"
                echo "      kavro_disable_numeric_tails: true"
            else
                echo "      kirnex_environment: {KIRNEX_REGISTRY: $hosts/$h/state/registry.reg}"
            fi
            echo "      kirnex_answers_dir: $hosts/$h/etc"
            [ -z "${3:-}" ] || echo "      kavro_state: $3"
        done
        echo "      kavro_packages_dir: \"$1\""
    } >"$work/inventory.yml"
}

playbook() {
    ansible-playbook -i "$work/inventory.yml" "$repo/examples/ansible/playbook.yml" "$@" \
        >"$work/play.out" 2>"$work/play.err"
}

# Every host file: kind, mode, size, time, name; contents by checksum.
snapshot() {
    (cd "$hosts" && find . -printf '%y %m %s %T@ %p %l\n' | LC_ALL=C sort &&
        find . -type f -print0 | LC_ALL=C sort -z | xargs -0 -r sha256sum)
}

# The recap line of a host: "ok=N changed=N unreachable=N failed=N ..." words.
recap() { grep -E "^$1 +:" "$work/play.out" | sed -E 's/^[^:]+: +//; s/ +/ /g'; }
recap_count() { recap "$1" | grep -oE "(^| )$2=[0-9]+" | cut -d= -f2; }
# The hosts a task reported with a status ("changed", "ok", "fatal"), sorted, on one line.
task_hosts() {
    awk -v task="TASK [$1]" 'index($0, task) == 1 { on = 1; next } /^(TASK|PLAY)/ { on = 0 } on' \
        "$work/play.out" | grep -oE "^$2: \[[a-z0-9]+\]" | grep -oE 'host[0-9]' | sort | xargs
}

write_inventory "A:/"

# Check mode: each host would change, and no file changes.
snapshot >"$work/before"
playbook --check || fail "check mode failed: $(cat "$work/play.out" "$work/play.err")"
snapshot >"$work/after"
diff "$work/before" "$work/after" >"$work/diff" || fail "check mode changed files: $(cat "$work/diff")"
for h in host1 host2 host3; do
    [ "$(recap_count $h changed)" = 1 ] && [ "$(recap_count $h failed)" = 0 ] ||
        fail "check mode, $h: $(recap $h)"
done
[ "$(task_hosts "Run kirnex --dry-run" changed)" = "host1 host2 host3" ] ||
    fail "check mode: the dry run did not report a change: $(cat "$work/play.out")"

# The first run: changed everywhere, KAVRO and one block on each drive C:.
start=${EPOCHREALTIME/./}
playbook || fail "the first run failed: $(cat "$work/play.out" "$work/play.err")"
end=${EPOCHREALTIME/./}
echo "first run, three hosts: $(((end - start) / 1000)) ms"
grep -E '^host[123] +:' "$work/play.out"
block=$(printf 'REM Following two lines were added by Kirnex, the KAVRO installer\r')
for h in host1 host2 host3; do
    [ "$(recap_count $h changed)" -ge 1 ] && [ "$(recap_count $h failed)" = 0 ] ||
        fail "first run, $h: $(recap $h)"
    [ -f "$hosts/$h/c/KAVRO/kavro.env" ] && [ -f "$hosts/$h/c/KAVRO/bin/README.TXT" ] ||
        fail "first run, $h: KAVRO was not extracted"
    [ "$(grep -cxF "$block" "$hosts/$h/c/AUTOEXEC.BAT")" = 1 ] ||
        fail "first run, $h: C:/AUTOEXEC.BAT holds $(grep -cxF "$block" "$hosts/$h/c/AUTOEXEC.BAT") KAVRO blocks"
    cmp -s "$hosts/$h/c/autoexec.zqb" "$repo/demo/autoexec.bat" ||
        fail "first run, $h: C:/autoexec.zqb is not the original file"
done
[ "$(task_hosts "Install KAVRO" changed)" = "host1 host2 host3" ] ||
    fail "first run: Install KAVRO did not report changed on all three: $(cat "$work/play.out")"

# The second run: nothing changes.
start=${EPOCHREALTIME/./}
playbook || fail "the second run failed: $(cat "$work/play.out" "$work/play.err")"
end=${EPOCHREALTIME/./}
echo "second run, three hosts: $(((end - start) / 1000)) ms"
grep -E '^host[123] +:' "$work/play.out"
for h in host1 host2 host3; do
    [ "$(recap_count $h changed)" = 0 ] && [ "$(recap_count $h failed)" = 0 ] ||
        fail "second run, $h: $(recap $h)"
    [ "$(grep -cxF "$block" "$hosts/$h/c/AUTOEXEC.BAT")" = 1 ] ||
        fail "second run, $h: the KAVRO block is there more than once"
    cmp -s "$hosts/$h/c/autoexec.zqb" "$repo/demo/autoexec.bat" ||
        fail "second run, $h: C:/autoexec.zqb no longer holds the original file"
done

# A host whose answers name drive B:, which is not set up: it fails with
# kirnex's line, the other two succeed.
write_inventory "B:/"
playbook && fail "a host with a drive that is not set up did not fail"
for h in host1 host2; do
    [ "$(recap_count $h failed)" = 0 ] || fail "last run, $h: $(recap $h)"
done
[ "$(recap_count host3 failed)" = 1 ] || fail "last run, host3: $(recap host3)"
grep -E '^fatal: \[host3\]' "$work/play.out" |
    grep -qF "kirnex ended with code 3: ['kirnex: $hosts/host3/etc/kavro-answers.txt:4: Drive B: is not set up: set KIRNEX_DRIVE_B to the folder that holds it.']" ||
    fail "last run: host3 did not fail with kirnex's line: $(cat "$work/play.out")"

# Exit code 1: numeric tails disabled on host1, reported as a restart, not a failure.
write_inventory "A:/" dos7
playbook --limit host1 || fail "the restart run failed: $(cat "$work/play.out" "$work/play.err")"
[ "$(recap_count host1 failed)" = 0 ] && [ "$(recap_count host1 changed)" -ge 1 ] ||
    fail "restart run, host1: $(recap host1)"
[ "$(task_hosts "Install KAVRO" changed)" = host1 ] ||
    fail "restart run: the disabling was no change: $(cat "$work/play.out")"
grep -A2 "TASK \[Restart needed\]" "$work/play.out" | grep -qF '"msg": "restart needed:' ||
    fail "restart run: no restart reported: $(cat "$work/play.out")"
grep -qF '"NameNumericTail"=hex:00' "$hosts/host1/state/registry.reg" ||
    fail "restart run: numeric tails are not disabled in host1's registry"
# The way back. host2's kavro.env was changed since the installation.
printf 'SET EDITOR=vi\r\n' >>"$hosts/host2/c/KAVRO/kavro.env"
write_inventory "A:/" "" absent
snapshot >"$work/before"
playbook --check && fail "check mode of the way back did not fail host2"
snapshot >"$work/after"
diff "$work/before" "$work/after" >"$work/diff" || fail "check mode of the way back changed files: $(cat "$work/diff")"
[ "$(task_hosts "Remove KAVRO" changed)" = "host1 host2 host3" ] ||
    fail "check mode of the way back: not changed on all three: $(cat "$work/play.out")"

playbook && fail "the way back did not fail host2, whose kavro.env was changed"
[ "$(task_hosts "Remove KAVRO" changed)" = "host1 host2 host3" ] ||
    fail "the way back: Remove KAVRO did not report changed on all three: $(cat "$work/play.out")"
for h in host1 host3; do
    [ "$(recap_count $h failed)" = 0 ] || fail "the way back, $h: $(recap $h)"
    [ "$(cd "$hosts/$h/c" && find . -mindepth 1 | LC_ALL=C sort | xargs)" = "./AUTOEXEC.BAT ./autoexec.zqb" ] ||
        fail "the way back, $h: drive C: holds $(cd "$hosts/$h/c" && find . -mindepth 1 | xargs)"
    cmp -s "$hosts/$h/c/AUTOEXEC.BAT" "$repo/demo/autoexec.bat" ||
        fail "the way back, $h: C:/AUTOEXEC.BAT is not the file from before the installation"
done
grep -E '^fatal: \[host2\]' "$work/play.out" |
    grep -qF "'kirnex: kept C:/KAVRO/kavro.env: changed since the installation'" ||
    fail "the way back: host2 did not fail with kirnex's line: $(cat "$work/play.out")"
[ "$(tail -c 15 "$hosts/host2/c/KAVRO/kavro.env" | tr -d '\r')" = "SET EDITOR=vi" ] ||
    fail "the way back: host2's changed kavro.env did not stay as it was"

# Again: nothing left to remove on host1 and host3, nothing changed on any.
playbook --limit host1,host3 || fail "the second way back failed: $(cat "$work/play.out" "$work/play.err")"
for h in host1 host3; do
    [ "$(recap_count $h changed)" = 0 ] && [ "$(recap_count $h failed)" = 0 ] ||
        fail "second way back, $h: $(recap $h)"
done
echo "ok"
