"""The JSON endpoints over the demo catalog: what they answer and how writes change it."""

import json
import os
import time
import unittest

from support import EngineProcess, ProviderServer, change_provider, closed_port_url


def setUpModule():
    global ENGINE
    ENGINE = EngineProcess("--test-control").start()


def tearDownModule():
    ENGINE.stop()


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
        for event in events:
            self.assertEqual([k["name"] for k in event["keyframes"]], ["before", "edge", "after"])
            self.assertTrue(event["hypotheses"])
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
        cases = [
            ({"storage": {"budget_mb": -5}}, "storage.budget_mb"),
            ({"storage": {"min_free_mb": -0.1}}, "storage.min_free_mb"),
            ({"server": {"port": 70000}}, "server.port"),
            ({"server": {"port": 0}}, "server.port"),
            ({"server": {"bind_host": "ontem à noite"}}, "server.bind_host"),
            ({"server": {"bind_host": ""}}, "server.bind_host"),
            ({"recording": {"pre_roll_s": -1}}, "recording.pre_roll_s"),
            ({"recording": {"continuous": {"retention_hours": 0}}}, "recording.continuous.retention_hours"),
            ({"recording": {"clip_policy": {"clips_per_static_site": -1}}}, "recording.clip_policy.clips_per_static_site"),
            ({"detection": {"sky_reserve": -2}}, "detection.sky_reserve"),
            ({"detection": {"max_gap_s": float("inf")}}, "detection.max_gap_s"),
            ({"alerts": {"narrator": "Voice"}}, "alerts.narrator"),
            ({"alerts": {"narrator_frequency": "sempre"}}, "alerts.narrator_frequency"),
            # One bad value refuses the whole patch.
            ({"storage": {"budget_mb": 900, "min_free_mb": -1}}, "storage.min_free_mb"),
        ]
        for patch, field in cases:
            with self.subTest(patch=patch):
                body = json.dumps(patch, allow_nan=True).encode("utf-8")
                reply = ENGINE.request("PUT", "/api/v1/settings", body)
                self.assertEqual(reply.status, 400)
                error = reply.json()["error"]
                self.assertEqual((error["code"], error["details"]["field"]), ("invalid_settings", field))
                self.assertTrue(error["message"])
        self.assertEqual(api("GET", "/settings"), before)
        for patch in ({"storage": {"budget_mb": 0}}, {"server": {"bind_host": "::1", "port": 65535}},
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
        created = api("POST", "/sources", {"label": "Teste", "kind": "file", "path": "/videos/x.mp4"})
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
                created = ENGINE.request("POST", "/api/v1/sources", {"kind": "file", "path": "/v.mp4",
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
                self.assertEqual(ENGINE.request("POST", "/api/v1/sources", body).status, 400)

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
        share = api("POST", "/shares", {"name": "Vizinho"})
        token = share["token"]
        listed = api("GET", "/shares")["items"]
        self.assertIn(share["id"], [s["id"] for s in listed])
        self.assertNotIn("token", listed[0])
        read = {"Authorization": "Bearer " + token}
        identity = api("GET", "/processor", headers=read)
        self.assertEqual(identity["access"]["read_only"], True)
        self.assertEqual(api("GET", "/processor")["access"]["read_only"], False)
        self.assertEqual(ENGINE.request("GET", "/api/v1/events?limit=1", headers=read).status, 200)
        for method, path in (("POST", "/api/v1/capture/stop"), ("PUT", "/api/v1/settings"),
                             ("GET", "/api/v1/shares"), ("POST", "/api/v1/shares"), ("DELETE", "/api/v1/shares/" + share["id"])):
            with self.subTest(path=path):
                self.assertEqual(ENGINE.request(method, path, {} if method != "GET" else None, read).status, 403)
        api("DELETE", "/shares/" + share["id"])
        revoked = api("GET", "/processor", headers=read)
        self.assertEqual(revoked["access"]["read_only"], False, "a revoked key is just a key the engine does not know")
        self.assertNotIn("admin", revoked["access"]["scopes"])
        self.assertEqual(ENGINE.request("GET", "/api/v1/shares", headers=read).status, 401)

    def test_only_the_administrator_or_no_key_administers_the_sharing(self):
        # On an engine that requires no token, a key it does not know reads and writes as a call
        # without a key does, but is never taken for the administrator's.
        peer_body = {"name": "x", "url": "http://127.0.0.1:1", "token": "k"}
        for header in ("Bearer errada", "Bearer ", "Basic YWRtaW46YWRtaW4="):
            with self.subTest(header=header):
                headers = {"Authorization": header}
                identity = api("GET", "/processor", headers=headers)
                self.assertEqual((identity["access"]["read_only"], "admin" in identity["access"]["scopes"]),
                                 (False, False))
                self.assertEqual(ENGINE.request("GET", "/api/v1/events?limit=1", headers=headers).status, 200)
                for method, path, body in (("GET", "/api/v1/shares", None), ("POST", "/api/v1/shares", {"name": "x"}),
                                           ("GET", "/api/v1/peers", None), ("POST", "/api/v1/peers", peer_body),
                                           ("DELETE", "/api/v1/shares/shr_x", None)):
                    reply = ENGINE.request(method, path, body, headers)
                    self.assertEqual((reply.status, reply.json()["error"]["code"]), (401, "unauthorized"), path)
        self.assertIn("admin", api("GET", "/processor")["access"]["scopes"], "no key: the local operator")
        self.assertEqual(api("GET", "/shares")["items"], [])


class PeerTests(unittest.TestCase):
    def test_link_and_proxy_to_another_engine_with_its_read_key(self):
        other = EngineProcess("--token", "other-admin").start()
        try:
            key = other.api("POST", "/shares", {"name": "gateway"})["token"]
            peer = api("POST", "/peers", {"name": "Sítio", "url": "http://127.0.0.1:%d" % other.port, "token": key})
            self.assertEqual(peer["processor_id"], other.api("GET", "/processor")["id"])
            self.assertTrue(peer["read_only"])
            self.assertNotIn(key, ENGINE.request("GET", "/api/v1/peers").body.decode())
            through = api("GET", "/peers/%s/proxy/processor" % peer["id"])
            self.assertEqual(through["id"], peer["processor_id"])
            self.assertTrue(through["access"]["read_only"])
            page = api("GET", "/peers/%s/proxy/events?limit=2&order=desc" % peer["id"])
            self.assertEqual(len(page["items"]), 2)
            refused = ENGINE.request("POST", "/api/v1/peers/%s/proxy/capture/stop" % peer["id"], {})
            self.assertEqual(refused.status, 403)
            self.assertEqual(ENGINE.request("GET", "/api/v1/peers/%s/proxy/../../_test/requests" % peer["id"]).status, 404)
            api("DELETE", "/peers/" + peer["id"])
            self.assertEqual(ENGINE.request("GET", "/api/v1/peers/%s/proxy/state" % peer["id"]).status, 404)
        finally:
            other.stop()

    def test_link_with_a_wrong_key_is_refused(self):
        other = EngineProcess("--token", "other-admin").start()
        try:
            reply = ENGINE.request("POST", "/api/v1/peers", {"name": "x", "url": "http://127.0.0.1:%d" % other.port,
                                                             "token": "wrong"})
            self.assertEqual(reply.status, 502)
        finally:
            other.stop()


if __name__ == "__main__":
    unittest.main()
