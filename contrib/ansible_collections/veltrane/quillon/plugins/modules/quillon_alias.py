#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright (c) 2026 The Quillon authors
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
#
# One user of a Veltrane alias data file, present or absent, through
# quillonctl: present is `quillonctl ensure`, absent `quillonctl delete
# --missing-ok`; check mode asks the same with --dry-run (or find), so
# what is reported is what quillonctl itself decides.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r"""
module: quillon_alias
short_description: One user of a Veltrane alias data file
description:
  - Makes the record of a real name and alias hold the values given, or
    removes the record of a user, through quillonctl, under the data file's
    own locks and journal.
  - Names are looked up whole, as quillonctl normalises them (upper case,
    trailing blanks removed, never cut).
  - Reports changed only when the file changes.
  - A damaged data file (bytes after its last whole record, or another fault
    that C(quillonctl repair) mends) fails the task and is left as it is.
author:
  - Quillon developers (@quillon)
version_added: 1.0.0
extends_documentation_fragment:
  - ansible.builtin.action_common_attributes
  - veltrane.quillon.made_file
attributes:
  check_mode:
    support: full
  diff_mode:
    support: full
  platform:
    platforms: posix
options:
  path:
    description:
      - The alias data file. It is made when missing and a user is added.
    type: path
    required: true
  real_name:
    description:
      - The user's real name.
      - Needed with C(state=present); with C(state=absent), one of
        C(real_name) and C(alias).
    type: str
  alias:
    description:
      - The user's alias.
      - Needed with C(state=present); with C(state=absent), one of
        C(real_name) and C(alias).
    type: str
  sec:
    description:
      - Sec, 0 to 255.
      - Not given, a new record gets 0 and a record there keeps its own.
    type: int
  exp:
    description:
      - Exp, one character.
      - Not given, a new record gets N and a record there keeps its own.
    type: str
  state:
    description:
      - C(present) makes the record of C(real_name) and C(alias) hold the
        values given.
      - C(absent) removes the record that carries both names when both are
        given, else the record that carries the one given.
    type: str
    choices: [present, absent]
    default: present
"""

EXAMPLES = r"""
- name: Jane Doe is JDOE, with Sec 3
  veltrane.quillon.quillon_alias:
    path: /srv/veltrane/aliases.dat
    real_name: Jane Doe
    alias: jdoe
    sec: 3
    mode: "0640"

- name: Max Rowe is gone
  veltrane.quillon.quillon_alias:
    path: /srv/veltrane/aliases.dat
    real_name: Max Rowe
    state: absent
"""

RETURN = r"""
msg:
  description: What the task did, and by which name it found the record.
  returned: always
  type: str
  sample: removed record 2, found by real_name and alias
before:
  description: The record before the task, as quillonctl's JSON; null when
    there was none.
  returned: always
  type: dict
  sample: {"record": 2, "real_name": "MAX ROWE", "alias": "MR", "sec": 3,
           "exp": "Y"}
after:
  description: The record after the task, as quillonctl's JSON; null when
    there is none.
  returned: always
  type: dict
  sample: {"record": 3, "real_name": "JANE DOE", "alias": "JDOE", "sec": 3,
           "exp": "N"}
"""

import json
import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.veltrane.quillon.plugins.module_utils.quillonctl import (
    MADE_FILE_OPTIONS, find_quillonctl, give_attributes, path_to_read, run)


def record_text(record):
    if record is None:
        return ""
    return "%(real_name)s | %(alias)s | Sec %(sec)s | Exp %(exp)s\n" % record


def find(module, quillonctl, name):
    """The record that carries name, as quillonctl's JSON, or None."""
    rc, out = run(module, [quillonctl, "find", module.params["path"], name,
                           "--format", "json"], allowed=(0, 1))
    return json.loads(out) if rc == 0 else None


def present(module, quillonctl):
    p = module.params
    if not p["real_name"] or not p["alias"]:
        module.fail_json(msg="state=present needs real_name and alias")
    args = [p["real_name"], p["alias"], "--format", "json"]
    if p["sec"] is not None:
        args += ["--sec", str(p["sec"])]
    if p["exp"] is not None:
        args += ["--exp", p["exp"]]
    if module.check_mode:
        args.append("--dry-run")
    with path_to_read(module) as read:
        dummy, out = run(module, [quillonctl, "ensure", read] + args)
    said = json.loads(out)
    after = said["after"]
    if said["before"] is None:
        msg = "added record %d" % after["record"]
    elif said["changed"]:
        msg = "updated record %d" % after["record"]
    else:
        msg = "record %d holds the values already" % after["record"]
    if module.check_mode and said["changed"]:
        msg = "would have " + msg
    return said["changed"], said["before"], after, msg


def absent(module, quillonctl):
    p = module.params
    name = p["real_name"] or p["alias"]
    if not name:
        module.fail_json(msg="state=absent needs real_name or alias")
    used = "real_name" if p["real_name"] else "alias"
    if p["real_name"] and p["alias"]:
        used = "real_name and alias"
    if not os.path.exists(p["path"]):
        return False, None, None, "no file, so no record carries %s" % used
    # find ends with 1, writing nothing, when no record carries the name.
    # With both names, only the record that carries both goes.
    before = find(module, quillonctl, name)
    if before is not None and p["real_name"] and p["alias"]:
        other = find(module, quillonctl, p["alias"])
        if other is None or other["record"] != before["record"]:
            before = None
    if before is None:
        return False, None, None, "no record carries %s" % used
    if module.check_mode:
        return (True, before, None,
                "would have removed record %d, found by %s"
                % (before["record"], used))
    # delete prints the record it removed, and nothing when none is there
    # (another program may have removed it since).
    dummy, out = run(module, [quillonctl, "delete", p["path"], name,
                              "--missing-ok"])
    if not out.strip():
        return False, None, None, "no record carries %s" % used
    return (True, before, None,
            "removed record %d, found by %s" % (before["record"], used))


def main():
    argument_spec = dict(
        path=dict(type="path", required=True),
        real_name=dict(type="str"),
        alias=dict(type="str"),
        sec=dict(type="int"),
        exp=dict(type="str"),
        state=dict(type="str", default="present",
                   choices=["present", "absent"]),
    )
    argument_spec.update(MADE_FILE_OPTIONS)
    module = AnsibleModule(argument_spec=argument_spec,
                           supports_check_mode=True)
    quillonctl = find_quillonctl(module)
    existed = os.path.exists(module.params["path"])
    if module.params["state"] == "present":
        changed, before, after, msg = present(module, quillonctl)
    else:
        changed, before, after, msg = absent(module, quillonctl)
    made = not existed and os.path.exists(module.params["path"])
    changed = give_attributes(module, made, changed)
    result = dict(changed=changed, before=before, after=after, msg=msg)
    if module._diff:
        result["diff"] = dict(before=record_text(before),
                              after=record_text(after),
                              before_header=module.params["path"],
                              after_header=module.params["path"])
    module.exit_json(**result)


if __name__ == "__main__":
    main()
