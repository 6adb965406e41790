/*
 * Feeds the renderer's Gpu broken shader sources and an unusable framebuffer and expects a
 * std::runtime_error each time. A valid shader is built and destroyed in between, and a last frame
 * shows that the failures left the renderer working. The fixture skips the test when no GL context
 * can be had, so the renderer pointer is set here.
 */
#include "RenderFixture.h"

#include "render/Gpu.h"

#include <stdexcept>

namespace {

using lumi::render::Gpu;

using GpuTest = RenderFixture;

TEST_F(GpuTest, BadShadersAndFramebuffersFailWithTheDriversReason) {
    Gpu& gpu = renderer->gpu();
    const std::string vertex = "#version 330 core\nin vec3 p;\nvoid main() { gl_Position = vec4(p, 1.0); }\n";
    const std::string fragment = "#version 330 core\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    struct Case {
        const char* what;
        std::string vertex, fragment;
        const char* says;
    };
    const Case cases[] = {
        {"a vertex shader that does not compile", "#version 330 core\nvoid main() { nonsense; }\n", fragment,
         "vertex shader does not compile: "},
        {"a fragment shader that does not compile", vertex, "#version 330 core\nvoid main() { x = 1; }\n",
         "fragment shader does not compile: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            gpu.MakeShader({c.vertex, c.fragment, {"p"}});
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            const std::string message = e.what();
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(message.rfind(c.says, 0), 0u) << message;
            EXPECT_GT(message.size(), std::string(c.says).size()) << "the driver's log is missing";
        }
    }
    const Gpu::Shader good = gpu.MakeShader({vertex, fragment, {"p"}});
    EXPECT_NE(good.id, 0u);
    gpu.Destroy(good);

    // A colour attachment of a depth format makes no complete framebuffer.
    const Gpu::Image depth = gpu.MakeImage({16, 16, Gpu::PixelFormat::Depth24, nullptr, false});
    // The throw hands back no pass, and the image stays the test's to destroy.
    EXPECT_THROW(gpu.MakePass({depth, {}}), std::runtime_error);
    gpu.Destroy(depth);

    // The renderer still draws afterwards.
    renderer->clearColor = {0.0f, 0.0f, 1.0f, 1.0f};
    // No camera or object exists, so the pixel shows the clear colour; the fixture's white would
    // fail Bluish.
    Draw();
    EXPECT_TRUE(Bluish(At(10, 10)));
}

}  // namespace
