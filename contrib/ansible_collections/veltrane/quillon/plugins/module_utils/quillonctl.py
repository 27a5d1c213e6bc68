# -*- coding: utf-8 -*-
# Copyright (c) 2026 The Quillon authors
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
#
# What both modules share: the options of a file a task makes, finding
# quillonctl, the file a check reads, running it so that any status not allowed fails the task
# with quillonctl's own words, and giving a made file its attributes.

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import contextlib
import os
import shutil
import tempfile

MADE_FILE_OPTIONS = dict(
    mode=dict(type="raw"),
    owner=dict(type="str"),
    group=dict(type="str"),
    quillonctl=dict(type="path", default="quillonctl"),
)


def find_quillonctl(module):
    """The quillonctl to run: a path as given, else the one on PATH."""
    quillonctl = module.params["quillonctl"]
    if os.sep in quillonctl:
        if not os.access(quillonctl, os.X_OK):
            module.fail_json(msg="quillonctl is not at %s: install the quillon "
                             "package there, or give its path in the "
                             "quillonctl option" % quillonctl)
        return quillonctl
    found = module.get_bin_path(quillonctl)
    if found is None:
        module.fail_json(msg="%s is not on this host's PATH: install the "
                         "quillon package, or give its path in the "
                         "quillonctl option" % quillonctl)
    return found


def run(module, args, allowed=(0,)):
    """Runs quillonctl; a status not allowed fails the task."""
    rc, out, err = module.run_command(args)
    if rc not in allowed:
        module.fail_json(msg=err.strip() or
                         "quillonctl ended with status %d" % rc,
                         rc=rc, stdout=out, stderr=err, cmd=args)
    return rc, out


@contextlib.contextmanager
def path_to_read(module):
    """The data file; or, in check mode where its folder is not there yet
    (a task before this one would make it), a stand-in in an empty folder,
    so that the dry run plans as for a new file instead of failing."""
    path = module.params["path"]
    if not module.check_mode or os.path.isdir(os.path.dirname(path) or "."):
        yield path
        return
    folder = tempfile.mkdtemp(prefix="quillon-check-")
    try:
        yield os.path.join(folder, os.path.basename(path))
    finally:
        shutil.rmtree(folder)


def give_attributes(module, made, changed):
    """Gives a file the task made the mode, owner and group asked for; a
    file that was there keeps its own."""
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
