/*
 * Checks that an image's fill amount starts full and reads back within 0 to 1.
 */
#include "UiFixture.h"

#include "engine/ui/Image.h"

#include <cmath>
#include <limits>

using namespace lumi::engine;

namespace {

struct ImageTest : UiFixture {};

TEST_F(ImageTest, FillAmountIsClampedToUnitRange) {
    auto* image = Make<Image>("Progress");
    EXPECT_FLOAT_EQ(image->fillAmount(), 1.0f);
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        float given, read;
    } cases[] = {{0.25f, 0.25f}, {-0.5f, 0.0f}, {1.5f, 1.0f}, {inf, 1.0f}, {-inf, 0.0f}, {std::nanf(""), 0.0f}};
    for (const auto& c : cases) {
        // NaN must read as 0; comparisons with it are false, so a simple clamp could let it
        // through.
        image->SetFillAmount(c.given);
        EXPECT_FLOAT_EQ(image->fillAmount(), c.read) << "given " << c.given;
    }
}

}  // namespace
