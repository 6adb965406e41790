#include "engine/StreamLogSink.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace lumi::engine {

StreamLogSink::StreamLogSink(std::FILE* stream) : stream_(stream), owned_(false) {}

StreamLogSink::StreamLogSink(const std::string& path) : stream_(std::fopen(path.c_str(), "a")), owned_(true) {
    if (!stream_) throw std::runtime_error("cannot open log file " + path + ": " + std::strerror(errno));
}

StreamLogSink::~StreamLogSink() {
    if (owned_ && stream_) std::fclose(stream_);
}

void StreamLogSink::Write(LogLevel level, std::string_view line) {
    std::fprintf(stream_, "[%s] %.*s\n", LogLevelName(level).data(), static_cast<int>(line.size()), line.data());
    std::fflush(stream_);
}

}  // namespace lumi::engine
