#!/usr/bin/env python3
"""Runs two listward binaries on the same cases and compares what they do.

    run_cases.py --work DIR [--jobs J] [--generated DIR] [--golden DIR]
                 [--label TEXT] A B

Every case runs once with A and once with B, each in a fresh copy of the
case's working directory (DIR/<case>/a0 and DIR/<case>/b0, paths of one
length), the clock pinned with faketime and COMSPEC=/bin/sh. Compared are
stdout, stderr, the exit code and every file and directory left behind
(names and bytes), with the run directory's path replaced by @DIR@. When
they differ, each side runs the case up to three times more (a1.., b1..):
a side that does not repeat its own results makes the case "not
reproducible" rather than a difference between A and B.

Generated cases are the folders of --generated (written by gen_cases.py;
their `args` file holds the arguments). Golden cases are the folders of
--golden, set up as tests/run_golden.sh does (input/, setup.sh, args, env,
with @CASE@ and @DIR@ filled in); their expected output plays no part.

Exit code 0 when every case gave the same results, 1 at the first case
(in case order) that did not (its directories are kept under DIR), 2 when
the runs cannot be made.
"""

import argparse
import concurrent.futures
import difflib
import os
import re
import resource
import shutil
import signal
import subprocess
import sys

FAKETIME = "2026-12-16 12:00:00"
TOKEN = b"@DIR@"
TIMEOUT = 30  # seconds for one run; a run that hangs is a finding too
RERUNS = 3  # of each side, once a case differs
# A run that writes without end meets this limit (and SIGXFSZ) long before
# the disk is full.
MAX_FILE_SIZE = 256 << 20


class Case:
    def __init__(self, kind, number, folder):
        self.kind = kind        # "generated" or "golden"
        self.number = number    # case label shown in messages
        self.folder = folder

    def title(self):
        return "%s case %s" % (self.kind, self.number)


def read_lines(path):
    """Lines of a file as run_golden.sh reads them: a last line without line
    end counts; empty lines count for args."""
    with open(path, "rb") as f:
        data = f.read().decode("latin-1")
    lines = data.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return lines


def prepare(case, run_dir):
    """Makes run_dir the case's working directory; returns (args, env)."""
    args, env = [], {}
    if case.kind == "generated":
        shutil.copytree(case.folder, run_dir, symlinks=True,
                        ignore=lambda d, names: ["args"] if d == case.folder else [])
        path = os.path.join(case.folder, "args")
        if os.path.exists(path):
            args = read_lines(path)
        return args, env

    def subst(text):
        return text.replace("@CASE@", case.folder).replace("@DIR@", run_dir)

    source = os.path.join(case.folder, "input")
    if os.path.isdir(source):
        shutil.copytree(source, run_dir, symlinks=True)
    else:
        os.makedirs(run_dir)
    setup = os.path.join(case.folder, "setup.sh")
    if os.path.exists(setup):
        with open(setup, encoding="latin-1") as f:
            script = subst(f.read())
        subprocess.run(["bash"], input=script.encode("latin-1"), cwd=run_dir, check=True,
                       stdout=subprocess.DEVNULL)
    path = os.path.join(case.folder, "args")
    if os.path.exists(path):
        args = [subst(a) for a in read_lines(path)]
    path = os.path.join(case.folder, "env")
    if os.path.exists(path):
        for line in read_lines(path):
            if line:
                name, _, value = subst(line).partition("=")
                env[name] = value
    return args, env


def snapshot(run_dir):
    """Every entry below run_dir: name -> bytes (files), "<dir>" or
    "<link> target", with run_dir's path replaced."""
    prefix = os.fsencode(run_dir)
    entries = {}
    for top, dirs, files in os.walk(run_dir):
        rel_top = os.path.relpath(top, run_dir)
        for name in dirs + files:
            full = os.path.join(top, name)
            rel = os.path.normpath(os.path.join(rel_top, name))
            if os.path.islink(full):
                entries[rel] = b"<link> " + os.fsencode(os.readlink(full)).replace(prefix, TOKEN)
            elif os.path.isdir(full):
                entries[rel + "/"] = b"<dir>"
            elif os.path.isfile(full):
                with open(full, "rb") as f:
                    entries[rel] = f.read().replace(prefix, TOKEN)
            else:
                entries[rel] = b"<special file>"
    return entries


class PinnedClock:
    """One `faketime` for the whole check: it starts a shell that prints the
    environment it gives its children (its library, the time offset and the
    shared memory it made) and then waits for the end of its input. Every
    run gets that environment, which pins its clock as `faketime` would,
    without two extra processes per run; the shared memory goes away with
    that shell, also when this script is killed. (A run under the library
    alone would make shared memory of its own that a program ending by
    _exit() never removes.)"""

    def __enter__(self):
        try:
            self.shell = subprocess.Popen(
                # faketime names its files in /dev/shm after its process id
                # and refuses to start where a killed process of the same id
                # left them, so the shell that becomes faketime clears them.
                ["sh", "-c", 'rm -f /dev/shm/faketime_shm_$$ /dev/shm/sem.faketime_sem_$$'
                 ' && exec faketime "$@"', "sh",
                 FAKETIME, "sh", "-c", "env; echo '@END@'; exec cat >/dev/null"],
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        except OSError as e:
            fail("faketime is needed to pin the clock (%s)" % e)
        self.env = {}
        for line in self.shell.stdout:
            if line == "@END@\n":
                break
            name, _, value = line.rstrip("\n").partition("=")
            if name == "LD_PRELOAD" or name.startswith("FAKETIME"):
                self.env[name] = value
        day = subprocess.run(["date", "+%F"], env=dict(os.environ, **self.env),
                             capture_output=True, text=True).stdout.strip()
        if day != FAKETIME.split()[0]:
            self.__exit__()
            fail("faketime does not pin the clock (the date reads %r)" % day)
        return self.env

    def __exit__(self, *exc):
        self.shell.stdin.close()
        self.shell.wait()


def fail(message):
    print("run_cases.py: " + message, file=sys.stderr)
    sys.exit(2)


def run(binary, case, run_dir, out_prefix, clock):
    args, case_env = prepare(case, run_dir)
    command = [binary] + args
    env = {
        "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
        "LC_ALL": "C",
        "TZ": "UTC",
        "COMSPEC": "/bin/sh",
        # Only the clock is pinned; file times stay true, since of several
        # matching files the newest is taken.
        "NO_FAKE_STAT": "1",
        # Sanitized builds want their runtime first; faketime's is there too.
        "ASAN_OPTIONS": "verify_asan_link_order=0",
    }
    env.update(clock)
    env.update(case_env)
    with open(out_prefix + ".stdout", "wb") as out, open(out_prefix + ".stderr", "wb") as err:
        p = subprocess.Popen(command, cwd=run_dir, env=env,
                             stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                             start_new_session=True)
        try:
            code = p.wait(timeout=TIMEOUT)
            if code < 0:
                code = "killed by signal %d" % -code
        except subprocess.TimeoutExpired:
            os.killpg(p.pid, signal.SIGKILL)
            p.wait()
            code = "timed out after %d s" % TIMEOUT
    prefix = os.fsencode(run_dir)
    with open(out_prefix + ".stdout", "rb") as f:
        stdout = f.read().replace(prefix, TOKEN)
    with open(out_prefix + ".stderr", "rb") as f:
        stderr = f.read().replace(prefix, TOKEN)
    return {"stdout": stdout, "stderr": stderr, "exit code": code, "files": snapshot(run_dir)}


def short_diff(a, b, name_a, name_b, before=3, after=25):
    """A unified diff of the stretch around the first line that differs; a
    runaway output of millions of lines must not take minutes to show."""
    la = a.decode("latin-1").splitlines(keepends=True)
    lb = b.decode("latin-1").splitlines(keepends=True)
    first = 0
    while first < min(len(la), len(lb)) and la[first] == lb[first]:
        first += 1
    start = max(0, first - before)
    wa, wb = la[start:first + after], lb[start:first + after]
    diff = list(difflib.unified_diff(wa, wb, name_a, name_b, n=before))
    for i, line in enumerate(diff):  # line numbers of the whole text, not the window
        m = re.match(r"@@ -(\d+)(,\d+)? \+(\d+)(,\d+)? @@", line)
        if m:
            diff[i] = "@@ -%d%s +%d%s @@\n" % (int(m.group(1)) + start, m.group(2) or "",
                                              int(m.group(3)) + start, m.group(4) or "")
    note = "(%s: %d lines, %d bytes; %s: %d lines, %d bytes)\n" % (
        name_a, len(la), len(a), name_b, len(lb), len(b))
    text = note + "".join(l if l.endswith("\n") else l + "\n" for l in diff[:2 * after])
    return text.encode("latin-1").decode("ascii", "backslashreplace")


def differences(a, b, name_a="A", name_b="B"):
    """What differs between two runs: a list of (what, detail)."""
    found = []
    for what in ("stdout", "stderr"):
        if a[what] != b[what]:
            found.append((what, short_diff(a[what], b[what], name_a + " " + what,
                                           name_b + " " + what)))
    if a["exit code"] != b["exit code"]:
        found.append(("exit code", "%s: %s\n%s: %s\n" % (name_a, a["exit code"],
                                                        name_b, b["exit code"])))
    fa, fb = a["files"], b["files"]
    if set(fa) != set(fb):
        only_a = sorted(set(fa) - set(fb))
        only_b = sorted(set(fb) - set(fa))
        found.append(("files left",
                      "".join("only with %s: %s\n" % (name_a, n) for n in only_a) +
                      "".join("only with %s: %s\n" % (name_b, n) for n in only_b)))
    for name in sorted(set(fa) & set(fb)):
        if fa[name] != fb[name]:
            found.append(("content of " + name, short_diff(fa[name], fb[name],
                                                          name_a + " " + name,
                                                          name_b + " " + name)))
    return found


def check_case(binaries, case, work, clock):
    """Runs both sides; returns (verdict, findings, root), findings empty when
    the runs agree."""
    root = os.path.join(work, "%s-%s" % (case.kind, case.number))
    os.makedirs(root)

    def run_as(binary, name):
        return run(binary, case, os.path.join(root, name), os.path.join(root, name), clock)

    results = [run_as(binaries[0], "a0"), run_as(binaries[1], "b0")]
    found = differences(*results)
    for side, r in zip("AB", results):
        if str(r["exit code"]).startswith("timed out"):  # equal, but nothing proven
            found.append(("run with " + side, r["exit code"] + "\n"))
    if not found:
        shutil.rmtree(root)
        return "", [], root
    # A difference proves something only when each side repeats its own
    # results: a program whose output depends on timing differs from itself,
    # though not on every run.
    for side, binary, first in (("A", binaries[0], results[0]), ("B", binaries[1], results[1])):
        for again in range(1, RERUNS + 1):
            name = "%s%d" % (side.lower(), again)
            unstable = differences(first, run_as(binary, name), side, side + " again")
            if unstable:
                return ("is not reproducible: two runs of %s differ (the second in %s/)"
                        % (side, name)), unstable, root
    return "differs", found, root


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--work", required=True)
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--generated")
    ap.add_argument("--golden")
    ap.add_argument("--label", default="", help="added to the name of a failing generated case")
    ap.add_argument("a")
    ap.add_argument("b")
    o = ap.parse_args()
    # Inherited by every run; set here because preexec_fn is unsafe in threads.
    resource.setrlimit(resource.RLIMIT_FSIZE, (MAX_FILE_SIZE, MAX_FILE_SIZE))
    binaries = [os.path.realpath(o.a), os.path.realpath(o.b)]
    work = os.path.realpath(o.work)
    os.makedirs(work, exist_ok=True)

    cases = []
    if o.generated:
        for name in sorted(os.listdir(o.generated)):
            cases.append(Case("generated", name, os.path.realpath(os.path.join(o.generated, name))))
    n_generated = len(cases)
    if o.golden:
        for name in sorted(os.listdir(o.golden)):
            folder = os.path.realpath(os.path.join(o.golden, name))
            # A case of the Windows program alone means nothing here.
            if os.path.isdir(folder) and not os.path.exists(os.path.join(folder, "windows_only")):
                cases.append(Case("golden", name, folder))
    n_golden = len(cases) - n_generated

    show_progress = sys.stderr.isatty()
    failed = None
    with PinnedClock() as clock, \
         concurrent.futures.ThreadPoolExecutor(max_workers=max(1, o.jobs)) as pool:
        futures = [pool.submit(check_case, binaries, case, work, clock) for case in cases]
        # In case order, so the first difference reported is the lowest case.
        for i, (case, future) in enumerate(zip(cases, futures)):
            try:
                verdict, found, root = future.result()
            except (OSError, subprocess.SubprocessError) as e:
                for f in futures:
                    f.cancel()
                print("run_cases.py: cannot run %s: %s" % (case.title(), e), file=sys.stderr)
                return 2
            if show_progress and i % 50 == 0:
                sys.stderr.write("\r%d/%d" % (i, len(cases)))
            if found:
                failed = (case, verdict, found, root)
                for f in futures[i + 1:]:
                    f.cancel()
                break
        if show_progress:
            sys.stderr.write("\r")
    if failed is None:
        print("%d generated + %d golden cases: all equal" % (n_generated, n_golden))
        return 0

    case, verdict, found, root = failed
    # Runs of later cases that finished meanwhile are of no interest.
    for name in os.listdir(work):
        path = os.path.join(work, name)
        if path != root:
            shutil.rmtree(path, ignore_errors=True)
    if case.kind == "generated":
        shutil.copytree(case.folder, os.path.join(root, "case"), symlinks=True)
    print("%s%s %s: %s" % (case.title(), o.label, verdict, ", ".join(w for w, _ in found)))
    for what, detail in found[:5]:
        print("--- %s" % what)
        sys.stdout.write(detail)
    if len(found) > 5:
        print("... and %d more differences" % (len(found) - 5))
    print("A: %s\nB: %s" % tuple(binaries))
    print("case input: %s" % (os.path.join(root, "case") if case.kind == "generated"
                              else case.folder))
    runs = sorted(n for n in os.listdir(root) if os.path.isdir(os.path.join(root, n)) and n != "case")
    print("kept run directories: %s/{%s} (stdout, stderr beside them)" % (root, ",".join(runs)))
    return 1


if __name__ == "__main__":
    sys.exit(main())
