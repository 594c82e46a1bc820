"""The engine's log: lines appended to logs/engine.out of the data folder.

When the process was started with its output already going to that file (as the application's
launcher does), lines go to standard error only, so that nothing is written twice.
"""

import logging
import os
import sys

LOGGER_NAME = "orvane"


def _same_file(stream, path):
    try:
        a = os.fstat(stream.fileno())
        b = os.stat(path)
    except (OSError, ValueError, AttributeError):
        return False
    return (a.st_dev, a.st_ino) == (b.st_dev, b.st_ino)


def setup(data_dir):
    logs = os.path.join(data_dir, "logs")
    os.makedirs(logs, exist_ok=True)
    path = os.path.join(logs, "engine.out")
    if not os.path.exists(path):
        fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
        os.close(fd)
    logger = logging.getLogger(LOGGER_NAME)
    logger.setLevel(logging.INFO)
    logger.propagate = False
    for handler in list(logger.handlers):
        logger.removeHandler(handler)
    formatter = logging.Formatter("%(asctime)s %(levelname)s %(message)s")
    stderr = logging.StreamHandler(sys.stderr)
    stderr.setFormatter(formatter)
    logger.addHandler(stderr)
    if not (_same_file(sys.stderr, path) or _same_file(sys.stdout, path)):
        file_handler = logging.FileHandler(path, mode="a", encoding="utf-8")
        file_handler.setFormatter(formatter)
        logger.addHandler(file_handler)
    return logger


def get():
    return logging.getLogger(LOGGER_NAME)
