/*
 * Makes a uniquely named directory for one object's lifetime.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace lumi::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lumi-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary directory");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // With an error code, a failed removal does not throw from the destructor.
    std::filesystem::remove_all(path_, ec);
}

}  // namespace lumi::testing
