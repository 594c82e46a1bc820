"""The server itself: start-up, health, tokens, errors, the data folder and clean exits."""

import datetime
import os
import signal
import socket
import sqlite3
import time
import unittest

from support import EngineProcess


class StartupAndHealthTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.engine = EngineProcess(env={"ORVANE_SUPERVISOR": "app"}).start()

    @classmethod
    def tearDownClass(cls):
        cls.engine.stop()

    def test_comes_up_fast_and_reports_its_folder_and_supervisor(self):
        # Start-up is measured on a machine that runs other tests at the same time: a slow start
        # counts only when it happens again on fresh starts.
        best = self.engine.start_seconds
        for _ in range(2):
            if best < 2.0:
                break
            again = EngineProcess().start()
            try:
                best = min(best, again.start_seconds)
            finally:
                again.stop()
        self.assertLess(best, 2.0)
        health = self.engine.api("GET", "/health")
        self.assertEqual(health["data_dir"], os.path.realpath(self.engine.data_dir))
        self.assertEqual(health["supervisor"], "app")
        self.assertEqual(health["pid"], self.engine.process.pid)
        self.assertIsInstance(health["build"], dict)

    def test_a_crowd_of_idle_clients_does_not_hold_up_health(self):
        # With the engine stopped, only the kernel completes handshakes: every one of 70 clients gets
        # in only if the listen queue holds them all (a short queue drops the later handshakes and
        # their clients wait on retries long after the engine goes on).
        self.engine.process.send_signal(signal.SIGSTOP)
        clients = []
        try:
            for _ in range(70):
                clients.append(socket.create_connection(("127.0.0.1", self.engine.port), timeout=5))
        finally:
            self.engine.process.send_signal(signal.SIGCONT)
        try:
            self.assertEqual(self.engine.request("GET", "/api/v1/health").status, 200)
        finally:
            for client in clients:
                client.close()

    def test_catalog_lists_the_sources_in_its_sources_table(self):
        path = os.path.join(self.engine.data_dir, "catalog.sqlite3")
        with sqlite3.connect("file:%s?mode=ro" % path, uri=True) as db:
            count = db.execute("SELECT count(*) FROM sources").fetchone()[0]
        self.assertEqual(count, len(self.engine.api("GET", "/sources")))
        self.assertGreaterEqual(count, 2)

    def test_unknown_paths_and_methods_answer_the_error_body(self):
        cases = [("GET", "/api/v1/nothing", 404), ("GET", "/elsewhere", 404), ("DELETE", "/api/v1/health", 405),
                 ("GET", "/api/v1/events/evt_missing", 404), ("GET", "/api/v1/../etc/passwd", 404)]
        for method, path, status in cases:
            with self.subTest(path=path):
                reply = self.engine.request(method, path)
                self.assertEqual(reply.status, status)
                error = reply.json()["error"]
                self.assertEqual(set(error), {"code", "message", "details"})
                self.assertIsInstance(error["message"], str)

    def test_body_that_is_not_json_is_refused(self):
        reply = self.engine.request("PUT", "/api/v1/settings", b"{not json")
        self.assertEqual(reply.status, 400)
        self.assertEqual(reply.json()["error"]["code"], "invalid_json")

    def test_listens_on_loopback_only(self):
        import socket
        addresses = {info[4][0] for info in socket.getaddrinfo(socket.gethostname(), None, socket.AF_INET)}
        addresses.discard("127.0.0.1")
        addresses = {a for a in addresses if not a.startswith("127.")}
        for address in addresses:
            with self.subTest(address=address), self.assertRaises(OSError):
                socket.create_connection((address, self.engine.port), timeout=1).close()


class TokenTests(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.engine = EngineProcess("--token", "s3cret-token").start()

    @classmethod
    def tearDownClass(cls):
        cls.engine.stop()

    def test_every_call_but_health_needs_the_bearer_token(self):
        cases = [({}, 401), ({"Authorization": "Bearer wrong"}, 401), ({"Authorization": "s3cret-token"}, 401),
                 ({"Authorization": "Bearer s3cret-token"}, 200), ({"Authorization": "bearer s3cret-token"}, 200)]
        for headers, status in cases:
            for path in ("/api/v1/state", "/api/v1/processor", "/api/v1/events/stream", "/api/v1/preview.mjpeg?fps=1"):
                if status == 200 and path != "/api/v1/state":
                    continue
                with self.subTest(headers=headers, path=path):
                    reply = self.engine.request("GET", path, headers=headers, auth=False)
                    self.assertEqual(reply.status, status)
                    if status == 401:
                        self.assertEqual(reply.json()["error"]["code"], "unauthorized")

    def test_health_answers_with_any_key_or_none(self):
        # A refused key must be told from an engine that is away: health answers whatever is
        # presented, and nothing else does without the key.
        for headers in ({}, {"Authorization": "Bearer wrong"}, {"Authorization": "Bearer s3cret-token"}):
            with self.subTest(headers=headers):
                reply = self.engine.request("GET", "/api/v1/health", headers=headers, auth=False)
                self.assertEqual(reply.status, 200)
                self.assertEqual(reply.json()["data_dir"], os.path.realpath(self.engine.data_dir))
        reply = self.engine.request("POST", "/api/v1/health", {}, auth=False)
        self.assertNotEqual(reply.status, 200)

    def test_a_given_token_is_the_administrators_key_and_no_other_is_made(self):
        self.assertEqual(self.engine.api("GET", "/shares")["items"], [])
        self.assertIn("admin", self.engine.api("GET", "/processor")["access"]["scopes"])
        self.assertFalse(os.path.lexists(os.path.join(self.engine.data_dir, "admin.key")))

    def test_the_token_may_come_from_the_environment(self):
        engine = EngineProcess(env={"ORVANE_ENGINE_TOKEN": "from-the-env"})
        engine.token = "from-the-env"
        engine.start()
        try:
            self.assertEqual(engine.request("GET", "/api/v1/state", auth=False).status, 401)
            self.assertEqual(engine.api("GET", "/processor")["auth_required"], True)
        finally:
            engine.stop()

    def test_token_never_reaches_the_log(self):
        self.engine.api("GET", "/state")
        # The access line is written once the answer has gone out, so give it a moment.
        deadline = time.monotonic() + 5.0
        while True:
            with open(os.path.join(self.engine.data_dir, "logs", "engine.out"), encoding="utf-8") as log:
                text = log.read()
            if "GET /api/v1/state 200" in text or time.monotonic() > deadline:
                break
            time.sleep(0.05)
        self.assertIn("GET /api/v1/state 200", text)
        self.assertNotIn("s3cret-token", text)


class LocalTimeTests(unittest.TestCase):
    def test_event_names_tell_the_time_in_the_machines_time_zone(self):
        # A zone five and a half hours east of UTC, without daylight time, given as the POSIX rule.
        engine = EngineProcess("--test-control", env={"TZ": "XYZ-5:30"}).start()
        try:
            demo = engine.api("GET", "/events/evt_0001")
            marked = engine.api("POST", "/events/mark", {})
        finally:
            engine.stop()
        offset = datetime.timedelta(hours=5, minutes=30)
        for event, pattern in ((demo, "%d/%m %H:%M"), (marked, "%d/%m %H:%M:%S")):
            with self.subTest(event=event["id"]):
                created = datetime.datetime.fromisoformat(event["created_at"].replace("Z", "+00:00"))
                self.assertTrue(event["label"].endswith(" " + (created + offset).strftime(pattern)), event["label"])


class ExitTests(unittest.TestCase):
    def test_shutdown_answers_then_exits_cleanly(self):
        engine = EngineProcess().start()
        try:
            reply = engine.request("POST", "/api/v1/engine/shutdown")
            self.assertEqual(reply.status, 200)
            self.assertEqual(engine.process.wait(5), 0)
        finally:
            engine.stop()

    def test_sigterm_exits_cleanly_while_streams_are_open(self):
        engine = EngineProcess().start()
        try:
            stream = engine.connection()
            stream.request("GET", "/api/v1/events/stream", headers={"Accept": "text/event-stream"})
            self.assertEqual(stream.getresponse().status, 200)
            began = time.monotonic()
            engine.process.send_signal(signal.SIGTERM)
            self.assertEqual(engine.process.wait(5), 0)
            self.assertLess(time.monotonic() - began, 3.0)
            stream.close()
        finally:
            engine.stop()

    def test_log_is_appended_across_starts_and_the_catalog_goes_on(self):
        first = EngineProcess("--test-control").start()
        try:
            first.api("POST", "/events/evt_0002/reviews", {"classification": "outro", "note": "", "use_as_example": False})
            events_first = first.api("GET", "/events?limit=1000")
        finally:
            first.stop()
        second = EngineProcess("--test-control", data_dir=first.data_dir).start()
        try:
            self.assertEqual(second.api("GET", "/events?limit=1000"), events_first)
            self.assertEqual(second.api("GET", "/events/evt_0002")["review"]["classification"], "outro")
        finally:
            second.stop()
        with open(os.path.join(first.data_dir, "logs", "engine.out"), encoding="utf-8") as log:
            self.assertEqual(log.read().count("engine listening"), 2)


if __name__ == "__main__":
    unittest.main()
