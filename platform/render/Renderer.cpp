#include "platform/render/Renderer.h"

#include <stb_image_write.h>

#include <cassert>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <string>
#include <string_view>

#include "platform/camera/Camera.h"
#include "platform/core/GameObject.h"
#include "platform/gfx/MeshLibrary.h"
#include "platform/render/Gl.h"
#include "platform/render/Hud.h"

namespace tw {

namespace {

constexpr int kShadowSize = 2048;

const char* kSceneVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aTint;
layout(location = 3) in vec3 aDelta;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iExtra;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec4 uColor;
out vec3 vNormal;
out vec3 vColor;
out vec4 vLight;
out vec3 vWorld;
void main() {
    vec4 world = iModel * vec4(aPos + aDelta * iExtra.x, 1.0);
    vNormal = normalize(transpose(inverse(mat3(iModel))) * aNormal);
    vColor = aTint.a > 0.5 ? uColor.rgb * aTint.rgb : aTint.rgb;
    vLight = uLightViewProj * world;
    vWorld = world.xyz;
    gl_Position = uViewProj * world;
}
)";

const char* kSceneFs = R"(#version 330 core
in vec3 vNormal;
in vec3 vColor;
in vec4 vLight;
in vec3 vWorld;
uniform vec3 uLightDir;
uniform vec3 uSky;
uniform vec3 uCameraPos;
uniform float uFogStart;
uniform float uFogEnd;
uniform sampler2DShadow uShadow;
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    float lit = 1.0;
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (diffuse > 0.0 && p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) {
        // Slope-scaled bias against acne; a 3x3 percentage-closer filter softens edges.
        float bias = 0.0008 + 0.0015 * (1.0 - diffuse);
        vec2 texel = 1.0 / vec2(textureSize(uShadow, 0));
        lit = 0.0;
        for (int x = -1; x <= 1; ++x)
            for (int y = -1; y <= 1; ++y)
                lit += texture(uShadow, vec3(p.xy + vec2(x, y) * texel, p.z - bias));
        lit /= 9.0;
    }
    // Sky light from above, warm bounce from below, and the sun.
    vec3 ambient = mix(vec3(0.42, 0.36, 0.30), uSky, n.y * 0.5 + 0.5) * 0.55;
    vec3 sun = vec3(1.0, 0.96, 0.88) * 0.62;
    vec3 c = vColor * (ambient + sun * diffuse * lit);
    float fog = clamp((distance(vWorld, uCameraPos) - uFogStart) / (uFogEnd - uFogStart), 0.0, 1.0);
    fragColor = vec4(mix(c, uSky, fog * fog), 1.0);
}
)";

const char* kShadowVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec3 aDelta;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iExtra;
uniform mat4 uLightViewProj;
void main() {
    gl_Position = uLightViewProj * iModel * vec4(aPos + aDelta * iExtra.x, 1.0);
}
)";

const char* kShadowFs = R"(#version 330 core
void main() {}
)";

const char* kTrailVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kTrailFs = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

GLuint Compile(GLenum type, const char* source) {
    GLuint s = glCreateShader(type);
#ifdef __EMSCRIPTEN__
    // WebGL2 reads GLSL ES 3.00: the same shaders under its version line, with the precision
    // ES asks to be stated (shadow samplers have no default).
    std::string es = source;
    constexpr std::string_view kDesktop = "#version 330 core\n";
    if (es.compare(0, kDesktop.size(), kDesktop) == 0)
        es.replace(0, kDesktop.size(),
                   "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n");
    source = es.c_str();
#endif
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "renderer: shader does not compile: %s\n", log);
        assert(false && "built-in shader does not compile");
    }
    return s;
}

GLuint Program(const char* vs, const char* fs) {
    GLuint p = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, vs), f = Compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        std::fprintf(stderr, "renderer: shaders do not link: %s\n", log);
        assert(false && "built-in shaders do not link");
    }
    return p;
}

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
};

}  // namespace

struct Renderer::Gpu {
    GLuint sceneProgram = 0, shadowProgram = 0, trailProgram = 0;
    std::vector<GpuMesh> meshes;  // by MeshLibrary index
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;  // bytes
    std::vector<size_t> offsets;  // each batch's first instance, bytes into instanceVbo
    GLuint trailVao = 0, trailVbo = 0;
    size_t trailCapacity = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    GLuint targetFbo = 0, targetColor = 0, targetDepth = 0;

    GLint uViewProj = -1, uLightViewProj = -1, uColor = -1, uLightDir = -1, uSky = -1,
          uCameraPos = -1, uFogStart = -1, uFogEnd = -1, uShadow = -1;
    GLint sLightViewProj = -1;
    GLint tViewProj = -1;

    // Points the per-instance attributes of the bound VAO at `offset` in the instance buffer.
    void PointInstances(size_t offset) const {
        for (int i = 0; i < 5; ++i) {
            const GLuint loc = static_cast<GLuint>(4 + i);
            glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                                  reinterpret_cast<void*>(offset + sizeof(Vec4) * i));
        }
    }
};

Renderer::Renderer(World& world) : world_(world), gpu_(std::make_unique<Gpu>()) {
    lightDirection = glm::normalize(Euler(50, -35, 0) * kForward);
    Gpu& g = *gpu_;
    g.sceneProgram = Program(kSceneVs, kSceneFs);
    g.shadowProgram = Program(kShadowVs, kShadowFs);
    g.trailProgram = Program(kTrailVs, kTrailFs);
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    g.uViewProj = u(g.sceneProgram, "uViewProj");
    g.uLightViewProj = u(g.sceneProgram, "uLightViewProj");
    g.uColor = u(g.sceneProgram, "uColor");
    g.uLightDir = u(g.sceneProgram, "uLightDir");
    g.uSky = u(g.sceneProgram, "uSky");
    g.uCameraPos = u(g.sceneProgram, "uCameraPos");
    g.uFogStart = u(g.sceneProgram, "uFogStart");
    g.uFogEnd = u(g.sceneProgram, "uFogEnd");
    g.uShadow = u(g.sceneProgram, "uShadow");
    g.sLightViewProj = u(g.shadowProgram, "uLightViewProj");
    g.tViewProj = u(g.trailProgram, "uViewProj");

    glGenBuffers(1, &g.instanceVbo);
    const MeshLibrary& lib = MeshLibrary::Instance();
    g.meshes.resize(lib.size());
    for (size_t i = 0; i < lib.size(); ++i) {
        const MeshData& m = lib.Get(static_cast<int>(i));
        GpuMesh& gm = g.meshes[i];
        glGenVertexArrays(1, &gm.vao);
        glBindVertexArray(gm.vao);
        glGenBuffers(1, &gm.vbo);
        glBindBuffer(GL_ARRAY_BUFFER, gm.vbo);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(m.vertices.size() * sizeof(MeshVertex)),
                     m.vertices.data(), GL_STATIC_DRAW);
        const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
        auto attr = [&](GLuint loc, int n, size_t offset) {
            glEnableVertexAttribArray(loc);
            glVertexAttribPointer(loc, n, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<void*>(offset));
        };
        attr(0, 3, offsetof(MeshVertex, position));
        attr(1, 3, offsetof(MeshVertex, normal));
        attr(2, 4, offsetof(MeshVertex, tint));
        attr(3, 3, offsetof(MeshVertex, blendDelta));
        glGenBuffers(1, &gm.ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gm.ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(m.indices.size() * sizeof(uint32_t)), m.indices.data(),
                     GL_STATIC_DRAW);
        gm.indexCount = static_cast<GLsizei>(m.indices.size());
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
        for (GLuint loc = 4; loc < 9; ++loc) {
            glEnableVertexAttribArray(loc);
            glVertexAttribDivisor(loc, 1);
        }
        g.PointInstances(0);
    }

    glGenVertexArrays(1, &g.trailVao);
    glBindVertexArray(g.trailVao);
    glGenBuffers(1, &g.trailVbo);
    glBindBuffer(GL_ARRAY_BUFFER, g.trailVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TrailVertex),
                          reinterpret_cast<void*>(offsetof(TrailVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(TrailVertex),
                          reinterpret_cast<void*>(offsetof(TrailVertex, color)));
    glBindVertexArray(0);

    glGenTextures(1, &g.shadowTex);
    glBindTexture(GL_TEXTURE_2D, g.shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowSize, kShadowSize, 0,
                 GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);  // GLES takes no other
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glGenFramebuffers(1, &g.shadowFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g.shadowTex, 0);
    const GLenum noColor = GL_NONE;
    glDrawBuffers(1, &noColor);  // GLES has no glDrawBuffer
    glReadBuffer(GL_NONE);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);

    hud_ = std::make_unique<Hud>(world_);
}

Renderer::~Renderer() {
    hud_.reset();
    Gpu& g = *gpu_;
    for (auto& m : g.meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vbo);
        glDeleteBuffers(1, &m.ibo);
    }
    glDeleteBuffers(1, &g.instanceVbo);
    glDeleteVertexArrays(1, &g.trailVao);
    glDeleteBuffers(1, &g.trailVbo);
    glDeleteFramebuffers(1, &g.shadowFbo);
    glDeleteTextures(1, &g.shadowTex);
    glDeleteFramebuffers(1, &g.targetFbo);
    glDeleteTextures(1, &g.targetColor);
    glDeleteRenderbuffers(1, &g.targetDepth);
    glDeleteProgram(g.sceneProgram);
    glDeleteProgram(g.shadowProgram);
    glDeleteProgram(g.trailProgram);
}

void Renderer::Draw() {
    const int w = std::max(1, world_.screenWidth), h = std::max(1, world_.screenHeight);
    Gpu& g = *gpu_;
    if (w != targetWidth_ || h != targetHeight_) {
        if (!g.targetFbo) {
            glGenFramebuffers(1, &g.targetFbo);
            glGenTextures(1, &g.targetColor);
            glGenRenderbuffers(1, &g.targetDepth);
        }
        glBindTexture(GL_TEXTURE_2D, g.targetColor);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glBindRenderbuffer(GL_RENDERBUFFER, g.targetDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, g.targetFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, g.targetColor,
                               0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  g.targetDepth);
        targetWidth_ = w;
        targetHeight_ = h;
    }

    view_ = FindView(world_);
    list_.Build(world_, view_, static_cast<float>(w) / static_cast<float>(h));
    stats_.drawCalls = 0;
    stats_.shadowDrawCalls = 0;
    stats_.triangles = list_.triangleCount();
    stats_.instances = list_.instanceCount();
    if (!drawing)
        return;

    // Every batch's instances, back to back, in one upload.
    const auto batches = list_.batches();
    size_t bytes = 0;
    for (const DrawBatch& b : batches)
        bytes += b.instances.size() * sizeof(DrawInstance);
    // A fresh store each frame (orphaning), so the driver never waits on last frame's draws.
    glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
    g.instanceCapacity = std::max(bytes, g.instanceCapacity);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.instanceCapacity), nullptr,
                 GL_STREAM_DRAW);
    std::vector<size_t>& offsets = g.offsets;
    offsets.clear();
    size_t at = 0;
    for (const DrawBatch& b : batches) {
        offsets.push_back(at);
        const size_t n = b.instances.size() * sizeof(DrawInstance);
        glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(n),
                        b.instances.data());
        at += n;
    }

    const Mat4 lightVp = ShadowViewProjection(view_, static_cast<float>(w) / static_cast<float>(h),
                                              lightDirection, kShadowSize);

    // Shadow pass: both faces, pushed back a little, so thin parts still cast.
    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
    glViewport(0, 0, kShadowSize, kShadowSize);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glClear(GL_DEPTH_BUFFER_BIT);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(g.shadowProgram);
    glUniformMatrix4fv(g.sLightViewProj, 1, GL_FALSE, glm::value_ptr(lightVp));
    for (size_t i = 0; i < batches.size(); ++i) {
        const DrawBatch& b = batches[i];
        if (b.shadowCasters == 0)
            continue;
        const GpuMesh& m = g.meshes[static_cast<size_t>(b.model)];
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
        g.PointInstances(offsets[i]);
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.shadowCasters));
        ++stats_.shadowDrawCalls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);

    // Main pass. Mirroring z leaves the screen's x and y alone, so our front faces stay
    // clockwise on screen.
    glBindFramebuffer(GL_FRAMEBUFFER, g.targetFbo);
    glViewport(0, 0, w, h);
    glClearColor(skyColor.r, skyColor.g, skyColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    const Mat4 vp =
        ProjectionMatrix(view_, static_cast<float>(w) / static_cast<float>(h)) * ViewMatrix(view_);
    glUseProgram(g.sceneProgram);
    glUniformMatrix4fv(g.uViewProj, 1, GL_FALSE, glm::value_ptr(vp));
    glUniformMatrix4fv(g.uLightViewProj, 1, GL_FALSE, glm::value_ptr(lightVp));
    glUniform3fv(g.uLightDir, 1, glm::value_ptr(lightDirection));
    glUniform3f(g.uSky, skyColor.r, skyColor.g, skyColor.b);
    glUniform3fv(g.uCameraPos, 1, glm::value_ptr(view_.position));
    glUniform1f(g.uFogStart, view_.farClip * 0.35f);
    glUniform1f(g.uFogEnd, view_.farClip);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g.shadowTex);
    glUniform1i(g.uShadow, 0);
    for (size_t i = 0; i < batches.size(); ++i) {
        const DrawBatch& b = batches[i];
        const GpuMesh& m = g.meshes[static_cast<size_t>(b.model)];
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
        g.PointInstances(offsets[i]);
        glUniform4fv(g.uColor, 1, glm::value_ptr(b.color));
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                static_cast<GLsizei>(b.instances.size()));
        ++stats_.drawCalls;
    }

    // Trails: see-through ribbons, seen from both sides, not hiding what is behind them.
    if (!list_.trails().empty()) {
        glDisable(GL_CULL_FACE);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glUseProgram(g.trailProgram);
        glUniformMatrix4fv(g.tViewProj, 1, GL_FALSE, glm::value_ptr(vp));
        glBindVertexArray(g.trailVao);
        glBindBuffer(GL_ARRAY_BUFFER, g.trailVbo);
        for (const TrailStrip& s : list_.trails()) {
            const size_t n = s.vertices.size() * sizeof(TrailVertex);
            if (n > g.trailCapacity) {
                g.trailCapacity = std::max(n, g.trailCapacity * 2);
                glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.trailCapacity), nullptr,
                             GL_STREAM_DRAW);
            }
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(n), s.vertices.data());
            glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(s.vertices.size()));
            ++stats_.drawCalls;
        }
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }
    glBindVertexArray(0);
}

void Renderer::Overlay() {
    if (!drawing || !gpu_->targetFbo)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, gpu_->targetFbo);
    glViewport(0, 0, targetWidth_, targetHeight_);
    hud_->Draw(view_, stats_, textScale_);
}

bool Renderer::overlayWantsPointer() const {
    return hud_ && hud_->wantsPointer();
}

void Renderer::Present(int width, int height) {
    if (!gpu_->targetFbo)
        return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gpu_->targetFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBlitFramebuffer(0, 0, targetWidth_, targetHeight_, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                      GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<uint8_t> Renderer::ReadPixels(int& width, int& height) const {
    width = targetWidth_;
    height = targetHeight_;
    std::vector<uint8_t> rows(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    if (!gpu_->targetFbo || rows.empty())
        return rows;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, gpu_->targetFbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> bottomUp(rows.size());
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    const size_t stride = static_cast<size_t>(width) * 4;
    for (int y = 0; y < height; ++y)
        std::copy_n(bottomUp.begin() +
                        static_cast<std::ptrdiff_t>(stride * static_cast<size_t>(height - 1 - y)),
                    stride,
                    rows.begin() + static_cast<std::ptrdiff_t>(stride * static_cast<size_t>(y)));
    return rows;
}

Status Renderer::SaveScreenshot(const std::filesystem::path& file) const {
    int w = 0, h = 0;
    std::vector<uint8_t> rows = ReadPixels(w, h);
    if (rows.empty())
        return Error{file.string() + ": nothing has been drawn yet"};
    // Opaque, whatever the blending left in alpha.
    for (size_t i = 3; i < rows.size(); i += 4)
        rows[i] = 255;
    if (!stbi_write_png(file.string().c_str(), w, h, 4, rows.data(), w * 4))
        return Error{file.string() + ": cannot write the PNG file"};
    return {};
}

ViewPose FindView(World& world) {
    ViewPose v;
    if (Camera* cam = Camera::Main(world)) {
        v.position = cam->transform().position();
        v.rotation = cam->transform().rotation();
        v.fieldOfView = cam->fieldOfView;
        v.nearClip = cam->nearClipPlane;
        v.farClip = cam->farClipPlane;
        return v;
    }
    if (GameObject* cam = world.FindWithTag("MainCamera")) {
        v.position = cam->position();
        v.rotation = cam->rotation();
        return v;
    }
    // Nothing to look through: a view from behind and above the origin.
    v.position = Vec3(0, 14, -14);
    v.rotation = Euler(45, 0, 0);
    return v;
}

}  // namespace tw
