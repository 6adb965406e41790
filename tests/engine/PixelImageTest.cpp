/*
 * Encodes small pictures to PNG bytes in memory with stb_image_write and checks that
 * PixelImage::FromPng gives the same pixels back, or refuses the bytes with a reason. The writer
 * is compiled into this translation unit as static functions, which keeps its symbols from
 * clashing with another copy in the program.
 */
#include "engine/PixelImage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>

#include <cstdint>
#include <string>
#include <vector>

using lumi::engine::PixelImage;
using ::testing::HasSubstr;

namespace {

// RGBA rows, top first, encoded as a PNG file's bytes.
std::string Png(int width, int height, const std::vector<std::uint8_t>& rgba) {
    // The writer may hand over its output in pieces, so the callback appends to the string passed
    // as context. The last argument is the row stride: 4 bytes for each pixel.
    std::string bytes;
    stbi_write_png_to_func([](void* context, void* data,
                              int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
                           &bytes, width, height, 4, rgba.data(), width * 4);
    return bytes;
}

TEST(PixelImageTest, DecodesAPngTopRowFirst) {
    // 3x2: red, green, blue over white, half-clear black, yellow.
    const std::vector<std::uint8_t> rgba = {255, 0,   0,   255, 0, 255, 0, 255, 0,   0,   255, 255,
                                            255, 255, 255, 255, 0, 0,   0, 128, 255, 255, 0,   255};
    // Starts non-empty to show that a successful decode clears an old message.
    std::string error = "stale";
    const auto picture = PixelImage::FromPng(Png(3, 2, rgba), error);
    ASSERT_TRUE(picture) << error;
    EXPECT_EQ(picture->width(), 3);
    EXPECT_EQ(picture->height(), 2);
    EXPECT_EQ(picture->pixels(), rgba);  // PNG is lossless
    EXPECT_TRUE(error.empty());

    // A grey picture without alpha comes out as opaque RGBA too.
    std::string grey;
    // One channel per pixel: 10 must come out as 10, 10, 10 with alpha 255.
    const std::vector<std::uint8_t> levels = {10, 200};
    stbi_write_png_to_func([](void* context, void* data,
                              int size) { static_cast<std::string*>(context)->append(static_cast<char*>(data), size); },
                           &grey, 2, 1, 1, levels.data(), 2);
    const auto decoded = PixelImage::FromPng(grey, error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->pixels(), (std::vector<std::uint8_t>{10, 10, 10, 255, 200, 200, 200, 255}));
}

TEST(PixelImageTest, RefusesWhatIsNotAPngIsDamagedOrTooBig) {
    // A PNG's signature and header chunk take 33 bytes, so the 40 kept in the cut case below end
    // inside the next chunk, after a header that reads well.
    const std::string good = Png(4, 4, std::vector<std::uint8_t>(4 * 4 * 4, 90));
    const std::string wide =
        Png(PixelImage::kMaxSide + 1, 1, std::vector<std::uint8_t>((PixelImage::kMaxSide + 1) * 4, 7));
    // The JPEG bytes need an explicit length of 11 because they contain zeros, at which a plain C
    // string would end.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"empty", "", "not a PNG"},
        {"text", "<html>no picture here</html>", "not a PNG"},
        {"JPEG", std::string("\xff\xd8\xff\xe0\x00\x10JFIF\x00", 11), "not a PNG"},
        {"cut after the header", good.substr(0, 40), "damaged"},
        {"wider than allowed", wide, "more than 2048 on a side"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(PixelImage::FromPng(c.bytes, error)) << c.name;
        EXPECT_THAT(error, HasSubstr(c.reason)) << c.name;
    }
    std::string error;
    // The uncut bytes decode, so the earlier refusal was due to the cut.
    EXPECT_TRUE(PixelImage::FromPng(good, error)) << error;
}

}  // namespace
