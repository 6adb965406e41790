#include "render/EglContext.h"

#include <epoxy/egl.h>

#include <cstdio>
#include <stdexcept>

namespace lumi::render {

namespace {
std::string EglError(const std::string& what) {
    return what + " (EGL error 0x" + [] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%04x", static_cast<unsigned>(eglGetError()));
        return std::string(hex);
    }() + ")";
}
}  // namespace

EglContext::EglContext() {
    // The surfaceless platform needs the client extension; without it there is no EGL to speak of.
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!clientExtensions || std::string(clientExtensions).find("EGL_MESA_platform_surfaceless") == std::string::npos)
        throw std::runtime_error("no EGL surfaceless platform (install libegl-mesa0 and libgl1-mesa-dri)");
    // The EXT entry point: libepoxy offers the core one only once a display says EGL 1.5.
    EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY) throw std::runtime_error(EglError("no EGL display"));
    EGLint major = 0, minor = 0;
    if (!eglInitialize(display, &major, &minor)) throw std::runtime_error(EglError("EGL does not initialise"));
    if (!eglBindAPI(EGL_OPENGL_API)) {
        eglTerminate(display);
        throw std::runtime_error(EglError("EGL has no desktop OpenGL"));
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // Surfaceless contexts need no config at all; take one when offered, else none.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count == 0) config = EGL_NO_CONFIG_KHR;
    const EGLint contextAttributes[] = {
        EGL_CONTEXT_MAJOR_VERSION,           3,       EGL_CONTEXT_MINOR_VERSION, 3, EGL_CONTEXT_OPENGL_PROFILE_MASK,
        EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        eglTerminate(display);
        throw std::runtime_error(EglError("no GL 3.3 core context"));
    }
    display_ = display;
    context_ = context;
    MakeCurrent();
}

EglContext::~EglContext() {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display_, context_);
    // The display is shared by every context of the process; terminating it would end theirs.
}

void EglContext::MakeCurrent() {
    if (!eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_))
        throw std::runtime_error(EglError("the GL context cannot be made current"));
}

std::unique_ptr<EglContext> EglContext::TryCreate(std::string& error) {
    try {
        return std::make_unique<EglContext>();
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
}

}  // namespace lumi::render
