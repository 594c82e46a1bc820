"""The test commands under /_test/: injected failures, delays, stalls, holds, redirects, tokens,
messages and the request log; and that they do not exist without --test-control."""

import json
import socket
import time
import unittest

from support import EngineProcess, read_sse_messages


def setUpModule():
    global ENGINE
    ENGINE = EngineProcess("--test-control").start()


def tearDownModule():
    ENGINE.stop()


def control(path, body=None, method="POST"):
    reply = ENGINE.request(method, "/_test/" + path, body if body is not None else ({} if method == "POST" else None))
    if reply.status != 200:
        raise AssertionError("%s answered %d: %s" % (path, reply.status, reply.body))
    return reply.json()


class RuleTests(unittest.TestCase):
    def tearDown(self):
        control("reset")

    def test_fail_answers_the_raw_body_for_the_given_number_of_calls(self):
        control("fail", {"path": "/api/v1/state", "status": 503, "body": "{\"error\":{\"message\":\"fora\"}}",
                         "times": 2})
        for _ in range(2):
            reply = ENGINE.request("GET", "/api/v1/state")
            self.assertEqual((reply.status, reply.body), (503, b"{\"error\":{\"message\":\"fora\"}}"))
        self.assertEqual(ENGINE.request("GET", "/api/v1/state").status, 200)

    def test_fail_can_be_limited_to_a_method_and_sent_as_plain_text(self):
        control("fail", {"path": "/api/v1/settings", "method": "PUT", "status": 500, "body": "oops",
                         "content_type": "text/plain"})
        self.assertEqual(ENGINE.request("GET", "/api/v1/settings").status, 200)
        reply = ENGINE.request("PUT", "/api/v1/settings", {})
        self.assertEqual((reply.status, reply.body, reply.headers["content-type"]), (500, b"oops", "text/plain"))

    def test_delay_and_redirect(self):
        control("delay", {"path": "/api/v1/health", "seconds": 0.6})
        began = time.monotonic()
        self.assertEqual(ENGINE.request("GET", "/api/v1/health").status, 200)
        self.assertGreaterEqual(time.monotonic() - began, 0.55)
        control("redirect", {"path": "/api/v1/health", "location": "http://127.0.0.1:1/api/v1/health", "status": 307})
        reply = ENGINE.request("GET", "/api/v1/health")
        self.assertEqual((reply.status, reply.headers["location"]), (307, "http://127.0.0.1:1/api/v1/health"))

    def test_stall_holds_the_call_until_released(self):
        control("stall", {"path": "/api/v1/state"})
        connection = ENGINE.connection(timeout=0.5)
        connection.request("GET", "/api/v1/state")
        with self.assertRaises(socket.timeout):
            connection.getresponse()
        control("release")
        connection.close()
        self.assertEqual(ENGINE.request("GET", "/api/v1/state").status, 200)

    def test_hold_handles_the_call_once_released_even_after_its_client_left(self):
        before = ENGINE.request("GET", "/api/v1/settings").json()["detection"]["detect_fixed_points"]
        control("hold", {"path": "/api/v1/settings", "method": "PUT"})
        connection = ENGINE.connection(timeout=0.5)
        connection.request("PUT", "/api/v1/settings",
                           json.dumps({"detection": {"detect_fixed_points": not before}}),
                           {"Content-Type": "application/json"})
        with self.assertRaises(socket.timeout):
            connection.getresponse()
        connection.close()
        self.assertEqual(ENGINE.request("GET", "/api/v1/settings").json()["detection"]["detect_fixed_points"],
                         before, "nothing is done while held")
        control("release")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not all(
                entry["done"] for entry in control("requests", method="GET")["items"]
                if entry["method"] == "PUT"):
            time.sleep(0.02)
        self.assertEqual(ENGINE.request("GET", "/api/v1/settings").json()["detection"]["detect_fixed_points"],
                         not before)
        ENGINE.request("PUT", "/api/v1/settings", {"detection": {"detect_fixed_points": before}})

    def test_bad_rules_are_refused(self):
        for kind, body in (("fail", {"path": "/x"}), ("fail", {"path": "x", "status": 500}),
                           ("delay", {"path": "/x", "seconds": "1"}), ("fail", {"path": "/x", "status": 500, "times": -1})):
            with self.subTest(body=body):
                self.assertEqual(ENGINE.request("POST", "/_test/" + kind, body).status, 400)


class TokenAndLogTests(unittest.TestCase):
    def tearDown(self):
        control("token", {"token": None})
        control("reset")

    def test_token_can_be_required_and_dropped(self):
        # A required token is the administrator's key while it is required; dropped, the key the
        # engine started with administers again.
        kept = {"Authorization": "Bearer " + ENGINE.admin_key}
        novo = {"Authorization": "Bearer novo"}
        control("token", {"token": "novo"})
        self.assertEqual(ENGINE.request("GET", "/api/v1/state").status, 401)
        self.assertEqual(ENGINE.request("GET", "/api/v1/state", headers=novo).status, 200)
        self.assertEqual(ENGINE.request("GET", "/api/v1/shares", headers=novo).status, 200)
        self.assertEqual(ENGINE.request("GET", "/api/v1/shares", headers=kept).status, 401)
        self.assertTrue(ENGINE.request("GET", "/_test/requests").status == 200, "test control needs no token")
        control("token", {"token": None})
        self.assertEqual(ENGINE.request("GET", "/api/v1/state").status, 200)
        self.assertEqual(ENGINE.request("GET", "/api/v1/shares", headers=novo).status, 401)
        self.assertEqual(ENGINE.request("GET", "/api/v1/shares", headers=kept).status, 200)

    def test_request_log_records_and_clears(self):
        control("requests", method="DELETE")
        ENGINE.request("PUT", "/api/v1/settings?x=1", {"alerts": {"sound": False}},
                       headers={"Authorization": "Bearer abc", "X-Extra": "1"})
        items = control("requests", method="GET")["items"]
        self.assertEqual(len(items), 1)
        entry = items[0]
        self.assertEqual((entry["method"], entry["path"], entry["query"]), ("PUT", "/api/v1/settings", "x=1"))
        self.assertEqual(entry["headers"]["authorization"], "Bearer abc")
        self.assertEqual(json.loads(entry["body"]), {"alerts": {"sound": False}})
        control("requests/clear")
        self.assertEqual(control("requests", method="GET")["items"], [])



class SharingSeedTests(unittest.TestCase):
    def test_seeded_keys_and_links_keep_their_ids_and_a_seeded_key_reads(self):
        control("sharing", {"shares": [{"id": "key/1", "name": "Estação", "scopes": ["state"], "token": "orvr_k"}],
                            "peers": [{"id": "peer/1", "name": "Outro", "url": "https://127.0.0.2",
                                       "processor_id": "p2", "scopes": ["state"]}]})
        admin = ENGINE.as_admin()
        shares = ENGINE.api("GET", "/shares", headers=admin)["items"]
        self.assertIn({"id": "key/1", "name": "Estação", "scopes": ["state"]}, shares)
        self.assertEqual(ENGINE.request("GET", "/api/v1/state", headers={"Authorization": "Bearer orvr_k"}).status,
                         200)
        self.assertEqual(ENGINE.request("DELETE", "/api/v1/shares/key%2F1", headers=admin).status, 200)
        self.assertEqual(ENGINE.request("DELETE", "/api/v1/peers/peer%2F1", headers=admin).status, 200)
        self.assertEqual(ENGINE.api("GET", "/peers", headers=admin)["items"], [])

    def test_records_without_an_id_are_refused(self):
        reply = ENGINE.request("POST", "/_test/sharing", {"shares": [{"name": "x"}]})
        self.assertEqual(reply.status, 400)

class EmitTests(unittest.TestCase):
    def test_emitted_messages_reach_the_stream(self):
        connection = ENGINE.connection()
        self.addCleanup(connection.close)
        connection.request("GET", "/api/v1/events/stream", headers={"Accept": "text/event-stream"})
        response = connection.getresponse()
        read_sse_messages(response, 2)
        alert = {"level": "warning", "code": "disk", "message": "Disco quase cheio"}
        self.assertGreaterEqual(control("emit", {"event": "alert", "data": alert})["subscribers"], 1)
        control("emit", {"event": "narrator", "raw": "not json\nsecond line"})
        found = {}
        deadline = time.monotonic() + 10
        while len(found) < 2 and time.monotonic() < deadline:
            for name, data in read_sse_messages(response, 1):
                if name in ("alert", "narrator"):
                    found[name] = data
        self.assertEqual(json.loads(found["alert"]), alert)
        self.assertEqual(found["narrator"], "not json\nsecond line")


class WithoutTestControlTests(unittest.TestCase):
    def test_test_paths_do_not_exist(self):
        engine = EngineProcess().start()
        try:
            self.assertEqual(engine.request("POST", "/_test/token", {"token": None}).status, 404)
            self.assertEqual(engine.request("GET", "/_test/requests").status, 404)
        finally:
            engine.stop()


if __name__ == "__main__":
    unittest.main()
