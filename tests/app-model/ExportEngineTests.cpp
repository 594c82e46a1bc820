// The event export against the stand-in engine: the panel's question, the files written (never over
// another), the one-line summary, and what a read-only processor or a newer connection changes.

#include "OperationsFixture.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

namespace orvane::app::testing {
namespace {

using orvane::testing::waitUntil;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Fixture whose panel answers with a new temporary folder, so whatever files() lists was put there
// by the test itself. exported() carries one export to its end; tests that look at the line or the
// busy key midway call exportEvent on their own.
class Export : public OperationsFixture {
protected:
    void SetUp() override {
        OperationsFixture::SetUp();
        link();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with an
        // empty folder path.
        ASSERT_TRUE(folder.isValid());
        panel->answer = folder.path().toStdString();
    }

    std::string path() const { return folder.path().toStdString(); }

    std::vector<std::string> files() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(path())) {
            out.push_back(entry.path().filename().string());
        }
        // A directory iterator gives its entries in no set order, so they are sorted before being
        // compared with a literal list.
        std::sort(out.begin(), out.end());
        return out;
    }

    // Waits until no busy key at all is left, not just the key of this export, so nothing else may
    // be under way. A line that was never set comes back as "(nada)", which matches no expected
    // summary.
    std::string exported(const std::string& id) {
        model->exportEvent(id);
        EXPECT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }, 30s));
        return model->review.exportResult.peek().value_or("(nada)");
    }

    QTemporaryDir folder;
};

TEST_F(Export, TheClipAndSidecarGoIntoTheFolderAndASecondExportNeverReplacesThem) {
    const records::Event event = loadedEvent("evt_0010");
    const std::string label = event.label.value();
    ASSERT_NE(label.find('/'), std::string::npos) << "the demo labels carry a date with slashes";
    // A slash cannot stand in a file name, so each one in the label is expected as an underscore:
    // "01/02" becomes "01_02". The panel's question still shows the label as it is.
    std::string base = label;
    std::replace(base.begin(), base.end(), '/', '_');

    model->exportEvent("evt_0010");
    // The line, the key and the question are checked before the event loop turns again, as all
    // three must be there when exportEvent returns.
    EXPECT_EQ(model->review.exportResult.peek(), "Exportando…");
    EXPECT_TRUE(model->busyKeys.busy.peek().contains("export-evt_0010"));
    ASSERT_EQ(panel->requests.size(), 1u);
    EXPECT_EQ(panel->requests[0].prompt, "Exportar");
    EXPECT_EQ(panel->requests[0].message, "Escolha a pasta para exportar o clipe e o sidecar JSON de " +
                                              label + ". Limite por clipe: 8,59 GB.");
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }, 30s));
    EXPECT_EQ(model->review.exportResult.peek(),
              "Exportado em " + path() + ": " + base + ".mp4, " + base + ".sidecar.json.");
    // Two requests in this order, the clip before the sidecar, and neither asked for twice.
    EXPECT_EQ(paths(),
              (std::vector<std::string>{"GET /events/evt_0010/clip", "GET /events/evt_0010/sidecar.json"}));

    const fs::path clip = fs::path(path()) / (base + ".mp4");
    EXPECT_GT(fs::file_size(clip), 0u);
    const QJsonObject sidecar = [&] {
        std::ifstream in(fs::path(path()) / (base + ".sidecar.json"));
        return json(std::string(std::istreambuf_iterator<char>(in), {}));
    }();
    EXPECT_EQ(sidecar["event"].toObject()["id"], "evt_0010") << "the engine's document, unchanged";
    // Holds under a umask that leaves the group its read bit, such as 022; under 077 the check
    // would fail.
    EXPECT_NE(fs::status(clip).permissions() & fs::perms::group_read, fs::perms::none)
        << "an ordinary file of the user, not a private download";

    const auto firstSize = fs::file_size(clip);
    EXPECT_EQ(exported("evt_0010"),
              "Exportado em " + path() + ": " + base + " (2).mp4, " + base + " (2).sidecar.json.");
    // In byte order a space comes before a full stop, so the " (2)" names sort ahead of the plain
    // ones.
    EXPECT_EQ(files(), (std::vector<std::string>{base + " (2).mp4", base + " (2).sidecar.json", base + ".mp4",
                                                 base + ".sidecar.json"}));
    EXPECT_EQ(fs::file_size(clip), firstSize);
    EXPECT_TRUE(noticeTexts().empty()) << "an export is told in its line only";
}

TEST_F(Export, TheSummaryListsWhatWasWrittenAndEveryProblem) {
    // A clip that failed: only the sidecar. An event whose label is empty goes by its id.
    model->catalog.events.mutate([](auto& held) {
        // rewrite hands over the whole list, as the event is looked for by its id and its position
        // is not known here.
        held.rewrite([&](auto& list) {
            for (records::Event& event : list) {
                if (event.id == "evt_0005") {
                    // An empty label is still a label that is present, so falling back to the id
                    // has to cover "" as well as a missing value.
                    event.label = "";
                }
            }
        });
    });
    EXPECT_EQ(exported("evt_0005"),
              "Exportado em " + path() +
                  ": evt_0005.sidecar.json. Problemas: clipe indisponível (Falha ao gravar).");

    // A clip download that fails and a sidecar the engine refuses.
    control("fail", QJsonObject{{"path", "/api/v1/events/evt_0012/clip"}, {"status", 500}});
    refuse("GET", "/events/evt_0012/sidecar.json", "Sidecar indisponível", 404);
    // The clip is told by its HTTP status and the sidecar by the engine's own words. With neither
    // written, the line opens with "Nada exportado" and names no folder.
    EXPECT_EQ(exported("evt_0012"),
              "Nada exportado. Problemas: clipe: HTTP 500 ao baixar a mídia do processador; "
              "sidecar: Sidecar indisponível.");
    EXPECT_EQ(files(), (std::vector<std::string>{"evt_0005.sidecar.json"})) << "no partial file is left";
}

TEST_F(Export, AFolderThatCannotBeWrittenIsNamedOnceWithOneFullStop) {
    // A folder that cannot hold files (a file stands where it should be): every file fails alike,
    // told once, by the folder's name rather than the hidden names they were being written under.
    std::ofstream(fs::path(path()) / "arquivo") << "x";
    // A path below an ordinary file fails for every user, root included, which a folder without
    // write permission would not.
    const std::string blocked = path() + "/arquivo/pasta";
    // The answer ends in a slash, yet the summary is expected to name the folder without it.
    panel->answer = blocked + "/";
    const std::string summary = exported("evt_0010");
    EXPECT_EQ(summary, "Nada exportado. Problemas: clipe e sidecar não gravados em " + blocked +
                           ": o caminho não é uma pasta.");
    EXPECT_EQ(summary.find(".orvane-export-"), std::string::npos);
    EXPECT_EQ(summary.find("orvane-download-"), std::string::npos);
    // Two full stops in a row would mean that the reason brought its own and the summary added
    // another.
    EXPECT_EQ(summary.find(".."), std::string::npos);
}

TEST_F(Export, OnAReadOnlyProcessorOnlyTheAuthorisedClipIsAskedFor) {
    makeReadOnly();
    const std::string label = loadedEvent("evt_0014").label.value();
    // A clip that was never recorded: nothing at all to write.
    std::string summary = exported("evt_0014");
    EXPECT_EQ(panel->requests.back().message, "Escolha a pasta para exportar o clipe autorizado de " + label +
                                                  ". Limite por clipe: 268,4 MB.");
    EXPECT_EQ(summary, "Nada exportado. Problemas: clipe indisponível (Sem clipe).");

    summary = exported("evt_0010");
    // rfind with position 0 can match only at the start, so this compares the opening and leaves
    // the file name open.
    EXPECT_EQ(summary.rfind("Exportado em " + path() + ": ", 0), 0u);
    EXPECT_EQ(summary.find("sidecar"), std::string::npos);
    // One request after two exports: the event without a clip asked for nothing, and neither
    // export asked for a sidecar.
    EXPECT_EQ(paths(), (std::vector<std::string>{"GET /events/evt_0010/clip"}));
}

TEST_F(Export, ANewConnectionBeforeOrDuringTheExport) {
    // Switched while the panel was open: nothing is exported, the line stays.
    model->review.exportResult.set("antes");
    panel->meanwhile = [&] { renewGeneration(); };
    model->exportEvent("evt_0010");
    EXPECT_EQ(model->review.exportResult.peek(), "antes");
    EXPECT_TRUE(model->busyKeys.busy.peek().empty());
    // Left in place, the hook would renew the generation during the next panels too, and those
    // exports would not start.
    panel->meanwhile = nullptr;

    // A reconnect while the clip downloads: the line still ends with what was written.
    delay("GET", "/events/evt_0010/clip", 0.3);
    model->exportEvent("evt_0010");
    // The request must have reached the engine before the generation changes; the delay of 0.3 s
    // keeps the clip on its way meanwhile.
    ASSERT_TRUE(waitUntil([&] { return !paths().empty(); }));
    renewGeneration();
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }, 30s));
    ASSERT_TRUE(model->review.exportResult.peek());
    EXPECT_EQ(model->review.exportResult.peek()->rfind("Exportado em " + path() + ": ", 0), 0u);

    // A switch clears the line; what was written is told in a notice instead.
    delay("GET", "/events/evt_0012/clip", 0.3);
    model->exportEvent("evt_0012");
    // The export before this one made two requests, clip and sidecar, so the third is the clip of
    // evt_0012.
    ASSERT_TRUE(waitUntil([&] { return paths().size() >= 3; }));
    renewGeneration();
    // Emptying the line by hand is what sets this case apart from the reconnect above, where
    // renewGeneration alone left it standing.
    model->review.exportResult.set(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return model->busyKeys.busy.peek().empty(); }, 30s));
    EXPECT_EQ(model->review.exportResult.peek(), std::nullopt);
    ASSERT_EQ(noticeTexts().size(), 1u);
    EXPECT_EQ(noticeTexts()[0].rfind("Exportado em " + path() + ": ", 0), 0u);
}

TEST_F(Export, NothingHappensForAnUnknownEventOrACancelledPanel) {
    model->exportEvent("evt_desconhecido");
    EXPECT_TRUE(panel->requests.empty());
    panel->answer = std::nullopt;
    model->exportEvent("evt_0010");
    // The count goes from 0 to 1: this time the panel did open, so it was the cancelled answer
    // that stopped the export.
    EXPECT_EQ(panel->requests.size(), 1u);
    EXPECT_EQ(model->review.exportResult.peek(), std::nullopt);
    EXPECT_TRUE(model->busyKeys.busy.peek().empty());
}

} // namespace
} // namespace orvane::app::testing
