// The texts a failure reads as, scanned for what must not reach the operator: a library's or the
// system's English words, the engine's internal keys, the application's hidden files. Each failure
// that used to show such words is made here and its shown text read.

#include "app-model/GuardedOperation.h"
#include "connection/APIClient.h"
#include "connection/APIError.h"
#include "connection/TransportError.h"
#include "platform/FileError.h"
#include "platform/SystemLog.h"
#include "presentation/EngineText.h"
#include "records/Health.h"
#include "records/RawObject.h"
#include "support/ShownTextScan.h"

#include <QNetworkReply>
#include <gtest/gtest.h>
#include <mutex>

namespace orvane::app {
namespace {

using connection::APIClient;
using connection::APIError;
using connection::EndpointGeneration;
using connection::TransportError;
using orvane::testing::foreignParts;

// Takes the exception as its base class, so the tests read decode errors, transport errors and
// engine errors through one call, whatever the concrete type.
std::string shown(const std::exception& error) {
    return GuardedOperation::failureText(error);
}

// Hands the bytes straight to decode, so nothing here sends a request and the address only serves
// to build the client. The error's shown text is returned; a body that decodes without an error is
// reported as a test failure.
std::string shownDecodeFailure(const QByteArray& bytes) {
    APIClient client(QUrl("http://127.0.0.1:1/api/v1"), std::nullopt, EndpointGeneration{"p", "o", 1}, false);
    try {
        (void)client.decode<records::Health>(bytes);
    } catch (const std::exception& error) {
        return shown(error);
    }
    // ADD_FAILURE records the failure and goes on, which a function returning a string needs,
    // since the ASSERT macros work only in void functions. The empty string returned next then
    // fails the caller's comparison as well.
    ADD_FAILURE() << "decoded: " << bytes.toStdString();
    return {};
}

TEST(ShownTexts, AnAnswerThatIsNotJSONReadsInPortugueseAndTheReaderWordsGoToTheLog) {
    // The sink below captures this list and its mutex by reference, so it has to be taken off
    // before they go out of scope.
    std::vector<std::string> logged;
    std::mutex guard;
    platform::SystemLog::setSink(
        [&](platform::SystemLog::Level, const std::string&, const std::string&, const std::string& text) {
            // Keeps the list whole if the sink is called from more than one thread.
            std::lock_guard lock(guard);
            logged.push_back(text);
        });
    // Four ways of not being one JSON document: a broken object, an empty body, a valid object
    // followed by a second value, and a web page. All four must give the same sentence.
    for (const QByteArray& body :
         {QByteArray("{oops"), QByteArray(), QByteArray("{} []"), QByteArray("<html>")}) {
        SCOPED_TRACE(body.toStdString());
        const std::string text = shownDecodeFailure(body);
        EXPECT_EQ(text, "Resposta inesperada do motor: a resposta não é um documento JSON válido.");
        EXPECT_EQ(foreignParts(text), std::vector<std::string>{});
    }
    // Taken off before the list is read without the lock, and before the decodes further down,
    // whose log lines would otherwise be added to it.
    platform::SystemLog::setSink({});
    // One log line for each of the four bodies. It is an ASSERT because the next checks index the
    // first entry, which must exist.
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_NE(logged[0].find("resposta que não é JSON: "), std::string::npos) << logged[0];
    // The line has to be longer than the prefix alone, so a log entry that lost the reader's text
    // fails even though the prefix is found.
    EXPECT_GT(logged[0].size(), std::string("resposta que não é JSON: ").size()) << "the reader's own words";

    // A mistyped field still names the place, as before.
    EXPECT_EQ(
        shownDecodeFailure(R"({"ok": "sim"})").rfind("Resposta inesperada do motor: tipo inesperado em ", 0),
        0u);

    // A free-form answer that is not JSON fails with the reader's error; shown, it reads the same.
    const records::DecodeResult<records::RawObject> raw = records::readRawObject("{oops");
    // Stops the test if the text was accepted, because the error is only there to be read on a
    // failed result.
    ASSERT_FALSE(raw);
    EXPECT_EQ(shown(raw.error()), "Resposta inesperada do motor: a resposta não é um documento JSON válido.");
}

TEST(ShownTexts, TransportFailuresReadAsPortugueseSentencesWhateverTheNetworkLayerSaid) {
    // The sentence depends on the error kind alone; the English detail is what the network layer
    // would have said and must not appear in the shown text.
    struct Case {
        QNetworkReply::NetworkError kind;
        const char* detail;
        const char* shown;
    };
    const Case cases[] = {
        {QNetworkReply::ConnectionRefusedError, "Connection refused",
         "O motor recusou a conexão: confira o endereço e se o motor está em execução."},
        {QNetworkReply::HostNotFoundError, "Host motor.invalid not found",
         "O endereço do motor não foi encontrado: confira o nome do servidor."},
        {QNetworkReply::TimeoutError, "Socket operation timed out", "O motor não respondeu a tempo."},
        {QNetworkReply::RemoteHostClosedError, "Connection closed",
         "O motor encerrou a conexão antes de responder."},
        {QNetworkReply::SslHandshakeFailedError, "SSL handshake failed: The host name did not match",
         "A conexão segura (TLS) com o motor falhou: confira o certificado do servidor."},
        {QNetworkReply::UnknownNetworkError,
         "Error transferring http://x/ - server replied: ", "A conexão com o motor falhou."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.detail);
        const TransportError error(c.kind, c.detail);
        EXPECT_EQ(shown(error), c.shown);
        // The std::string makes this a comparison of contents: with two plain char pointers
        // EXPECT_EQ would compare addresses.
        EXPECT_EQ(std::string(error.what()), c.shown) << "screens that read what() see the same";
        EXPECT_EQ(error.detail(), c.detail) << "kept for the log";
        EXPECT_EQ(foreignParts(shown(error)), std::vector<std::string>{});
    }
    // These two come from their own factories and not from a network error kind. Only the absence
    // of foreign words is checked, so their wording can change without touching this test.
    EXPECT_EQ(foreignParts(shown(TransportError::timedOut())), std::vector<std::string>{});
    EXPECT_EQ(foreignParts(shown(TransportError::cancelled())), std::vector<std::string>{});
}

TEST(ShownTexts, AnEngineMessageKeepsItsWordsButNotWhatItPassedOnFromElsewhere) {
    struct Case {
        const char* sent;
        const char* shown;
    };
    // A system error is replaced from its bracket on, while the engine's own words around it stay:
    // in the third row the English text and the quoted path go, but "; tente de novo." is kept. A
    // number with no sentence, such as 4242, is shown as a code. A known settings key becomes its
    // quoted label, with the full stop after it preserved.
    const Case cases[] = {
        {"O servidor vinculado não respondeu: [Errno 111] Connection refused",
         "O servidor vinculado não respondeu: a conexão foi recusada"},
        {"O servidor vinculado não respondeu: [Errno -2] Name or service not known.",
         "O servidor vinculado não respondeu: o nome do servidor não foi encontrado."},
        {"Falha: [Errno 2] No such file or directory: '/x/y'; tente de novo.",
         "Falha: o arquivo ou a pasta não existe; tente de novo."},
        {"Falha: [Errno 4242] Something odd", "Falha: erro do sistema (código 4242)"},
        {"O servidor vinculado não respondeu: timed out",
         "O servidor vinculado não respondeu: o tempo de espera acabou"},
        {"O valor de storage.budget_mb deve ser maior ou igual a 0.",
         "O valor de “Orçamento (MB)” deve ser maior ou igual a 0."},
        {"Tipo inválido em recording.continuous.max_mb.", "Tipo inválido em “Limite do histórico (MB)”."},
        // Unknown keys and ordinary words stay as sent; a bracket that is no error number too.
        {"Valor desconhecido em storage.novo_campo.", "Valor desconhecido em storage.novo_campo."},
        {"Versão 1.2.3 do motor... [Errno x] ok", "Versão 1.2.3 do motor... [Errno x] ok"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(presentation::readableEngineMessage(c.sent), c.shown) << c.sent;
    }
    // Through an engine error, the way every operation shows one.
    const APIError refused(400, "invalid_settings",
                           "O valor de storage.min_free_mb deve ser maior ou igual a 0.");
    // Goes through the whole path, from the error object to the shown text, with a key the table
    // above doesn't have.
    EXPECT_EQ(shown(refused), "O valor de “Espaço livre mínimo (MB)” deve ser maior ou igual a 0.");
    EXPECT_EQ(foreignParts(shown(refused)), std::vector<std::string>{});
}

TEST(ShownTexts, AFileFailureWithoutASentenceOfOursStillReadsInPortuguese) {
    // EBADF is an error that has no sentence of its own, so the reason falls back to the general
    // wording with the number. The expected text is built from the constant because its value
    // belongs to the platform.
    const std::string reason = platform::FileError::reason(std::error_code(EBADF, std::generic_category()));
    EXPECT_EQ(reason, "erro do sistema (código " + std::to_string(EBADF) + ")");
    EXPECT_EQ(foreignParts(reason), std::vector<std::string>{});
}

// The standard library's own file errors are English ("filesystem error: cannot create
// directories…"): where a picture is kept they read as our sentence; our own file errors and any other
// failure keep their text.
TEST(ShownTexts, TheStandardLibrarysFileErrorsReadAsOurSentence) {
    // Written in lower case because describe puts it at the start of a sentence and capitalises
    // it: "não foi possível" becomes "Não foi possível".
    const std::string action = "não foi possível guardar a imagem baixada";
    const std::filesystem::filesystem_error library("cannot create directories", "/tmp/fotos",
                                                    std::error_code(ENOTDIR, std::generic_category()));
    const std::string told = platform::FileError::describe(library, action);
    // The expected sentence is the action, " em " and the path, then a colon, the reason and a
    // full stop. The library's own "cannot create directories" has no place in it.
    EXPECT_EQ(told, "Não foi possível guardar a imagem baixada em /tmp/fotos: " +
                        platform::FileError::reason(std::error_code(ENOTDIR, std::generic_category())) + ".");
    EXPECT_EQ(foreignParts(told), std::vector<std::string>{});

    const platform::FileError ours("não foi possível gravar", "/tmp/x",
                                   std::error_code(EACCES, std::generic_category()));
    // The action is passed here too but must be ignored, since this error already carries its own
    // sentence.
    EXPECT_EQ(platform::FileError::describe(ours, action), ours.what());
    const std::runtime_error other("Resposta do motor.");
    EXPECT_EQ(platform::FileError::describe(other, action), "Resposta do motor.");
}

} // namespace
} // namespace orvane::app
