# SPDX-License-Identifier: GPL-3.0-or-later
"""The command log of zarn-sim (--log FILE), shared by the zarnctl tests."""


def commands(log):
    """The commands the simulated instrument received so far, in order."""
    try:
        with open(log) as f:
            return f.read().split()
    except FileNotFoundError:
        return []
