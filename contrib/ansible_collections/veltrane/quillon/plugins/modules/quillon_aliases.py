#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (c) 2026 The Quillon authors
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
#
# The whole list of a Veltrane alias data file, as a source says it,
# through `quillonctl apply`: its dry run is the plan (and the diff), and
# the apply itself is made only when the plan changes something.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r"""
module: quillon_aliases
short_description: The users of a Veltrane alias data file, from a list
description:
  - Makes the data file hold every user of C(src) or C(users), added or
    updated, and with C(prune) no other, as one journalled change of
    C(quillonctl apply). The order of the records there is kept.
  - Only what the list gives changes. A sec or exp column that is absent,
    or a cell that is empty, leaves a record's own value; a new user takes
    Sec 0 and Exp N.
  - Reports changed only when the file changes.
  - A damaged data file, or a list with a bad row, fails the task before
    anything is written.
author:
  - Quillon developers (@quillon)
version_added: 1.0.0
extends_documentation_fragment:
  - ansible.builtin.action_common_attributes
  - veltrane.quillon.made_file
attributes:
  check_mode:
    support: full
    details:
      - A C(src) that is not on the host yet (a task of the same play would
        copy it) is reported as a change that would be made, with no plan.
  diff_mode:
    support: full
    details:
      - The records the plan touches, a line each, before and after.
  platform:
    platforms: posix
options:
  path:
    description:
      - The alias data file. It is made when missing.
    type: path
    required: true
  src:
    description:
      - The list, a file on the managed host that C(quillonctl import) reads.
      - One of C(src) and C(users).
    type: path
  users:
    description:
      - The list itself, given in the task. Check mode sees it as it is.
      - One of C(src) and C(users).
    type: list
    elements: dict
    suboptions:
      real_name:
        description: The user's real name.
        type: str
        required: true
      alias:
        description: The user's alias.
        type: str
        required: true
      sec:
        description: Sec, 0 to 255; not given, as for an empty cell.
        type: int
      exp:
        description: Exp, one character; not given, as for an empty cell.
        type: str
  format:
    description:
      - The format of C(src).
    type: str
    choices: [csv, json]
    default: csv
  prune:
    description:
      - Delete every record whose user is not in the list.
    type: bool
    default: false
"""

EXAMPLES = r"""
- name: The list of every machine
  veltrane.quillon.quillon_aliases:
    path: /srv/veltrane/aliases.dat
    src: /etc/veltrane/users.csv
    prune: true

- name: Two users, given in the task
  veltrane.quillon.quillon_aliases:
    path: /srv/veltrane/aliases.dat
    users:
      - {real_name: Ann Lee, alias: al}
      - {real_name: Max Rowe, alias: mr, sec: 3}
    mode: "0640"
"""

RETURN = r"""
msg:
  description: What the task did, as quillonctl says it.
  returned: always
  type: str
  sample: "/srv/veltrane/aliases.dat: 2 added, 0 updated, 0 deleted,
    0 unchanged (0 -> 2 records)"
plan:
  description: What the apply adds (+), updates (~ before and ~ after) and
    deletes (-), a line each.
  returned: always
  type: list
  elements: str
  sample: ["+ #1    R: ANN LEE                    A: AL                         Sec:0   Exp:N"]
summary:
  description: quillonctl's summary line of the apply, or of its dry run.
  returned: always
  type: str
  sample: "/srv/veltrane/aliases.dat: 2 added, 0 updated, 0 deleted,
    0 unchanged (0 -> 2 records)"
"""

import json
import os
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.veltrane.quillon.plugins.module_utils.quillonctl import (
    MADE_FILE_OPTIONS, find_quillonctl, give_attributes, path_to_read, run)

DRY_RUN_WORDS = "; nothing written (--dry-run)"


def apply(module, quillonctl, path, source, fmt, dry_run):
    p = module.params
    args = [quillonctl, "apply", path, source, "--format", fmt]
    if p["prune"]:
        args.append("--prune")
    if dry_run:
        args.append("--dry-run")
    dummy, out = run(module, args)
    lines = out.splitlines()
    return lines[:-1], lines[-1] if lines else ""


def diff_of(plan):
    """The records the plan touches, as they are before and after."""
    before, after = [], []
    for line in plan:
        if line.startswith("~ before: "):
            before.append(line[len("~ before: "):])
        elif line.startswith("~ after:  "):
            after.append(line[len("~ after:  "):])
        elif line.startswith("+ "):
            after.append(line[2:])
        elif line.startswith("- "):
            before.append(line[2:])
    return ("".join(line + "\n" for line in before),
            "".join(line + "\n" for line in after))


def inline_source(module):
    """The users of the task as JSON Lines in a file of their own."""
    handle, name = tempfile.mkstemp(prefix="quillon-users-", suffix=".json")
    with os.fdopen(handle, "w") as out:
        for user in module.params["users"]:
            out.write(json.dumps(dict((k, user[k]) for k in
                                      ("real_name", "alias", "sec", "exp")
                                      if user.get(k) is not None)) + "\n")
    return name


def plan_of(module, quillonctl):
    """The plan and summary of the apply, made too unless in check mode."""
    p = module.params
    if p["users"] is None:
        if module.check_mode and not os.path.exists(p["src"]):
            return None, "%s is not there yet; it would be applied" % p["src"]
        return make(module, quillonctl, p["src"], p["format"])
    source = inline_source(module)
    try:
        return make(module, quillonctl, source, "json")
    finally:
        os.unlink(source)


def make(module, quillonctl, source, fmt):
    path = module.params["path"]
    with path_to_read(module) as read:
        plan, summary = apply(module, quillonctl, read, source, fmt, True)
        if summary.startswith(read):
            summary = path + summary[len(read):]
    if plan and not module.check_mode:
        dummy, summary = apply(module, quillonctl, path, source, fmt, False)
    if not module.check_mode and summary.endswith(DRY_RUN_WORDS):
        summary = summary[:-len(DRY_RUN_WORDS)]
    return plan, summary


def main():
    argument_spec = dict(
        path=dict(type="path", required=True),
        src=dict(type="path"),
        users=dict(type="list", elements="dict", options=dict(
            real_name=dict(type="str", required=True),
            alias=dict(type="str", required=True),
            sec=dict(type="int"),
            exp=dict(type="str"),
        )),
        format=dict(type="str", default="csv", choices=["csv", "json"]),
        prune=dict(type="bool", default=False),
    )
    argument_spec.update(MADE_FILE_OPTIONS)
    module = AnsibleModule(argument_spec=argument_spec,
                           required_one_of=[["src", "users"]],
                           mutually_exclusive=[["src", "users"]],
                           supports_check_mode=True)
    quillonctl = find_quillonctl(module)
    existed = os.path.exists(module.params["path"])
    plan, summary = plan_of(module, quillonctl)
    # No plan at all: check mode met a list that is not there yet.
    changed = plan is None or bool(plan)
    made = not existed and os.path.exists(module.params["path"])
    changed = give_attributes(module, made, changed)
    result = dict(changed=changed, plan=plan or [], summary=summary,
                  msg=summary)
    if module._diff and plan:
        before, after = diff_of(plan)
        result["diff"] = dict(before=before, after=after,
                              before_header=module.params["path"],
                              after_header=module.params["path"])
    module.exit_json(**result)


if __name__ == "__main__":
    main()
