#!/usr/bin/python
# -*- coding: utf-8 -*-
# The IVRA PPE on a bulletin board kept in a host folder, through
# ivra-install's outcome contract (--json): changed only when entry 418 of the
# board's text file changed, check mode through --dry-run, which makes the
# checks the run would meet, and diff mode from entry 418 before and after.
# MIT licence, as the rest of ivra-install.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
---
module: ivra_ppe
short_description: Install or uninstall the IVRA PPE on a bulletin board
description:
  - Runs C(ivra-install) without screens (C(--quiet)) and reads its outcome
    as JSON (C(--json)), so that C(changed) says whether entry 418 of the
    board's text file changed.
  - In check mode it runs C(ivra-install --dry-run), which makes every check
    the real run would meet (the utility found, the drive mapping, the text
    file and its entry 418, the PPE file, the answers) and changes nothing.
  - In diff mode it shows entry 418 before and after.
options:
  board:
    description: The host folder that is the board's drive C:.
    type: path
    required: true
  drives:
    description:
      - Other DOS drives, each letter mapped to a host folder, as a dict of
        letters to folders, a list of C(LETTER=FOLDER) strings, or such
        strings joined by commas.
    type: raw
  utility_dir:
    description: The DOS folder of the board's text utility MKPCBTXT.
    type: str
    required: true
  text_dir:
    description: The DOS folder of the board's text file PCBTEXT.
    type: str
    required: true
  ppe_dir:
    description: The DOS folder of the PPE, IVRA.PPE; needed for state present.
    type: str
  state:
    description:
      - C(present) makes entry 418 call the PPE; C(absent) puts back the text
        it held before, from the backups the text utility keeps.
    type: str
    choices: [present, absent]
    default: present
  require_ppe:
    description: Refuse the install, running nothing, when the PPE file is not there.
    type: bool
    default: false
  executable:
    description: ivra-install, by name on PATH or by path.
    type: str
    default: ivra-install
"""

EXAMPLES = r"""
- name: The PPE on the board
  ivra_ppe:
    board: /srv/board
    utility_dir: 'C:\PCB'
    text_dir: 'C:\PCB\GEN'
    ppe_dir: 'C:\PPE'
    require_ppe: true
"""

RETURN = r"""
outcome:
  description: changed, unchanged or failed (in check mode, what the run would do).
  type: str
  returned: always
reason:
  description: Null, or the stable code of why the run failed (see ivra-install(1)).
  type: str
  returned: always
status:
  description: ivra-install's exit status.
  type: int
  returned: always
entry:
  description: Entry 418 before and after, as UTF-8.
  type: dict
  returned: always
ppe_found:
  description: Whether the PPE file is there (null when not looked for).
  type: bool
  returned: always
command:
  description: The command line handed to the board's command interpreter.
  type: str
  returned: always
utility_status:
  description: The command interpreter's exit status, when it ran the command.
  type: int
  returned: always
line:
  description: ivra-install's outcome line.
  type: str
  returned: always
"""

import json
import os
import re

from ansible.module_utils.basic import AnsibleModule

CONTRACT = ("outcome", "reason", "status", "entry", "ppe_found", "command", "utility_status")


def drive_variables(module, board, drives):
    """The drive mapping as the board's command interpreter reads it."""
    mapping = {"C": board}
    if drives is None:
        drives = {}
    if isinstance(drives, str):
        # key=value arguments give a string: "D=/srv/d,E=/srv/e".
        drives = [item for item in drives.split(",") if item]
    if isinstance(drives, list):
        pairs = {}
        for item in drives:
            letter, sep, folder = str(item).partition("=")
            if not sep:
                module.fail_json(msg="drives: %r is not LETTER=FOLDER" % (item,))
            pairs[letter] = folder
        drives = pairs
    if not isinstance(drives, dict):
        module.fail_json(msg="drives must be a dict or a list of LETTER=FOLDER strings")
    for letter, folder in drives.items():
        key = str(letter).rstrip(":").upper()
        if not re.fullmatch(r"[A-Z]", key) or key == "C":
            module.fail_json(msg="drives: %r is not a drive letter other than C" % (letter,))
        if not folder:
            module.fail_json(msg="drives: no folder for drive %s:" % key)
        mapping[key] = os.path.abspath(os.path.expanduser(str(folder)))
    env = {"IVRA_DRIVE_%s" % letter: folder for letter, folder in mapping.items()}
    env["IVRA_CURRENT_DRIVE"] = "C"
    return env


def main():
    module = AnsibleModule(
        argument_spec=dict(
            board=dict(type="path", required=True),
            drives=dict(type="raw"),
            utility_dir=dict(type="str", required=True),
            text_dir=dict(type="str", required=True),
            ppe_dir=dict(type="str"),
            state=dict(type="str", choices=["present", "absent"], default="present"),
            require_ppe=dict(type="bool", default=False),
            executable=dict(type="str", default="ivra-install"),
        ),
        required_if=[("state", "present", ("ppe_dir",))],
        supports_check_mode=True,
    )
    p = module.params
    if not os.path.isdir(p["board"]):
        module.fail_json(msg="board %s is not a folder" % p["board"])
    executable = p["executable"]
    if "/" not in executable:
        executable = module.get_bin_path(executable, required=True)

    # Each folder with "=", so that a value starting with "-" stays a folder.
    args = [executable, "--quiet", "--json", "--utility-dir=" + p["utility_dir"],
            "--text-dir=" + p["text_dir"]]
    if p["state"] == "absent":
        args.append("--uninstall")
    else:
        args.append("--ppe-dir=" + p["ppe_dir"])
        if p["require_ppe"]:
            args.append("--require-ppe")
    if module.check_mode:
        args.append("--dry-run")

    env = drive_variables(module, p["board"], p["drives"])
    rc, out, err = module.run_command(args, environ_update=env, cwd=p["board"])
    err_lines = [line for line in err.splitlines() if line.strip()]
    line = err_lines[-1] if err_lines else ""
    contract = None
    for candidate in reversed(out.splitlines()):
        if candidate.startswith("{"):
            try:
                contract = json.loads(candidate)
            except ValueError:
                contract = None
            break
    if contract is None:
        # A usage error or a program that is not ivra-install: no contract.
        module.fail_json(msg=line or "ivra-install gave no outcome", rc=rc, stdout=out,
                         stderr=err, cmd=args)

    result = {key: contract.get(key) for key in CONTRACT}
    result["line"] = line
    result["changed"] = contract.get("outcome") == "changed"
    entry = contract.get("entry") or {}
    if module._diff:
        header = "entry 418 of %s\\pcbtext" % p["text_dir"].rstrip("\\")
        result["diff"] = {
            "before_header": header,
            "after_header": header,
            "before": "" if entry.get("before") is None else entry["before"] + "\n",
            "after": "" if entry.get("after") is None else entry["after"] + "\n",
        }
    if contract.get("outcome") == "failed":
        result["changed"] = False
        module.fail_json(msg=line, rc=rc, **result)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
