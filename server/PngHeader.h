#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumi::server {

// What an upload must be before it is kept: the PNG signature, then an IHDR chunk of 13 bytes
// with a size, bit depth and colour type PNG allows.
struct PngHeader {
    unsigned width = 0;
    unsigned height = 0;

    // The header, or nullopt with the reason in `error`.
    static std::optional<PngHeader> Read(std::string_view bytes, std::string& error);
};

}  // namespace lumi::server
