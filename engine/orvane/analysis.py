"""Analysis jobs and validation runs: each moves through its states over a few seconds."""

import secrets
import threading
import time

from .timefmt import now_iso

QUEUED_S = 1.0
RUNNING_S = 2.0
TERMINAL = ("done", "failed", "cancelled")


class JobRunner:
    def __init__(self, engine):
        self.engine = engine
        self._lock = threading.Lock()
        self._cancelled = set()

    # --- analysis jobs --------------------------------------------------------------------------
    def start_analysis(self, event, use_llm):
        job = {"id": "job_" + secrets.token_hex(5), "event_id": event["id"], "state": "queued", "use_llm": use_llm,
               "created_at": now_iso()}
        catalog = self.engine.catalog
        catalog.put("jobs", job, event["id"], time.time())
        self._set_event_ref(job)
        self.engine.hub.publish("analysis", job)
        threading.Thread(target=self._run_analysis, args=(job["id"],), name="orvane-job", daemon=True).start()
        return job

    def cancel(self, job_id):
        with self.engine.catalog.lock:
            job = self.engine.catalog.get("jobs", job_id)
            if job is None:
                return None
            if job.get("state") in TERMINAL:
                return job
            job["state"] = "cancelled"
            job["finished_at"] = now_iso()
            self.engine.catalog.update("jobs", job)
        with self._lock:
            self._cancelled.add(job_id)
        self._set_event_ref(job)
        self.engine.hub.publish("analysis", job)
        return job

    def _advance(self, job_id, change):
        with self.engine.catalog.lock:
            job = self.engine.catalog.get("jobs", job_id)
            with self._lock:
                cancelled = job_id in self._cancelled
            if job is None or cancelled or job.get("state") in TERMINAL:
                return None
            change(job)
            self.engine.catalog.update("jobs", job)
        self._set_event_ref(job)
        self.engine.hub.publish("analysis", job)
        return job

    def _set_event_ref(self, job):
        with self.engine.catalog.lock:
            event = self.engine.catalog.get("events", job["event_id"])
            if event is not None:
                event["analysis"] = {"job_id": job["id"], "state": job["state"]}
                self.engine.catalog.update("events", event)

    def _run_analysis(self, job_id):
        closed = self.engine.hub.closed
        if closed.wait(QUEUED_S):
            return
        if self._advance(job_id, lambda job: job.update(state="running", started_at=now_iso())) is None:
            return
        if closed.wait(RUNNING_S):
            return
        self._advance(job_id, self._finish)

    def _finish(self, job):
        event = self.engine.catalog.get("events", job["event_id"]) or {}
        hypotheses = event.get("hypotheses") or [{"kind": "indeterminado", "strength": "fraca"}]
        deterministic = [h for h in hypotheses if h.get("source") != "llm"]
        similar = []
        for other in self.engine.catalog.list("events", descending=True):
            if other["id"] != event.get("id") and other.get("review") and other.get("scene_id") == event.get("scene_id"):
                similar.append({"event_id": other["id"], "classification": other["review"].get("classification"),
                                "distance": round(0.3 + 0.1 * len(similar), 2)})
            if len(similar) == 3:
                break
        has_track = bool(event.get("track_ids"))
        result = {"deterministic": {
            "summary": "Análise determinística de %s: %s." % (
                event.get("label") or event.get("id"),
                "trajetória medida e regular" if has_track else "sem trajetória medida"),
            "hypotheses": deterministic, "similar_reviewed": similar,
            "notes": ["Nenhum dado saiu deste computador."], "no_trajectory": not has_track}}
        if job.get("use_llm"):
            status = self.engine.providers.status()
            config = self.engine.providers.config()
            if status.get("state") == "ready":
                result["llm"] = {"provider": config.get("kind"), "model": config.get("model"), "state": "ok",
                                 "summary": "O modelo considera a luz compatível com uma aeronave distante.",
                                 "hypotheses": [{"kind": "aeronave_possivel", "strength": "fraca",
                                                 "reasons": ["piscar regular"], "source": "llm"}],
                                 "evidence_refs": ["keyframe:edge", "track:%s" % (event.get("primary_track_id") or "")],
                                 "uncertainties": ["distância desconhecida"], "images_sent": False}
            else:
                result["llm"] = {"state": "skipped", "provider": config.get("kind"),
                                 "message": "Provedor de IA indisponível: %s." % status.get("state")}
        job.update(state="done", finished_at=now_iso(), result=result)

    # --- validation runs ------------------------------------------------------------------------
    def start_validation(self, path, fast, annotate):
        run = {"id": "run_" + secrets.token_hex(4), "path": path, "state": "queued", "fast": fast,
               "annotate": annotate, "created_at": now_iso(), "message": "Na fila."}
        self.engine.catalog.put("validation_runs", run, None, self.engine.catalog.max_sort("validation_runs") + 1)
        threading.Thread(target=self._run_validation, args=(run["id"],), name="orvane-validation",
                         daemon=True).start()
        return run

    def _update_run(self, run_id, change):
        with self.engine.catalog.lock:
            run = self.engine.catalog.get("validation_runs", run_id)
            if run is None:
                return
            change(run)
            self.engine.catalog.update("validation_runs", run)

    def _run_validation(self, run_id):
        closed = self.engine.hub.closed
        if closed.wait(QUEUED_S):
            return
        self._update_run(run_id, lambda run: run.update(state="running", started_at=now_iso(),
                                                        message="Processando o vídeo de referência."))
        if closed.wait(RUNNING_S):
            return

        def finish(run):
            folder = "%s/validacao/%s" % (self.engine.data_dir, run["id"])
            run.update(state="done", finished_at=now_iso(), message="Validação concluída.",
                       metrics={"events_detected": 9, "events_expected": 10, "recall": 0.9, "precision": 0.9,
                                "false_positives": 1, "median_onset_delay_s": 0.5},
                       output_dir=folder, metrics_path=folder + "/metricas.json")
            if run.get("annotate"):
                run["annotated_path"] = folder + "/anotado.mp4"

        self._update_run(run_id, finish)
