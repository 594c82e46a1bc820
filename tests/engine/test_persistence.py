"""What a data folder keeps from one start to the next: everything the engine was told, the demo data
laid only into a new folder, the source reopened at start, the port a restart would take, and what a
run that was cut short left unfinished."""

import os
import stat
import tempfile
import time
import unittest

from support import EngineProcess, ProviderServer, change_provider, free_port

PROVIDER_KEY = "sk-provider-secret-9876"

# Answers that must read back exactly as they were before the restart.
READ_BACK = ("/sources", "/sources/src_quintal/scenes", "/scenes/scn_norte_2", "/scenes/scn_norte_2/patterns",
             "/scenes/scn_norte_2/zones", "/scenes/scn_norte_2/context", "/events?limit=1000",
             "/events/evt_0003/reviews", "/settings", "/providers", "/shares", "/peers", "/validation/runs")


class KeptAcrossARestartTests(unittest.TestCase):
    def setUp(self):
        self.other = EngineProcess("--token", "other-admin").start()
        self.provider = ProviderServer(body={"data": [{"id": "m1"}, {"id": "m2"}]})
        self.engine = EngineProcess("--test-control").start()

    def tearDown(self):
        self.engine.stop()
        self.other.stop()
        self.provider.close()

    def test_everything_written_is_read_back_and_still_works_after_a_restart(self):
        engine = self.engine
        source = engine.api("POST", "/sources", {
            "label": "Portão", "kind": "rtsp", "url": "rtsp://admin:senha123@10.0.0.9:554/live",
            "capture_start_utc": "2026-01-02T03:04:05Z", "options": {"resume_on_start": True}})
        engine.api("PUT", "/sources/%s/time-calibration" % source["id"],
                   {"latency_s": 1.2, "uncertainty_s": 0.4, "method": "other", "note": "relógio"})
        engine.api("PATCH", "/sources/src_norte", {"site": {"lat": -22.9, "lon": -43.2, "elev_m": 10.0}})
        engine.api("PUT", "/scenes/scn_quintal_1/regions", {"regions": [
            {"id": "reg_muro", "kind": "terrain", "label": "Muro", "enabled": True,
             "polygon": [[0, 0.8], [1, 0.8], [1, 1]]}]})
        engine.api("POST", "/sources/src_quintal/calibration", {"center_az_deg": 90, "fov_h_deg": 60})
        engine.api("POST", "/scenes/scn_norte_2/patterns", {"kind": "recurring_blink", "label": "Torre",
                                                             "params": {"period_s": 1.5}})
        engine.api("POST", "/scenes/scn_norte_2/zones", {"label": "Antena", "level": "silenciar",
                                                          "polygon": [[0.1, 0.1], [0.2, 0.1], [0.2, 0.2]]})
        engine.api("PATCH", "/patterns/pat_norte_antena", {"state": "active"})
        engine.api("POST", "/events/evt_0003/reviews", {"classification": "satelite", "note": "sem piscar"})
        engine.api("POST", "/events/evt_0001/protect", {"protected": True})
        engine.api("DELETE", "/events/evt_0030")
        engine.api("PUT", "/settings", {"storage": {"budget_mb": 512}, "alerts": {"narrator": "voice"},
                                        "detection": {"sky_reserve": 12}})
        change_provider(engine, {"kind": "openai_compatible", "base_url": self.provider.url + "/v1", "model": "m1",
                                 "api_key": PROVIDER_KEY, "timeout_s": 5, "external_transmission_allowed": False})
        admin_key = engine.admin_key
        admin = engine.as_admin()
        read_key = engine.api("POST", "/shares", {"name": "Vizinho"}, admin)["token"]
        gateway_key = self.other.api("POST", "/shares", {"name": "gateway"})["token"]
        peer = engine.api("POST", "/peers", {"name": "Sítio", "url": "http://127.0.0.1:%d" % self.other.port,
                                             "token": gateway_key}, admin)
        engine.api("POST", "/sources/%s/activate" % source["id"], {"replay_mode": "realtime"})
        before = {path: engine.api("GET", path, headers=admin) for path in READ_BACK}

        engine.restart()
        self.assertEqual(engine.admin_key, admin_key, "the administrator's key made at the first start is kept")
        for path in READ_BACK:
            with self.subTest(path=path):
                self.assertEqual(engine.api("GET", path, headers=admin), before[path])
        self.assertEqual(before["/settings"]["storage"]["budget_mb"], 512)
        self.assertEqual(before["/providers"]["status"]["state"], "ready")
        state = engine.api("GET", "/state")
        self.assertEqual((state["active_source_id"], state["capture"]["state"]), (source["id"], "live"),
                         "the active source asked to be reopened")
        self.assertEqual(engine.api("GET", "/sources/" + source["id"])["time_calibration"]["version"], 1)

        # The keys still do what they did: the read key reads, the link reaches the other server, the
        # provider is asked with its key.
        identity = engine.api("GET", "/processor", headers={"Authorization": "Bearer " + read_key})
        self.assertTrue(identity["access"]["read_only"])
        through = engine.api("GET", "/peers/%s/proxy/processor" % peer["id"], headers=admin)
        self.assertEqual(through["id"], self.other.api("GET", "/processor")["id"])
        self.assertEqual(engine.api("POST", "/providers/test", {})["state"], "ready")
        self.assertEqual(self.provider.requests[-1][1].get("authorization"), "Bearer " + PROVIDER_KEY)
        self.assertEqual(engine.api("GET", "/providers")["config"]["api_key_masked"], "••••9876")

        # The keys the engine must present again are kept apart, readable by the owner alone; none of
        # them, nor the read key it issued, is in the catalog or the log.
        for kept in ("keys.json", "admin.key"):
            with self.subTest(kept=kept):
                self.assertEqual(stat.S_IMODE(os.stat(os.path.join(engine.data_dir, kept)).st_mode), 0o600)
        for name in ("catalog.sqlite3", "catalog.sqlite3-wal", os.path.join("logs", "engine.out")):
            path = os.path.join(engine.data_dir, name)
            if not os.path.exists(path):
                continue
            with open(path, "rb") as stored:
                data = stored.read()
            for secret in (PROVIDER_KEY, gateway_key, read_key, admin_key):
                with self.subTest(file=name):
                    self.assertNotIn(secret.encode("utf-8"), data)
        with open(os.path.join(engine.data_dir, "logs", "engine.out"), encoding="utf-8") as log:
            self.assertIn("administrator key (to manage read keys and linked servers) is in %s"
                          % os.path.join(os.path.realpath(engine.data_dir), "admin.key"), log.read(),
                          "the log says where the key is")
        answers = [engine.request("GET", "/api/v1" + path, headers=admin).body
                   for path in READ_BACK + ("/processor", "/health", "/state")]
        self.assertFalse([a for a in answers if admin_key.encode("utf-8") in a], "no answer holds the key")


class DemoDataTests(unittest.TestCase):
    def test_a_new_folder_gets_the_demo_data_once(self):
        first = EngineProcess("--test-control").start()
        try:
            laid = first.api("GET", "/events?limit=1000")
            self.assertEqual(len(first.api("GET", "/sources")), 3)
            first.api("DELETE", "/sources/src_quintal")
            first.api("DELETE", "/events/evt_0001")
            first.restart()
            self.assertEqual([s["id"] for s in first.api("GET", "/sources")], ["src_norte", "src_arquivo"])
            self.assertEqual(first.api("GET", "/events?limit=1000")["total"], laid["total"] - 1)
        finally:
            first.stop()
        fresh = EngineProcess("--test-control").start()
        try:
            self.assertEqual(fresh.api("GET", "/events?limit=1000"), laid, "the same demo data in every new folder")
        finally:
            fresh.stop()


class PrivateDataFolderTests(unittest.TestCase):
    @staticmethod
    def modes(folder):
        """The permission bits of the folder and of everything in it, by path below it."""
        found = {".": stat.S_IMODE(os.lstat(folder).st_mode)}
        for parent, folders, files in os.walk(folder):
            for name in folders + files:
                path = os.path.join(parent, name)
                found[os.path.relpath(path, folder)] = stat.S_IMODE(os.lstat(path).st_mode)
        return found

    def test_the_folder_and_everything_the_engine_writes_there_are_its_owners_alone(self):
        folder = os.path.join(tempfile.mkdtemp(prefix="orvane-engine-perm-"), "data")
        # What an earlier run left open to every account: the folder, a log and a stray file.
        os.makedirs(os.path.join(folder, "logs"), mode=0o755)
        os.chmod(folder, 0o755)
        with open(os.path.join(folder, "logs", "engine.out"), "w") as log:
            log.write("earlier run\n")
        os.chmod(os.path.join(folder, "logs", "engine.out"), 0o644)
        engine = EngineProcess("--test-control", data_dir=folder).start()
        try:
            # A write lands in the catalogue (its journal files included); a keyframe asked for is made.
            engine.api("POST", "/events/mark", {})
            self.assertEqual(engine.request("GET", "/api/v1/events/evt_0030/keyframes/edge.jpg").status, 200)
            found = self.modes(folder)
            self.assertIn("catalog.sqlite3", found)
            self.assertTrue(any(path.startswith("catalog.sqlite3-") for path in found), found)
            self.assertTrue(any(path.endswith(".jpg") for path in found), "keyframes are among the files")
            for path, mode in found.items():
                expected = 0o700 if os.path.isdir(os.path.join(folder, path)) else 0o600
                self.assertEqual(mode, expected, "%s is %o" % (path, mode))
            engine.restart()
        finally:
            engine.stop()
        with open(os.path.join(folder, "logs", "engine.out"), encoding="utf-8") as log:
            told = [line for line in log if "readable by other accounts" in line]
        self.assertEqual(len(told), 1, "said once, at the start that narrowed it")


class SourceAtStartTests(unittest.TestCase):
    def test_only_one_source_is_reopened(self):
        # (what happens before the restart, the active source after it, its capture state)
        cases = [
            ("the active source asks to be reopened", [], "src_norte", "live"),
            ("the active one does not ask: the first that asks", [("POST", "/sources/src_arquivo/activate", {})],
             "src_norte", "live"),
            ("none asks: the active one, stopped",
             [("PATCH", "/sources/src_norte", {"options": {"resume_on_start": False}}),
              ("POST", "/sources/src_quintal/activate", {})], "src_quintal", "idle"),
        ]
        engine = EngineProcess("--test-control").start()
        try:
            for name, writes, active, capture in cases:
                with self.subTest(name):
                    for method, path, body in writes:
                        engine.api(method, path, body)
                    engine.restart()
                    state = engine.api("GET", "/state")
                    self.assertEqual((state.get("active_source_id"), state["capture"]["state"]), (active, capture))
        finally:
            engine.stop()


class PortAtStartTests(unittest.TestCase):
    def test_a_saved_port_waits_for_a_restart_only_when_a_restart_would_take_it(self):
        saved, later = free_port(), free_port()
        given = EngineProcess("--test-control", env={"ORVANE_LOCAL_PORT": None}).start()
        try:
            answer = given.api("PUT", "/settings", {"server": {"port": saved, "lan_mode": True, "bind_host": "0.0.0.0"}})
            self.assertEqual(answer["server"]["effective"]["port"], given.port)
            self.assertFalse(answer["server"]["effective"]["restart_required"],
                             "the port given at start wins; the listener stays on loopback")
        finally:
            given.stop()
        own = EngineProcess("--test-control", data_dir=given.data_dir, port=saved, give_port=False,
                            env={"ORVANE_LOCAL_PORT": None}).start()
        try:
            effective = own.api("GET", "/settings")["server"]["effective"]
            self.assertEqual((effective["bind_host"], effective["port"], effective["restart_required"]),
                             ("127.0.0.1", saved, False))
            cases = [(later, True), (saved, False)]
            for port, restart in cases:
                with self.subTest(port=port):
                    answer = own.api("PUT", "/settings", {"server": {"port": port}})
                    self.assertEqual(answer["server"]["effective"]["restart_required"], restart)
        finally:
            own.stop()


class InterruptedRunTests(unittest.TestCase):
    def test_what_a_cut_run_left_unfinished_is_closed_at_the_next_start(self):
        engine = EngineProcess("--test-control").start()
        try:
            job = engine.api("POST", "/events/evt_0002/analysis", {"use_llm": False})
            run = engine.api("POST", "/validation/runs", {"path": "/videos/ref.mp4"})
            marked = engine.api("POST", "/events/mark", {})
            self.assertEqual(marked["clip"]["state"], "preparing")
            engine.kill()
            engine.start()
            finished = engine.api("GET", "/analysis/jobs/" + job["id"])
            self.assertEqual((finished["state"], finished["error"]["code"]), ("failed", "interrupted"))
            self.assertEqual(engine.api("GET", "/events/evt_0002")["analysis"], {"job_id": job["id"], "state": "failed"})
            self.assertEqual(engine.api("GET", "/validation/runs/" + run["id"])["state"], "failed")
            self.assertEqual(engine.api("GET", "/events/" + marked["id"])["clip"]["state"], "failed")
            time.sleep(1.5)
            self.assertEqual(engine.api("GET", "/analysis/jobs/" + job["id"])["state"], "failed", "nothing runs it")
        finally:
            engine.stop()


if __name__ == "__main__":
    unittest.main()
