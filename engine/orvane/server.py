"""The HTTP server: loopback-only listener, request parsing, authentication and dispatch."""

import http.server
import signal
import socket
import socketserver
import sqlite3
import threading
import time
import traceback
import urllib.parse

from . import (analysis, api_events, api_recordings, api_scenes, api_sharing, api_sources, api_system,
               dataperms, liveevents, logsetup, streams)
from .context import BIND_HOST, Engine
from .routing import ApiError, Request, Response, Router, StreamResponse, error_response, json_response, split_path
from .testcontrol import TestControl

API_PREFIX = ["api", "v1"]
MAX_BODY = 8 * 1024 * 1024
READY_TIMEOUT_S = 30.0


def build_router():
    router = Router()
    # Fixed paths first, so "/events/stream" and "/sources/cameras" win over "/events/{id}" and "/sources/{id}".
    streams.register(router)
    api_system.register(router)
    api_sources.register(router)
    api_scenes.register(router)
    api_events.register(router)
    api_recordings.register(router)
    api_sharing.register(router)
    return router


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "orvane-engine"
    sys_version = ""

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def do_GET(self):
        self._handle()

    do_POST = do_PUT = do_PATCH = do_DELETE = do_HEAD = do_OPTIONS = do_GET

    def _read_body(self):
        length = self.headers.get("Content-Length")
        if length is None:
            if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
                raise ApiError(411, "length_required", "Envie o corpo com Content-Length.")
            return b""
        try:
            size = int(length)
        except ValueError:
            raise ApiError(400, "invalid_request", "Content-Length inválido.")
        if size < 0 or size > MAX_BODY:
            self.close_connection = True
            raise ApiError(413, "too_large", "Corpo da requisição grande demais.")
        return self.rfile.read(size) if size else b""

    def _handle(self):
        engine = self.server.engine
        started = time.monotonic()
        raw_path = self.path
        path, _, query_text = raw_path.partition("?")
        status = 0
        request = None
        try:
            body = self._read_body()
            request = Request(self.command, raw_path, urllib.parse.parse_qs(query_text, keep_blank_values=True),
                              {k.lower(): v for k, v in self.headers.items()}, body, self.client_address)
            response = self._dispatch(engine, request, path)
        except ApiError as error:
            response = error_response(error)
        except Exception:
            engine.log.error("unexpected failure on %s %s\n%s", self.command, path, traceback.format_exc())
            response = error_response(ApiError(500, "internal", "Erro interno do motor."))
        if response is None:  # a stalled request: close without an answer
            self.close_connection = True
            engine.log.info("%s %s stalled", self.command, path)
            self._logged_done(engine, request)
            return
        try:
            status = self._send(response)
        except OSError:
            self.close_connection = True
        self._logged_done(engine, request)
        if not path.startswith("/api/v1/events/stream") and not path.startswith("/api/v1/preview.mjpeg"):
            engine.log.info("%s %s %s %.1fms", self.command, path, status, (time.monotonic() - started) * 1000)
        if engine.shutdown_requested.is_set():
            self.server.request_stop()

    @staticmethod
    def _logged_done(engine, request):
        logged = getattr(request, "logged", None) if request is not None else None
        if logged is not None and engine.test is not None:
            engine.test.done(logged)

    def _dispatch(self, engine, request, path):
        control = engine.test
        segments = split_path(path)
        if control is not None and segments[:1] == ["_test"]:
            handler, params = control.router.resolve(request.method, segments)
            request.params = params
            return self._wrap(handler(engine, request))
        if control is not None:
            request.logged = control.record(request)
            for rule in control.take(request.method, path):
                if rule.kind == "stall":
                    control.wait_released(rule)
                    return None
                if rule.kind == "hold":
                    control.wait_released(rule)
                if rule.kind == "delay":
                    engine.hub.closed.wait(max(0.0, float(rule.body.get("seconds", 0))))
                elif rule.kind == "redirect":
                    status = rule.body.get("status", 302)
                    return Response(status if isinstance(status, int) else 302, b"", "text/plain",
                                    {"Location": rule.body["location"]})
                elif rule.kind == "fail":
                    headers = rule.body.get("headers") if isinstance(rule.body.get("headers"), dict) else {}
                    return Response(rule.body["status"], rule.body.get("body", "").encode("utf-8"),
                                    rule.body.get("content_type", "application/json"),
                                    {str(k): str(v) for k, v in headers.items()})
        if segments[:2] != API_PREFIX:
            raise ApiError(404, "not_found", "Caminho desconhecido: %s" % path)
        if segments[2:] == ["health"]:
            # The health answer proves only that an engine answers here, and where its data lives:
            # it is given to every caller, with any key or none, so that a refused key is told from
            # an engine that is away (the launcher's own probe carries no key at all).
            request.access = engine.auth.anonymous_access()
        else:
            request.access = engine.auth.access_for(request.header("Authorization"))
        if segments[2:] != ["health"] and not engine.ready.wait(READY_TIMEOUT_S):
            raise ApiError(503, "starting", "O motor ainda está iniciando.")
        engine.auth.check_method(request.access, request.method)
        handler, params = engine.router.resolve(request.method, segments[2:])
        request.params = params
        return self._wrap(handler(engine, request))

    @staticmethod
    def _wrap(result):
        if isinstance(result, (Response, StreamResponse)):
            return result
        return json_response(result)

    def _send(self, response):
        if isinstance(response, StreamResponse):
            response.writer(self)
            return 200
        self.send_response(response.status)
        self.send_header("Content-Type", response.content_type)
        self.send_header("Content-Length", str(len(response.body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in response.headers.items():
            self.send_header(name, value)
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(response.body)
        return response.status


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    block_on_close = False
    # Connections the kernel completes while the listener is busy: with the default of 5, a burst of
    # clients (the application opens many at once) had the next ones' handshakes dropped and retried
    # a second later, health checks among them.
    request_queue_size = socket.SOMAXCONN

    def __init__(self, engine, port):
        self.engine = engine
        self._stopping = threading.Event()
        super().__init__((BIND_HOST, port), Handler)

    def request_stop(self):
        if not self._stopping.is_set():
            self._stopping.set()
            threading.Thread(target=self.shutdown, name="orvane-stop", daemon=True).start()


def serve(data_dir, port, token=None, test_control=False, benchmark_widths=None):
    """Runs the engine over `data_dir`; `port` None listens on the port its settings name."""
    log = logsetup.setup(data_dir)
    narrowed = dataperms.narrow(data_dir)
    if narrowed:
        log.info("the data folder %s was readable by other accounts: %d entries narrowed to their owner alone",
                 data_dir, narrowed)
    try:
        engine = Engine(data_dir, port, token, test_control, benchmark_widths)
    except sqlite3.DatabaseError as error:
        # A catalog that cannot be read is left as it is for the operator to look at, never replaced.
        log.error("the catalog in %s cannot be opened: %s", data_dir, error)
        return 1
    engine.router = build_router()
    engine.jobs = analysis.JobRunner(engine)
    if test_control:
        engine.test = TestControl(engine)
    else:
        engine.pass_watcher = liveevents.PassWatcher(engine)
    server = Server(engine, engine.port)
    engine.port = server.server_address[1]

    def on_signal(signum, frame):
        log.info("signal %d received, stopping", signum)
        server.request_stop()

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    log.info("engine listening on %s:%d (data folder %s, token %s, test control %s)", BIND_HOST, engine.port,
             engine.data_dir, "required" if token else "not required", "on" if test_control else "off")
    if engine.admin_key_path is not None:
        log.info("the administrator key (to manage read keys and linked servers) is in %s", engine.admin_key_path)
    else:
        log.info("the administrator key is the token given at start")
    listener = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2}, name="orvane-http")
    listener.start()
    try:
        engine.load()
        while listener.is_alive():
            listener.join(0.5)
    finally:
        server.request_stop()
        listener.join()
        engine.hub.close()
        server.server_close()
        engine.catalog.close()
        log.info("engine stopped")
    return 0
