/*
 * Checks how a 1280x720 virtual screen is fitted into windows of other shapes, and that window
 * points map back onto it. Each case compares the fitted box first, then uses that same box for
 * the mapping.
 */
#include "render/Letterbox.h"

#include <gtest/gtest.h>

using lumi::render::Letterbox;

TEST(LetterboxTest, TheVirtualScreenFitsCentredAndWindowPointsMapOntoIt) {
    struct Case {
        int windowWidth, windowHeight;
        Letterbox expected;
    };
    const Case cases[] = {
        {1280, 720, {0, 0, 1280, 720}},
        {2560, 1440, {0, 0, 2560, 1440}},
        {1000, 1000, {0, 218, 1000, 563}},  // bars above and below
        {2000, 720, {360, 0, 1280, 720}},   // bars left and right
        {0, 720, {0, 0, 0, 0}},             // a minimised window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.windowWidth) + "x" + std::to_string(c.windowHeight));
        // For 1000x1000 the scale is 1000/1280 = 0.78125, so the height is 562.5, expected as 563,
        // and the bar above is (1000 - 563) / 2, cut to 218.
        const Letterbox box = Letterbox::Fit(c.windowWidth, c.windowHeight, 1280, 720);
        EXPECT_EQ(box.x, c.expected.x);
        EXPECT_EQ(box.y, c.expected.y);
        EXPECT_EQ(box.width, c.expected.width);
        EXPECT_EQ(box.height, c.expected.height);
        // An empty box has no corners to map; a negative x marks the point as off the screen.
        if (box.width == 0) {
            EXPECT_LT(box.ToScreen({10, 10}, 1280, 720).x, 0.0f);
            continue;
        }
        // The picture's corners are the virtual screen's; the bars fall outside it.
        const glm::vec2 topLeft = box.ToScreen({static_cast<float>(box.x), static_cast<float>(box.y)}, 1280, 720);
        const glm::vec2 bottomRight =
            box.ToScreen({static_cast<float>(box.x + box.width), static_cast<float>(box.y + box.height)}, 1280, 720);
        EXPECT_NEAR(topLeft.x, 0.0f, 0.01f);
        EXPECT_NEAR(topLeft.y, 0.0f, 0.01f);
        EXPECT_NEAR(bottomRight.x, 1280.0f, 1.5f);
        EXPECT_NEAR(bottomRight.y, 720.0f, 1.5f);
    }
    // The picture starts at x 360, so a point at 100 lies in the left bar.
    const Letterbox barred = Letterbox::Fit(2000, 720, 1280, 720);
    EXPECT_LT(barred.ToScreen({100, 300}, 1280, 720).x, 0.0f);
}
