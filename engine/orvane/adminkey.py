"""The administrator's key of an engine started without a token.

Observing such an engine needs no key, but administering its sharing (the read keys it issues and
the servers linked into it) does. At the first start the engine makes a random key and keeps it in
"admin.key" of the data folder, a file that only its owner may read or write; later starts read it
back. The key itself is never logged: the log names the file.
"""

import logging
import os
import secrets

from .privatefile import write_private

FILE_NAME = "admin.key"
PREFIX = "orva_"
MAX_LENGTH = 512
LOGGER = logging.getLogger("orvane")


def new_key():
    return PREFIX + secrets.token_urlsafe(32)


def _usable(text):
    return 0 < len(text) <= MAX_LENGTH and all(33 <= ord(c) <= 126 for c in text)


def _read(path):
    """The key kept at `path`; None when there is no file or it holds no usable key. Raises OSError
    when the file is there but cannot be read (or is not a plain file)."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK)
    except FileNotFoundError:
        return None
    with os.fdopen(fd, "rb") as stream:
        status = os.fstat(stream.fileno())
        if not (status.st_mode & 0o170000 == 0o100000):
            raise OSError("not a plain file")
        if status.st_mode & 0o077:
            os.fchmod(stream.fileno(), 0o600)
        text = stream.read(MAX_LENGTH + 2).decode("utf-8", "replace").strip()
    return text if _usable(text) else None


def _write(path, key, replace):
    """Writes `key` to `path` in full before it appears there. Without `replace`, a key another
    start wrote meanwhile wins (FileExistsError)."""
    write_private(path, key + "\n", replace)


def load_or_create(data_dir):
    """(key, path, kept): the key kept in the data folder, made there when there is none. When the
    file cannot be read or written, a key for this run alone is made (`kept` False) and the reason
    is logged, so that the engine still serves everything but the administration of its sharing."""
    path = os.path.join(data_dir, FILE_NAME)
    try:
        key = _read(path)
        if key is not None:
            return key, path, True
        replace = os.path.lexists(path)
        if replace:
            LOGGER.warning("the administrator key file %s holds no usable key; a new key replaces it", path)
        key = new_key()
        try:
            _write(path, key, replace)
        except FileExistsError:
            key = _read(path)
            if key is None:
                raise OSError("the file written by another start holds no usable key")
        LOGGER.info("a new administrator key was made in %s", path)
        return key, path, True
    except OSError as error:
        LOGGER.error("the administrator key file %s cannot be used (%s); sharing cannot be administered "
                     "until it is readable by this user", path, error.strerror or error)
        return new_key(), path, False
