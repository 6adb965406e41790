#include "PngHeader.h"

#include <cstdint>

namespace lumi::server {
namespace {

std::uint32_t BigEndian(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

bool DepthFits(unsigned colourType, unsigned depth) {
    switch (colourType) {
        case 0:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
        case 3:
            return depth == 1 || depth == 2 || depth == 4 || depth == 8;
        case 2:
        case 4:
        case 6:
            return depth == 8 || depth == 16;
        default:
            return false;
    }
}

}  // namespace

std::optional<PngHeader> PngHeader::Read(std::string_view bytes, std::string& error) {
    static constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
    constexpr std::uint32_t kMaxSide = 1u << 14;
    if (!bytes.starts_with(kSignature)) {
        error = "not a PNG image";
        return std::nullopt;
    }
    // Signature, chunk length, "IHDR", 13 bytes of header, CRC.
    if (bytes.size() < 8 + 8 + 13 + 4 || BigEndian(bytes, 8) != 13 || bytes.substr(12, 4) != "IHDR") {
        error = "the PNG image has no valid header";
        return std::nullopt;
    }
    PngHeader header;
    header.width = BigEndian(bytes, 16);
    header.height = BigEndian(bytes, 20);
    const unsigned depth = static_cast<unsigned char>(bytes[24]);
    const unsigned colourType = static_cast<unsigned char>(bytes[25]);
    if (header.width == 0 || header.height == 0 || header.width > kMaxSide || header.height > kMaxSide) {
        error = "the PNG image's size is out of range";
        return std::nullopt;
    }
    if (!DepthFits(colourType, depth) || bytes[26] != 0 || bytes[27] != 0 ||
        static_cast<unsigned char>(bytes[28]) > 1) {
        error = "the PNG image's header is not valid";
        return std::nullopt;
    }
    return header;
}

}  // namespace lumi::server
