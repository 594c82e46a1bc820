"""Files only their owner may read, written whole before they appear under their name."""

import os


def write_private(path, text, replace=True):
    """Writes `text` to `path` (mode 0600) through a temporary file beside it, so that a reader
    never sees half of it and no link is followed. With `replace` an existing file is replaced;
    without it a file that appeared meanwhile wins (FileExistsError)."""
    temporary = "%s.%d.tmp" % (path, os.getpid())
    try:
        os.remove(temporary)
    except FileNotFoundError:
        pass
    fd = os.open(temporary, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW, 0o600)
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as stream:
            stream.write(text)
            stream.flush()
            os.fsync(stream.fileno())
        if replace:
            os.replace(temporary, path)
        else:
            os.link(temporary, path)
    finally:
        try:
            os.remove(temporary)
        except FileNotFoundError:
            pass
