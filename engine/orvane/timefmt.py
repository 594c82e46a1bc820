"""Time and JSON text helpers shared by the whole engine."""

import datetime as _dt
import json

UTC = _dt.timezone.utc


def utc_now():
    return _dt.datetime.now(UTC)


def iso(moment):
    """ISO-8601 text in UTC with millisecond precision and a trailing Z."""
    if moment.tzinfo is None:
        moment = moment.replace(tzinfo=UTC)
    moment = moment.astimezone(UTC)
    return moment.strftime("%Y-%m-%dT%H:%M:%S.") + "%03dZ" % (moment.microsecond // 1000)


def now_iso():
    return iso(utc_now())


def local_clock(moment, pattern):
    """`moment` written with `pattern` in the machine's current time zone, where the operator reads
    clock times."""
    if moment.tzinfo is None:
        moment = moment.replace(tzinfo=UTC)
    return moment.astimezone().strftime(pattern)


def parse_iso(text):
    if not isinstance(text, str) or not text:
        return None
    try:
        return _dt.datetime.fromisoformat(text.replace("Z", "+00:00"))
    except ValueError:
        return None


def dumps(value):
    """Compact UTF-8 JSON, the form of every answer and stream message."""
    return json.dumps(value, ensure_ascii=False, separators=(",", ":"), allow_nan=False)
