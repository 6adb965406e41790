#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumi::render {

// The whole GPU interface the renderer uses, in the manner of sokol_gfx: resources are plain
// handles made from plain descriptions, a frame is passes of pipelines, bindings, uniforms and
// draws. Every GL call of the program lives behind it (in Gpu.cpp), so the rest of the renderer
// reads as what it draws, not how GL wants it. A context (EglContext or Window) must be current
// on the calling thread for every call, construction included.
class Gpu {
public:
    struct Buffer {
        std::uint32_t id = 0;
    };
    struct Image {
        std::uint32_t id = 0;
        int width = 0;
        int height = 0;
        int samples = 1;  // more than 1: a multisampled render target, not a texture
    };
    struct Shader {
        std::uint32_t id = 0;
    };
    struct Pipeline {
        std::uint32_t index = 0;
    };
    // A framebuffer; id 0 is the window's own.
    struct Pass {
        std::uint32_t id = 0;
        int width = 0;
        int height = 0;
    };

    enum class BufferType { Vertex, Index };
    enum class Usage { Immutable, Dynamic };
    enum class PixelFormat { RGBA8, R8, Depth24, Depth16 };
    enum class VertexFormat { Float2, Float3, Float4 };
    enum class Blend { Opaque, Alpha, Additive };

    struct BufferDesc {
        BufferType type = BufferType::Vertex;
        Usage usage = Usage::Immutable;
        const void* data = nullptr;
        std::size_t size = 0;
    };
    struct ImageDesc {
        int width = 0;
        int height = 0;
        PixelFormat format = PixelFormat::RGBA8;
        const void* data = nullptr;  // rows bottom first, tightly packed; null leaves it blank
        bool linearFilter = true;
        // More than 1 makes a multisampled target to draw into (no data, not sampled), clamped
        // to what the driver offers.
        int samples = 1;
        // A depth image sampled as a shadow map: reads compare against a reference depth (a
        // linear filter blends the four nearest comparisons).
        bool depthCompare = false;
        // A picture on a surface: it tiles past 0..1, and its smaller copies keep a far or
        // slanted view of it from shimmering.
        bool repeat = false;
        bool mipmaps = false;
    };
    struct ShaderDesc {
        std::string vertexSource;
        std::string fragmentSource;
        // Attribute names in the order of PipelineDesc::attributes.
        std::vector<std::string> attributeNames;
    };
    struct VertexAttribute {
        int bufferSlot = 0;
        VertexFormat format = VertexFormat::Float3;
        std::size_t offset = 0;
    };
    struct PipelineDesc {
        Shader shader;
        std::vector<VertexAttribute> attributes;
        std::vector<std::size_t> bufferStrides;  // per buffer slot
        bool indexed = true;
        bool depthTest = true;
        bool depthWrite = true;
        // Drawn where the depth is nearer or as near (the usual), or farther or as far.
        bool depthFarther = false;
        bool cullBack = false;
        bool colorWrite = true;  // false: only depth is written
        Blend blend = Blend::Opaque;
    };
    struct PassDesc {
        Image color;  // none (id 0) for a depth-only pass
        Image depth;
    };
    struct PassAction {
        glm::vec4 clearColor{0.0f, 0.0f, 0.0f, 1.0f};
        bool clear = true;
    };
    struct Bindings {
        std::vector<Buffer> vertexBuffers;  // by buffer slot
        Buffer indexBuffer;
        std::vector<Image> images;  // texture units 0, 1, ...
    };

    Gpu();
    ~Gpu();
    Gpu(const Gpu&) = delete;
    Gpu& operator=(const Gpu&) = delete;

    // Driver facts, for the start-up line and benchmarks.
    std::string RendererName() const;
    std::string VersionString() const;

    Buffer MakeBuffer(const BufferDesc& desc);
    // Replaces the contents of a dynamic buffer (growing it when needed).
    void UpdateBuffer(Buffer buffer, BufferType type, const void* data, std::size_t size);
    void Destroy(Buffer buffer);
    Image MakeImage(const ImageDesc& desc);
    // Writes a region of an image; rows bottom first, tightly packed.
    void UpdateImage(Image image, int x, int y, int width, int height, PixelFormat format, const void* data);
    void Destroy(Image image);
    // Throws std::runtime_error carrying the compiler's or linker's log.
    Shader MakeShader(const ShaderDesc& desc);
    void Destroy(Shader shader);
    Pipeline MakePipeline(const PipelineDesc& desc);
    // Throws std::runtime_error when the attachments do not make a complete framebuffer.
    Pass MakePass(const PassDesc& desc);
    void Destroy(Pass pass);

    void BeginPass(Pass pass, const PassAction& action);
    // Draws into part of the current pass; y counts from the bottom, as GL does.
    void ApplyViewport(int x, int y, int width, int height);
    // Limits drawing to a rectangle (y from the bottom); a negative width turns it off.
    void ApplyScissor(int x, int y, int width, int height);
    void ApplyPipeline(Pipeline pipeline);
    void ApplyBindings(const Bindings& bindings);
    // Uniforms of the applied pipeline's shader, by name; an unknown name is ignored.
    void SetUniform(const std::string& name, const glm::mat4& value);
    void SetUniform(const std::string& name, const glm::vec4& value);
    void SetUniform(const std::string& name, float value);
    void SetUniform(const std::string& name, int value);
    void SetUniformArray(const std::string& name, const glm::mat4* values, int count);
    void Draw(int first, int count);
    void EndPass();
    // Scales a pass's colour into a rectangle of another (the window's letterbox).
    void Blit(Pass from, Pass to, int x, int y, int width, int height);
    // Copies a pass's whole colour onto another's, scaled to fit (a multisampled one resolved:
    // its size must then be the other's).
    void Copy(Pass from, Pass to);
    // Copies a pass's whole depth onto another's of the same size (a plain memory copy on llvmpipe).
    void CopyDepth(Pass from, Pass to);
    // The most samples a multisampled target may have here.
    int MaxSamples() const;
    // Whether shaders of #version 400 may read any one channel of four texels at once
    // (textureGather with a component).
    bool HasTextureGather() const;
    // Waits until the GPU has done all work so far. Stalls: benchmarks and screenshots only.
    void Finish();
    // The colour of a pass as RGBA8, rows bottom first. Stalls the GPU: screenshots only.
    std::vector<std::uint8_t> ReadPixels(Pass pass);

private:
    struct PipelineState;
    int UniformLocation(const std::string& name);

    std::vector<std::unique_ptr<PipelineState>> pipelines_;
    PipelineState* applied_ = nullptr;
    std::uint32_t vertexArray_ = 0;
};

}  // namespace lumi::render
