# -*- coding: utf-8 -*-
# Copyright (c) 2026 The Quillon authors
# MIT License (see LICENSE or https://opensource.org/licenses/MIT)
#
# The options both modules take for the file a task makes, and the
# quillonctl they run.

from __future__ import absolute_import, division, print_function
__metaclass__ = type


class ModuleDocFragment(object):

    DOCUMENTATION = r"""
options:
  mode:
    description:
      - The mode of a data file the task makes, as for M(ansible.builtin.file).
      - A file that is there already keeps its own.
    type: raw
  owner:
    description:
      - The owner of a data file the task makes; a file there keeps its own.
    type: str
  group:
    description:
      - The group of a data file the task makes; a file there keeps its own.
    type: str
  quillonctl:
    description:
      - The quillonctl to run, by name on the host's PATH or by its path.
    type: path
    default: quillonctl
requirements:
  - quillonctl (the quillon package) on the managed host.
"""
