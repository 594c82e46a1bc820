"""Health, identity, state, capture and engine control, settings, providers and storage."""

from . import settings as settings_mod
from .auth import Authenticator
from .providers import CONFIRMATION_HEADER
from .routing import ApiError, json_response


def register(router):
    router.add("GET", "/health", health)
    router.add("GET", "/processor", processor)
    router.add("GET", "/state", state)
    router.add("POST", "/capture/stop", capture_stop)
    router.add("POST", "/capture/pause", capture_pause)
    router.add("POST", "/capture/resume", capture_resume)
    router.add("POST", "/engine/ack-wake", ack_wake)
    router.add("POST", "/engine/shutdown", shutdown)
    router.add("GET", "/settings", get_settings)
    router.add("PUT", "/settings", put_settings)
    router.add("GET", "/providers", get_providers)
    router.add("POST", "/providers/confirmation", provider_confirmation)
    router.add("PUT", "/providers", put_providers)
    router.add("POST", "/providers/test", provider_test)
    router.add("GET", "/storage", storage)


def health(engine, request):
    return engine.health()


def processor(engine, request):
    return engine.processor(request.access)


def state(engine, request):
    return engine.state()


def _command(engine, action):
    with engine.state_lock:
        action()
    answer = engine.state()
    engine.hub.publish("state", answer)
    return answer


def capture_stop(engine, request):
    answer = _command(engine, engine.capture.stop)
    engine.hub.publish("alert", {"level": "warning", "code": "capture_stopped",
                                 "message": "Captura parada: nenhum evento será detectado até retomar."})
    return answer


def capture_pause(engine, request):
    return _command(engine, engine.capture.pause)


def capture_resume(engine, request):
    return _command(engine, engine.capture.resume)


def ack_wake(engine, request):
    return _command(engine, lambda: setattr(engine, "wake_notice", None))


def shutdown(engine, request):
    engine.log.info("shutdown requested through the API")
    engine.shutdown_requested.set()
    return {"ok": True, "message": "Motor encerrando."}


def get_settings(engine, request):
    return engine.settings_answer()


def put_settings(engine, request):
    patch = request.json()
    patch.pop("provider", None)
    settings_mod.validate_patch(patch)
    with engine.state_lock:
        settings_mod.deep_merge(engine.settings, patch)
        engine.save_settings()
    answer = engine.settings_answer()
    engine.publish_state()
    return answer


def get_providers(engine, request):
    return engine.providers.answer()


def provider_confirmation(engine, request):
    return engine.providers.new_confirmation()


def put_providers(engine, request):
    body = request.json()
    answer = engine.providers.update(body, request.header(CONFIRMATION_HEADER))
    engine.log.info("language-model provider changed (kind %s)", answer["config"].get("kind"))
    return answer


def provider_test(engine, request):
    request.json()
    return engine.providers.test()


def storage(engine, request):
    report = engine.storage_status()
    clips = []
    for event in engine.catalog.list("events"):
        clip = event.get("clip") or {}
        if clip.get("state") in ("saved", "partial"):
            clips.append({"event_id": event["id"], "label": event.get("label"), "path": clip.get("path"),
                          "bytes": clip.get("bytes", 0), "size_mb": round(clip.get("bytes", 0) / 1e6, 3),
                          "protected": bool(clip.get("protected")), "created_at": event.get("created_at")})
    clips.sort(key=lambda c: c["bytes"], reverse=True)
    report["largest_clips"] = clips[:10]
    report["clips_dir"] = engine.settings["storage"].get("clips_dir")
    report["budget_source"] = "settings"
    return report
