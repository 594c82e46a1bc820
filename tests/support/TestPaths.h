#pragma once
// Where a test finds the sources, the build tree and the interpreter of the bundled engine.
// The environment variables of the same names win over the folders the build was configured with.

#include <cstdlib>
#include <string>

namespace orvane::testing {

inline std::string pathSetting(const char* variable, const char* configured) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0' ? std::string(value) : std::string(configured);
}

inline std::string sourceDir() {
    return pathSetting("ORVANE_SOURCE_DIR", ORVANE_TEST_SOURCE_DIR);
}
inline std::string buildDir() {
    return pathSetting("ORVANE_BUILD_DIR", ORVANE_TEST_BUILD_DIR);
}
inline std::string pythonPath() {
    return pathSetting("ORVANE_PYTHON", ORVANE_TEST_PYTHON);
}

} // namespace orvane::testing
