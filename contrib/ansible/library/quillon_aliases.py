#!/usr/bin/python3
# The whole list of a Veltrane alias data file, as a source says it,
# through `quillonctl apply`: its dry run is the plan (and the diff), and
# the apply itself is made only when the plan changes something.

DOCUMENTATION = r"""
module: quillon_aliases
short_description: The users of a Veltrane alias data file, from a list
description:
  - Makes the file hold every user of src (or of users), added or updated,
    and with prune no other, as one journalled change of quillonctl apply;
    the order of the records there is kept.
  - Only what the list gives changes; a sec or exp column that is absent,
    or a cell that is empty, leaves a record's own value, and a new user
    takes Sec 0 and Exp N.
  - Reports changed only when the file changes; supports check mode and
    diff mode (the records before and after, a line each).
options:
  path:
    description: The alias data file. Made when missing.
    type: path
    required: true
  src:
    description: The users, on the managed host, as quillonctl import reads them. One of src and users.
    type: path
  users:
    description: The users themselves, each with real_name and alias, and sec and exp if wanted. One of src and users.
    type: list
    elements: dict
  format:
    description: The format of src.
    type: str
    choices: [csv, json]
    default: csv
  prune:
    description: Delete every record that is not a user of the list.
    type: bool
    default: false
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
- name: The list of every machine
  quillon_aliases:
    path: /srv/veltrane/aliases.dat
    src: /etc/veltrane/users.csv
    prune: true

- name: Two users, given in the task
  quillon_aliases:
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
plan:
  description: What the apply adds (+), updates (~) and deletes (-).
  returned: always
  type: list
summary:
  description: quillonctl's summary line of the apply, or of its dry run.
  returned: always
  type: str
"""

import json
import os
import tempfile

from ansible.module_utils.basic import AnsibleModule

DRY_RUN_WORDS = "; nothing written (--dry-run)"


def apply(module, quillonctl, source, fmt, dry_run):
    p = module.params
    args = [quillonctl, "apply", p["path"], source, "--format", fmt]
    if p["prune"]:
        args.append("--prune")
    if dry_run:
        args.append("--dry-run")
    rc, out, err = module.run_command(args)
    if rc != 0:
        module.fail_json(msg=err.strip() or "quillonctl ended with status %d" % rc,
                         rc=rc, stdout=out, stderr=err, cmd=args)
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
    return "".join(l + "\n" for l in before), "".join(l + "\n" for l in after)


def inline_source(module):
    """The users of the task as JSON Lines in a file of their own."""
    handle, name = tempfile.mkstemp(prefix="quillon-users-", suffix=".json")
    with os.fdopen(handle, "w") as out:
        for user in module.params["users"]:
            if not user.get("real_name") or not user.get("alias"):
                os.unlink(name)
                module.fail_json(msg="each of users needs real_name and alias")
            out.write(json.dumps({k: user[k] for k in
                                  ("real_name", "alias", "sec", "exp")
                                  if user.get(k) is not None}) + "\n")
    return name


def give_attributes(module, made, changed):
    """Gives a file the task made the mode, owner and group asked for."""
    if not made or module.check_mode:
        return changed
    p = module.params
    path = p["path"]
    if p["mode"] is not None:
        changed = module.set_mode_if_different(path, p["mode"], changed)
    if p["owner"] is not None:
        changed = module.set_owner_if_different(path, p["owner"], changed)
    if p["group"] is not None:
        changed = module.set_group_if_different(path, p["group"], changed)
    return changed


def main():
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type="path", required=True),
            src=dict(type="path"),
            users=dict(type="list", elements="dict"),
            format=dict(type="str", default="csv", choices=["csv", "json"]),
            prune=dict(type="bool", default=False),
            mode=dict(type="raw"),
            owner=dict(type="str"),
            group=dict(type="str"),
            quillonctl=dict(type="path", default="quillonctl"),
        ),
        required_one_of=[["src", "users"]],
        mutually_exclusive=[["src", "users"]],
        supports_check_mode=True,
    )
    quillonctl = module.params["quillonctl"]
    if os.sep not in quillonctl:
        quillonctl = module.get_bin_path(quillonctl, required=True)
    existed = os.path.exists(module.params["path"])
    inline = module.params["users"] is not None
    source = inline_source(module) if inline else module.params["src"]
    fmt = "json" if inline else module.params["format"]
    try:
        plan, summary = apply(module, quillonctl, source, fmt, True)
        changed = bool(plan)
        if changed and not module.check_mode:
            _, summary = apply(module, quillonctl, source, fmt, False)
    finally:
        if inline:
            os.unlink(source)
    if not module.check_mode and summary.endswith(DRY_RUN_WORDS):
        summary = summary[:-len(DRY_RUN_WORDS)]
    made = not existed and os.path.exists(module.params["path"])
    changed = give_attributes(module, made, changed)
    result = dict(changed=changed, plan=plan, summary=summary, msg=summary)
    if module._diff and plan:
        before, after = diff_of(plan)
        result["diff"] = dict(before=before, after=after,
                              before_header=module.params["path"],
                              after_header=module.params["path"])
    module.exit_json(**result)


if __name__ == "__main__":
    main()
