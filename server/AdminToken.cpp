/*
 * Creates the admin token file with fresh random hex when it is absent and reads the token back
 * from the first line; failures throw with the file's path.
 */
#include "AdminToken.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "PushService.h"

namespace lumi::server {

std::string AdminToken::Read(const std::filesystem::path& file) {
    std::ifstream in(file);
    if (!in) throw std::runtime_error("admin token file " + file.string() + " cannot be read");
    std::string line;
    std::getline(in, line);
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) throw std::runtime_error("admin token file " + file.string() + " holds no token");
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

bool AdminToken::CreateIfMissing(const std::filesystem::path& file) {
    // O_EXCL makes check and creation one step, so of two callers at once only one writes a token;
    // mode 0600 applies before the token is in the file.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        throw std::runtime_error("cannot create admin token file " + file.string() + ": " + std::strerror(errno));
    }
    const std::string token = PushService::RandomHex(32) + "\n";
    const bool written = ::write(fd, token.data(), token.size()) == static_cast<ssize_t>(token.size());
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        // A partly written file would count as existing on the next call, so it is removed.
        std::filesystem::remove(file);
        throw std::runtime_error("cannot write admin token file " + file.string());
    }
    return true;
}

}  // namespace lumi::server
