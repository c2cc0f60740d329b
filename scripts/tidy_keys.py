#!/usr/bin/env python3
"""Names what clang-tidy would look at in each translation unit of a build.

Usage: tidy_keys.py BUILD-DIR REGEX
Prints, for every unit of BUILD-DIR/compile_commands.json whose path matches
REGEX, a line "KEY<tab>PATH". KEY is a digest of everything the unit's
findings follow from: clang-tidy's version, .clang-tidy, the unit's compile
command, and the path and bytes of the source and of every file it includes,
as ninja recorded them when it built the unit. A unit whose includes ninja
has not recorded, or recorded before one of them changed, has the key "-":
it is always looked at.
"""
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys


def recorded_includes(build):
    """Each object's included files, for the objects ninja's record is current for."""
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], check=True,
                         capture_output=True, text=True).stdout
    found, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line[0].isspace():
            current = found.setdefault(line.split(":")[0], []) if "(VALID)" in line else None
        elif current is not None:
            current.append(line.strip())
    return found


def main():
    build, pattern = sys.argv[1], re.compile(sys.argv[2])
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as db_file:
        db = json.load(db_file)
    includes = recorded_includes(build)
    common = hashlib.sha256()
    common.update(subprocess.run(["clang-tidy", "--version"], check=True,
                                 capture_output=True).stdout)
    with open(".clang-tidy", "rb") as config:
        common.update(config.read())
    for entry in db:
        path = entry["file"]
        if not pattern.search(path):
            continue
        args = shlex.split(entry["command"])
        files = includes.get(args[args.index("-o") + 1]) if "-o" in args else None
        key = "-"
        if files:
            digest = common.copy()
            digest.update(entry["directory"].encode() + b"\0" + entry["command"].encode() + b"\0")
            try:
                for name in sorted(set(files) | {path}):
                    with open(os.path.join(entry["directory"], name), "rb") as part:
                        digest.update(name.encode() + b"\0" + part.read() + b"\0")
                key = digest.hexdigest()
            except OSError:
                pass
        print(f"{key}\t{path}")


if __name__ == "__main__":
    main()
