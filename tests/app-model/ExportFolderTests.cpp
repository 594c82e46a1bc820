// The files of an export: never over a file already in the folder, a shared suffix for a clip and
// its sidecar, the ordinary mode of a new file of the user, and failures told as Portuguese
// sentences.

#include "app-model/ExportFolder.h"
#include "app-model/GuardedOperation.h"
#include "platform/FileError.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

using orvane::app::ExportFolder;
namespace fs = std::filesystem;

namespace {

std::string contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary and closes at the end of the statement, so the file is complete when
// put returns.
void put(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Sorted, as a directory iterator follows no set order. Hidden files are listed too, so a
// temporary file left behind would show up.
std::vector<std::string> names(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder)) {
        out.push_back(entry.path().filename().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The extensions that share one suffix: a name counts as free only when neither of these files
// exists under it.
const std::vector<std::string> bothKinds{".mp4", ".sidecar.json"};

} // namespace

// The plain name is taken by a clip and " (2)" by a sidecar. Each has one half free, but a pair
// needs both, so clip and sidecar go to " (3)".
TEST(ExportFolder, ANameTakenByEitherFileMovesBothToTheNextFreeSuffix) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    put(folder / "Meteoro.mp4", "first clip");
    put(folder / "Meteoro (2).sidecar.json", "second sidecar");

    ExportFolder target(folder, "Meteoro", bothKinds);
    // The caller fills the temporary path, as a download would, and commit then moves that file to
    // its final name. write does both steps for text held in memory.
    const fs::path clip = target.temporaryPath();
    put(clip, "third clip");
    EXPECT_EQ(target.commit(clip, ".mp4"), "Meteoro (3).mp4");
    EXPECT_EQ(target.write("{\"a\":1}", ".sidecar.json"), "Meteoro (3).sidecar.json");

    EXPECT_EQ(contents(folder / "Meteoro.mp4"), "first clip") << "nothing already there is replaced";
    EXPECT_EQ(contents(folder / "Meteoro (2).sidecar.json"), "second sidecar");
    EXPECT_EQ(contents(folder / "Meteoro (3).mp4"), "third clip");
    EXPECT_EQ(contents(folder / "Meteoro (3).sidecar.json"), "{\"a\":1}");
    EXPECT_EQ(names(folder), (std::vector<std::string>{"Meteoro (2).sidecar.json", "Meteoro (3).mp4",
                                                       "Meteoro (3).sidecar.json", "Meteoro.mp4"}))
        << "no temporary file is left";
}

// The clip is already committed as "evt_1.mp4" when the sidecar's name is taken, so the sidecar
// alone moves on to " (2)". Keeping the other program's file comes before the shared suffix.
TEST(ExportFolder, ANameTakenAfterTheChoiceIsStillNotReplaced) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    ExportFolder target(folder, "evt_1", bothKinds);
    const fs::path clip = target.temporaryPath();
    put(clip, "clip");
    EXPECT_EQ(target.commit(clip, ".mp4"), "evt_1.mp4");
    // Another program writes the sidecar's name while the sidecar is being fetched.
    put(folder / "evt_1.sidecar.json", "someone else's");
    EXPECT_EQ(target.write("mine", ".sidecar.json"), "evt_1 (2).sidecar.json");
    EXPECT_EQ(contents(folder / "evt_1.sidecar.json"), "someone else's");
}

TEST(ExportFolder, FilesGetTheUsersOrdinaryMode) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    // The umask belongs to the whole process, so the old value is kept and put back before the
    // checks.
    const mode_t previous = ::umask(027);
    ExportFolder target(folder, "evt_1", bothKinds);
    const fs::path clip = target.temporaryPath();
    put(clip, "clip");
    fs::permissions(clip, fs::perms::owner_read | fs::perms::owner_write); // as a private download is
    target.commit(clip, ".mp4");
    target.write("{}", ".sidecar.json");
    ::umask(previous);
    // A new file starts from 0666, and the umask 027 takes away group write and all of the others'
    // bits: 0640. The clip has to be widened to it from 0600.
    const auto expected = static_cast<fs::perms>(0640);
    EXPECT_EQ(fs::status(folder / "evt_1.mp4").permissions(), expected);
    EXPECT_EQ(fs::status(folder / "evt_1.sidecar.json").permissions(), expected);
}

TEST(ExportFolder, AFailedCommitLeavesNoTemporaryFile) {
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    // Choosing a folder that does not exist is no error yet; the exception is expected only from
    // write.
    ExportFolder target(folder / "gone", "evt_1", bothKinds);
    EXPECT_THROW(target.write("{}", ".sidecar.json"), fs::filesystem_error);
    ExportFolder here(folder, "evt_1", bothKinds);
    // Nothing is put at the temporary path, so commit finds no file to move.
    const fs::path clip = here.temporaryPath();
    EXPECT_THROW(here.commit(clip, ".mp4"), fs::filesystem_error) << "the download left nothing to move";
    // Covers both failures: no hidden file remains, and the missing folder "gone" was not created
    // on the way.
    EXPECT_TRUE(names(folder).empty());
}

TEST(ExportFolder, FailuresArePortugueseSentencesWithTheSystemsReason) {
    QTemporaryDir dir;
    const fs::path gone = fs::path(dir.path().toStdString()) / "gone";
    ExportFolder target(gone, "evt_1", bothKinds);
    try {
        target.write("{}", ".sidecar.json");
        FAIL() << "a folder that does not exist takes no file";
    } catch (const std::exception& error) {
        const std::string text = orvane::app::GuardedOperation::failureText(error);
        // The comparison stops after the folder and its slash, because the name of the file being
        // written is not fixed here.
        EXPECT_EQ(text.rfind("Não foi possível criar o arquivo exportado em " + gone.string() + "/", 0), 0u)
            << text;
        EXPECT_TRUE(text.ends_with(": a pasta não existe.")) << text;
        EXPECT_EQ(text.find("filesystem error"), std::string::npos) << text;
    }

    // The standard library's own file errors are told the same way.
    std::error_code failed;
    // The overload with an error code gives the system's real error for a missing folder without
    // throwing, and the exception below is built from it.
    fs::rename(gone / "a", gone / "b", failed);
    ASSERT_TRUE(failed);
    const std::string text =
        orvane::app::GuardedOperation::failureText(fs::filesystem_error("rename", gone / "a", failed));
    // A plain filesystem_error does not say what was being done, so the sentence speaks of using
    // the file, where the export's own error speaks of creating it.
    EXPECT_EQ(text, "Não foi possível usar o arquivo em " + (gone / "a").string() + ": a pasta não existe.");

    struct Case {
        int error;
        const char* reason;
    };
    // The errno values go in through the generic category, so each sentence can be checked without
    // a full or read-only disk.
    for (const Case& c :
         {Case{EACCES, "sem permissão para gravar nessa pasta"}, Case{ENOSPC, "não há espaço livre no disco"},
          Case{EROFS, "o disco só permite leitura"}, Case{EEXIST, "já existe um arquivo com esse nome"}}) {
        EXPECT_EQ(orvane::platform::FileError::reason(std::error_code(c.error, std::generic_category())),
                  c.reason);
    }
    // EBADF has no sentence in the table above; only the opening is compared, as the rest is the
    // system's wording.
    EXPECT_EQ(orvane::platform::FileError::reason(std::error_code(EBADF, std::generic_category()))
                  .rfind("erro do sistema (", 0),
              0u)
        << "a reason without a sentence of ours still says the system's";
}
