#pragma once

#include <memory>
#include <string>

namespace lumi::render {

// A GL 3.3 core context with no window and no X server: EGL's surfaceless platform (Mesa's
// llvmpipe where there is no GPU). There is no default framebuffer; draw into a Gpu pass.
class EglContext {
public:
    // Throws std::runtime_error saying why when no such context can be had.
    EglContext();
    ~EglContext();
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    // Makes this the calling thread's current context.
    void MakeCurrent();

    // A context, or null with the reason in `error`: for callers that go on without GL.
    static std::unique_ptr<EglContext> TryCreate(std::string& error);

private:
    void* display_ = nullptr;
    void* context_ = nullptr;
};

}  // namespace lumi::render
