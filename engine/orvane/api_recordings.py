"""Continuous recordings with their segment videos, and validation runs of the detector."""

from . import files
from . import validation as check
from .routing import ApiError, not_found


def register(router):
    router.add("GET", "/recordings", list_recordings)
    router.add("GET", "/recordings/{id}/video", segment_video)
    router.add("GET", "/validation/runs", list_runs)
    router.add("POST", "/validation/runs", start_run)
    router.add("GET", "/validation/runs/{id}", get_run)


def list_recordings(engine, request):
    source_id = request.query_value("source_id")
    items = engine.catalog.list("recordings", source_id if source_id else None, descending=True)
    return {"items": items, "total": len(items), "status": engine.continuous_status()}


def segment_video(engine, request):
    segment = engine.catalog.get("recordings", request.params["id"])
    if segment is None:
        raise not_found("Trecho do histórico não encontrado.")
    source = engine.catalog.get("sources", segment.get("source_id") or "") or {}
    path = engine.media.segment(segment, source.get("scene_id"))
    return files.file_response(path, "video/mp4", request.header("Range"))


def list_runs(engine, request):
    return {"items": engine.catalog.list("validation_runs", descending=True)}


def get_run(engine, request):
    run = engine.catalog.get("validation_runs", request.params["id"])
    if run is None:
        raise not_found("Validação não encontrada.")
    return run


def start_run(engine, request):
    body = request.json()
    path = check.field(body, "path", str, required=True).strip()
    if not path:
        raise ApiError(400, "invalid_request", "Informe o vídeo de referência.", {"field": "path"})
    fast = check.field(body, "fast", bool, default=True)
    annotate = check.field(body, "annotate", bool, default=False)
    return engine.jobs.start_validation(path, fast, annotate)
