#!/usr/bin/env python3
"""ivra-install's outcome as a script reads it: for each kind of end, the
exit status, the outcome line's first words, the JSON object (parsed by
Python's own json, its fields and their order) and entry 418 on disk
afterwards. Each case runs on a demo board of its own, laid out as a real
board would be, with no terminal.

Usage: outcome_contract.py IVRA_INSTALL MAKE_DEMO_BOARD MKPCBTXT
With IVRA_CONTRACT_SHOW set, each case's line and JSON are printed.
"""

import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

INSTALL, MAKE_DEMO_BOARD, MKPCBTXT = sys.argv[1:4]
FIELDS = ["action", "outcome", "dry_run", "reason", "status", "entry", "ppe_found", "command",
          "utility_status"]
ORIGINAL = "Press (Enter) to continue"
HOOKED = "!C:\\PPE\\ivra.ppe"
ANSWERS = ["--utility-dir", "C:\\PCB", "--text-dir", "C:\\PCB\\GEN", "--ppe-dir", "C:\\PPE"]
BOARD = ["--utility-dir", "C:\\PCB", "--text-dir", "C:\\PCB\\GEN"]
failures = []


def entry(board):
    with open(os.path.join(board, "PCB/GEN/PCBTEXT"), "rb") as f:
        data = f.read()
    return data[418 * 80 + 1:419 * 80].rstrip(b" ")


def set_entry(board, text_cp437):
    subprocess.run([MKPCBTXT, "C:\\PCB\\GEN\\PCBTEXT", "/I:418", text_cp437], check=True,
                   env=dict(os.environ, IVRA_DRIVE_C=board), stdout=subprocess.DEVNULL)


def files(board):
    found = {}
    for root, _, names in os.walk(board):
        for name in names:
            path = os.path.join(root, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, board)] = f.read()
    return found


def run(board, args, stdin=b"", comspec=None, kill_after=None):
    env = {k: v for k, v in os.environ.items()
           if k not in ("COMSPEC", "IVRA_CURRENT_DRIVE") and not k.startswith("IVRA_DRIVE_")}
    env["IVRA_DRIVE_C"] = board
    if comspec is not None:
        env["COMSPEC"] = comspec
    # No controlling terminal, as under cron.
    child = subprocess.Popen([INSTALL] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE, env=env, cwd=board, start_new_session=True)
    if kill_after is not None:
        time.sleep(kill_after)
        child.send_signal(signal.SIGTERM)
    out, err = child.communicate(stdin, timeout=60)
    status = child.returncode if child.returncode >= 0 else 128 - child.returncode
    return status, out.decode("utf-8", "surrogateescape"), err.decode("utf-8")


def check(name, got, want):
    if got != want:
        failures.append(f"{name}: got {got!r}, want {want!r}")


def case(name, args, status, words, want, prepare=None, disk=None, stdin=b"", comspec=None,
         kill_after=None, json_line=True):
    """`want`: the JSON fields that must hold these values; `disk`: entry 418
    afterwards (bytes), or None for "as it was"."""
    work = tempfile.mkdtemp(prefix="ivra-contract-")
    board = os.path.join(work, "board")
    try:
        subprocess.run([MAKE_DEMO_BOARD, board, MKPCBTXT], check=True, stdout=subprocess.DEVNULL)
        if prepare:
            prepare(board)
        before = files(board)
        got_status, out, err = run(board, args, stdin, comspec, kill_after)
        # A usage error says what was wrong first, then how to get help.
        lines = err.splitlines() or [""]
        line = lines[0] if status == 2 else lines[-1]
        if os.environ.get("IVRA_CONTRACT_SHOW"):
            print(f"== {name}\n{line}\n{out.splitlines()[-1] if out else ''}")
        check(name + ": status", got_status, status)
        if not line.startswith("ivra-install: " + words):
            failures.append(f"{name}: the line does not start with {words!r}: {line!r}")
        if disk is None:
            check(name + ": the board", files(board) == before, True)
        else:
            check(name + ": entry 418 after", entry(board), disk)
        if not json_line:
            check(name + ": standard output", out, "")
            return
        lines = out.splitlines()
        if not lines or not out.endswith("\n"):
            failures.append(f"{name}: no JSON line at the end of standard output: {out!r}")
            return
        try:
            obj = json.loads(lines[-1])
        except ValueError as e:
            failures.append(f"{name}: not JSON ({e}): {lines[-1]!r}")
            return
        check(name + ": fields", list(obj), FIELDS)
        check(name + ": entry's fields", list(obj.get("entry", {})), ["before", "after"])
        check(name + ": status field", obj.get("status"), got_status)
        for key, value in want.items():
            got = obj["entry"][key[6:]] if key.startswith("entry.") else obj.get(key)
            check(f"{name}: {key}", got, value)
    finally:
        shutil.rmtree(work)


def installed_once(board):
    set_entry(board, HOOKED)


def hang_then_install(board):
    # The utility takes its time: the signal comes while it runs.
    path = os.path.join(board, "PCB/MKPCBTXT")
    os.rename(path, path + ".real")
    with open(path, "w") as f:
        f.write(f"#!/bin/sh\nsleep 5\nexec '{path}.real' \"$@\"\n")
    os.chmod(path, 0o755)


def utility_that_does_nothing(board):
    path = os.path.join(board, "PCB/MKPCBTXT")
    with open(path, "w") as f:
        f.write("#!/bin/sh\nexit 0\n")


def text_file_cut(board):
    path = os.path.join(board, "PCB/GEN/PCBTEXT")
    with open(path, "r+b") as f:
        f.truncate(100)


def no_ppe(board):
    os.remove(os.path.join(board, "PPE/IVRA.PPE"))


def dry(*args):
    return ["--dry-run", "--json"] + list(args)


J = ["--json"]
ORIG = ORIGINAL.encode()
HOOK = HOOKED.encode()

case("install", J + ANSWERS, 0, "installed: ",
     {"action": "install", "outcome": "changed", "dry_run": False, "reason": None,
      "entry.before": ORIGINAL, "entry.after": HOOKED, "ppe_found": True,
      "command": 'C:\\PCB\\mkpcbtxt C:\\PCB\\GEN\\pcbtext /i:418 "!C:\\PPE\\ivra.ppe"',
      "utility_status": 0}, disk=HOOK)
case("the same answers again", J + ANSWERS, 0, "already installed: ",
     {"outcome": "unchanged", "reason": None, "entry.before": HOOKED, "entry.after": HOOKED},
     prepare=installed_once, disk=HOOK)
# Code page 437 in entry 418 comes out as UTF-8, its quotes and backslash
# escaped: 0x82 is é.
case("an entry with code page 437 and quotes", J + ANSWERS, 0, "installed: ",
     {"outcome": "changed", "entry.before": 'Caf\u00e9 "q" \\'},
     prepare=lambda b: set_entry(b, b'Caf\x82 "q" \\'), disk=HOOK)
case("an uninstall", J + ["--uninstall"] + BOARD, 0, "uninstalled: ",
     {"action": "uninstall", "outcome": "changed", "reason": None, "entry.before": HOOKED,
      "entry.after": ORIGINAL, "ppe_found": None, "utility_status": 0},
     prepare=installed_once, disk=ORIG)
def installed_with_empty_original(board):
    installed_once(board)
    open(os.path.join(board, "PCB/GEN/PCBTEXT.ORG"), "wb").close()


case("an uninstall from a backup it cannot trust", J + ["--uninstall"] + BOARD, 1,
     "not uninstalled: ",
     {"outcome": "failed", "reason": "backup-untrusted", "entry.before": HOOKED,
      "command": None}, prepare=installed_with_empty_original)
case("an uninstall with nothing to put back", J + ["--uninstall"] + BOARD, 0,
     "already uninstalled: ",
     {"outcome": "unchanged", "reason": None, "entry.before": ORIGINAL, "entry.after": ORIGINAL,
      "command": None, "utility_status": None})
case("a wrong utility folder", J + ["--utility-dir", "C:\\NOPE"] + ANSWERS[2:], 1,
     "not installed: ",
     {"outcome": "failed", "reason": "utility-not-found", "utility_status": 127,
      "entry.before": ORIGINAL, "entry.after": ORIGINAL})
case("a utility that reports success and sets nothing", J + ANSWERS, 1, "not installed: ",
     {"outcome": "failed", "reason": "entry-not-set", "utility_status": 0,
      "entry.after": ORIGINAL},
     prepare=utility_that_does_nothing)
case("the answers on standard input ending early", ["--json"], 1, "not installed: ",
     {"outcome": "failed", "reason": "input-ended", "command": None, "entry.before": None},
     stdin=b"x\nC:\\PCB\n")
# Byte 3 on standard input is Ctrl+C, typed at the second question.
case("Ctrl+C at a question", ["--json"], 1, "not installed: ",
     {"outcome": "failed", "reason": "stopped", "command": None}, stdin=b"x\nC:\\PCB\n\x03")
case("a signal while the command runs", J + ANSWERS, 128 + signal.SIGTERM, "not installed: ",
     {"outcome": "failed", "reason": "signal", "entry.after": ORIGINAL},
     prepare=hang_then_install, kill_after=1.0)
case("no command interpreter", J + ANSWERS, 1, "", {"outcome": "failed",
     "reason": "interpreter-not-found", "entry.before": None}, comspec="")
case("a missing PPE, required", J + ["--require-ppe"] + ANSWERS, 1, "not installed: ",
     {"outcome": "failed", "reason": "ppe-missing", "ppe_found": False,
      "utility_status": None}, prepare=no_ppe)
case("a missing PPE, not required", J + ANSWERS, 0, "installed, but the PPE file ",
     {"outcome": "changed", "ppe_found": False}, prepare=no_ppe, disk=HOOK)
case("quiet", J + ["-q"] + ANSWERS, 0, "installed: ", {"outcome": "changed"}, disk=HOOK)
case("quiet without the answers", ["-q", "--json"], 2, "--quiet needs the answers", {},
     json_line=False)

# The dry run: what the run would do, and the checks it would meet.
case("a dry run", dry(*ANSWERS), 0, "dry run, would install: ",
     {"outcome": "changed", "dry_run": True, "reason": None, "entry.before": ORIGINAL,
      "entry.after": HOOKED, "ppe_found": True, "utility_status": None})
case("a dry run on a board installed", dry(*ANSWERS), 0, "dry run, already installed: ",
     {"outcome": "unchanged", "dry_run": True, "entry.after": HOOKED}, prepare=installed_once)
case("a dry run of an uninstall", dry("--uninstall", *BOARD), 0, "dry run, would uninstall: ",
     {"outcome": "changed", "entry.before": HOOKED, "entry.after": ORIGINAL},
     prepare=installed_once)
case("dry run: a missing utility folder", dry("--utility-dir", "C:\\NOPE", *ANSWERS[2:]), 1,
     "dry run, would not install: ", {"outcome": "failed", "reason": "utility-not-found"})
case("dry run: an unmapped drive", dry("--utility-dir", "C:\\PCB", "--text-dir", "E:\\PCB\\GEN",
                                       "--ppe-dir", "C:\\PPE"), 1,
     "dry run, would not install: ", {"outcome": "failed", "reason": "drive-unmapped"})
case("dry run: a text file that cannot be read", dry(*ANSWERS), 1,
     "dry run, would not install: ", {"outcome": "failed", "reason": "text-file-unreadable"},
     prepare=text_file_cut)
case("dry run: a blank in an answer", dry("--utility-dir", "C:\\PCB", "--text-dir",
                                          "C:\\PCB\\MY GEN", "--ppe-dir", "C:\\PPE"), 1,
     "dry run, would not install: ", {"outcome": "failed", "reason": "answer-refused"})
case("a blank in an answer", J + ["--utility-dir", "C:\\PCB", "--text-dir", "C:\\PCB\\GEN",
                                  "--ppe-dir", "C:\\MY PPE"], 1, "not installed: ",
     {"outcome": "failed", "reason": "answer-refused"})
case("dry run: a missing PPE", dry(*ANSWERS), 0, "dry run, would install, but the PPE file ",
     {"outcome": "changed", "ppe_found": False}, prepare=no_ppe)
case("dry run: a missing PPE, required", dry("--require-ppe", *ANSWERS), 1,
     "dry run, would not install: ",
     {"outcome": "failed", "reason": "ppe-missing", "ppe_found": False}, prepare=no_ppe)

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
