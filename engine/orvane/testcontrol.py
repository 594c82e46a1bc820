"""Test control: commands for tests, served under "/_test/" only when the engine runs with
--test-control. They need no token (they are how a test changes the token) and are never logged in
the request log they serve.

Every body is a JSON object; every answer is JSON. A rule's "path" is the request path without its
query, as the client sends it (for example "/api/v1/state"); "method" (optional) limits the rule to
one HTTP method; "times" (default 1) is how many matching requests the rule applies to, and 0 means
every request until /_test/reset. Rules are checked before the token, in this order: stall, hold,
delay, redirect, fail.

POST /_test/emit        {"event": "alert", "data": {...}}      sends one event-stream message; "data"
                        is any JSON value, or use "raw": "text" to send text as it is (for broken data).
                        Answer: {"ok": true, "subscribers": n}.
POST /_test/fail        {"path", "method"?, "status", "body"?, "content_type"?, "headers"?, "times"?}
                        answers the matching requests with that status and raw body text ("body", default
                        empty; "content_type" default "application/json"; "headers" extra answer headers).
POST /_test/delay       {"path", "method"?, "seconds", "times"?}  waits before handling the requests.
POST /_test/stall       {"path", "method"?, "seconds"?, "times"?} holds the requests without any answer
                        for "seconds" (default 300) or until /_test/release, then closes the connection.
POST /_test/quiet       {"quiet": true} stops the engine's own periodic stream messages (the live tracks
                        and the state), so that a message sent with /_test/emit is the newest of its
                        kind; {"quiet": false} resumes them. /_test/reset resumes them too.
POST /_test/hold        {"path", "method"?, "seconds"?, "times"?} holds the requests until /_test/release
                        (or for "seconds", default 300), then handles them as usual: a client that gave
                        up waiting meanwhile finds its change made all the same, at the moment the test
                        chooses.
POST /_test/release     {} lets every stalled request go (their connections are closed unanswered) and
                        every held one be handled.
POST /_test/redirect    {"path", "method"?, "location", "status"? (302), "times"?} answers with a redirect.
POST /_test/token       {"token": "T"} requires "Authorization: Bearer T" from now on, T being the
                        administrator's key; {"token": null} requires none, with the key the engine
                        started with as the administrator's.
GET  /_test/requests    the log of requests received, oldest first: {"items": [{"method", "path",
                        "query" (text after "?"), "headers" (lower-case names), "body" (text), "at",
                        "done"}]}; "done" turns true once the engine has written its whole answer (or
                        closed a stalled request's connection), so a test knows that an answer it held
                        back with a rule is on its way.
DELETE /_test/requests  clears that log (also POST /_test/requests/clear).
POST /_test/sharing     {"shares"?: [record], "peers"?: [record]} stores read keys and linked servers
                        with the ids given (any text, "/" included); a share record with "token" makes
                        that text a working read key (the token itself is not kept in the record).
POST /_test/reset       removes every rule and clears the log.
"""

import threading
import time

from .routing import ApiError, Router, json_response
from .streamhub import frame
from .timefmt import now_iso

LOG_LIMIT = 2000
BODY_LIMIT = 64 * 1024


class Rule:
    def __init__(self, kind, body):
        path = body.get("path")
        if not isinstance(path, str) or not path.startswith("/"):
            raise ApiError(400, "invalid_rule", "Informe \"path\" começando por \"/\".")
        self.kind = kind
        self.path = path
        self.method = body.get("method").upper() if isinstance(body.get("method"), str) else None
        times = body.get("times", 1)
        if not isinstance(times, int) or isinstance(times, bool) or times < 0:
            raise ApiError(400, "invalid_rule", "\"times\" deve ser um inteiro não negativo.")
        self.remaining = times  # 0: without limit
        self.body = body

    def matches(self, method, path):
        return self.path == path and (self.method is None or self.method == method)


class TestControl:
    def __init__(self, engine):
        self.engine = engine
        self._lock = threading.Lock()
        self._rules = []
        self._log = []
        self._release = threading.Event()
        self.router = Router()
        self.router.add("POST", "/_test/emit", self.emit)
        for kind in ("fail", "delay", "stall", "hold", "redirect"):
            self.router.add("POST", "/_test/" + kind, self._adder(kind))
        self.router.add("POST", "/_test/release", self.release)
        self.router.add("POST", "/_test/quiet", self.quiet)
        self.router.add("POST", "/_test/token", self.token)
        self.router.add("GET", "/_test/requests", self.requests)
        self.router.add("DELETE", "/_test/requests", self.clear)
        self.router.add("POST", "/_test/requests/clear", self.clear)
        self.router.add("POST", "/_test/sharing", self.sharing)
        self.router.add("POST", "/_test/reset", self.reset)

    # --- the log --------------------------------------------------------------------------------
    def record(self, request):
        path, _, query = request.raw_path.partition("?")
        entry = {"method": request.method, "path": path, "query": query, "headers": dict(request.headers),
                 "body": request.body[:BODY_LIMIT].decode("utf-8", "replace"), "at": now_iso(), "done": False}
        with self._lock:
            self._log.append(entry)
            del self._log[:-LOG_LIMIT]
        return entry

    def done(self, entry):
        """The request of this log entry has its whole answer written, or its connection closed."""
        with self._lock:
            entry["done"] = True

    # --- rules ----------------------------------------------------------------------------------
    def take(self, method, path):
        """The rules that apply to this request, in order stall, hold, delay, redirect, fail (each used up
        once)."""
        taken = {}
        with self._lock:
            for rule in list(self._rules):
                if rule.kind in taken or not rule.matches(method, path):
                    continue
                taken[rule.kind] = rule
                if rule.remaining > 0:
                    rule.remaining -= 1
                    if rule.remaining == 0:
                        self._rules.remove(rule)
        return [taken[k] for k in ("stall", "hold", "delay", "redirect", "fail") if k in taken]

    def wait_released(self, rule):
        """Waits for /_test/release, the rule's "seconds" (default 300) or the engine's end."""
        seconds = rule.body.get("seconds", 300)
        seconds = seconds if isinstance(seconds, (int, float)) and not isinstance(seconds, bool) else 300
        deadline = time.monotonic() + max(0.0, float(seconds))
        release = self._release
        while time.monotonic() < deadline and not release.is_set() and not self.engine.hub.closed.is_set():
            release.wait(min(0.2, max(0.0, deadline - time.monotonic())))

    # --- endpoints ------------------------------------------------------------------------------
    def _adder(self, kind):
        def add(engine, request):
            body = request.json()
            rule = Rule(kind, body)
            if kind == "fail":
                status = body.get("status")
                if not isinstance(status, int) or isinstance(status, bool) or not 100 <= status <= 599:
                    raise ApiError(400, "invalid_rule", "\"status\" deve ser um código HTTP.")
                if not isinstance(body.get("body", ""), str):
                    raise ApiError(400, "invalid_rule", "\"body\" deve ser texto.")
            if kind == "delay" and not isinstance(body.get("seconds"), (int, float)):
                raise ApiError(400, "invalid_rule", "\"seconds\" deve ser um número.")
            if kind == "redirect" and not isinstance(body.get("location"), str):
                raise ApiError(400, "invalid_rule", "\"location\" deve ser texto.")
            if kind in ("stall", "hold"):
                self._release.clear()
            with self._lock:
                self._rules.append(rule)
            return {"ok": True}

        return add

    def emit(self, engine, request):
        body = request.json()
        event = body.get("event")
        if not isinstance(event, str):
            raise ApiError(400, "invalid_message", "Informe \"event\".")
        if isinstance(body.get("raw"), str):
            engine.hub.publish_raw(frame(event, body["raw"]))
        elif "data" in body:
            engine.hub.publish(event, body["data"])
        else:
            raise ApiError(400, "invalid_message", "Informe \"data\" ou \"raw\".")
        return {"ok": True, "subscribers": engine.hub.subscriber_count}

    def quiet(self, engine, request):
        quiet = request.json().get("quiet")
        if not isinstance(quiet, bool):
            raise ApiError(400, "invalid_message", "Informe \"quiet\".")
        with engine.stream_lock:
            engine.stream_quiet = quiet
        return {"ok": True}

    def release(self, engine, request):
        self._release.set()
        with self._lock:
            self._rules = [r for r in self._rules if r.kind not in ("stall", "hold")]
        return {"ok": True}

    def token(self, engine, request):
        body = request.json()
        token = body.get("token")
        if token is not None and (not isinstance(token, str) or not token):
            raise ApiError(400, "invalid_token", "\"token\" deve ser texto não vazio ou null.")
        engine.auth.set_token(token)
        return {"ok": True, "token_required": token is not None}

    def requests(self, engine, request):
        with self._lock:
            return {"items": [dict(entry) for entry in self._log]}

    def clear(self, engine, request):
        with self._lock:
            self._log = []
        return {"ok": True}

    def sharing(self, engine, request):
        body = request.json()
        stored = {"shares": 0, "peers": 0}
        for kind in ("shares", "peers"):
            records = body.get(kind, [])
            if not isinstance(records, list) or not all(isinstance(r, dict) and isinstance(r.get("id"), str)
                                                        and r["id"] for r in records):
                raise ApiError(400, "invalid_records", "\"%s\" deve ser uma lista de objetos com \"id\"." % kind)
            for record in records:
                record = dict(record)
                token = record.pop("token", None)
                engine.catalog.put(kind, record, None, engine.catalog.max_sort(kind) + 1)
                if kind == "shares" and isinstance(token, str) and token:
                    engine.auth.add_share(record["id"], token)
                stored[kind] += 1
        return dict(stored, ok=True)

    def reset(self, engine, request):
        with engine.stream_lock:
            engine.stream_quiet = False
        self._release.set()
        with self._lock:
            self._rules = []
            self._log = []
        self._release = threading.Event()
        return {"ok": True}
