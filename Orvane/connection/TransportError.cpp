/*
 * Builds the exception for a failed exchange from a network error kind and a technical text. The
 * factories settle those two and go through the constructor, where sentence() derives the
 * operator's wording from the kind once. The technical text never enters that wording.
 */
#include "connection/TransportError.h"

namespace orvane::connection {

TransportError::TransportError(QNetworkReply::NetworkError kind, std::string detail, bool answerBegun)
    : kind_(kind)
    , message_(sentence(kind, answerBegun))
    , detail_(std::move(detail)) {}

TransportError TransportError::fromReply(const QNetworkReply& reply, bool answerBegun) {
    // A reply that finished without an error would still read as a failure here: NoError has no
    // case in sentence() and takes the default wording.
    return TransportError(reply.error(), reply.errorString().toStdString(), answerBegun);
}

TransportError TransportError::timedOut() {
    return TransportError(QNetworkReply::TimeoutError, "network operation timed out");
}

TransportError TransportError::tooSlow() {
    // Shares its kind with timedOut(), so only the detail tells the two apart.
    return TransportError(QNetworkReply::TimeoutError, "transfer too slow: below its least rate");
}

TransportError TransportError::cancelled() {
    return TransportError(QNetworkReply::OperationCanceledError, "operation canceled");
}

std::string TransportError::sentence(QNetworkReply::NetworkError kind, bool answerBegun) {
    using E = QNetworkReply::NetworkError;
    // Tested ahead of the switch because this one kind has two wordings: closed after the status
    // line, the answer broke off and a retry is suggested; closed before it, the switch says that
    // no answer came. For other kinds answerBegun changes nothing.
    if (answerBegun && kind == E::RemoteHostClosedError) {
        return "O motor encerrou a conexão no meio da resposta: tente de novo.";
    }
    switch (kind) {
    case E::ConnectionRefusedError:
        return "O motor recusou a conexão: confira o endereço e se o motor está em execução.";
    case E::RemoteHostClosedError:
        return "O motor encerrou a conexão antes de responder.";
    case E::HostNotFoundError:
        return "O endereço do motor não foi encontrado: confira o nome do servidor.";
    case E::TimeoutError:
        return "O motor não respondeu a tempo.";
    case E::OperationCanceledError:
        return "A operação foi cancelada.";
    case E::SslHandshakeFailedError:
        return "A conexão segura (TLS) com o motor falhou: confira o certificado do servidor.";
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
    case E::BackgroundRequestNotAllowedError:
        return "A rede está indisponível no momento.";
    case E::TooManyRedirectsError:
    case E::InsecureRedirectError:
        return "O endereço respondeu com um redirecionamento, que não é seguido.";
    case E::ProxyConnectionRefusedError:
    case E::ProxyConnectionClosedError:
    case E::ProxyNotFoundError:
    case E::ProxyTimeoutError:
    case E::ProxyAuthenticationRequiredError:
        return "O proxy da rede não permitiu a conexão com o motor.";
    case E::ProtocolUnknownError:
    case E::ProtocolInvalidOperationError:
    case E::ProtocolFailure:
        return "A resposta do motor não segue o protocolo HTTP.";
    // Kinds without a case of their own, such as UnknownNetworkError, end here, so the message is
    // never empty.
    default:
        return "A conexão com o motor falhou.";
    }
}

} // namespace orvane::connection
