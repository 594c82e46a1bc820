#pragma once
// A stand-in for a command-line tool that answers only once the test opens its gate. Whether the
// main thread waited for the tool is told by whether the tool had answered when a call returned,
// never by how long the call took: on a loaded machine any time bound can be missed.

#include <filesystem>
#include <fstream>
#include <string>

namespace orvane::testing {

class GatedTool {
public:
    // A tool `name` in `folder` that prints `answer` once the gate is open, or after a minute
    // without it (so that a caller that does wait still ends, and fails).
    GatedTool(const std::filesystem::path& folder, const std::string& name, const std::string& answer)
        : program_(folder / name)
        , runs_(folder / (name + ".runs"))
        , answered_(folder / (name + ".answered"))
        , gate_(folder / (name + ".open")) {
        std::ofstream(program_) << "#!/bin/sh\n"
                                << "echo run >> '" << runs_.string() << "'\n"
                                << "i=0\n"
                                << "while [ ! -e '" << gate_.string() << "' ] && [ $i -lt 1200 ]; do\n"
                                << "  sleep 0.05; i=$((i+1))\n"
                                << "done\n"
                                << "echo answered >> '" << answered_.string() << "'\n"
                                << "echo '" << answer << "'\n";
        std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
    }

    const std::filesystem::path& program() const { return program_; }
    // Lets this and every later run answer at once.
    void open() const { std::ofstream(gate_) << "open\n"; }
    // How many times the tool was started, and how many of them have answered.
    int runs() const { return lines(runs_); }
    int answers() const { return lines(answered_); }

private:
    static int lines(const std::filesystem::path& file) {
        std::ifstream in(file);
        int count = 0;
        for (std::string line; std::getline(in, line);) {
            ++count;
        }
        return count;
    }

    std::filesystem::path program_;
    std::filesystem::path runs_;
    std::filesystem::path answered_;
    std::filesystem::path gate_;
};

} // namespace orvane::testing
