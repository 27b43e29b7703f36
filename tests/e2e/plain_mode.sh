#!/usr/bin/env bash
# The line mode, driven through a pseudo-terminal as a person would (pexpect):
# a whole installation with a refused path and a "?" listing, the Question's
# Yes, end of input or "q" at each kind of question, the three choices of
# Update autoexec.bat and an edit through EDITOR, each leaving the same files
# as the answered run of the full-screen dialogs; then through a pipe, and with
# TERM=dumb (and unset) without --plain. No byte written holds an escape.
source "$(dirname "$0")/lib.sh"
python3 -c 'import pexpect' 2>/dev/null || { echo "python3-pexpect is not installed: skipped"; exit 77; }
python3 - "$dist" "$work" "$repo" <<'PY'
import os, shutil, stat, subprocess, sys
import pexpect

dist, work, repo = sys.argv[1:4]
sys.path.insert(0, repo + "/tests/e2e")
import demo_archives
machines = 0

def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)

def machine(dos_version="0"):
    """A fresh machine: drive C: with the demo's AUTOEXEC.BAT, drive A: with
    its archives and an empty folder, a registry of its own."""
    global machines
    machines += 1
    root = os.path.join(work, "m%d" % machines)
    os.makedirs(root + "/c")
    os.makedirs(root + "/a/EMPTY")
    shutil.copy(repo + "/demo/autoexec.bat", root + "/c/AUTOEXEC.BAT")
    demo_archives.make(repo + "/demo/packages", root + "/a")
    env = {"PATH": os.environ["PATH"], "HOME": root, "LANG": "C.UTF-8", "TERM": "xterm",
           "KIRNEX_DRIVE_C": root + "/c", "KIRNEX_DRIVE_A": root + "/a",
           "KIRNEX_REGISTRY": root + "/registry.reg", "KIRNEX_DOS_VERSION": dos_version,
           "KIRNEX_WINDOWS": "1", "TMPDIR": root}
    return root, env

class Run:
    """kirnex in a pseudo-terminal; every byte it writes is kept."""
    def __init__(self, env, args=("--plain",), root=None):
        self.log = open(os.path.join(work, "pty%d.log" % machines), "wb")
        self.child = pexpect.spawn(dist + "/kirnex", list(args), env=env, cwd=root or work,
                                   timeout=10, dimensions=(25, 80))
        self.child.logfile_read = self.log
        self.seen = b""

    def expect(self, text):
        try:
            self.child.expect_exact(text.encode())
        except (pexpect.TIMEOUT, pexpect.EOF):
            fail("never saw %r; output so far:\n%s" % (text, self.output()))
        self.seen += self.child.before + self.child.after

    def answer(self, prompt, line):
        self.expect(prompt)
        self.child.sendline(line)

    def end_input(self, prompt):
        self.expect(prompt)
        self.child.sendeof()

    def output(self):
        self.log.flush()
        with open(self.log.name, "rb") as f:
            return f.read().decode(errors="replace")

    def finish(self, code):
        self.child.expect(pexpect.EOF)
        self.child.close()
        got = self.child.exitstatus
        self.log.close()
        with open(self.log.name, "rb") as f:
            data = f.read()
        if b"\x1b" in data:
            fail("an escape byte was written:\n%r" % data)
        if got != code:
            fail("exit code %s, expected %d; output:\n%s" % (got, code, data.decode(errors="replace")))
        return data.decode()

def answered(root, env, answers):
    """The reference: the same steps answered, through the full-screen dialogs' own saves."""
    path = root + "/answers.txt"
    with open(path, "w") as f:
        f.write(answers)
    r = subprocess.run([dist + "/kirnex", "--answers", path, "--silent"], env=env, cwd=root,
                       stdin=subprocess.DEVNULL, capture_output=True)
    if r.returncode not in (0,):
        fail("answered run ended with %d: %s" % (r.returncode, r.stderr.decode()))

def files(root):
    out = {}
    for folder, _, names in os.walk(root + "/c"):
        for n in names:
            p = os.path.join(folder, n)
            with open(p, "rb") as f:
                data = f.read()
            # The installation log says when it was written: the one line two runs differ in.
            if n == "KIRNEX.LOG":
                data = b"".join(l for l in data.splitlines(True) if not l.startswith(b"time "))
            out[os.path.relpath(p, root)] = data
    return out

def same_files(plain_root, answers):
    ref_root, ref_env = machine()
    answered(ref_root, ref_env, answers)
    a, b = files(plain_root), files(ref_root)
    if a != b:
        fail("drive C: differs from the answered run's (%s): %s against %s"
             % (answers.replace("\n", "; "), sorted(a), sorted(b)))

STEPS = "install-dir = C:/KAVRO\npackages-dir = A:/\n"
WELCOME = "Next (n), Exit (e) [Next]: "
INSTALL = "Enter the KAVRO installation path [C:/KAVRO]: "
PACKAGES = "Enter KAVRO packages directory: "
AUTOEXEC = "Save changes (s), Save as backup (b), Exit (e), View the proposed file (v) [Save changes]: "

# A whole installation on DOS 7 under Windows: No in the Question, a path under
# /dev refused and asked again, "?" listing drive A:, "v" showing the proposal.
root, env = machine("7")
run = Run(env, root=root)
run.expect("Welcome to KAVRO")
run.answer(WELCOME, "n")
run.expect("Question")
run.expect("So, are you going to use KAVRO in both ways?")
run.answer("Yes (y), No (n), Exit (e) [No]: ", "")
run.answer(INSTALL, "C:/dev/kavro")
run.expect("Error: You cannot install KAVRO in /dev directory on any drive")
run.answer("Enter the KAVRO installation path [C:/dev/kavro]: ", "C:/KAVRO")
run.answer(PACKAGES, "A:/?")
run.expect("Drives: a:/, c:/")
run.expect("Folders in A:/:")
run.expect("A:/EMPTY")
run.answer("Enter KAVRO packages directory [A:/]: ", "")
run.expect("Extracting KAVRO packages...")
run.expect("Done.")
run.expect("These lines would be added to C:/autoexec.bat:")
run.expect("SET PATH=C:/KAVRO/bin;%PATH%")
run.answer(AUTOEXEC, "v")
run.expect("(end of the file)")
run.answer(AUTOEXEC, "s")
run.expect("Information: Changes have been saved to autoexec.bat.")
transcript = run.finish(0)
same_files(root, STEPS + "disable-numeric-tails = no\nautoexec = save\n")
with open(os.path.join(work, "transcript.txt"), "w") as f:
    f.write(transcript)

# The Question's Yes: the registry is updated and the run ends with 1 and the restart text.
root, env = machine("7")
run = Run(env, root=root)
run.answer(WELCOME, "")
run.answer("Yes (y), No (n), Exit (e) [No]: ", "y")
run.expect("Updating registry...")
run.expect("Information: Now please restart your computer and rerun Kirnex.")
run.finish(1)
# The next run on that machine offers to enable them again: end of input there is Exit.
run = Run(env, root=root)
run.answer(WELCOME, "")
run.answer(INSTALL, "")
run.answer(PACKAGES, "A:/")
run.expect("Enable Numeric Tails")
run.end_input("Yes (y), No (n), Exit (e) [Yes]: ")
run.finish(2)

# End of input, or "q", at each kind of question: the exit code of Exit there.
for answers, last, how in [([], WELCOME, "eof"), ([""], "[No]: ", "q"),
                           ([""], INSTALL, "eof"), (["", ""], PACKAGES, "eof"),
                           (["", "", "A:/"], AUTOEXEC, "eof")]:
    root, env = machine("7" if last == "[No]: " else "0")
    run = Run(env, root=root)
    prompts = [WELCOME, INSTALL, PACKAGES] if last != "[No]: " else [WELCOME]
    for prompt, line in zip(prompts, answers):
        run.answer(prompt, line)
    if how == "eof":
        run.end_input(last)
    else:
        run.answer(last, "q")
    run.finish(2)
    if last == AUTOEXEC:
        same_files(root, STEPS + "autoexec = leave\n")

# The three choices of Update autoexec.bat leave what the answered run leaves.
for letter, word in [("s", "save"), ("b", "backup"), ("e", "leave")]:
    root, env = machine()
    run = Run(env, root=root)
    run.answer(WELCOME, "")
    run.answer(INSTALL, "")
    run.answer(PACKAGES, "A:/")
    run.answer(AUTOEXEC, letter)
    run.finish(2 if letter == "e" else 0)
    same_files(root, STEPS + "autoexec = %s\n" % word)

# C:/AUTOEXEC.BAT a pipe that nobody writes: said once as the step opens, a
# save refused and the question asked again, end of input then Exit; the pipe
# stays a pipe and no backup appears.
root, env = machine()
os.remove(root + "/c/AUTOEXEC.BAT")
os.mkfifo(root + "/c/AUTOEXEC.BAT")
run = Run(env, root=root)
run.answer(WELCOME, "")
run.answer(INSTALL, "")
run.answer(PACKAGES, "A:/")
run.expect("Error: Could not read C:/autoexec.bat: not a regular file")
run.answer(AUTOEXEC, "s")
run.expect("Error: Could not read C:/autoexec.bat; nothing was saved.")
run.end_input(AUTOEXEC)
text = run.finish(2)
if text.count("not a regular file") != 1:
    fail("the read error was said more than once:\n" + text)
if not stat.S_ISFIFO(os.stat(root + "/c/AUTOEXEC.BAT").st_mode) or os.path.exists(root + "/c/autoexec.zqb"):
    fail("the pipe was replaced, or a backup written")

# "d" opens EDITOR (its words split, no shell) on a private copy of the proposal;
# the edited text is what the save writes.
root, env = machine()
editor = root + "/edit.py"
with open(editor, "w") as f:
    f.write("import sys, os\n"
            "st = os.stat(sys.argv[2])\n"
            "assert st.st_mode & 0o077 == 0, oct(st.st_mode)\n"
            "open(sys.argv[2], 'ab').write(sys.argv[1].encode() + b'\\r\\n')\n")
env["EDITOR"] = "python3 %s REM-edited" % editor
run = Run(env, root=root)
run.answer(WELCOME, "")
run.answer(INSTALL, "")
run.answer(PACKAGES, "A:/")
prompt = AUTOEXEC.replace(" [Save", ", Edit it (d) [Save")
run.answer(prompt, "d")
run.expect("The edited text is the proposal now.")
run.answer(prompt, "s")
run.finish(0)
with open(repo + "/demo/autoexec.bat", "rb") as f:
    old = f.read()
with open(root + "/c/AUTOEXEC.BAT", "rb") as f:
    saved = f.read()
expected = (old + b"\r\nREM Following two lines were added by Kirnex, the KAVRO installer\r\n"
            b"SET PATH=C:/KAVRO/bin;%PATH%\r\nSET KAVRO=C:/KAVRO/kavro.env\r\nREM-edited\r\n")
if saved != expected:
    fail("the edited proposal was not saved: %r" % saved)

# Through a pipe, as the README shows it.
root, env = machine()
r = subprocess.run([dist + "/kirnex", "--plain", "--record", root + "/record.txt"],
                   input=b"n\n\nA:/\ns\n", env=env, cwd=root, capture_output=True)
if r.returncode != 0 or b"\x1b" in r.stdout + r.stderr:
    fail("piped run: exit %d, output %r %r" % (r.returncode, r.stdout, r.stderr))
if b"Enter the KAVRO installation path [C:/KAVRO]: \n" not in r.stdout:
    fail("piped run: the answer is not shown after its question: %r" % r.stdout)
same_files(root, STEPS + "autoexec = save\n")
with open(root + "/record.txt") as f:
    recorded = f.read()
if not recorded.endswith("\n" + STEPS + "autoexec = save\n"):
    fail("piped run: the record holds %r" % recorded)

# TERM=dumb, or no TERM at all, without --plain: the same questions, no note.
for term in ["dumb", None]:
    root, env = machine()
    if term:
        env["TERM"] = term
    else:
        del env["TERM"]
    run = Run(env, args=(), root=root)
    run.answer(WELCOME, "")
    run.answer(INSTALL, "")
    run.answer(PACKAGES, "A:/")
    run.answer(AUTOEXEC, "b")
    text = run.finish(0)
    if "kirnex:" in text:
        fail("TERM=%s: a note was written: %s" % (term, text))
    same_files(root, STEPS + "autoexec = backup\n")
print("ok")
PY
