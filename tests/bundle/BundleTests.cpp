// The build lays out the application folder that the application and its engine launcher expect.

#include "support/TestPaths.h"

#include <cstring>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {
fs::path bundle() {
    return fs::path(orvane::testing::buildDir()) / "Orvane.app";
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The bytes of one section of a 64-bit ELF file; empty when the file or the section is not there.
std::string elfSection(const fs::path& path, const std::string& wanted) {
    std::ifstream in(path, std::ios::binary);
    Elf64_Ehdr header{};
    if (!in.read(reinterpret_cast<char*>(&header), sizeof header) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 || header.e_ident[EI_CLASS] != ELFCLASS64) {
        return {};
    }
    auto sectionHeader = [&](unsigned index) {
        Elf64_Shdr section{};
        in.seekg(static_cast<std::streamoff>(header.e_shoff + index * header.e_shentsize));
        in.read(reinterpret_cast<char*>(&section), sizeof section);
        return section;
    };
    auto contents = [&](const Elf64_Shdr& section) {
        std::string bytes(section.sh_size, '\0');
        in.seekg(static_cast<std::streamoff>(section.sh_offset));
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return bytes;
    };
    const std::string names = contents(sectionHeader(header.e_shstrndx));
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        const Elf64_Shdr section = sectionHeader(i);
        if (section.sh_name < names.size() && names.c_str() + section.sh_name == wanted) {
            return contents(section);
        }
    }
    return {};
}

// `text` as UTF-16 little-endian bytes (the texts here are ASCII or Latin-1).
std::string utf16(const std::string& latin1) {
    std::string bytes;
    for (unsigned char c : latin1) {
        bytes += static_cast<char>(c);
        bytes += '\0';
    }
    return bytes;
}

bool isLetterAt(const std::string& bytes, std::ptrdiff_t at) {
    if (at < 0 || at >= static_cast<std::ptrdiff_t>(bytes.size())) {
        return false;
    }
    const unsigned char c = static_cast<unsigned char>(bytes[static_cast<std::size_t>(at)]);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
} // namespace

TEST(Bundle, HoldsTheExecutableAndTheEngineWithItsInterpreter) {
    const fs::path contents = bundle() / "Contents";
    EXPECT_TRUE(fs::is_regular_file(contents / "MacOS" / "orvane"));

    const fs::path interpreter = contents / "Resources/QorBackend/python/bin/python3.12";
    ASSERT_TRUE(fs::is_symlink(interpreter));
    EXPECT_TRUE(fs::exists(interpreter)) << "the link points at an interpreter that exists";

    const fs::path engine = contents / "Resources/QorBackend/site-packages/orvane";
    EXPECT_TRUE(fs::is_regular_file(engine / "__init__.py"));
    EXPECT_FALSE(fs::exists(engine / "__pycache__"));
}

TEST(Bundle, InfoPlistCarriesIdentityVersionBuildStampAndEdition) {
    const std::string plist = readFile(bundle() / "Contents" / "Info.plist");
    ASSERT_FALSE(plist.empty());
    for (const char* key : {"CFBundleIdentifier", "CFBundleShortVersionString", "QorBuildDate",
                            "QorBuildDirty", "QorEdition"}) {
        EXPECT_NE(plist.find(std::string("<key>") + key + "</key>"), std::string::npos) << key;
    }
    // Built from a git checkout, so the commit is known.
    EXPECT_NE(plist.find("<key>QorBuildCommit</key>"), std::string::npos);
    EXPECT_TRUE(plist.find("<true/>") != std::string::npos || plist.find("<false/>") != std::string::npos)
        << "the dirty flag is a Boolean";
}

TEST(Bundle, TheDesktopEntryIsNamedByTheDesktopIdentifier) {
    const fs::path resources = bundle() / "Contents" / "Resources";
    const std::string entry = readFile(resources / "app.orvane.Orvane.desktop");
    EXPECT_NE(entry.find("[Desktop Entry]"), std::string::npos);
    EXPECT_NE(entry.find("\nName=Orvane\n"), std::string::npos);
    EXPECT_TRUE(fs::is_regular_file(resources / "orvane.png"));
    for (const auto& file : fs::directory_iterator(resources)) {
        EXPECT_FALSE(file.path().filename().string().ends_with(".desktop.desktop")) << file.path();
    }
}

// Every text built into the application is read as the user reads it on Linux: none names the
// desktop the texts were first written for. The texts are the executable's read-only data, where
// UTF-8 literals and UTF-16 QStringLiterals live (symbols and debug data are elsewhere).
TEST(Bundle, NoBuiltTextNamesTheOtherDesktop) {
    const std::string data = elfSection(bundle() / "Contents" / "MacOS" / "orvane", ".rodata");
    ASSERT_GT(data.size(), 1000u);
    ASSERT_NE(data.find(utf16("Abrir janela")), std::string::npos) << "UTF-16 texts are read";
    ASSERT_NE(data.find("Sair com anota"), std::string::npos) << "UTF-8 texts are read";

    struct Word {
        std::string text;
        bool whole; // not part of a longer word
    };
    const Word words[] = {
        {"Mac", true},
        {"macOS", false},
        {"Keychain", true},
        {"Finder", true},
        {"Cmd", true},
        {"Ajustes do Sistema", false},
        {"Library/", false},
        {"Application Support", false},
        {"Central de Notifica", false},
        {"LaunchAgent", false},
        {"pelo launchd", false},
        {"(launchd)", false},
        {"barra de menus", false},
    };
    // The name the local profile had in earlier versions, only compared when a saved profile loads.
    const std::string earlierName = std::string("\0Este Mac\0", 10);
    for (const Word& word : words) {
        for (const bool wide : {false, true}) {
            const std::string needle = wide ? utf16(word.text) : word.text;
            const std::ptrdiff_t unit = wide ? 2 : 1;
            for (std::size_t at = data.find(needle); at != std::string::npos;
                 at = data.find(needle, at + 1)) {
                const auto begin = static_cast<std::ptrdiff_t>(at);
                const auto end = begin + static_cast<std::ptrdiff_t>(needle.size());
                if (word.whole && (isLetterAt(data, begin - unit) || isLetterAt(data, end))) {
                    continue;
                }
                if (!wide && at >= 6 && data.compare(at - 6, earlierName.size(), earlierName) == 0) {
                    continue;
                }
                // An instrumented build keeps the paths of its source files (the code's names, which
                // no user reads).
                const auto endAt = static_cast<std::size_t>(end);
                if (!wide && at > 0 && data[at - 1] == '/' &&
                    (data.compare(endAt, 4, ".cpp") == 0 || data.compare(endAt, 2, ".h") == 0)) {
                    continue;
                }
                std::string around = data.substr(at >= 60 ? at - 60 : 0, 140);
                for (char& c : around) {
                    if (c == '\0') {
                        c = wide ? '\x01' : '|';
                    }
                }
                std::erase(around, '\x01');
                ADD_FAILURE() << "\"" << word.text << "\" in a built text: …" << around << "…";
            }
        }
    }
}
