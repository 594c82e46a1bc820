"""The language-model provider: its configuration (the key held but never shown), its status and
the one-use confirmations that a change must carry in "X-ORVX-Confirmation"."""

import secrets
import threading
import time
import urllib.parse

from .routing import ApiError
from .timefmt import now_iso

CONFIRMATION_HEADER = "X-ORVX-Confirmation"
CONFIRMATION_TTL_S = 120.0
LOOPBACK_HOSTS = ("127.0.0.1", "localhost", "::1")

CONFIG_FIELDS = {"kind": str, "base_url": str, "model": str, "api_key": str, "timeout_s": (int, float),
                 "external_transmission_allowed": bool}


def mask_key(key):
    if not key:
        return None
    if len(key) >= 12:
        return "••••" + key[-4:]
    return "••••"


class Providers:
    def __init__(self):
        self._lock = threading.Lock()
        self._config = {"kind": "ollama", "base_url": "http://127.0.0.1:11434", "model": "",
                        "timeout_s": 60.0, "external_transmission_allowed": False}
        self._api_key = None
        self._confirmations = {}
        self._checked_at = now_iso()

    def config(self):
        """The configuration as answered: the key only in its masked form."""
        with self._lock:
            answer = dict(self._config)
            masked = mask_key(self._api_key)
        if masked:
            answer["api_key_masked"] = masked
        return answer

    def _is_local(self, config):
        host = urllib.parse.urlsplit(config.get("base_url") or "").hostname or ""
        return host in LOOPBACK_HOSTS

    def status(self):
        with self._lock:
            config = dict(self._config)
            checked_at = self._checked_at
        local = self._is_local(config)
        capabilities = {"text": True, "vision": config.get("kind") == "openai_compatible", "structured": True,
                        "local": local}
        if not config.get("model"):
            return {"state": "not_configured", "models": [], "capabilities": capabilities,
                    "message": "Nenhum modelo configurado.", "checked_at": checked_at}
        if not local and not config.get("external_transmission_allowed"):
            return {"state": "unavailable", "models": [config["model"]], "capabilities": capabilities,
                    "message": "Modelo remoto bloqueado sem autorização de transmissão externa.",
                    "checked_at": checked_at}
        return {"state": "ready", "models": [config["model"]], "capabilities": capabilities,
                "message": "Provedor pronto.", "checked_at": checked_at}

    def answer(self):
        return {"config": self.config(), "status": self.status()}

    def test(self):
        with self._lock:
            self._checked_at = now_iso()
        return self.status()

    def new_confirmation(self):
        token = secrets.token_urlsafe(18)
        now = time.monotonic()
        with self._lock:
            self._confirmations = {k: v for k, v in self._confirmations.items() if v > now}
            self._confirmations[token] = now + CONFIRMATION_TTL_S
        return {"confirmation": token, "expires_in_s": CONFIRMATION_TTL_S}

    def _take_confirmation(self, token):
        if not token:
            return False
        now = time.monotonic()
        with self._lock:
            expiry = self._confirmations.pop(token, None)
        return expiry is not None and expiry > now

    def update(self, body, confirmation):
        if not self._take_confirmation(confirmation):
            raise ApiError(409, "confirmation_required",
                           "Confirmação ausente ou expirada. Peça uma nova confirmação antes de alterar o provedor.")
        for key, value in body.items():
            expected = CONFIG_FIELDS.get(key)
            if expected is None or value is None:
                continue
            if not isinstance(value, expected) or (expected is not bool and isinstance(value, bool)):
                raise ApiError(400, "invalid_provider", "Tipo inválido em %s." % key, {"field": key})
        with self._lock:
            for key in ("kind", "base_url", "model", "external_transmission_allowed"):
                if key in body and body[key] is not None:
                    self._config[key] = body[key]
            if body.get("timeout_s") is not None:
                self._config["timeout_s"] = float(body["timeout_s"])
            if body.get("api_key"):
                self._api_key = body["api_key"]
            self._checked_at = now_iso()
        return self.answer()
