"""Starts the stand-in engine in a subprocess for the tests, and small HTTP helpers."""

import http.client
import json
import os
import socket
import subprocess
import sys
import tempfile
import time

PACKAGE_ROOT = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "engine")


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Reply:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.body = body

    def json(self):
        return json.loads(self.body.decode("utf-8"))


class EngineProcess:
    """The engine over `data_dir` (a new folder when None). `env` entries replace the test's own
    environment, a None value removes one. `give_port` False starts it without --port, so that it
    listens on the port its settings name (`port` must then say which one that is)."""

    def __init__(self, *arguments, env=None, data_dir=None, port=None, give_port=True):
        self.arguments = list(arguments)
        self.env = env or {}
        self._own_dir = data_dir is None
        self.data_dir = data_dir or tempfile.mkdtemp(prefix="orvane-engine-test-")
        self.port = port or free_port()
        self.give_port = give_port
        self.process = None
        self.token = None
        if "--token" in self.arguments:
            self.token = self.arguments[self.arguments.index("--token") + 1]
        self.start_seconds = None

    def start(self, timeout=10.0):
        env = dict(os.environ)
        env.update({"PYTHONPATH": PACKAGE_ROOT, "PYTHONDONTWRITEBYTECODE": "1"})
        env.update(self.env)
        env = {k: v for k, v in env.items() if v is not None}
        command = [sys.executable, "-m", "orvane", "serve", "--data-dir", self.data_dir]
        if self.give_port:
            command += ["--port", str(self.port)]
        began = time.monotonic()
        self.process = subprocess.Popen(command + self.arguments, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.PIPE)
        deadline = began + timeout
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise RuntimeError("engine exited: " + self.process.stderr.read().decode("utf-8", "replace"))
            try:
                headers = {"Authorization": "Bearer " + self.token} if self.token else {}
                if self.request("GET", "/api/v1/health", headers=headers).status == 200:
                    self.start_seconds = time.monotonic() - began
                    return self
            except OSError:
                pass
            time.sleep(0.05)
        raise RuntimeError("engine did not answer in time")

    def restart(self, timeout=10.0):
        """Stops the engine and starts it again on the same folder and port."""
        self.stop()
        return self.start(timeout)

    def kill(self):
        """Ends the engine at once, as a crash or a power cut would, with no chance to tidy up."""
        self.process.kill()
        self.process.wait(5)
        self.process.stderr.close()

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
        if self.process is not None:
            self.process.stderr.close()

    @property
    def admin_key(self):
        """The administrator's key: the token given at start, else the one the engine keeps in its
        data folder, read from there as its operator would."""
        if self.token:
            return self.token
        with open(os.path.join(self.data_dir, "admin.key"), encoding="utf-8") as kept:
            return kept.read().strip()

    def as_admin(self, headers=None):
        """`headers` with the administrator's key presented."""
        return dict(headers or {}, Authorization="Bearer " + self.admin_key)

    def connection(self, timeout=15.0):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)

    def request(self, method, path, body=None, headers=None, auth=True, timeout=15.0):
        headers = dict(headers or {})
        if auth and self.token and "Authorization" not in headers:
            headers["Authorization"] = "Bearer " + self.token
        data = None
        if body is not None:
            data = body if isinstance(body, bytes) else json.dumps(body).encode("utf-8")
            headers.setdefault("Content-Type", "application/json")
        connection = self.connection(timeout)
        try:
            connection.request(method, path, body=data, headers=headers)
            answer = connection.getresponse()
            return Reply(answer.status, {k.lower(): v for k, v in answer.getheaders()}, answer.read())
        finally:
            connection.close()

    def api(self, method, path, body=None, headers=None, expect=200):
        reply = self.request(method, "/api/v1" + path, body, headers)
        if expect is not None and reply.status != expect:
            raise AssertionError("%s %s answered %d: %s" % (method, path, reply.status, reply.body[:300]))
        return reply.json() if reply.body else None


def read_sse_messages(response, count, timeout=10.0):
    """Reads `count` messages (name, data text) from an open event-stream answer; comments are returned
    as ("", ":comment") so callers can see keep-alives."""
    messages = []
    name, data = None, []
    deadline = time.monotonic() + timeout
    while len(messages) < count and time.monotonic() < deadline:
        line = response.fp.readline()
        if not line:
            break
        line = line.decode("utf-8").rstrip("\n")
        if line.startswith(":"):
            messages.append(("", line))
        elif line.startswith("event:"):
            name = line[6:].strip()
        elif line.startswith("data:"):
            value = line[5:]
            data.append(value[1:] if value.startswith(" ") else value)
        elif line == "" and data:
            messages.append((name or "message", "\n".join(data)))
            name, data = None, []
    return messages


class ProviderServer:
    """A language-model provider on loopback: answers every GET with `status` and `body` (JSON text
    or bytes) and keeps the path and headers of each request."""

    def __init__(self, status=200, body=b"{}"):
        import http.server
        import threading

        self.status = status
        self.body = body
        self.requests = []
        owner = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                owner.requests.append((self.path, {k.lower(): v for k, v in self.headers.items()}))
                data = owner.body if isinstance(owner.body, bytes) else json.dumps(owner.body).encode("utf-8")
                self.send_response(owner.status)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(data)))
                self.end_headers()
                self.wfile.write(data)

            def log_message(self, format, *args):  # noqa: A002 - the base class's name
                pass

        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d" % self._server.server_address[1]
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def close(self):
        self._server.shutdown()
        self._server.server_close()


def closed_port_url():
    """An address on loopback where nothing listens."""
    return "http://127.0.0.1:%d" % free_port()


def change_provider(engine, body):
    """PUT /providers with a fresh confirmation; the engine's answer."""
    confirmation = engine.api("POST", "/providers/confirmation")["confirmation"]
    return engine.api("PUT", "/providers", body, {"X-ORVX-Confirmation": confirmation})
