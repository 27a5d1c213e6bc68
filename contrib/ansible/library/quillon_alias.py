#!/usr/bin/python3
# One user of a Veltrane alias data file, present or absent, through
# quillonctl: present is `quillonctl ensure`, absent `quillonctl delete
# --missing-ok`; check mode asks the same with --dry-run (or find), so
# what is reported is what quillonctl itself decides.

DOCUMENTATION = r"""
module: quillon_alias
short_description: One user of a Veltrane alias data file
description:
  - Makes the record of a real name and alias hold the values given, or
    removes the record that carries a name, through quillonctl, under the
    file's own locks and journal.
  - Reports changed only when the file changes; supports check mode and
    diff mode.
options:
  path:
    description: The alias data file. Made when missing and a user is added.
    type: path
    required: true
  real_name:
    description: The user's real name, as quillonctl normalises it.
    type: str
  alias:
    description: The user's alias. Needed with state=present.
    type: str
  sec:
    description: Sec, 0 to 255. Not given, a new record gets 0 and one there keeps its own.
    type: int
  exp:
    description: Exp, one character. Not given, a new record gets N and one there keeps its own.
    type: str
  state:
    description: present, or absent (the record that carries both names when both are given, else the one that carries the name given, is removed).
    type: str
    choices: [present, absent]
    default: present
  mode:
    description: The mode of a file the task makes; a file there keeps its own.
    type: raw
  owner:
    description: The owner of a file the task makes.
    type: str
  group:
    description: The group of a file the task makes.
    type: str
  quillonctl:
    description: The quillonctl to run.
    type: path
    default: quillonctl
"""

EXAMPLES = r"""
- name: Jane Doe is JDOE, with Sec 3
  quillon_alias:
    path: /srv/veltrane/aliases.dat
    real_name: Jane Doe
    alias: jdoe
    sec: 3

- name: Max Rowe is gone
  quillon_alias:
    path: /srv/veltrane/aliases.dat
    real_name: Max Rowe
    state: absent
"""

RETURN = r"""
msg:
  description: What the task did, and by which name it found the record.
  returned: always
  type: str
before:
  description: The record before, as quillonctl's JSON, or null.
  returned: always
  type: dict
after:
  description: The record after, as quillonctl's JSON, or null.
  returned: always
  type: dict
"""

import json
import os

from ansible.module_utils.basic import AnsibleModule


def record_text(record):
    if record is None:
        return ""
    return "%(real_name)s | %(alias)s | Sec %(sec)s | Exp %(exp)s\n" % record


def run(module, args, allowed=(0,)):
    """Runs quillonctl; any status but those allowed fails the task."""
    rc, out, err = module.run_command(args)
    if rc not in allowed:
        module.fail_json(msg=err.strip() or "quillonctl ended with status %d" % rc,
                         rc=rc, stdout=out, stderr=err, cmd=args)
    return rc, out


def find(module, quillonctl, name):
    """The record that carries name, as quillonctl's JSON, or None."""
    p = module.params
    rc, out = run(module, [quillonctl, "find", p["path"], name,
                           "--format", "json"], allowed=(0, 1))
    return json.loads(out) if rc == 0 else None


def present(module, quillonctl):
    p = module.params
    if not p["real_name"] or not p["alias"]:
        module.fail_json(msg="state=present needs real_name and alias")
    args = [quillonctl, "ensure", p["path"], p["real_name"], p["alias"],
            "--format", "json"]
    if p["sec"] is not None:
        args += ["--sec", str(p["sec"])]
    if p["exp"] is not None:
        args += ["--exp", p["exp"]]
    if module.check_mode:
        args.append("--dry-run")
    _, out = run(module, args)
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
    used = "real_name" if p["real_name"] else "alias"
    if not name:
        module.fail_json(msg="state=absent needs real_name or alias")
    if not os.path.exists(p["path"]):
        return False, None, None, "no file, so no record carries %s" % used
    # find ends with 1, writing nothing, when no record carries the name.
    before = find(module, quillonctl, name)
    if before is None:
        return False, None, None, "no record carries %s" % used
    # Both names given: only the record that carries both goes.
    if p["real_name"] and p["alias"]:
        other = find(module, quillonctl, p["alias"])
        if other is None or other["record"] != before["record"]:
            return (False, None, None,
                    "no record carries both real_name and alias")
        used = "real_name and alias"
    if module.check_mode:
        return (True, before, None,
                "would have removed record %d, found by %s"
                % (before["record"], used))
    # delete prints the record it removed, and nothing when none is there
    # (another program may have removed it since).
    _, out = run(module, [quillonctl, "delete", p["path"], name,
                          "--missing-ok"])
    if not out.strip():
        return False, None, None, "no record carries %s" % used
    return (True, before, None,
            "removed record %d, found by %s" % (before["record"], used))


def give_attributes(module, made, changed):
    """Gives a file the task made the mode, owner and group asked for."""
    if not made or module.check_mode:
        return changed
    p = module.params
    if p["mode"] is not None:
        changed = module.set_mode_if_different(p["path"], p["mode"], changed)
    if p["owner"] is not None:
        changed = module.set_owner_if_different(p["path"], p["owner"], changed)
    if p["group"] is not None:
        changed = module.set_group_if_different(p["path"], p["group"], changed)
    return changed


def main():
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type="path", required=True),
            real_name=dict(type="str"),
            alias=dict(type="str"),
            sec=dict(type="int"),
            exp=dict(type="str"),
            state=dict(type="str", default="present",
                       choices=["present", "absent"]),
            mode=dict(type="raw"),
            owner=dict(type="str"),
            group=dict(type="str"),
            quillonctl=dict(type="path", default="quillonctl"),
        ),
        supports_check_mode=True,
    )
    quillonctl = module.params["quillonctl"]
    if os.sep not in quillonctl:
        quillonctl = module.get_bin_path(quillonctl, required=True)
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
