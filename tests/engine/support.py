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
    def __init__(self, *arguments, env=None, data_dir=None):
        self.arguments = list(arguments)
        self.env = env or {}
        self._own_dir = data_dir is None
        self.data_dir = data_dir or tempfile.mkdtemp(prefix="orvane-engine-test-")
        self.port = free_port()
        self.process = None
        self.token = None
        if "--token" in self.arguments:
            self.token = self.arguments[self.arguments.index("--token") + 1]
        self.start_seconds = None

    def start(self, timeout=10.0):
        env = dict(os.environ)
        env.update({"PYTHONPATH": PACKAGE_ROOT, "PYTHONDONTWRITEBYTECODE": "1"})
        env.update(self.env)
        command = [sys.executable, "-m", "orvane", "serve", "--data-dir", self.data_dir, "--port", str(self.port)]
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
