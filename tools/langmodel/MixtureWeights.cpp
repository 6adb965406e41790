/*
 * Turns a Sphinx sendump of quantised mixture weights into floats and writes them out again as a
 * Sphinx-III binary. FromSendump reads the text header line by line, then the dimensions, then the
 * byte rows, so each read depends on the one before having consumed exactly its share. Write is
 * the other half and needs only the filled object. Both directions use the machine's own byte
 * order, and failures are thrown as std::runtime_error naming the file.
 */
#include "MixtureWeights.h"

#include <cmath>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

std::uint32_t ReadWord(std::istream& in, const std::filesystem::path& file) {
    std::uint32_t value = 0;
    if (!in.read(reinterpret_cast<char*>(&value), sizeof value)) throw std::runtime_error(file.string() + " is cut short");
    return value;
}

// A length-prefixed, NUL-terminated header line; empty at the header's end.
std::string ReadLine(std::istream& in, const std::filesystem::path& file) {
    const std::uint32_t length = ReadWord(in, file);
    if (length == 0) return {};
    // A length in the other byte order reads as a huge number, so this bound stops it before the
    // string is allocated.
    if (length > 4096) throw std::runtime_error(file.string() + " is not a little-endian sendump");
    std::string text(length, '\0');
    if (!in.read(text.data(), length)) throw std::runtime_error(file.string() + " is cut short");
    text.resize(length - 1);
    // A line holding just its NUL has length 1 and would come back empty, which the caller takes
    // for the header's end; a single space keeps the two apart.
    return text.empty() ? std::string(" ") : text;
}

void WriteWord(std::ostream& out, std::uint32_t value) { out.write(reinterpret_cast<const char*>(&value), sizeof value); }

}  // namespace

MixtureWeights MixtureWeights::FromSendump(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    ReadLine(in, file);  // the format's description
    // The shift stays 10 when the header has no mixw_shift line.
    int shift = 10, clusters = 0;
    std::size_t streams = 0;
    for (std::string line = ReadLine(in, file); !line.empty(); line = ReadLine(in, file)) {
        std::istringstream fields(line);
        std::string key;
        long value = 0;
        fields >> key >> value;
        if (key == "mixw_shift") shift = static_cast<int>(value);
        if (key == "cluster_count") clusters = static_cast<int>(value);
        if (key == "feature_count") streams = static_cast<std::size_t>(value);
    }
    if (clusters != 0) throw std::runtime_error(file.string() + ": clustered weights are not supported");
    MixtureWeights weights;
    // Densities come before senones here, whereas Write puts senones first.
    weights.densities_ = ReadWord(in, file);
    weights.senones_ = ReadWord(in, file);
    weights.streams_ = streams;
    if (streams == 0 || weights.densities_ == 0 || weights.senones_ == 0)
        throw std::runtime_error(file.string() + " holds no weights");
    weights.weights_.resize(weights.senones_ * streams * weights.densities_);
    // Stored per stream and density, one byte per senone: minus the log (base 1.0001) of the
    // weight, shifted down.
    std::vector<unsigned char> row(weights.senones_);
    for (std::size_t stream = 0; stream < streams; ++stream)
        for (std::size_t density = 0; density < weights.densities_; ++density) {
            if (!in.read(reinterpret_cast<char*>(row.data()), static_cast<std::streamsize>(row.size())))
                throw std::runtime_error(file.string() + " is cut short");
            // The file runs stream, density, senone; memory runs senone, stream, density. With 2
            // streams and 4 densities, senone 3, stream 1, density 2 lands at (3 * 2 + 1) * 4 + 2
            // = 30. A byte of 5 with shift 10 gives 1.0001^-5120, about 0.6, and a byte of 0 gives
            // 1.
            for (std::size_t senone = 0; senone < weights.senones_; ++senone)
                weights.weights_[(senone * streams + stream) * weights.densities_ + density] = static_cast<float>(
                    std::pow(1.0001, -static_cast<double>(static_cast<unsigned>(row[senone]) << shift)));
        }
    return weights;
}

void MixtureWeights::Write(const std::filesystem::path& file) const {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + file.string());
    // Sphinx-III binary: text header padded so the data starts on a 4-byte boundary, a
    // byte-order mark, the three dimensions and the count, then the floats.
    std::string header = "s3\nversion 1.0\n";
    const std::string end = "endhdr\n";
    // 15 bytes of header and 7 of end make 22, so two spaces bring it to 24; the outer % 4 adds
    // none when the sum already fits.
    header += std::string((4 - (header.size() + end.size()) % 4) % 4, ' ') + end;
    out << header;
    WriteWord(out, 0x11223344u);
    WriteWord(out, static_cast<std::uint32_t>(senones_));
    WriteWord(out, static_cast<std::uint32_t>(streams_));
    WriteWord(out, static_cast<std::uint32_t>(densities_));
    WriteWord(out, static_cast<std::uint32_t>(weights_.size()));
    out.write(reinterpret_cast<const char*>(weights_.data()), static_cast<std::streamsize>(weights_.size() * sizeof(float)));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}
