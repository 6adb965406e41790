/*
 * Wraps OpenGL objects in small handles and turns described state into GL calls on the current
 * context. Buffers, images, shaders, pipelines and passes are made up front; drawing then goes
 * BeginPass, ApplyPipeline, uniforms and bindings, Draw, EndPass. applied_ joins these steps: it
 * is the pipeline whose shader, attributes and draw kind the later calls use, and EndPass clears
 * it. The rest is GL's own global state, such as the bound framebuffer, the write masks and the
 * single vertex array, so calls made in between can disturb a draw being set up.
 */
#include "render/Gpu.h"

#include <epoxy/gl.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <stdexcept>
#include <unordered_map>

namespace lumi::render {

// Locations are kept per pipeline, including the -1 for a name the shader does not have, so a miss
// too is asked of GL only once.
struct Gpu::PipelineState {
    PipelineDesc desc;
    std::unordered_map<std::string, GLint> uniforms;  // looked up once per name
};

namespace {
// The index buffer binding belongs to the bound vertex array, so making or updating an index
// buffer after ApplyBindings changes what an indexed Draw reads.
GLenum Target(Gpu::BufferType type) {
    return type == Gpu::BufferType::Index ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
}

int Components(Gpu::VertexFormat format) {
    switch (format) {
        case Gpu::VertexFormat::Float2:
            return 2;
        case Gpu::VertexFormat::Float3:
            return 3;
        case Gpu::VertexFormat::Float4:
            return 4;
    }
    return 4;
}

struct TextureFormat {
    GLint internal;
    GLenum format;
    GLenum type;
};
TextureFormat Format(Gpu::PixelFormat format) {
    switch (format) {
        case Gpu::PixelFormat::RGBA8:
            return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
        case Gpu::PixelFormat::R8:
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE};
        case Gpu::PixelFormat::Depth24:
            return {GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT};
        case Gpu::PixelFormat::Depth16:
            return {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT};
    }
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE};
}

// The compiler's or linker's message, through the getter that fits the object.
template <typename Getter>
std::string InfoLog(GLuint object, Getter getter) {
    char log[2048] = {};
    getter(object, sizeof log, nullptr, log);
    return log;
}

GLuint Compile(GLenum stage, const std::string& source) {
    GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        const std::string log = InfoLog(shader, glGetShaderInfoLog);
        glDeleteShader(shader);
        throw std::runtime_error(std::string(stage == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                                 " shader does not compile: " + log);
    }
    return shader;
}
}  // namespace

Gpu::Gpu() {
    // A core profile cannot draw without a bound vertex array; this one stays bound and serves
    // every pipeline.
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    // GL's default of 4 would expect padded rows: a 5-wide R8 image would be read as 8 bytes a
    // row.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
}

Gpu::~Gpu() { glDeleteVertexArrays(1, &vertexArray_); }

std::string Gpu::RendererName() const {
    const auto* name = glGetString(GL_RENDERER);
    return name ? reinterpret_cast<const char*>(name) : "unknown";
}

std::string Gpu::VersionString() const {
    const auto* version = glGetString(GL_VERSION);
    return version ? reinterpret_cast<const char*>(version) : "unknown";
}

Gpu::Buffer Gpu::MakeBuffer(const BufferDesc& desc) {
    Buffer buffer;
    glGenBuffers(1, &buffer.id);
    glBindBuffer(Target(desc.type), buffer.id);
    glBufferData(Target(desc.type), static_cast<GLsizeiptr>(desc.size), desc.data,
                 desc.usage == Usage::Dynamic ? GL_STREAM_DRAW : GL_STATIC_DRAW);
    return buffer;
}

void Gpu::UpdateBuffer(Buffer buffer, BufferType type, const void* data, std::size_t size) {
    glBindBuffer(Target(type), buffer.id);
    // Orphaning the old storage keeps a frame still drawing from it from stalling this one.
    glBufferData(Target(type), static_cast<GLsizeiptr>(size), data, GL_STREAM_DRAW);
}

void Gpu::Destroy(Buffer buffer) { glDeleteBuffers(1, &buffer.id); }

// More than one sample makes a renderbuffer, which shaders cannot read and which Copy can resolve
// into a plain image. The count kept in the handle tells Destroy and MakePass which kind of object
// the id names.
Gpu::Image Gpu::MakeImage(const ImageDesc& desc) {
    if (desc.samples > 1) {
        // Limited to what the driver offers: 16 asked with a maximum of 8 gives 8. Colour and
        // depth images of one pass need equal counts, and equal requests stay equal here.
        Image target{0, desc.width, desc.height, std::min(desc.samples, MaxSamples())};
        glGenRenderbuffers(1, &target.id);
        glBindRenderbuffer(GL_RENDERBUFFER, target.id);
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, target.samples, Format(desc.format).internal, desc.width,
                                         desc.height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return target;
    }
    Image image{0, desc.width, desc.height, 1};
    glGenTextures(1, &image.id);
    glBindTexture(GL_TEXTURE_2D, image.id);
    const TextureFormat f = Format(desc.format);
    glTexImage2D(GL_TEXTURE_2D, 0, f.internal, desc.width, desc.height, 0, f.format, f.type, desc.data);
    const GLint filter = desc.linearFilter ? GL_LINEAR : GL_NEAREST;
    // Without data there is nothing to shrink, so such an image keeps a plain filter: a mipmap
    // filter without the smaller levels would make the texture incomplete.
    if (desc.mipmaps && desc.data) glGenerateMipmap(GL_TEXTURE_2D);
    // The nearest of the smaller copies, filtered within it: half a trilinear read's cost.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    desc.mipmaps && desc.data ? (desc.linearFilter ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                              : filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    const GLint wrap = desc.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    // A shadow sampler then returns the result of reference <= stored depth instead of the depth
    // itself.
    if (desc.depthCompare) {
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return image;
}

// Takes plain textures only, with tightly packed rows. It changes the full-size level; smaller
// copies made by MakeImage keep their content.
void Gpu::UpdateImage(Image image, int x, int y, int width, int height, PixelFormat format, const void* data) {
    glBindTexture(GL_TEXTURE_2D, image.id);
    const TextureFormat f = Format(format);
    glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, width, height, f.format, f.type, data);
}

void Gpu::Destroy(Image image) {
    if (image.samples > 1)
        glDeleteRenderbuffers(1, &image.id);
    else
        glDeleteTextures(1, &image.id);
}

int Gpu::MaxSamples() const {
    GLint samples = 1;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    return std::max(1, static_cast<int>(samples));
}

bool Gpu::HasTextureGather() const {
    // epoxy counts 4.0 as 40 and 3.3 as 33. A request for a 3.3 context may be answered with a
    // later version, so this is asked at run time.
    return epoxy_gl_version() >= 40;  // GLSL 4.00's, which picks the channel
}

Gpu::Shader Gpu::MakeShader(const ShaderDesc& desc) {
    GLuint vs = Compile(GL_VERTEX_SHADER, desc.vertexSource);
    GLuint fs = 0;
    try {
        fs = Compile(GL_FRAGMENT_SHADER, desc.fragmentSource);
    } catch (...) {
        glDeleteShader(vs);
        throw;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    // Locations take effect at linking, so they are set before it. Name i gets location i, the
    // same number ApplyBindings uses for attribute i.
    for (std::size_t i = 0; i < desc.attributeNames.size(); ++i)
        glBindAttribLocation(program, static_cast<GLuint>(i), desc.attributeNames[i].c_str());
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        const std::string log = InfoLog(program, glGetProgramInfoLog);
        glDeleteProgram(program);
        throw std::runtime_error("shader does not link: " + log);
    }
    return Shader{program};
}

void Gpu::Destroy(Shader shader) { glDeleteProgram(shader.id); }

Gpu::Pipeline Gpu::MakePipeline(const PipelineDesc& desc) {
    auto state = std::make_unique<PipelineState>();
    state->desc = desc;
    // Held by pointer so that applied_ stays valid when the vector grows. The handle is the
    // position in the vector, so entries must not be removed or reordered.
    pipelines_.push_back(std::move(state));
    return Pipeline{static_cast<std::uint32_t>(pipelines_.size() - 1)};
}

// Leaves framebuffer 0 bound, so make passes before BeginPass and not between it and a draw. The
// size comes from the colour image, or from the depth image of a depth-only pass.
Gpu::Pass Gpu::MakePass(const PassDesc& desc) {
    const Image& sized = desc.color.id ? desc.color : desc.depth;
    Pass pass{0, sized.width, sized.height};
    glGenFramebuffers(1, &pass.id);
    glBindFramebuffer(GL_FRAMEBUFFER, pass.id);
    auto attach = [](GLenum point, const Image& image) {
        if (image.samples > 1)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, point, GL_RENDERBUFFER, image.id);
        else
            glFramebufferTexture2D(GL_FRAMEBUFFER, point, GL_TEXTURE_2D, image.id, 0);
    };
    if (desc.color.id) {
        attach(GL_COLOR_ATTACHMENT0, desc.color);
    } else {
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
    }
    if (desc.depth.id) attach(GL_DEPTH_ATTACHMENT, desc.depth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        glDeleteFramebuffers(1, &pass.id);
        throw std::runtime_error("framebuffer incomplete (status " + std::to_string(status) + ")");
    }
    return pass;
}

void Gpu::Destroy(Pass pass) {
    if (pass.id) glDeleteFramebuffers(1, &pass.id);
}

void Gpu::BeginPass(Pass pass, const PassAction& action) {
    glBindFramebuffer(GL_FRAMEBUFFER, pass.id);
    glViewport(0, 0, pass.width, pass.height);
    glDisable(GL_SCISSOR_TEST);
    if (action.clear) {
        // glClear obeys the write masks, so a pipeline that left depth writes off would otherwise
        // keep the old depth in place.
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(action.clearColor.r, action.clearColor.g, action.clearColor.b, action.clearColor.a);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
}

void Gpu::ApplyViewport(int x, int y, int width, int height) { glViewport(x, y, width, height); }

// A negative width switches clipping off; a negative height becomes 0, which clips everything,
// because glScissor rejects negative sizes.
void Gpu::ApplyScissor(int x, int y, int width, int height) {
    if (width < 0) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, width, height < 0 ? 0 : height);
}

void Gpu::ApplyPipeline(Pipeline pipeline) {
    applied_ = pipelines_.at(pipeline.index).get();
    const PipelineDesc& d = applied_->desc;
    glUseProgram(d.shader.id);
    // Disabling the test also stops depth writes, so depthWrite has an effect only together with
    // depthTest.
    if (d.depthTest)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthFunc(d.depthFarther ? GL_GEQUAL : GL_LEQUAL);
    glDepthMask(d.depthWrite ? GL_TRUE : GL_FALSE);
    const GLboolean color = d.colorWrite ? GL_TRUE : GL_FALSE;
    glColorMask(color, color, color, color);
    if (d.cullBack)
        glEnable(GL_CULL_FACE);
    else
        glDisable(GL_CULL_FACE);
    if (d.blend == Blend::Alpha) {
        glEnable(GL_BLEND);
        // Alpha has its own factors so that coverage adds up: 0.5 over an opaque 1 gives 0.5 + 0.5
        // = 1, where the colour factors would give 0.25 + 0.5 = 0.75.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    } else if (d.blend == Blend::Additive) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_ONE, GL_ONE);
    } else {
        glDisable(GL_BLEND);
    }
}

void Gpu::ApplyBindings(const Bindings& bindings) {
    if (!applied_) throw std::logic_error("ApplyBindings before ApplyPipeline");
    const PipelineDesc& d = applied_->desc;
    for (std::size_t i = 0; i < d.attributes.size(); ++i) {
        const VertexAttribute& a = d.attributes[i];
        const auto slot = static_cast<std::size_t>(a.bufferSlot);
        // An attribute whose buffer or stride was not given is switched off; the shader then reads
        // one constant value for all vertices.
        if (slot >= bindings.vertexBuffers.size() || slot >= d.bufferStrides.size()) {
            glDisableVertexAttribArray(static_cast<GLuint>(i));
            continue;
        }
        glBindBuffer(GL_ARRAY_BUFFER, bindings.vertexBuffers[slot].id);
        glEnableVertexAttribArray(static_cast<GLuint>(i));
        glVertexAttribPointer(static_cast<GLuint>(i), Components(a.format), GL_FLOAT, GL_FALSE,
                              static_cast<GLsizei>(d.bufferStrides[slot]), reinterpret_cast<const void*>(a.offset));
    }
    // The shared vertex array still has the last pipeline's attributes on: after one with 4, a
    // pipeline with 2 turns off numbers 2 to 7.
    for (GLuint i = static_cast<GLuint>(d.attributes.size()); i < 8; ++i) glDisableVertexAttribArray(i);
    if (d.indexed) glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, bindings.indexBuffer.id);
    for (std::size_t unit = 0; unit < bindings.images.size(); ++unit) {
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        glBindTexture(GL_TEXTURE_2D, bindings.images[unit].id);
    }
    // Later texture binds land on unit 0, so making or updating an image between here and Draw
    // replaces image 0.
    glActiveTexture(GL_TEXTURE0);
}

int Gpu::UniformLocation(const std::string& name) {
    if (!applied_) return -1;
    auto it = applied_->uniforms.find(name);
    if (it == applied_->uniforms.end())
        it = applied_->uniforms.emplace(name, glGetUniformLocation(applied_->desc.shader.id, name.c_str())).first;
    return it->second;
}

// No transpose: glm already stores columns first, as GL expects. Uniforms go to the program in
// use, so ApplyPipeline comes first.
void Gpu::SetUniform(const std::string& name, const glm::mat4& value) {
    glUniformMatrix4fv(UniformLocation(name), 1, GL_FALSE, glm::value_ptr(value));
}
void Gpu::SetUniform(const std::string& name, const glm::vec4& value) {
    glUniform4fv(UniformLocation(name), 1, glm::value_ptr(value));
}
void Gpu::SetUniform(const std::string& name, float value) { glUniform1f(UniformLocation(name), value); }
void Gpu::SetUniform(const std::string& name, int value) { glUniform1i(UniformLocation(name), value); }
void Gpu::SetUniformArray(const std::string& name, const glm::mat4* values, int count) {
    if (count > 0) glUniformMatrix4fv(UniformLocation(name), count, GL_FALSE, glm::value_ptr(values[0]));
}

void Gpu::Draw(int first, int count) {
    if (!applied_ || count <= 0) return;
    // `first` and `count` are in indices or vertices, three to a triangle; glDrawElements wants a
    // byte offset, so a `first` of 6 becomes 24.
    if (applied_->desc.indexed)
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT,
                       reinterpret_cast<const void*>(static_cast<std::size_t>(first) * sizeof(std::uint32_t)));
    else
        glDrawArrays(GL_TRIANGLES, first, count);
}

void Gpu::EndPass() {
    glDisable(GL_SCISSOR_TEST);
    applied_ = nullptr;
}

// Scales `from` into a rectangle of `to`: an 800 by 600 picture centred in a 1920 by 1080 target
// goes at x 240, 1440 wide, with bars on either side. A multisampled `from` works only unscaled,
// since GL refuses to resolve and resize at once.
void Gpu::Blit(Pass from, Pass to, int x, int y, int width, int height) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.id);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.id);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);  // the letterbox bars
    glBlitFramebuffer(0, 0, from.width, from.height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Gpu::Copy(Pass from, Pass to) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.id);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.id);
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const bool same = from.width == to.width && from.height == to.height;
    glBlitFramebuffer(0, 0, from.width, from.height, 0, 0, to.width, to.height, GL_COLOR_BUFFER_BIT,
                      same ? GL_NEAREST : GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// GL copies depth only with the nearest filter and only between equal depth formats.
void Gpu::CopyDepth(Pass from, Pass to) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, from.id);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, to.id);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glBlitFramebuffer(0, 0, from.width, from.height, 0, 0, to.width, to.height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void Gpu::Finish() { glFinish(); }

// Four bytes a pixel, bottom row first: a 2 by 2 pass gives 16 bytes, starting at the lower left.
// The pass needs a single-sampled colour image.
std::vector<std::uint8_t> Gpu::ReadPixels(Pass pass) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(pass.width) * pass.height * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, pass.id);
    glReadPixels(0, 0, pass.width, pass.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return pixels;
}

}  // namespace lumi::render
