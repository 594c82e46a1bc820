"""What failed when the engine called another server, said in Portuguese for the operator.

The system's own texts ("[Errno 111] Connection refused") are for the log; an answer tells the
operator what happened in words of the application.
"""

import errno
import http.client
import socket
import ssl

_BY_ERRNO = {
    errno.ECONNREFUSED: "a conexão foi recusada (nada atende nesse endereço e porta)",
    errno.ECONNRESET: "a conexão foi interrompida pelo outro lado",
    errno.ECONNABORTED: "a conexão foi interrompida pelo outro lado",
    errno.EPIPE: "a conexão foi interrompida pelo outro lado",
    errno.EHOSTUNREACH: "não há rota de rede até esse endereço",
    errno.ENETUNREACH: "não há rota de rede até esse endereço",
    errno.EHOSTDOWN: "o computador nesse endereço não responde",
    errno.ENETDOWN: "a rede deste computador está desligada",
    errno.ETIMEDOUT: "o tempo de espera esgotou",
    errno.EADDRNOTAVAIL: "esse endereço não pode ser usado a partir deste computador",
    errno.EACCES: "o sistema não permitiu a conexão",
    errno.EPERM: "o sistema não permitiu a conexão",
}


def describe(error):
    """A clause, without a final period, saying what went wrong in `error` (an OSError or an
    http.client.HTTPException raised by a request to another server)."""
    if isinstance(error, ssl.SSLCertVerificationError):
        return "o certificado do servidor não é válido para esse endereço"
    if isinstance(error, ssl.SSLError):
        return "a conexão segura (TLS) com o servidor falhou"
    if isinstance(error, socket.gaierror):
        return "o nome do servidor não foi encontrado"
    if isinstance(error, (socket.timeout, TimeoutError)):
        return "o tempo de espera esgotou"
    if isinstance(error, http.client.RemoteDisconnected):
        return "o servidor fechou a conexão sem responder"
    if isinstance(error, http.client.HTTPException):
        return "a resposta não seguiu o protocolo HTTP"
    if isinstance(error, OSError) and error.errno in _BY_ERRNO:
        return _BY_ERRNO[error.errno]
    return "falha de rede"
