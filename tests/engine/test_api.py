"""The JSON endpoints over the demo catalog: what they answer and how writes change it."""

import json
import os
import tempfile
import time
import unittest

from support import EngineProcess, ProviderServer, change_provider, closed_port_url


def setUpModule():
    global ENGINE, VIDEO_DIR, VIDEO
    ENGINE = EngineProcess("--test-control").start()
    # A video file that is there on the engine's computer (its content is never read here).
    VIDEO_DIR = tempfile.TemporaryDirectory(prefix="orvane-video-")
    VIDEO = os.path.join(VIDEO_DIR.name, "noite.mp4")
    with open(VIDEO, "wb") as video:
        video.write(b"\0")


def tearDownModule():
    ENGINE.stop()
    VIDEO_DIR.cleanup()


def api(method, path, body=None, headers=None, expect=200):
    return ENGINE.api(method, path, body, headers, expect)


class EventPageTests(unittest.TestCase):
    def test_paging_order_and_source_filter(self):
        everything = api("GET", "/events?limit=1000&offset=0&order=desc")
        self.assertGreaterEqual(everything["total"], 30)
        self.assertEqual(len(everything["items"]), everything["total"])
        starts = [e["created_at"] for e in everything["items"]]
        self.assertEqual(starts, sorted(starts, reverse=True))
        page = api("GET", "/events?limit=5&offset=5&order=desc")
        self.assertEqual([e["id"] for e in page["items"]], [e["id"] for e in everything["items"][5:10]])
        self.assertEqual(page["total"], everything["total"])
        oldest = api("GET", "/events?limit=1&offset=0&order=asc")["items"][0]
        self.assertEqual(oldest["id"], everything["items"][-1]["id"])
        filtered = api("GET", "/events?limit=1000&offset=0&order=desc&source_id=src_quintal")
        self.assertTrue(filtered["items"])
        self.assertEqual({e["source_id"] for e in filtered["items"]}, {"src_quintal"})
        self.assertEqual(filtered["total"], len(filtered["items"]))
        self.assertEqual(api("GET", "/events?limit=10&source_id=nobody"), {"items": [], "total": 0})

    def test_bad_query_values_are_refused(self):
        for query in ("limit=abc", "offset=-1", "order=sideways"):
            with self.subTest(query=query):
                reply = ENGINE.request("GET", "/api/v1/events?" + query)
                self.assertEqual(reply.status, 400)

    def test_demo_events_carry_their_parts(self):
        events = api("GET", "/events?limit=1000")["items"]
        days = {e["created_at"][:10] for e in events}
        self.assertGreaterEqual(len(days), 4)
        self.assertTrue(any(e.get("review") for e in events))
        self.assertTrue(any(e.get("context") for e in events))
        states = {e["clip"]["state"] for e in events}
        self.assertTrue({"saved", "partial", "none", "failed"} <= states)
        # The hypotheses speak the engine's vocabulary, which the application names in Portuguese.
        vocabulary = {"indeterminado", "aeronave_possivel", "satelite_possivel", "satelite_provavel",
                      "meteoro_possivel", "luz_quase_fixa", "ave_possivel"}
        for event in events:
            self.assertEqual([k["name"] for k in event["keyframes"]], ["before", "edge", "after"])
            self.assertTrue(event["hypotheses"])
            self.assertLessEqual({h["kind"] for h in event["hypotheses"]}, vocabulary, event["id"])
            tracks = api("GET", "/events/%s/tracks" % event["id"])
            self.assertEqual([t["id"] for t in tracks], event["track_ids"])
            self.assertTrue(all(t["observations"] for t in tracks))


class SettingsTests(unittest.TestCase):
    def test_patch_is_deep_merged_and_answer_is_whole(self):
        before = api("GET", "/settings")
        after = api("PUT", "/settings", {"recording": {"clip_policy": {"record_transients": False}},
                                          "alerts": {"narrator": "voice"}})
        self.assertFalse(after["recording"]["clip_policy"]["record_transients"])
        self.assertEqual(after["recording"]["clip_policy"]["min_net_displacement_px"],
                         before["recording"]["clip_policy"]["min_net_displacement_px"])
        self.assertEqual(after["storage"], before["storage"])
        self.assertEqual(after["alerts"]["narrator"], "voice")
        self.assertEqual(api("GET", "/settings"), after)
        self.assertIn("effective", after["server"])

    def test_patch_of_wrong_type_changes_nothing(self):
        before = api("GET", "/settings")
        reply = ENGINE.request("PUT", "/api/v1/settings", {"storage": {"budget_mb": "muito", "min_free_mb": 1.0}})
        self.assertEqual(reply.status, 400)
        self.assertEqual(api("GET", "/settings"), before)

    def test_saved_server_values_need_no_restart_when_a_restart_changes_nothing(self):
        answer = api("PUT", "/settings", {"server": {"lan_mode": True, "bind_host": "0.0.0.0", "port": 9999}})
        self.assertEqual(answer["server"]["effective"],
                         {"bind_host": "127.0.0.1", "port": ENGINE.port, "auth_required": False,
                          "restart_required": False})
        api("PUT", "/settings", {"server": {"lan_mode": False, "bind_host": "127.0.0.1", "port": 8765}})

    def test_values_out_of_range_are_refused_with_the_error_answer(self):
        before = api("GET", "/settings")
        # Each refusal names the setting as the settings window does; the key goes in "field".
        cases = [
            ({"storage": {"budget_mb": -5}}, "storage.budget_mb",
             "“Orçamento (MB)” deve ficar entre 0 e 1.000.000.000 MB."),
            ({"storage": {"budget_mb": 1e308}}, "storage.budget_mb",
             "“Orçamento (MB)” deve ficar entre 0 e 1.000.000.000 MB."),
            ({"storage": {"budget_mb": "muito"}}, "storage.budget_mb", "“Orçamento (MB)” deve ser um número."),
            ({"storage": {"min_free_mb": -0.1}}, "storage.min_free_mb",
             "“Espaço livre mínimo (MB)” deve ficar entre 0 e 1.000.000.000 MB."),
            ({"recording": {"continuous": {"max_mb": 2e9}}}, "recording.continuous.max_mb",
             "“Limite do histórico (MB)” deve ficar entre 0 e 1.000.000.000 MB."),
            ({"server": {"port": 70000}}, "server.port", "A porta deve ser um número inteiro de 1 a 65535."),
            ({"server": {"port": 0}}, "server.port", "A porta deve ser um número inteiro de 1 a 65535."),
            ({"server": {"bind_host": "ontem à noite"}}, "server.bind_host",
             "Endereço de escuta inválido: informe um endereço IP ou um nome de máquina, sem espaços."),
            ({"server": {"bind_host": ""}}, "server.bind_host",
             "Endereço de escuta inválido: informe um endereço IP ou um nome de máquina, sem espaços."),
            ({"server": {"lan_mode": "sim"}}, "server.lan_mode", "“Modo LAN” deve ser ligado ou desligado (true ou false)."),
            ({"recording": {"pre_roll_s": -1}}, "recording.pre_roll_s", "“Pré-evento” deve ser maior ou igual a 0."),
            ({"recording": {"continuous": {"retention_hours": 0}}}, "recording.continuous.retention_hours",
             "“Manter histórico” deve ser maior que 0."),
            ({"recording": {"clip_policy": {"clips_per_static_site": -1}}}, "recording.clip_policy.clips_per_static_site",
             "“Clipes por ponto de luz parada” deve ser maior ou igual a 0."),
            ({"recording": {"clip_policy": 3}}, "recording.clip_policy",
             "A seção “Gravar só o que tem rastro” dos ajustes deve ser um objeto JSON."),
            ({"detection": {"sky_reserve": -2}}, "detection.sky_reserve", "“Reserva para o céu” deve ser maior ou igual a 0."),
            ({"detection": {"max_gap_s": float("inf")}}, "detection.max_gap_s",
             "“Tolerância a sumiços” deve ser um número finito."),
            ({"alerts": {"narrator": "Voice"}}, "alerts.narrator",
             'Valor desconhecido em “Narrador”: use "off", "text" ou "voice".'),
            ({"alerts": {"narrator_frequency": "sempre"}}, "alerts.narrator_frequency",
             'Valor desconhecido em “Frequência do narrador”: use "relevant_change" ou "every_event".'),
            # A section or setting the engine does not have is refused, never kept and served back.
            ({"future": {"x": 1}}, "future", "Seção desconhecida nos ajustes: “future”."),
            ({"storage": {"budget_mb": 900, "budget": 10}}, "storage.budget", "Ajuste desconhecido: “storage.budget”."),
            # One bad value refuses the whole patch.
            ({"storage": {"budget_mb": 900, "min_free_mb": -1}}, "storage.min_free_mb",
             "“Espaço livre mínimo (MB)” deve ficar entre 0 e 1.000.000.000 MB."),
        ]
        for patch, field, message in cases:
            with self.subTest(patch=patch):
                body = json.dumps(patch, allow_nan=True).encode("utf-8")
                reply = ENGINE.request("PUT", "/api/v1/settings", body)
                self.assertEqual(reply.status, 400)
                error = reply.json()["error"]
                self.assertEqual((error["code"], error["details"]["field"], error["message"]),
                                 ("invalid_settings", field, message))
        self.assertEqual(api("GET", "/settings"), before)
        for patch in ({"storage": {"budget_mb": 0}}, {"storage": {"budget_mb": 1e9, "min_free_mb": 250000.5}},
                      {"server": {"bind_host": "::1", "port": 65535}},
                      {"server": {"bind_host": "motor.local"}}, {"detection": {"min_track_duration_s": 8.0}}):
            with self.subTest(accepted=patch):
                api("PUT", "/settings", patch)
        api("PUT", "/settings", {"storage": before["storage"], "server": {"bind_host": "127.0.0.1", "port": 8765},
                                 "detection": before["detection"]})

    def test_a_null_leaves_the_setting_as_it_is(self):
        before = api("GET", "/settings")
        self.assertEqual(api("PUT", "/settings", {"storage": {"budget_mb": None}}), before)


class ProviderTests(unittest.TestCase):
    def setUp(self):
        self.provider = ProviderServer(body={"data": [{"id": "m1"}]})

    def tearDown(self):
        self.provider.close()
        change_provider(ENGINE, {"kind": "ollama", "base_url": "http://127.0.0.1:11434", "model": ""})

    def test_change_needs_a_fresh_confirmation_and_key_stays_hidden(self):
        body = {"kind": "openai_compatible", "base_url": self.provider.url + "/v1", "model": "m1",
                "api_key": "sk-very-secret-1234", "timeout_s": 30, "external_transmission_allowed": True}
        refused = ENGINE.request("PUT", "/api/v1/providers", body)
        self.assertEqual(refused.status, 409)
        confirmation = api("POST", "/providers/confirmation")["confirmation"]
        answer = api("PUT", "/providers", body, {"X-ORVX-Confirmation": confirmation})
        self.assertEqual(answer["config"]["model"], "m1")
        self.assertEqual(answer["status"]["state"], "ready")
        again = ENGINE.request("PUT", "/api/v1/providers", body, {"X-ORVX-Confirmation": confirmation})
        self.assertEqual(again.status, 409, "a confirmation is good for one change only")
        for path in ("/providers", "/settings", "/state"):
            text = ENGINE.request("GET", "/api/v1" + path).body.decode("utf-8")
            with self.subTest(path=path):
                self.assertNotIn("sk-very-secret-1234", text)
        self.assertEqual(api("GET", "/providers")["config"]["api_key_masked"], "••••1234")
        self.assertEqual(api("POST", "/providers/test", {})["state"], "ready")
        self.assertEqual(self.provider.requests[-1][0], "/v1/models", "the provider's own list of models")
        self.assertEqual(self.provider.requests[-1][1]["authorization"], "Bearer sk-very-secret-1234")

    def test_the_check_reports_what_the_configured_address_answers(self):
        # (configuration, what the provider answers: status and body, or None for nobody there,
        #  the state found, the models found)
        tags = {"models": [{"name": "llava:latest"}, {"name": "qwen2.5:7b"}]}
        cases = [
            ({"kind": "ollama", "model": "llava"}, (200, tags), "ready", ["llava:latest", "qwen2.5:7b"]),
            ({"kind": "ollama", "model": "qwen2.5:7b"}, (200, tags), "ready", ["llava:latest", "qwen2.5:7b"]),
            ({"kind": "ollama", "model": "mistral"}, (200, tags), "model_missing", ["llava:latest", "qwen2.5:7b"]),
            ({"kind": "openai_compatible", "model": "m1"}, (200, {"data": [{"id": "m1"}]}), "ready", ["m1"]),
            ({"kind": "openai_compatible", "model": "m1"}, (401, {"error": "bad key"}), "error", []),
            ({"kind": "ollama", "model": "llava"}, (500, {}), "error", []),
            ({"kind": "ollama", "model": "llava"}, (200, b"<html>"), "error", []),
            ({"kind": "ollama", "model": "llava"}, (200, {"models": "none"}), "error", []),
            ({"kind": "ollama", "model": "llava"}, None, "unavailable", []),
            ({"kind": "ollama", "model": ""}, (200, tags), "not_configured", []),
        ]
        for config, answer, state, models in cases:
            with self.subTest(config=config, answer=answer):
                if answer is None:
                    base = closed_port_url()
                else:
                    self.provider.status, self.provider.body = answer
                    base = self.provider.url
                asked = len(self.provider.requests)
                saved = change_provider(ENGINE, dict(config, base_url=base, timeout_s=5,
                                                     external_transmission_allowed=False))
                self.assertEqual((saved["status"]["state"], saved["status"]["models"]), (state, models))
                self.assertTrue(saved["status"]["message"])
                self.assertEqual(api("POST", "/providers/test", {})["state"], state)
                self.assertEqual(api("GET", "/state")["provider"]["state"], state)
                self.assertEqual(len(self.provider.requests) - asked, 2 if answer and config["model"] else 0,
                                 "asked at the change and at the test, when there is something to ask")

    def test_a_remote_provider_is_not_asked_without_consent(self):
        saved = change_provider(ENGINE, {"kind": "openai_compatible", "base_url": "https://llm.example/v1",
                                         "model": "m1", "external_transmission_allowed": False})
        self.assertEqual(saved["status"]["state"], "unavailable")
        self.assertFalse(saved["status"]["capabilities"]["local"])
        self.assertIn("transmissão externa", saved["status"]["message"])

    def test_invalid_configurations_are_refused(self):
        before = api("GET", "/providers")["config"]
        cases = [({"kind": "gpt"}, "kind"), ({"base_url": "ftp://x"}, "base_url"),
                 ({"base_url": "http://user:pw@127.0.0.1:1"}, "base_url"), ({"timeout_s": 0}, "timeout_s"),
                 ({"timeout_s": "30"}, "timeout_s"), ({"model": 3}, "model")]
        for body, field in cases:
            with self.subTest(body=body):
                confirmation = api("POST", "/providers/confirmation")["confirmation"]
                reply = ENGINE.request("PUT", "/api/v1/providers", body, {"X-ORVX-Confirmation": confirmation})
                self.assertEqual(reply.status, 400)
                error = reply.json()["error"]
                self.assertEqual((error["code"], error["details"]["field"]), ("invalid_provider", field))
        self.assertEqual(api("GET", "/providers")["config"], before)


class SourceTests(unittest.TestCase):
    def test_create_patch_activate_and_delete(self):
        created = api("POST", "/sources", {"label": " Portão ", "kind": "rtsp",
                                           "url": "rtsp://admin:senha123@10.0.0.9:554/live",
                                           "options": {"resume_on_start": True}})
        self.assertEqual(created["label"], "Portão")
        self.assertEqual(created["url_masked"], "rtsp://admin:***@10.0.0.9:554/live")
        self.assertNotIn("senha123", ENGINE.request("GET", "/api/v1/sources").body.decode())
        patched = api("PATCH", "/sources/" + created["id"], {"label": "Portão 2", "options": {"resume_on_start": False}})
        self.assertEqual((patched["label"], patched["options"]["resume_on_start"]), ("Portão 2", False))
        generation = api("GET", "/state")["capture"]["generation"]
        api("POST", "/sources/%s/activate" % created["id"], {"replay_mode": "realtime"})
        state = api("GET", "/state")
        self.assertEqual(state["active_source_id"], created["id"])
        self.assertEqual(state["capture"]["generation"], generation + 1)
        self.assertEqual(len(api("GET", "/sources/%s/scenes" % created["id"])), 1)
        refused = ENGINE.request("DELETE", "/api/v1/sources/" + created["id"])
        self.assertEqual((refused.status, refused.json()["error"]["code"]), (409, "source_active"))
        self.assertIn(created["id"], [s["id"] for s in api("GET", "/sources")])
        api("POST", "/sources/src_norte/activate", {"replay_mode": ""})
        api("DELETE", "/sources/" + created["id"])
        self.assertNotIn(created["id"], [s["id"] for s in api("GET", "/sources")])

    def test_a_stopped_source_may_be_removed(self):
        created = api("POST", "/sources", {"label": "Teste", "kind": "file", "path": VIDEO})
        api("POST", "/sources/%s/activate" % created["id"], {})
        for command, status in (("pause", 409), ("stop", 200)):
            with self.subTest(command=command):
                api("POST", "/capture/" + command)
                self.assertEqual(ENGINE.request("DELETE", "/api/v1/sources/" + created["id"]).status, status)
        self.assertNotIn("active_source_id", api("GET", "/state"))
        api("POST", "/sources/src_norte/activate", {"replay_mode": ""})

    def test_capture_start_must_be_an_instant_with_its_zone(self):
        cases = [("2026-09-08T22:10:00Z", 200), ("2026-09-08T19:10:00.250-03:00", 200), ("", 200),
                 ("ontem", 400), ("2026-09-08", 400), ("2026-09-08T22:10:00", 400), ("2026-13-08T22:10:00Z", 400),
                 ("2026-09-08 22:10:00Z", 400), (20260908, 400)]
        for value, status in cases:
            with self.subTest(value=value):
                reply = ENGINE.request("PATCH", "/api/v1/sources/src_arquivo", {"capture_start_utc": value})
                self.assertEqual(reply.status, status)
                created = ENGINE.request("POST", "/api/v1/sources", {"label": "Arquivo", "kind": "file", "path": VIDEO,
                                                                     "capture_start_utc": value})
                self.assertEqual(created.status, status)
                if status == 200:
                    self.assertEqual(reply.json().get("capture_start_utc"), value or None)
                    api("DELETE", "/sources/" + created.json()["id"])
                else:
                    self.assertEqual(reply.json()["error"]["details"]["field"], "capture_start_utc")
        self.assertNotIn("capture_start_utc", api("GET", "/sources/src_arquivo"))
        api("PATCH", "/sources/src_arquivo", {"capture_start_utc": "2025-06-12T23:10:00.000Z"})

    def test_invalid_sources_are_refused(self):
        cases = [{"kind": "satellite"}, {"kind": "rtsp"}, {"kind": "rtsp", "url": "ftp://x/y"}, {"kind": "file", "path": " "},
                 {"kind": "usb", "device": {"id": ""}}, {"label": 3, "kind": "usb", "device": {"id": "usb-0"}}]
        for body in cases:
            with self.subTest(body=body):
                self.assertEqual(ENGINE.request("POST", "/api/v1/sources", dict({"label": "Câmera"}, **body)).status,
                                 400)

    def test_a_source_needs_a_name_and_a_video_file_that_is_there(self):
        missing = os.path.join(VIDEO_DIR.name, "sumiu.mp4")
        usb = {"kind": "usb", "device": {"id": "usb-0"}}
        named = "Dê um nome à fonte."
        cases = [
            ("POST", "/sources", usb, "label", named),
            ("POST", "/sources", dict(usb, label=""), "label", named),
            ("POST", "/sources", dict(usb, label=" \n\t"), "label", named),
            ("PATCH", "/sources/src_arquivo", {"label": "  "}, "label", named),
            ("POST", "/sources", {"label": "Arquivo", "kind": "file", "path": missing}, "path",
             "Arquivo não encontrado no computador do motor: " + missing),
            ("POST", "/sources", {"label": "Arquivo", "kind": "file", "path": VIDEO_DIR.name}, "path",
             "Arquivo não encontrado no computador do motor: " + VIDEO_DIR.name),
            ("PATCH", "/sources/src_arquivo", {"path": missing}, "path",
             "Arquivo não encontrado no computador do motor: " + missing),
        ]
        before = api("GET", "/sources")
        for method, path, body, field, message in cases:
            with self.subTest(method=method, body=body):
                reply = ENGINE.request(method, "/api/v1" + path, body)
                error = reply.json()["error"]
                self.assertEqual((reply.status, error["details"].get("field"), error["message"]), (400, field, message))
        self.assertEqual(api("GET", "/sources"), before, "nothing of a refused request is kept")
        created = api("POST", "/sources", {"label": " Arquivo ", "kind": "file", "path": " %s " % VIDEO})
        self.assertEqual((created["label"], created["path"]), ("Arquivo", VIDEO))
        api("DELETE", "/sources/" + created["id"])

    def test_capture_commands(self):
        api("POST", "/sources/src_arquivo/activate", {"replay_mode": "fast", "start_offset_s": 12.5})
        state = api("GET", "/state")["capture"]
        self.assertEqual((state["state"], state["replay_mode"]), ("replaying", "fast"))
        self.assertGreaterEqual(state["media_position_s"], 12.5)
        api("POST", "/capture/pause")
        self.assertEqual(api("GET", "/state")["capture"]["state"], "paused")
        api("POST", "/capture/resume")
        self.assertEqual(api("GET", "/state")["capture"]["state"], "replaying")
        api("POST", "/capture/stop")
        self.assertEqual(api("GET", "/state")["capture"]["state"], "idle")
        api("POST", "/sources/src_norte/activate", {"replay_mode": ""})
        self.assertEqual(api("GET", "/state")["capture"]["state"], "live")

    def test_the_continuous_history_records_only_while_the_capture_observes(self):
        # (capture command or settings patch, the recorder's state)
        cases = [(None, "recording"), ("pause", "paused"), ("resume", "recording"), ("stop", "idle"),
                 ("resume", "recording"), ({"recording": {"continuous": {"enabled": False}}}, "disabled"),
                 ({"recording": {"continuous": {"enabled": True}, "enabled": False}}, "disabled"),
                 ({"recording": {"enabled": True}}, "recording")]
        for change, expected in cases:
            with self.subTest(change=change):
                if isinstance(change, str):
                    api("POST", "/capture/" + change)
                elif change is not None:
                    api("PUT", "/settings", change)
                continuous = api("GET", "/state")["recording"]["continuous"]
                self.assertEqual(continuous["state"], expected)
                self.assertEqual(api("GET", "/recordings")["status"]["state"], expected)
                if expected != "recording":
                    self.assertNotIn("Gravando", continuous["message"])

    def test_time_calibration_cycle(self):
        answer = api("PUT", "/sources/src_norte/time-calibration",
                     {"latency_s": 1.2, "uncertainty_s": 0.8, "method": "clock_in_frame", "valid_for_s": 3600, "note": "x"})
        self.assertEqual(answer["source"]["time_calibration"]["latency_s"], 1.2)
        self.assertEqual(answer["context_enabled"], ["stars", "adsb"])
        self.assertEqual(answer["context_blocked"], ["satellites"])
        self.assertEqual(answer["time_calibration"]["state"], "active")
        self.assertEqual(api("GET", "/state")["capture"]["time_calibration"]["latency_s"], 1.2)
        revalidated = api("POST", "/sources/src_quintal/time-calibration/revalidate", {}, expect=409)
        removed = api("DELETE", "/sources/src_norte/time-calibration")
        self.assertNotIn("time_calibration", removed["source"])
        self.assertEqual(removed["time_calibration"]["state"], "off")
        self.assertEqual(ENGINE.request("PUT", "/api/v1/sources/src_norte/time-calibration",
                                        {"latency_s": "1"}).status, 400)


class SceneAndMemoryTests(unittest.TestCase):
    def test_regions_replace_the_set_and_raise_the_version(self):
        scene = api("GET", "/scenes/scn_quintal_1")
        regions = scene["regions"] + [{"id": "reg_novo0001", "kind": "terrain", "label": "Muro", "enabled": True,
                                       "polygon": [[0, 0.8], [1, 0.8], [1, 1]]}]
        stored = api("PUT", "/scenes/scn_quintal_1/regions", {"regions": regions})
        self.assertEqual(stored["regions_version"], scene["regions_version"] + 1)
        self.assertEqual(stored["regions"], regions)
        cleared = api("PUT", "/scenes/scn_quintal_1/regions", {"regions": []})
        self.assertEqual(cleared["regions"], [])
        for body in ({}, {"regions": [{"kind": "sky"}]}, {"regions": [{"id": "a", "polygon": [[0, "x"]]}]}):
            with self.subTest(body=body):
                self.assertEqual(ENGINE.request("PUT", "/api/v1/scenes/scn_quintal_1/regions", body).status, 400)

    def test_calibration_and_star_review(self):
        scene = api("POST", "/sources/src_quintal/calibration", {"notes": "bússola", "center_az_deg": 90, "fov_h_deg": 60})
        self.assertEqual(scene["calibration"]["version"], 2)
        self.assertEqual(scene["calibration"]["quality"], "approximate")
        review = api("POST", "/scenes/%s/calibration-review" % scene["id"], {"record": True})
        self.assertEqual(review["points_source"], "active_near_fixed_tracks")
        self.assertLessEqual(review["matched"], review["points"])
        self.assertTrue(review["recorded"])
        self.assertIn("star_review", api("GET", "/scenes/" + scene["id"])["calibration"])
        empty = api("POST", "/scenes/scn_arquivo_1/calibration-review", {})
        self.assertEqual((empty["points_source"], empty["points"]), ("none", 0))

    def test_patterns_and_zones(self):
        rule = api("POST", "/scenes/scn_norte_2/patterns", {"kind": "recurring_blink", "label": "Torre",
                                                             "params": {"period_s": 1.5}, "origin": "human_review"})
        self.assertEqual((rule["state"], rule["params"]), ("active", {"period_s": 1.5}))
        self.assertIn(rule["id"], [p["id"] for p in api("GET", "/scenes/scn_norte_2/patterns")])
        renamed = api("PATCH", "/patterns/" + rule["id"], {"label": "Torre 2"})
        self.assertEqual(renamed["label"], "Torre 2")
        self.assertEqual(ENGINE.request("PATCH", "/api/v1/patterns/" + rule["id"], {"kind": "x"}).status, 400)
        api("POST", "/patterns/%s/forget" % rule["id"])
        self.assertNotIn(rule["id"], [p["id"] for p in api("GET", "/scenes/scn_norte_2/patterns")])
        zone = api("POST", "/scenes/scn_norte_2/zones", {"label": "Antena", "level": "silenciar", "acts_on": "all",
                                                         "polygon": [[0.1, 0.1], [0.2, 0.1], [0.2, 0.2]]})
        self.assertIn(zone["id"], [z["id"] for z in api("GET", "/scenes/scn_norte_2/zones")])
        api("POST", "/patterns/%s/forget" % zone["id"])
        listed = {z["id"]: z for z in api("GET", "/scenes/scn_norte_2/zones")}
        self.assertEqual(listed[zone["id"]]["state"], "forgotten")
        self.assertNotIn(zone["id"], [p["id"] for p in api("GET", "/scenes/scn_norte_2/patterns")])
        self.assertEqual(ENGINE.request("POST", "/api/v1/scenes/scn_norte_2/zones",
                                        {"label": "x", "level": "ignorar", "polygon": [[0.1, 0.1], [1.5, 0.1], [0.2, 0.2]]}).status, 400)
        reviews = api("GET", "/scenes/scn_norte_2/reviews")
        self.assertTrue(all("event_id" in r and "review" in r for r in reviews))
        context = api("GET", "/scenes/scn_norte_2/context")
        self.assertEqual(context["reviewed_examples"], len(reviews))


class ReviewAndAnalysisTests(unittest.TestCase):
    def test_review_then_revert_restores_the_previous_verdict(self):
        before = api("GET", "/events/evt_0003").get("review")
        revision = api("POST", "/events/evt_0003/reviews", {"classification": "satelite", "note": "n",
                                                            "use_as_example": True})
        self.assertEqual(api("GET", "/events/evt_0003")["review"]["classification"], "satelite")
        history = api("GET", "/events/evt_0003/reviews")
        self.assertEqual(history[-1]["revision"], revision["revision"])
        api("POST", "/events/evt_0003/reviews/%d/revert" % revision["revision"])
        self.assertEqual(api("GET", "/events/evt_0003").get("review"), before)
        self.assertTrue(api("GET", "/events/evt_0003/reviews")[-1]["reverted"])
        self.assertEqual(ENGINE.request("POST", "/api/v1/events/evt_0003/reviews/%d/revert" % revision["revision"]).status, 409)

    def test_analysis_job_runs_through_its_states(self):
        job = api("POST", "/events/evt_0001/analysis", {"use_llm": False})
        self.assertEqual(job["state"], "queued")
        seen = [job["state"]]
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and seen[-1] != "done":
            state = api("GET", "/analysis/jobs/" + job["id"])["state"]
            if state != seen[-1]:
                seen.append(state)
            time.sleep(0.2)
        self.assertEqual(seen, ["queued", "running", "done"])
        final = api("GET", "/analysis/jobs/" + job["id"])
        self.assertTrue(final["result"]["deterministic"]["summary"])
        self.assertEqual(api("GET", "/events/evt_0001")["analysis"], {"job_id": job["id"], "state": "done"})

    def test_cancel_ends_a_running_job(self):
        job = api("POST", "/events/evt_0006/analysis", {"use_llm": True})
        cancelled = api("POST", "/analysis/jobs/%s/cancel" % job["id"])
        self.assertEqual(cancelled["state"], "cancelled")
        time.sleep(3.5)
        self.assertEqual(api("GET", "/analysis/jobs/" + job["id"])["state"], "cancelled")

    def test_protect_context_and_mark(self):
        api("POST", "/events/evt_0001/protect", {"protected": True})
        self.assertTrue(api("GET", "/events/evt_0001")["clip"]["protected"])
        self.assertEqual(ENGINE.request("POST", "/api/v1/events/evt_0007/protect", {"protected": True}).status, 409)
        event = api("POST", "/events/evt_0001/context")
        self.assertEqual(event["id"], "evt_0001")
        self.assertIn("status", event["context"])
        marked = api("POST", "/events/mark", {})
        self.assertTrue(marked["manual"])
        self.assertEqual(api("GET", "/events?limit=1")["items"][0]["id"], marked["id"])


class EventSidecarAndDeletionTests(unittest.TestCase):
    def test_sidecar_holds_the_event_with_its_tracks(self):
        sidecar = api("GET", "/events/evt_0029/sidecar.json")
        self.assertEqual(sidecar["event"]["id"], "evt_0029")
        self.assertEqual([t["id"] for t in sidecar["tracks"]],
                         [t["id"] for t in api("GET", "/events/evt_0029/tracks")])
        self.assertEqual(ENGINE.request("GET", "/api/v1/events/evt_9999/sidecar.json").status, 404)

    def test_delete_removes_the_event_and_what_belongs_to_it(self):
        total = api("GET", "/events?limit=1")["total"]
        api("POST", "/events/evt_0030/reviews", {"classification": "meteoro"})
        self.assertEqual(ENGINE.request("GET", "/api/v1/events/evt_0030/clip").status, 200)
        self.assertEqual(ENGINE.request("GET", "/api/v1/events/evt_0030/keyframes/edge.jpg").status, 200)
        made = [os.path.join(ENGINE.data_dir, "clips", "evt_0030.mp4"),
                os.path.join(ENGINE.data_dir, "keyframes", "evt_0030")]
        self.assertTrue(all(os.path.exists(path) for path in made))
        self.assertEqual(api("DELETE", "/events/evt_0030"), {"ok": True, "id": "evt_0030"})
        self.assertEqual(api("GET", "/events?limit=1")["total"], total - 1)
        for path in ("/events/evt_0030", "/events/evt_0030/tracks", "/events/evt_0030/reviews"):
            self.assertEqual(ENGINE.request("GET", "/api/v1" + path).status, 404, path)
        self.assertEqual(ENGINE.request("DELETE", "/api/v1/events/evt_0030").status, 404)
        self.assertFalse(any(os.path.exists(path) for path in made), "its clip and keyframes go with it")


class RecordingAndValidationTests(unittest.TestCase):
    def test_recordings_page(self):
        page = api("GET", "/recordings")
        self.assertEqual(page["total"], len(page["items"]))
        self.assertEqual(page["status"]["state"], "recording")
        one = api("GET", "/recordings?source_id=src_quintal")
        self.assertTrue(one["items"])
        self.assertEqual({s["source_id"] for s in one["items"]}, {"src_quintal"})

    def test_validation_run_finishes(self):
        run = api("POST", "/validation/runs", {"path": "/videos/ref.mp4", "fast": True, "annotate": True})
        self.assertIn(run["id"], [r["id"] for r in api("GET", "/validation/runs")["items"]])
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and api("GET", "/validation/runs/" + run["id"])["state"] != "done":
            time.sleep(0.2)
        self.assertIn("metrics", api("GET", "/validation/runs/" + run["id"]))


class SharingTests(unittest.TestCase):
    def test_read_key_reads_and_cannot_write(self):
        admin = ENGINE.as_admin()
        share = api("POST", "/shares", {"name": "Vizinho"}, admin)
        self.assertEqual(share["scopes"], ["preview", "state", "sources", "scenes", "events"])
        token = share["token"]
        listed = api("GET", "/shares", headers=admin)["items"]
        self.assertIn(share["id"], [s["id"] for s in listed])
        self.assertNotIn("token", listed[0])
        read = {"Authorization": "Bearer " + token}
        identity = api("GET", "/processor", headers=read)
        self.assertEqual(identity["access"], {"read_only": True, "scopes": share["scopes"]})
        self.assertEqual(api("GET", "/processor")["access"]["read_only"], False)
        self.assertEqual(ENGINE.request("GET", "/api/v1/events?limit=1", headers=read).status, 200)
        for method, path in (("POST", "/api/v1/capture/stop"), ("PUT", "/api/v1/settings"),
                             ("GET", "/api/v1/shares"), ("POST", "/api/v1/shares"), ("DELETE", "/api/v1/shares/" + share["id"])):
            with self.subTest(path=path):
                self.assertEqual(ENGINE.request(method, path, {} if method != "GET" else None, read).status, 403)
        api("DELETE", "/shares/" + share["id"], headers=admin)
        revoked = api("GET", "/processor", headers=read)
        self.assertEqual(revoked["access"]["read_only"], False, "a revoked key is just a key the engine does not know")
        self.assertNotIn("admin", revoked["access"]["scopes"])
        self.assertEqual(ENGINE.request("GET", "/api/v1/shares", headers=read).status, 401)

    def test_sharing_and_links_are_administered_with_the_administrators_key_only(self):
        # An engine that requires no token is observed and operated without a key, and a key it does
        # not know counts as none; neither administers the sharing.
        routes = (("GET", "/api/v1/shares", None), ("POST", "/api/v1/shares", {"name": "x"}),
                  ("DELETE", "/api/v1/shares/shr_x", None), ("GET", "/api/v1/peers", None),
                  ("POST", "/api/v1/peers", {"name": "x", "url": "http://127.0.0.1:1", "token": "k"}),
                  ("DELETE", "/api/v1/peers/peer_x", None), ("GET", "/api/v1/peers/peer_x/proxy/state", None),
                  ("POST", "/api/v1/peers/peer_x/proxy/capture/stop", {}))
        for header in (None, "Bearer errada", "Bearer ", "Basic YWRtaW46YWRtaW4="):
            with self.subTest(header=header):
                headers = {"Authorization": header} if header else {}
                identity = api("GET", "/processor", headers=headers)
                self.assertEqual((identity["access"]["read_only"], "admin" in identity["access"]["scopes"]),
                                 (False, False))
                self.assertEqual(ENGINE.request("GET", "/api/v1/events?limit=1", headers=headers).status, 200)
                for method, path, body in routes:
                    reply = ENGINE.request(method, path, body, headers)
                    error = reply.json()["error"]
                    self.assertEqual((reply.status, error["code"]), (401, "unauthorized"), path)
                    self.assertEqual(error["message"],
                                     "Gerenciar o compartilhamento exige a chave de administrador deste motor. Sem "
                                     "token definido na partida, ela fica no arquivo admin.key da pasta de dados "
                                     "do motor.")
        admin = ENGINE.as_admin()
        self.assertIn("admin", api("GET", "/processor", headers=admin)["access"]["scopes"])
        self.assertEqual(api("GET", "/shares", headers=admin)["items"], [])
        self.assertEqual(api("GET", "/peers", headers=admin)["items"], [])


class PeerTests(unittest.TestCase):
    def test_link_and_proxy_to_another_engine_with_its_read_key(self):
        admin = ENGINE.as_admin()
        other = EngineProcess("--token", "other-admin").start()
        try:
            key = other.api("POST", "/shares", {"name": "gateway"})["token"]
            peer = api("POST", "/peers", {"name": "Sítio", "url": "http://127.0.0.1:%d" % other.port, "token": key},
                       admin)
            self.assertEqual(peer["processor_id"], other.api("GET", "/processor")["id"])
            self.assertTrue(peer["read_only"])
            self.assertEqual(peer["scopes"], ["preview", "state", "sources", "scenes", "events"])
            self.assertNotIn(key, ENGINE.request("GET", "/api/v1/peers", headers=admin).body.decode())
            through = api("GET", "/peers/%s/proxy/processor" % peer["id"], headers=admin)
            self.assertEqual(through["id"], peer["processor_id"])
            self.assertTrue(through["access"]["read_only"])
            page = api("GET", "/peers/%s/proxy/events?limit=2&order=desc" % peer["id"], headers=admin)
            self.assertEqual(len(page["items"]), 2)
            refused = ENGINE.request("POST", "/api/v1/peers/%s/proxy/capture/stop" % peer["id"], {}, admin)
            self.assertEqual(refused.status, 403)
            self.assertEqual(ENGINE.request("GET", "/api/v1/peers/%s/proxy/../../_test/requests" % peer["id"],
                                            headers=admin).status, 404)
            api("DELETE", "/peers/" + peer["id"], headers=admin)
            self.assertEqual(ENGINE.request("GET", "/api/v1/peers/%s/proxy/state" % peer["id"], headers=admin).status,
                             404)
        finally:
            other.stop()

    def test_a_link_is_refused_in_portuguese_unless_a_read_key_of_an_engine_answers(self):
        admin = ENGINE.as_admin()
        other = EngineProcess("--token", "other-admin").start()
        open_other = EngineProcess().start()
        try:
            cases = [
                ("http://127.0.0.1:%d" % other.port, "wrong", 502, "peer_refused",
                 "O outro servidor recusou a chave de leitura informada (HTTP 401)."),
                # Its administrator's key would let the link change that server: only a read key will do.
                ("http://127.0.0.1:%d" % other.port, "other-admin", 400, "invalid_peer",
                 "Esta chave não é uma chave de leitura. Gere uma chave de leitura no outro servidor e use-a aqui, "
                 "nunca a chave de administrador dele."),
                ("http://127.0.0.1:%d" % open_other.port, "qualquer", 400, "invalid_peer",
                 "Esta chave não é uma chave de leitura. Gere uma chave de leitura no outro servidor e use-a aqui, "
                 "nunca a chave de administrador dele."),
                (closed_port_url(), "k", 502, "peer_unreachable",
                 "Não foi possível falar com o outro servidor: a conexão foi recusada (nada atende nesse endereço "
                 "e porta)."),
                ("http://127.0.0.1:%d/api" % other.port, "k", 400, "invalid_peer",
                 "Informe só o endereço do servidor, sem caminho."),
            ]
            for url, token, status, code, message in cases:
                with self.subTest(url=url, token=token):
                    reply = ENGINE.request("POST", "/api/v1/peers", {"name": "x", "url": url, "token": token}, admin)
                    error = reply.json()["error"]
                    self.assertEqual((reply.status, error["code"], error["message"]), (status, code, message))
            self.assertEqual(api("GET", "/peers", headers=admin)["items"], [])
        finally:
            other.stop()
            open_other.stop()


class MessageTests(unittest.TestCase):
    def test_each_missing_thing_has_its_own_sentence(self):
        admin = ENGINE.as_admin()
        cases = [
            ("GET", "/sources/src_x", "Fonte não encontrada."),
            ("GET", "/events/evt_x", "Evento não encontrado."),
            ("GET", "/events/evt_0001/keyframes/nenhum", "Quadro-chave não encontrado."),
            ("POST", "/events/evt_0001/reviews/99/revert", "Revisão não encontrada."),
            ("GET", "/analysis/jobs/job_x", "Análise não encontrada."),
            ("GET", "/recordings/seg_x/video", "Trecho do histórico não encontrado."),
            ("GET", "/validation/runs/run_x", "Validação não encontrada."),
            ("GET", "/scenes/scn_x", "Cena não encontrada."),
            ("PATCH", "/patterns/pat_x", "Regra não encontrada."),
            ("DELETE", "/shares/shr_x", "Chave de leitura não encontrada."),
            ("DELETE", "/peers/peer_x", "Servidor vinculado não encontrado."),
        ]
        for method, path, message in cases:
            with self.subTest(path=path):
                reply = ENGINE.request(method, "/api/v1" + path, {} if method in ("POST", "PATCH") else None, admin)
                error = reply.json()["error"]
                self.assertEqual((reply.status, error["code"], error["message"]), (404, "not_found", message))


if __name__ == "__main__":
    unittest.main()
