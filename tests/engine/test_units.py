"""Pure parts of the engine: settings merge, byte ranges, URL masking, paths and stream framing, the
administrator's key file, the words for network failures and the caption of a still picture."""

import errno
import http.client
import os
import socket
import ssl
import stat
import tempfile
import unittest

from orvane import adminkey, api_sources, files, netproblems, settings, streamhub, streams
from orvane.catalog import Catalog
from orvane.routing import ApiError, Router, split_path


class SettingsMergeTests(unittest.TestCase):
    def test_patch_changes_only_what_it_carries(self):
        held = settings.defaults("/clips", 8765)
        settings.deep_merge(held, {"recording": {"clip_policy": {"enabled": False}}, "alerts": {"narrator": "voice"}})
        self.assertFalse(held["recording"]["clip_policy"]["enabled"])
        self.assertEqual(held["recording"]["clip_policy"]["min_net_displacement_px"], 25.0)
        self.assertTrue(held["recording"]["enabled"])
        self.assertEqual(held["alerts"]["narrator"], "voice")
        self.assertEqual(held["alerts"]["narrator_frequency"], "relevant_change")

    def test_integer_for_a_number_setting_is_stored_as_a_number(self):
        held = settings.defaults("/clips", 8765)
        settings.deep_merge(held, {"storage": {"budget_mb": 500}})
        self.assertIsInstance(held["storage"]["budget_mb"], float)

    def test_engine_owned_fields_are_not_patched(self):
        held = settings.defaults("/clips", 8765)
        settings.deep_merge(held, {"storage": {"clips_dir": "/elsewhere"}, "server": {"effective": {"port": 1}}})
        self.assertEqual(held["storage"]["clips_dir"], "/clips")
        self.assertNotIn("effective", held["server"])

    def test_wrong_types_are_refused(self):
        cases = [{"storage": {"budget_mb": "1000"}}, {"server": {"port": 80.5}}, {"detection": {"sky_reserve": True}},
                 {"recording": "on"}, {"alerts": {"sound": 1}}]
        for patch in cases:
            with self.subTest(patch=patch), self.assertRaises(ApiError) as raised:
                settings.validate_patch(patch)
            self.assertEqual(raised.exception.status, 400)

    def test_kept_settings_that_no_longer_pass_give_way_to_the_defaults(self):
        kept = {"storage": {"budget_mb": -5.0, "min_free_mb": 10.0}, "alerts": {"narrator": "voice"}}
        held = settings.restored("/clips", 8765, kept)
        self.assertEqual(held["storage"], settings.defaults("/clips", 8765)["storage"])
        self.assertEqual(held["alerts"]["narrator"], "voice")
        self.assertEqual(settings.restored("/clips", 8765, "not an object"), settings.defaults("/clips", 8765))
        self.assertNotIn("clips_dir", settings.stored(held)["storage"], "the engine's own fields are not kept")

    def test_matching_types_and_the_engines_own_fields_pass(self):
        settings.validate_patch({"storage": {"budget_mb": 1000, "clips_dir": "/elsewhere"},
                                 "server": {"port": 9000, "bind_host": "0.0.0.0", "effective": {"port": 1}},
                                 "detection": {"sky_reserve": 0, "floor_ground": 12.5}})

    def test_unknown_sections_and_settings_are_refused(self):
        cases = [({"future": {"x": 1}}, "future"), ({"storage": {"budget": 10}}, "storage.budget"),
                 ({"recording": {"clip_policy": {"enabled": True, "min_speed": 1}}}, "recording.clip_policy.min_speed"),
                 ({"recording": {"enabled": {"on": True}}}, "recording.enabled")]
        for patch, field in cases:
            with self.subTest(patch=patch), self.assertRaises(ApiError) as raised:
                settings.validate_patch(patch)
            self.assertEqual((raised.exception.status, raised.exception.details["field"]), (400, field))

    def test_kept_settings_this_engine_does_not_have_are_dropped_alone(self):
        kept = {"storage": {"budget_mb": 512.0, "old_setting": 3}, "retired": {"x": 1},
                "recording": {"clip_policy": {"enabled": False, "gone": True}}}
        held = settings.restored("/clips", 8765, kept)
        self.assertEqual(held["storage"]["budget_mb"], 512.0)
        self.assertNotIn("old_setting", held["storage"])
        self.assertNotIn("retired", held)
        self.assertFalse(held["recording"]["clip_policy"]["enabled"])
        self.assertNotIn("gone", held["recording"]["clip_policy"])


class CatalogTests(unittest.TestCase):
    def test_old_passes_beyond_the_newest_kept_are_found_but_never_the_operators(self):
        folder = tempfile.TemporaryDirectory(prefix="orvane-catalog-test-")
        self.addCleanup(folder.cleanup)
        catalog = Catalog(folder.name)
        try:
            rows = [("evt_live_%02d" % i, {}) for i in range(5)] + [
                ("evt_live_mark", {"manual": True}), ("evt_live_kept", {"clip": {"state": "saved", "protected": True}}),
                ("evt_live_seen", {"review": {"classification": "aeronave"}}), ("evtXlive_other", {})]
            for sort, (event_id, extra) in enumerate(rows):
                catalog.put("events", dict({"id": event_id, "manual": False, "clip": {"state": "saved"}}, **extra),
                            "src", float(sort))
            cases = [(0, ["evt_live_%02d" % i for i in range(5)]), (2, ["evt_live_00", "evt_live_01", "evt_live_02"]),
                     (5, []), (50, [])]
            for kept, beyond in cases:
                with self.subTest(kept=kept):
                    self.assertEqual(catalog.live_events_beyond(kept), beyond)
        finally:
            catalog.close()


class RangeTests(unittest.TestCase):
    def test_ranges(self):
        cases = [(None, None), ("bytes=0-99", (0, 99)), ("bytes=100-", (100, 999)), ("bytes=-10", (990, 999)),
                 ("bytes=900-5000", (900, 999)), ("bytes=0-0", (0, 0)), ("bytes=1-2,5-6", None), ("items=0-1", None)]
        for header, expected in cases:
            with self.subTest(header=header):
                self.assertEqual(files.parse_range(header, 1000), expected)

    def test_unsatisfiable_ranges(self):
        for header in ("bytes=1000-", "bytes=5-2", "bytes=-0"):
            with self.subTest(header=header), self.assertRaises(ApiError) as raised:
                files.parse_range(header, 1000)
            self.assertEqual(raised.exception.status, 416)
            self.assertEqual(raised.exception.headers["Content-Range"], "bytes */1000")


class UrlMaskTests(unittest.TestCase):
    def test_password_never_survives(self):
        cases = [("rtsp://admin:segredo@10.0.0.5:554/live", "rtsp://admin:***@10.0.0.5:554/live"),
                 ("rtsp://10.0.0.5/live", "rtsp://10.0.0.5/live"),
                 ("https://user:p%40ss@cam.example/s?x=1", "https://user:***@cam.example/s?x=***"),
                 ("rtsp://:only@[fe80::1]:8554/a", "rtsp://:***@[fe80::1]:8554/a")]
        for url, expected in cases:
            with self.subTest(url=url):
                self.assertEqual(api_sources.mask_url(url), expected)

    def test_query_values_and_fragment_never_survive(self):
        cases = [("rtsp://ana:segredo@192.168.0.77:554/stream1?token=8",
                  "rtsp://ana:***@192.168.0.77:554/stream1?token=***"),
                 ("http://10.0.0.5/video.mjpg?user=op&pwd=x&channel=2",
                  "http://10.0.0.5/video.mjpg?user=***&pwd=***&channel=***"),
                 ("rtsp://10.0.0.5/live?abc123secret", "rtsp://10.0.0.5/live?***"),
                 ("https://cam.example/s?key=&x=1#at=9", "https://cam.example/s?key=&x=***#***"),
                 ("rtsp://10.0.0.5/live?", "rtsp://10.0.0.5/live?")]
        for url, expected in cases:
            with self.subTest(url=url):
                self.assertEqual(api_sources.mask_url(url), expected)


class RoutingTests(unittest.TestCase):
    def setUp(self):
        self.router = Router()
        self.router.add("GET", "/events/stream", "stream")
        self.router.add("GET", "/events/{id}", "event")
        self.router.add("POST", "/events/{id}/reviews/{revision}/revert", "revert")
        self.router.add("GET", "/peers/{id}/proxy/{*rest}", "proxy")

    def test_resolution(self):
        self.assertEqual(self.router.resolve("GET", ["events", "stream"]), ("stream", {}))
        self.assertEqual(self.router.resolve("GET", ["events", "e 1"]), ("event", {"id": "e 1"}))
        self.assertEqual(self.router.resolve("POST", ["events", "e", "reviews", "3", "revert"]),
                         ("revert", {"id": "e", "revision": "3"}))
        self.assertEqual(self.router.resolve("GET", ["peers", "p", "proxy", "events", "x"]),
                         ("proxy", {"id": "p", "rest": ["events", "x"]}))

    def test_wrong_method_and_unknown_path(self):
        with self.assertRaises(ApiError) as raised:
            self.router.resolve("DELETE", ["events", "e"])
        self.assertEqual((raised.exception.status, raised.exception.headers.get("Allow")), (405, "GET"))
        with self.assertRaises(ApiError) as raised:
            self.router.resolve("GET", ["nothing"])
        self.assertEqual(raised.exception.status, 404)

    def test_path_segments_are_decoded_and_dot_segments_refused(self):
        self.assertEqual(split_path("/api//v1/events/a%2Fb/"), ["api", "v1", "events", "a/b"])
        for path in ("/api/v1/../x", "/api/v1/%2E%2E/x", "/api/./v1"):
            with self.subTest(path=path), self.assertRaises(ApiError):
                split_path(path)


class FramingTests(unittest.TestCase):
    def test_multiline_text_becomes_several_data_lines(self):
        self.assertEqual(streamhub.frame("alert", "a\nb"), b"event: alert\ndata: a\ndata: b\n\n")

    def test_json_is_compact_and_one_line(self):
        self.assertEqual(streamhub.frame("state", {"a": [1, "x\ny"]}), b'event: state\ndata: {"a":[1,"x\\ny"]}\n\n')

    def test_keepalive_is_well_within_fifteen_seconds(self):
        self.assertLessEqual(streamhub.KEEPALIVE_SECONDS, 12)


class AdminKeyFileTests(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.path = os.path.join(self.folder.name, adminkey.FILE_NAME)

    def tearDown(self):
        self.folder.cleanup()

    def mode(self):
        return stat.S_IMODE(os.lstat(self.path).st_mode)

    def test_made_once_owner_only_and_read_back(self):
        key, path, kept = adminkey.load_or_create(self.folder.name)
        self.assertEqual((path, kept, self.mode()), (self.path, True, 0o600))
        self.assertTrue(key.startswith(adminkey.PREFIX) and len(key) > 40)
        self.assertEqual(adminkey.load_or_create(self.folder.name)[0], key)
        self.assertEqual(os.listdir(self.folder.name), [adminkey.FILE_NAME], "no temporary file is left")

    def test_what_is_found_in_the_file(self):
        cases = [
            # (file content, mode, the key kept is the content, mode afterwards)
            ("chave-do-operador\n", 0o600, True, 0o600),
            ("chave-do-operador", 0o644, True, 0o600),  # readable by others: tightened
            ("", 0o600, False, 0o600),                  # empty: replaced by a new key
            ("duas palavras\n", 0o600, False, 0o600),   # not a key: replaced
        ]
        for content, mode, kept, after in cases:
            with self.subTest(content=content, mode=oct(mode)):
                with open(self.path, "w", encoding="utf-8") as stream:
                    stream.write(content)
                os.chmod(self.path, mode)
                key, _, _ = adminkey.load_or_create(self.folder.name)
                self.assertEqual(key == content.strip(), kept)
                self.assertEqual(self.mode(), after)
                with open(self.path, encoding="utf-8") as stream:
                    self.assertEqual(stream.read().strip(), key)

    def test_a_link_is_never_followed(self):
        target = os.path.join(self.folder.name, "elsewhere")
        with open(target, "w", encoding="utf-8") as stream:
            stream.write("chave-alheia\n")
        os.symlink(target, self.path)
        with self.assertLogs("orvane", "ERROR"):
            key, _, kept = adminkey.load_or_create(self.folder.name)
        self.assertEqual((kept, os.path.islink(self.path)), (False, True))
        self.assertNotEqual(key, "chave-alheia")


class NetworkProblemTests(unittest.TestCase):
    def test_each_failure_is_said_in_portuguese(self):
        cases = [
            (ConnectionRefusedError(errno.ECONNREFUSED, "Connection refused"),
             "a conexão foi recusada (nada atende nesse endereço e porta)"),
            (ConnectionResetError(errno.ECONNRESET, "Connection reset by peer"), "a conexão foi interrompida pelo outro lado"),
            (OSError(errno.EHOSTUNREACH, "No route to host"), "não há rota de rede até esse endereço"),
            (OSError(errno.ENETUNREACH, "Network is unreachable"), "não há rota de rede até esse endereço"),
            (socket.timeout("timed out"), "o tempo de espera esgotou"),
            (socket.gaierror(socket.EAI_NONAME, "Name or service not known"), "o nome do servidor não foi encontrado"),
            (ssl.SSLCertVerificationError(1, "certificate verify failed"),
             "o certificado do servidor não é válido para esse endereço"),
            (ssl.SSLError(1, "wrong version number"), "a conexão segura (TLS) com o servidor falhou"),
            (http.client.RemoteDisconnected("Remote end closed connection"), "o servidor fechou a conexão sem responder"),
            (http.client.BadStatusLine("SSH-2.0"), "a resposta não seguiu o protocolo HTTP"),
            (OSError(errno.EIO, "Input/output error"), "falha de rede"),
        ]
        for error, text in cases:
            with self.subTest(error=repr(error)):
                self.assertEqual(netproblems.describe(error), text)


class StillCaptionTests(unittest.TestCase):
    def test_the_still_picture_says_in_portuguese_why_nothing_moves(self):
        cases = [(None, "idle", "Sem fonte ativa"), ({}, "idle", "Captura parada"), ({}, "paused", "Captura pausada"),
                 ({}, "live", None), ({}, "replaying", None), ({}, "warming", "Captura parada")]
        for source, state, caption in cases:
            with self.subTest(state=state, source=source):
                self.assertEqual(streams.still_caption({"source": source, "state": state}), caption)


if __name__ == "__main__":
    unittest.main()
