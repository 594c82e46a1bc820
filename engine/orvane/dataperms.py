"""The data folder is its owner's alone: the catalogue, the sources with their addresses, the
keyframes and the log are no other account's to read. The engine runs with a umask of 077, so that
what it writes is made so; what an earlier run or another program left wider is narrowed at start."""

import os
import stat

UMASK = 0o077


def narrow(data_dir):
    """Takes the group's and others' rights from the data folder and everything in it (links are
    neither followed nor changed). Returns how many entries were narrowed."""
    narrowed = 0

    def strip(path):
        nonlocal narrowed
        try:
            mode = os.lstat(path).st_mode
        except OSError:
            return
        if stat.S_ISLNK(mode) or not mode & 0o077:
            return
        try:
            os.chmod(path, stat.S_IMODE(mode) & ~0o077, follow_symlinks=False)
            narrowed += 1
        except OSError:
            pass

    strip(data_dir)
    for folder, folders, files in os.walk(data_dir):
        for name in folders + files:
            strip(os.path.join(folder, name))
    return narrowed
