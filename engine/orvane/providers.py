"""The language-model provider: its configuration (the key held but never shown), the check that asks
the configured address which models it offers, its last status, and the one-use confirmations that
a change must carry in "X-ORVX-Confirmation"."""

import http.client
import ipaddress
import json
import math
import secrets
import socket
import threading
import time
import urllib.parse

from . import netproblems
from .routing import ApiError
from .timefmt import now_iso

CONFIRMATION_HEADER = "X-ORVX-Confirmation"
CONFIRMATION_TTL_S = 120.0
KINDS = ("ollama", "openai_compatible")
DEFAULT_CONFIG = {"kind": "ollama", "base_url": "http://127.0.0.1:11434", "model": "", "timeout_s": 60.0,
                  "external_transmission_allowed": False}
CONFIG_FIELDS = {"kind": str, "base_url": str, "model": str, "api_key": str, "timeout_s": (int, float),
                 "external_transmission_allowed": bool}
# A check waits at most this long for the provider, whatever its time limit for analyses.
CHECK_TIMEOUT_S = 10.0
MAX_ANSWER_BYTES = 1024 * 1024
MAX_MODELS = 200
MAX_TIMEOUT_S = 3600.0


def mask_key(key):
    if not key:
        return None
    if len(key) >= 12:
        return "••••" + key[-4:]
    return "••••"


def is_loopback(base_url):
    host = urllib.parse.urlsplit(base_url or "").hostname or ""
    if host == "localhost":
        return True
    try:
        return ipaddress.ip_address(host).is_loopback
    except ValueError:
        return False


def _address_problem(base_url):
    if base_url == "":
        return None
    try:
        parts = urllib.parse.urlsplit(base_url)
        parts.port  # noqa: B018 - raises on a port out of range
    except ValueError:
        return "Endereço do provedor inválido."
    if parts.scheme not in ("http", "https") or not parts.hostname or parts.query or parts.fragment:
        return "Endereço do provedor inválido: use http:// ou https:// seguido do servidor."
    if parts.username or parts.password:
        return "Não inclua usuário ou senha no endereço do provedor; use o campo da chave."
    return None


class ProviderCheck:
    """One look at the configured address: what answers there and which models it offers."""

    def __init__(self, config, api_key, timeout_s):
        self.config = config
        self.api_key = api_key
        self.timeout_s = timeout_s

    def _request(self):
        parts = urllib.parse.urlsplit(self.config["base_url"])
        base = parts.path.rstrip("/")
        if self.config["kind"] == "ollama":
            path = base + "/api/tags"
        else:
            path = base + "/models"
        connection_type = http.client.HTTPSConnection if parts.scheme == "https" else http.client.HTTPConnection
        return connection_type(parts.hostname, parts.port, timeout=self.timeout_s), path

    def _read(self, answer, deadline):
        chunks, size = [], 0
        while True:
            if time.monotonic() > deadline:
                raise socket.timeout("answer too slow")
            block = answer.read1(64 * 1024)
            if not block:
                return b"".join(chunks)
            size += len(block)
            if size > MAX_ANSWER_BYTES:
                raise ValueError("answer too large")
            chunks.append(block)

    def _models(self, body):
        document = json.loads(body.decode("utf-8"))
        if self.config["kind"] == "ollama":
            items, key = document.get("models") if isinstance(document, dict) else None, "name"
        else:
            items, key = document.get("data") if isinstance(document, dict) else None, "id"
        if not isinstance(items, list):
            raise ValueError("no model list")
        names = [item[key] for item in items if isinstance(item, dict) and isinstance(item.get(key), str)]
        return names[:MAX_MODELS]

    def run(self):
        """(state, models, message)."""
        address = self.config["base_url"]
        deadline = time.monotonic() + self.timeout_s
        connection, path = self._request()
        headers = {"Accept": "application/json"}
        if self.api_key and self.config["kind"] != "ollama":
            headers["Authorization"] = "Bearer " + self.api_key
        try:
            connection.request("GET", path or "/", headers=headers)
            answer = connection.getresponse()
            body = self._read(answer, deadline)
        except ConnectionRefusedError:
            return "unavailable", [], "O provedor não respondeu em %s: conexão recusada." % address
        except socket.timeout:
            return "unavailable", [], "O provedor não respondeu em %s em %g s." % (address, self.timeout_s)
        except ValueError:
            return "error", [], "O provedor em %s respondeu com uma resposta grande demais." % address
        except (OSError, http.client.HTTPException) as error:
            return "unavailable", [], "O provedor não respondeu em %s: %s." % (address, netproblems.describe(error))
        finally:
            connection.close()
        if answer.status in (401, 403):
            return "error", [], "O provedor recusou a chave (HTTP %d)." % answer.status
        if not 200 <= answer.status < 300:
            return "error", [], "O provedor respondeu HTTP %d em %s." % (answer.status, path)
        try:
            models = self._models(body)
        except (UnicodeDecodeError, ValueError, AttributeError):
            return "error", [], "O provedor respondeu, mas não com a lista de modelos esperada."
        wanted = self.config["model"]
        if wanted in models or (self.config["kind"] == "ollama" and wanted + ":latest" in models):
            return "ready", models, "Provedor pronto: %d modelo(s) disponível(is)." % len(models)
        return "model_missing", models, "O modelo %s não está instalado no provedor." % wanted


class Providers:
    """`kept` is the configuration and last status of an earlier start (or None); `keys` holds the
    provider's key; `on_change` receives the configuration and status to keep after each change."""

    def __init__(self, kept=None, keys=None, on_change=None):
        self._lock = threading.Lock()
        self._keys = keys
        self._on_change = on_change
        self._config = dict(DEFAULT_CONFIG)
        self._status = None
        self._generation = 0
        if isinstance(kept, dict):
            config = kept.get("config")
            if isinstance(config, dict):
                try:
                    self._check_config(config)
                    self._config.update({k: v for k, v in config.items() if k in DEFAULT_CONFIG})
                except ApiError:
                    pass
            if isinstance(kept.get("status"), dict):
                self._status = kept["status"]
        self._api_key = keys.get("provider_api_key") if keys is not None else None
        self._confirmations = {}
        if self._status is None:
            self._status = self._unchecked(self._config)

    def config(self):
        """The configuration as answered: the key only in its masked form."""
        with self._lock:
            answer = dict(self._config)
            masked = mask_key(self._api_key)
        if masked:
            answer["api_key_masked"] = masked
        return answer

    @staticmethod
    def _capabilities(config):
        return {"text": True, "vision": config.get("kind") == "openai_compatible", "structured": True,
                "local": is_loopback(config.get("base_url"))}

    @staticmethod
    def _may_ask(config):
        """A configured model whose address is on this machine, or elsewhere with the consent."""
        return bool(config.get("base_url") and config.get("model")) and (
            is_loopback(config["base_url"]) or config.get("external_transmission_allowed") is True)

    def _unchecked(self, config):
        """The status of a configuration before its address is asked, or when it must not be."""
        status = {"models": [], "capabilities": self._capabilities(config), "checked_at": now_iso()}
        if not config.get("base_url") or not config.get("model"):
            status.update(state="not_configured", message="Nenhum modelo configurado.")
        elif not self._may_ask(config):
            status.update(state="unavailable",
                          message="Modelo remoto bloqueado sem autorização de transmissão externa.")
        else:
            status.update(state="unavailable", message="Provedor ainda não verificado. Use “Testar provedor”.")
        return status

    def status(self):
        """The last status found; asks nothing."""
        with self._lock:
            return json.loads(json.dumps(self._status))

    def answer(self):
        return {"config": self.config(), "status": self.status()}

    def test(self):
        """Asks the configured address now and keeps what it found."""
        with self._lock:
            config = dict(self._config)
            api_key = self._api_key
            generation = self._generation
        status = self._unchecked(config)
        if self._may_ask(config):
            timeout = min(CHECK_TIMEOUT_S, float(config.get("timeout_s") or CHECK_TIMEOUT_S))
            state, models, message = ProviderCheck(config, api_key, timeout).run()
            status.update(state=state, models=models, message=message, checked_at=now_iso())
        with self._lock:
            if generation == self._generation:
                self._status = status
            kept = {"config": dict(self._config), "status": self._status}
            answer = json.loads(json.dumps(self._status))
        self._changed(kept)
        return answer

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

    @staticmethod
    def _check_config(body):
        for key, value in body.items():
            expected = CONFIG_FIELDS.get(key)
            if expected is None or value is None:
                continue
            if not isinstance(value, expected) or (expected is not bool and isinstance(value, bool)):
                raise ApiError(400, "invalid_provider", "Tipo inválido em %s." % key, {"field": key})
        if body.get("kind") is not None and body["kind"] not in KINDS:
            raise ApiError(400, "invalid_provider", "Tipo de provedor desconhecido: use %s." % " ou ".join(
                '"%s"' % k for k in KINDS), {"field": "kind"})
        if body.get("base_url") is not None:
            problem = _address_problem(body["base_url"].strip())
            if problem:
                raise ApiError(400, "invalid_provider", problem, {"field": "base_url"})
        timeout = body.get("timeout_s")
        if timeout is not None and not (math.isfinite(timeout) and 0 < timeout <= MAX_TIMEOUT_S):
            raise ApiError(400, "invalid_provider", "O tempo limite deve ser maior que 0 e de até %g s." % MAX_TIMEOUT_S,
                           {"field": "timeout_s"})

    def update(self, body, confirmation):
        if not self._take_confirmation(confirmation):
            raise ApiError(409, "confirmation_required",
                           "Confirmação ausente ou expirada. Peça uma nova confirmação antes de alterar o provedor.")
        self._check_config(body)
        with self._lock:
            for key in ("kind", "model", "external_transmission_allowed"):
                if key in body and body[key] is not None:
                    self._config[key] = body[key]
            if body.get("base_url") is not None:
                self._config["base_url"] = body["base_url"].strip()
            if body.get("timeout_s") is not None:
                self._config["timeout_s"] = float(body["timeout_s"])
            new_key = body.get("api_key") or None
            if new_key:
                self._api_key = new_key
            self._generation += 1
            self._status = self._unchecked(self._config)
        if new_key and self._keys is not None:
            self._keys.set("provider_api_key", new_key)
        self.test()
        return self.answer()

    def _changed(self, kept):
        if self._on_change is not None:
            self._on_change(kept)
