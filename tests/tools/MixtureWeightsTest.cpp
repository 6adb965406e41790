/*
 * Checks that MixtureWeights unpacks a sendump and writes the weights out again in the trainer's
 * layout. The first test builds a tiny sendump by hand in a temporary directory, so the expected
 * weights can be worked out from its bytes. It then writes the weights, takes the written file
 * apart piece by piece, and ends with inputs that must throw. The second test reads the model
 * installed on the machine, where the right values are not known beforehand, and checks sums
 * instead.
 */
#include "MixtureWeights.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Writes the four bytes in the machine's own order.
void Word(std::ofstream& out, std::uint32_t value) { out.write(reinterpret_cast<const char*>(&value), 4); }
// The length counts the closing zero, which c_str() supplies: "mixw_shift 10" has 13 characters,
// so 14 is written, then 14 bytes.
void Line(std::ofstream& out, const std::string& text) {
    Word(out, static_cast<std::uint32_t>(text.size() + 1));
    out.write(text.c_str(), static_cast<std::streamsize>(text.size() + 1));
}

// A sendump as PocketSphinx writes one: description, header lines, an empty line, then per
// stream and density one byte per senone.
fs::path Sendump(const fs::path& file, int clusters, const std::vector<unsigned char>& bytes) {
    std::ofstream out(file, std::ios::binary);
    Line(out, "BEGIN FILE FORMAT DESCRIPTION");
    Line(out, "feature_count 2");
    Line(out, "mixw_shift 10");
    Line(out, "cluster_count " + std::to_string(clusters));
    // A bare zero length ends the header. Line() cannot write it, as an empty text would give a
    // length of 1.
    Word(out, 0);
    Word(out, 3);  // densities
    Word(out, 4);  // senones
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream closes on return, so the bytes are in the file before a caller opens it.
    return file;
}

TEST(MixtureWeightsTest, ASendumpUnpacksPerSenoneAndWritesTheTrainersFormat) {
    lumi::testing::TempDir dir;
    // Two streams of three densities for four senones make 24 bytes. Each byte equals its own
    // index, so a mixed-up stride reads a different weight.
    std::vector<unsigned char> bytes(2 * 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<unsigned char>(i);
    const auto weights = MixtureWeights::FromSendump(Sendump(dir.path() / "sendump", 0, bytes));
    ASSERT_EQ(weights.Senones(), 4u);
    ASSERT_EQ(weights.Streams(), 2u);
    ASSERT_EQ(weights.Densities(), 3u);
    // Byte (stream, density, senone) holds minus the log of the weight, shifted down by 10 bits.
    for (std::size_t stream = 0; stream < 2; ++stream)
        for (std::size_t density = 0; density < 3; ++density)
            for (std::size_t senone = 0; senone < 4; ++senone) {
                // Senone 1, stream 1, density 2 is byte (1 * 3 + 2) * 4 + 1 = 21, and 1.0001 to
                // the power -(21 << 10) is about 0.116.
                const double expected = std::pow(1.0001, -static_cast<double>(bytes[(stream * 3 + density) * 4 + senone] << 10));
                EXPECT_NEAR(weights.At(senone, stream, density), expected, expected * 1e-5)
                    << senone << " " << stream << " " << density;
            }

    weights.Write(dir.path() / "mixture_weights");
    std::ifstream in(dir.path() / "mixture_weights", std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto end = file.find("endhdr\n");
    ASSERT_EQ(file.rfind("s3\n", 0), 0u);
    ASSERT_NE(end, std::string::npos);
    // 7 is the length of "endhdr\n".
    const std::size_t data = end + 7;
    EXPECT_EQ(data % 4, 0u) << "the data must start on a 4-byte boundary";
    // Five words and 24 floats, 116 bytes, and nothing after them.
    ASSERT_EQ(file.size(), data + 5 * 4 + 24 * sizeof(float));
    std::uint32_t head[5];
    file.copy(reinterpret_cast<char*>(head), sizeof head, data);
    EXPECT_EQ(head[0], 0x11223344u);
    EXPECT_EQ(head[1], 4u);
    EXPECT_EQ(head[2], 2u);
    EXPECT_EQ(head[3], 3u);
    EXPECT_EQ(head[4], 24u);
    // Density runs fastest in the written file, so the second float is the next density and not
    // the next senone.
    float second;  // senone 0, stream 0, density 1
    file.copy(reinterpret_cast<char*>(&second), sizeof second, data + 20 + sizeof(float));
    EXPECT_FLOAT_EQ(second, weights.At(0, 0, 1));

    EXPECT_THROW(MixtureWeights::FromSendump(Sendump(dir.path() / "clustered", 8, bytes)), std::runtime_error);
    EXPECT_THROW(MixtureWeights::FromSendump(dir.path() / "absent"), std::runtime_error);
    // The unnamed stream is destroyed at the end of this statement, which flushes the three bytes
    // before the read below.
    std::ofstream(dir.path() / "short", std::ios::binary) << "abc";
    EXPECT_THROW(MixtureWeights::FromSendump(dir.path() / "short"), std::runtime_error);
}

// Read in the right layout, each senone's weights in each stream are a distribution.
TEST(MixtureWeightsTest, DebiansModelUnpacksToDistributions) {
    const fs::path sendump = "/usr/share/pocketsphinx/model/en-us/en-us/sendump";
    ASSERT_TRUE(fs::exists(sendump)) << "Debian's pocketsphinx-en-us";
    const auto weights = MixtureWeights::FromSendump(sendump);
    ASSERT_GT(weights.Senones(), 1000u);
    // A step of 97 takes a sample; with over 1000 senones that is at least 11 of them.
    for (std::size_t senone = 0; senone < weights.Senones(); senone += 97)
        for (std::size_t stream = 0; stream < weights.Streams(); ++stream) {
            double sum = 0.0;
            for (std::size_t density = 0; density < weights.Densities(); ++density) sum += weights.At(senone, stream, density);
            // The tolerance is wide because neighbouring byte values differ by a factor of 1.0001
            // to the power 1024, about 1.11.
            EXPECT_NEAR(sum, 1.0, 0.1) << "senone " << senone << " stream " << stream;
        }
}

}  // namespace
