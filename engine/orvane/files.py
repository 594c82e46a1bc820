"""Answers that send a file, with Content-Length and single byte ranges."""

import os
import re

from .routing import ApiError, StreamResponse

_RANGE = re.compile(r"^bytes=(\d*)-(\d*)$")
CHUNK = 256 * 1024


def parse_range(header, size):
    """(start, end) inclusive for a single "bytes=" range, None for the whole file; raises 416."""
    if not header:
        return None
    match = _RANGE.match(header.strip())
    if not match or (match.group(1) == "" and match.group(2) == ""):
        return None  # forms we do not serve (several ranges) get the whole file
    first, last = match.group(1), match.group(2)
    if first == "":
        length = int(last)
        if length == 0:
            raise ApiError(416, "range_not_satisfiable", "Intervalo de bytes inválido.",
                           headers={"Content-Range": "bytes */%d" % size})
        return max(0, size - length), size - 1
    start = int(first)
    end = int(last) if last else size - 1
    if start >= size or end < start:
        raise ApiError(416, "range_not_satisfiable", "Intervalo de bytes inválido.",
                       headers={"Content-Range": "bytes */%d" % size})
    return start, min(end, size - 1)


def file_response(path, content_type, range_header=None):
    size = os.path.getsize(path)
    span = parse_range(range_header, size)

    def write(handler):
        start, end = span if span else (0, size - 1)
        length = end - start + 1 if size else 0
        handler.send_response(206 if span else 200)
        handler.send_header("Content-Type", content_type)
        handler.send_header("Content-Length", str(length))
        handler.send_header("Accept-Ranges", "bytes")
        handler.send_header("Cache-Control", "no-store")
        if span:
            handler.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
        handler.end_headers()
        if handler.command == "HEAD" or length == 0:
            return
        with open(path, "rb") as source:
            source.seek(start)
            remaining = length
            while remaining > 0:
                block = source.read(min(CHUNK, remaining))
                if not block:
                    break
                handler.wfile.write(block)
                remaining -= len(block)

    return StreamResponse(write)
