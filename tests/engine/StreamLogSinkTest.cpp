/*
 * Checks the text a log sink writes to a C stream: level filtering, line layout and the optional
 * timestamp. One helper sends the same three lines through a real temporary file and reads them
 * back, so the tests differ only in the format they pass.
 */
#include "engine/StreamLogSink.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <regex>
#include <string>

using namespace lumi::engine;

namespace {

// Writes one line of each level through a sink of `format` and returns what reached the stream.
std::string WriteEachLevel(StreamLogSink::Format format) {
    // Declared outside the block, so the file outlives the sink that writes to it. The deleter
    // closes it, and a tmpfile is removed on closing.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), std::fclose);
    {
        StreamLogSink sink(file.get(), format);
        sink.Write(LogLevel::Message, "a message");
        sink.Write(LogLevel::Warning, "a warning");
        sink.Write(LogLevel::Error, "an error");
    }
    // A stream open for both writing and reading needs a repositioning call between the two, and
    // the text starts at the beginning.
    std::rewind(file.get());
    std::string text;
    // `c` stays an int so that EOF remains distinct from every byte value.
    for (int c = std::fgetc(file.get()); c != EOF; c = std::fgetc(file.get())) text += static_cast<char>(c);
    return text;
}

TEST(StreamLogSinkTest, MinimumLevelLeavesOutTheLowerLines) {
    struct Case {
        LogLevel minimum;
        const char* expected;
    } cases[] = {
        {LogLevel::Message, "[message] a message\n[warning] a warning\n[error] an error\n"},
        {LogLevel::Warning, "[warning] a warning\n[error] an error\n"},
        {LogLevel::Error, "[error] an error\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(WriteEachLevel({c.minimum, false}), c.expected);
}

TEST(StreamLogSinkTest, TimestampedLinesStartWithTheUtcTimeInIso8601) {
    std::string text = WriteEachLevel({LogLevel::Message, true});
    const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z \[(message|warning|error)\] [a-z ]+\n)");
    int lines = 0;
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) ++lines;
    EXPECT_EQ(lines, 3) << text;

    // 1 000 000 000.25 s after the epoch.
    auto time = std::chrono::system_clock::time_point(std::chrono::milliseconds(1000000000250));
    EXPECT_EQ(StreamLogSink::Timestamp(time), "2001-09-09T01:46:40.250Z");
}

}  // namespace
