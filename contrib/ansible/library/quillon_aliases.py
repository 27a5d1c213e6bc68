#!/usr/bin/python3
# The whole list of a Veltrane alias data file, as a source says it,
# through `quillonctl apply`: its dry run is the plan (and the diff), and
# the apply itself is made only when the plan changes something.

DOCUMENTATION = r"""
module: quillon_aliases
short_description: The users of a Veltrane alias data file, from a list
description:
  - Makes the file hold every user of src, added or updated, and with
    prune no other, as one journalled change of quillonctl apply; the
    order of the records there is kept.
  - Only what src gives changes; a sec or exp column that is absent, or a
    cell that is empty, leaves a record's own value, and a new user takes
    Sec 0 and Exp N.
  - Reports changed only when the file changes; supports check mode and
    diff mode (the plan, a line for each record added, updated or deleted).
options:
  path:
    description: The alias data file. Made when missing.
    type: path
    required: true
  src:
    description: The users, on the managed host, as quillonctl import reads them.
    type: path
    required: true
  format:
    description: The format of src.
    type: str
    choices: [csv, json]
    default: csv
  prune:
    description: Delete every record that is not a user of src.
    type: bool
    default: false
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
"""

RETURN = r"""
plan:
  description: What the apply adds (+), updates (~) and deletes (-).
  returned: always
  type: list
summary:
  description: quillonctl's summary line of the apply, or of its dry run.
  returned: always
  type: str
"""

import os

from ansible.module_utils.basic import AnsibleModule


def apply(module, quillonctl, dry_run):
    p = module.params
    args = [quillonctl, "apply", p["path"], p["src"], "--format", p["format"]]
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


def main():
    module = AnsibleModule(
        argument_spec=dict(
            path=dict(type="path", required=True),
            src=dict(type="path", required=True),
            format=dict(type="str", default="csv", choices=["csv", "json"]),
            prune=dict(type="bool", default=False),
            quillonctl=dict(type="path", default="quillonctl"),
        ),
        supports_check_mode=True,
    )
    quillonctl = module.params["quillonctl"]
    if os.sep not in quillonctl:
        quillonctl = module.get_bin_path(quillonctl, required=True)
    plan, summary = apply(module, quillonctl, True)
    changed = bool(plan)
    if changed and not module.check_mode:
        _, summary = apply(module, quillonctl, False)
    result = dict(changed=changed, plan=plan, summary=summary)
    if module._diff and changed:
        result["diff"] = dict(prepared="\n".join(plan) + "\n")
    module.exit_json(**result)


if __name__ == "__main__":
    main()
