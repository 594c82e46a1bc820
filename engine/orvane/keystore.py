"""The keys the engine must present again to others: the read keys of linked servers and the
language-model provider's key.

They are kept apart from the catalog, in "keys.json" of the data folder, a file that only its owner
may read or write; the file is replaced whole at each change and never logged or served. The read
keys this engine issues are not kept here: only their digests are (see auth).
"""

import json
import logging
import os
import threading

from .privatefile import write_private

FILE_NAME = "keys.json"
LOGGER = logging.getLogger("orvane")


class KeyStore:
    def __init__(self, data_dir):
        self.path = os.path.join(data_dir, FILE_NAME)
        self._lock = threading.Lock()
        self._keys = self._read()

    def _read(self):
        try:
            fd = os.open(self.path, os.O_RDONLY | os.O_NOFOLLOW)
        except FileNotFoundError:
            return {}
        except OSError as error:
            LOGGER.error("the key file cannot be opened: %s", error.strerror)
            return {}
        try:
            with os.fdopen(fd, "r", encoding="utf-8") as stream:
                if os.fstat(stream.fileno()).st_mode & 0o077:
                    os.fchmod(stream.fileno(), 0o600)
                value = json.load(stream)
        except (OSError, ValueError):
            LOGGER.error("the key file cannot be read; its keys are not used")
            return {}
        if not isinstance(value, dict):
            return {}
        return {k: v for k, v in value.items() if isinstance(k, str) and isinstance(v, str)}

    def get(self, name):
        with self._lock:
            return self._keys.get(name)

    def set(self, name, value):
        """Keeps `value` under `name`; None forgets it."""
        with self._lock:
            if value is None:
                if name not in self._keys:
                    return
                self._keys.pop(name)
            else:
                if self._keys.get(name) == value:
                    return
                self._keys[name] = value
            self._write_locked()

    def _write_locked(self):
        write_private(self.path, json.dumps(self._keys))
