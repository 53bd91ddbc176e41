#include "platform/render/Renderer.h"

#include <stb_image_write.h>

#include <cassert>
#include <cmath>
#include <cstdio>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/camera/Camera.h"
#include "platform/core/GameObject.h"
#include "platform/gfx/MeshLibrary.h"
#include "platform/gfx/RenderSettings.h"
#include "platform/gfx/ShadeParts.h"
#include "platform/render/Gl.h"
#include "platform/render/Hud.h"

namespace tw {

namespace {

// Every shader starts with this line; the scene's fragment shader then gets a SHADOWS define.
#ifdef __EMSCRIPTEN__
// WebGL2 reads GLSL ES 3.00, which asks for the precision to be stated (shadow samplers have
// no default).
const char* kVersion =
    "#version 300 es\nprecision highp float;\nprecision highp sampler2DShadow;\n";
// WebGL2 has no clip distances: there the map is read at every pixel of the scene.
constexpr bool kCanClip = false;
#else
const char* kVersion = "#version 330 core\n";
constexpr bool kCanClip = true;
#endif

const char* kSceneVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aTint;
layout(location = 3) in vec3 aDelta;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iExtra;
#if CLIP
// The part of a model across x and z to draw: min x, min z, max x, max z.
layout(location = 9) in vec4 iClip;
#endif
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec4 uColor;
out vec3 vNormal;
out vec3 vColor;
out vec4 vLight;
out vec3 vWorld;
// With shadows and without, the same pixels: the two programs place vertices alike.
invariant gl_Position;
void main() {
    vec4 world = iModel * vec4(aPos + aDelta * iExtra.x, 1.0);
    vNormal = normalize(transpose(inverse(mat3(iModel))) * aNormal);
    vColor = aTint.a > 0.5 ? uColor.rgb * aTint.rgb : aTint.rgb;
    vLight = uLightViewProj * world;
    vWorld = world.xyz;
    gl_Position = uViewProj * world;
#if CLIP
    gl_ClipDistance[0] = world.x - iClip.x;
    gl_ClipDistance[1] = iClip.z - world.x;
    gl_ClipDistance[2] = world.z - iClip.y;
    gl_ClipDistance[3] = iClip.w - world.z;
#endif
}
)";

const char* kSceneFs = R"(
in vec3 vNormal;
in vec3 vColor;
in vec4 vLight;
in vec3 vWorld;
uniform vec3 uLightDir;
uniform vec3 uSky;
uniform vec3 uCameraPos;
uniform float uFogStart;
uniform float uFogEnd;
#if SHADOWS
uniform sampler2DShadow uShadow;
#endif
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    float diffuse = max(dot(n, -uLightDir), 0.0);
    float lit = 1.0;
#if SHADOWS
    vec3 p = vLight.xyz / vLight.w * 0.5 + 0.5;
    if (diffuse > 0.0 && p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0) {
        // Slope-scaled bias against acne. One read of the linear comparison sampler tests the
        // four nearest texels and blends the results: a 2x2 filter for the price of one tap,
        // which is most of the cost of a frame on a phone or a CPU rasteriser.
        float bias = 0.0008 + 0.0015 * (1.0 - diffuse);
        lit = texture(uShadow, vec3(p.xy, p.z - bias));
    }
#endif
    // Sky light from above, warm bounce from below, and the sun.
    vec3 ambient = mix(vec3(0.42, 0.36, 0.30), uSky, n.y * 0.5 + 0.5) * 0.55;
    vec3 sun = vec3(1.0, 0.96, 0.88) * 0.62;
    vec3 c = vColor * (ambient + sun * diffuse * lit);
    float fog = clamp((distance(vWorld, uCameraPos) - uFogStart) / (uFogEnd - uFogStart), 0.0, 1.0);
    fragColor = vec4(mix(c, uSky, fog * fog), 1.0);
}
)";

const char* kShadowVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 3) in vec3 aDelta;
layout(location = 4) in mat4 iModel;
layout(location = 8) in vec4 iExtra;
uniform mat4 uLightViewProj;
void main() {
    gl_Position = uLightViewProj * iModel * vec4(aPos + aDelta * iExtra.x, 1.0);
}
)";

const char* kShadowFs = R"(
void main() {}
)";

const char* kTrailVs = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kTrailFs = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

GLuint Compile(GLenum type, const char* defines, const char* source) {
    GLuint s = glCreateShader(type);
    const char* parts[] = {kVersion, defines, source};
    glShaderSource(s, 3, parts, nullptr);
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

GLuint Program(const char* vs, const char* fs, const char* defines = "") {
    GLuint p = glCreateProgram();
    GLuint v = Compile(GL_VERTEX_SHADER, defines, vs);
    GLuint f = Compile(GL_FRAGMENT_SHADER, defines, fs);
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

// The four clip distances the scene's vertex shader writes for a piece.
void UseClipPlanes(bool on) {
#ifdef __EMSCRIPTEN__
    (void)on;
#else
    for (GLenum plane = 0; plane < 4; ++plane)
        (on ? glEnable : glDisable)(GL_CLIP_DISTANCE0 + plane);
#endif
}

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
};

// A square depth map and the framebuffer that draws into it, read through a comparison
// sampler. 16 bits hold the light's depth range to well under the bias, at half the memory
// of 24 (which is stored in 32); GLES 3.0 takes the same formats.
struct DepthMap {
    GLuint fbo = 0, tex = 0;

    void Create(int side) {
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, side, side, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    void Destroy() {
        glDeleteFramebuffers(1, &fbo);
        glDeleteTextures(1, &tex);
        fbo = tex = 0;
    }
};

}  // namespace

// Wide flat models are cut into squares of this many units to read the map only where a
// shadow can fall on them.
constexpr float kShadeCell = 1.0f;

// Texels [x0, x1) x [y0, y1) of a shadow map.
struct MapRect {
    int x0, y0, x1, y1;
};

// An instance as the main pass draws it in pieces: with the part of it to draw.
struct PieceInstance {
    DrawInstance instance;
    Vec4 clip;  // min x, min z, max x, max z
};

// Pieces of one batch's instances drawn with the map read or without it: `count` from
// `first` on in the pieces' buffer.
struct PieceDraw {
    size_t batch = 0, first = 0, count = 0;
    bool shaded = false;
};

struct Renderer::Gpu {
    GLuint sceneProgram = 0, flatProgram = 0, shadowProgram = 0, trailProgram = 0;
    std::vector<GpuMesh> meshes;  // by MeshLibrary index
    GLuint instanceVbo = 0;
    size_t instanceCapacity = 0;  // bytes
    std::vector<size_t> offsets;  // each batch's first instance, bytes into instanceVbo
    GLuint trailVao = 0, trailVbo = 0;
    size_t trailCapacity = 0;
    // The casters that hold still, drawn when they or the fitted area change; and the map the
    // scene reads on frames with moving casters: a copy of it with those drawn over.
    DepthMap stillMap, frameMap;
    int mapSide = 0;
    bool stillValid = false;
    // The frame map holds the still map as it is now, but where movingRects say.
    bool frameCopyValid = false;
    std::vector<MapRect> movingRects;
    GLuint stillVbo = 0;
    size_t stillCapacity = 0;  // bytes
    GLuint targetFbo = 0, targetColor = 0, targetDepth = 0;
    // The boxes of the casters in the maps, with every instance's box, plan where the main
    // pass reads the map. The still ones come first (stillBoxes of them), kept until the
    // cached map is redrawn; this frame's moving ones follow.
    std::vector<WorldBox> casterBoxes, receiverBoxes;
    size_t stillBoxes = 0;
    std::vector<ShadePiece> pieces;
    std::vector<PieceDraw> pieceDraws;
    std::vector<PieceInstance> pieceInstances;
    std::vector<size_t> firstReceiver;  // each batch's first, and the count after them
    GLuint pieceVbo = 0;
    size_t pieceCapacity = 0;  // bytes
    // Mesa's CPU rasterisers: a draw that reads a map whose drawing is still in flight makes
    // them end the scene they are gathering and start another, over the whole screen's tiles,
    // once for every such draw. Waiting for the map before the main pass costs less.
    bool waitForMap = false;

    // The scene program's uniforms, with shadows and without.
    struct SceneUniforms {
        GLint viewProj = -1, lightViewProj = -1, color = -1, lightDir = -1, sky = -1,
              cameraPos = -1, fogStart = -1, fogEnd = -1, shadow = -1;
    } shadowed, flat;
    GLint sLightViewProj = -1;
    GLint tViewProj = -1;

    // Points the per-instance attributes of the bound VAO at `offset` in the instance buffer,
    // or in the pieces' buffer with each piece's clip.
    void PointInstances(size_t offset) const { PointRows(offset, sizeof(DrawInstance), false); }
    void PointPieces(size_t offset) const { PointRows(offset, sizeof(PieceInstance), true); }
    void PointRows(size_t offset, size_t stride, bool clipped) const {
        for (int i = 0; i < (clipped ? 6 : 5); ++i) {
            const GLuint loc = static_cast<GLuint>(4 + i);
            glVertexAttribPointer(loc, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                                  reinterpret_cast<void*>(offset + sizeof(Vec4) * i));
        }
        if (clipped) {
            glEnableVertexAttribArray(9);
            glVertexAttribDivisor(9, 1);
        } else {
            // Drawn whole: a clip that cuts nothing.
            glDisableVertexAttribArray(9);
            glVertexAttrib4f(9, -kWhole, -kWhole, kWhole, kWhole);
        }
    }
};

Renderer::Renderer(World& world) : world_(world), gpu_(std::make_unique<Gpu>()) {
    lightDirection = glm::normalize(Euler(50, -35, 0) * kForward);
    Gpu& g = *gpu_;
    const std::string driver = DriverName();
    g.waitForMap = driver.find("llvmpipe") != std::string::npos ||
                   driver.find("softpipe") != std::string::npos;
    g.sceneProgram =
        Program(kSceneVs, kSceneFs,
                kCanClip ? "#define SHADOWS 1\n#define CLIP 1\n" : "#define SHADOWS 1\n");
    g.flatProgram =
        Program(kSceneVs, kSceneFs,
                kCanClip ? "#define SHADOWS 0\n#define CLIP 1\n" : "#define SHADOWS 0\n");
    g.shadowProgram = Program(kShadowVs, kShadowFs);
    g.trailProgram = Program(kTrailVs, kTrailFs);
    auto u = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    const std::pair<GLuint, Gpu::SceneUniforms*> programs[] = {{g.sceneProgram, &g.shadowed},
                                                               {g.flatProgram, &g.flat}};
    for (auto [p, su] : programs) {
        su->viewProj = u(p, "uViewProj");
        su->lightViewProj = u(p, "uLightViewProj");
        su->color = u(p, "uColor");
        su->lightDir = u(p, "uLightDir");
        su->sky = u(p, "uSky");
        su->cameraPos = u(p, "uCameraPos");
        su->fogStart = u(p, "uFogStart");
        su->fogEnd = u(p, "uFogEnd");
        su->shadow = u(p, "uShadow");
    }
    g.sLightViewProj = u(g.shadowProgram, "uLightViewProj");
    g.tViewProj = u(g.trailProgram, "uViewProj");

    glGenBuffers(1, &g.instanceVbo);
    glGenBuffers(1, &g.stillVbo);
    glGenBuffers(1, &g.pieceVbo);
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
    glDeleteBuffers(1, &g.stillVbo);
    glDeleteBuffers(1, &g.pieceVbo);
    g.stillMap.Destroy();
    g.frameMap.Destroy();
    glDeleteFramebuffers(1, &g.targetFbo);
    glDeleteTextures(1, &g.targetColor);
    glDeleteRenderbuffers(1, &g.targetDepth);
    glDeleteProgram(g.sceneProgram);
    glDeleteProgram(g.flatProgram);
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
    const float aspect = static_cast<float>(w) / static_cast<float>(h);
    const RenderSettings* settings = world_.FindSystem<RenderSettings>();
    const bool shadows = !settings || settings->shadows;
    // The maps exist only while shadows are on: a player who turns them off gets the memory
    // back too.
    const int side = shadows ? ShadowMapTexels(w, h) : 0;
    if (side != g.mapSide) {
        g.stillMap.Destroy();
        g.frameMap.Destroy();
        if (side > 0) {
            g.stillMap.Create(side);
            g.frameMap.Create(side);
        }
        g.mapSide = side;
        g.stillValid = false;
    }
    if (!shadows)
        fit_.Reset();
    else if (fit_.Update(VisibleShadowArea(view_, aspect, lightDirection), side))
        g.stillValid = false;
    const Mat4 lightVp = ShadowAreaViewProjection(fit_.area(), lightDirection);
    list_.shadowVolume = lightVp;
    list_.Build(world_, view_, aspect);
    stats_.drawCalls = 0;
    stats_.shadowDrawCalls = 0;
    stats_.movingCasters = 0;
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

    // The map the scene reads: the still casters' map as it is, or a copy of it with this
    // frame's moving casters drawn over.
    const GLuint shadowTex = shadows ? DrawShadows(lightVp) : 0;

    // Main pass. Mirroring z leaves the screen's x and y alone, so our front faces stay
    // clockwise on screen.
    // Its own depth state: a frame with shadows off, or one that drew no shadow map, has not
    // set any.
    glBindFramebuffer(GL_FRAMEBUFFER, g.targetFbo);
    glViewport(0, 0, w, h);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glClearColor(skyColor.r, skyColor.g, skyColor.b, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
    const Mat4 vp =
        ProjectionMatrix(view_, static_cast<float>(w) / static_cast<float>(h)) * ViewMatrix(view_);
    auto useProgram = [&](bool read) -> const Gpu::SceneUniforms& {
        const Gpu::SceneUniforms& su = read ? g.shadowed : g.flat;
        glUseProgram(read ? g.sceneProgram : g.flatProgram);
        glUniformMatrix4fv(su.viewProj, 1, GL_FALSE, glm::value_ptr(vp));
        glUniformMatrix4fv(su.lightViewProj, 1, GL_FALSE, glm::value_ptr(lightVp));
        glUniform3fv(su.lightDir, 1, glm::value_ptr(lightDirection));
        glUniform3f(su.sky, skyColor.r, skyColor.g, skyColor.b);
        glUniform3fv(su.cameraPos, 1, glm::value_ptr(view_.position));
        glUniform1f(su.fogStart, view_.farClip * 0.35f);
        glUniform1f(su.fogEnd, view_.farClip);
        if (read) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, shadowTex);
            glUniform1i(su.shadow, 0);
        }
        return su;
    };
    stats_.shadedPieces = 0;
    stats_.pieces = 0;
    if (!shadows || readShadowsEverywhere || !kCanClip) {
        const Gpu::SceneUniforms& su = useProgram(shadows);
        for (size_t i = 0; i < batches.size(); ++i) {
            const DrawBatch& b = batches[i];
            const GpuMesh& m = g.meshes[static_cast<size_t>(b.model)];
            glBindVertexArray(m.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
            g.PointInstances(offsets[i]);
            glUniform4fv(su.color, 1, glm::value_ptr(b.color));
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.instances.size()));
            ++stats_.drawCalls;
        }
    } else {
        // The pieces without the read first, then those with it.
        PlanPieces(vp);
        UseClipPlanes(true);
        const Gpu::SceneUniforms* su = nullptr;
        bool shaded = false;
        for (const PieceDraw& d : g.pieceDraws) {
            if (!su || d.shaded != shaded) {
                shaded = d.shaded;
                su = &useProgram(shaded);
                // A slab's pieces with the read go over the slab drawn whole without it, at
                // the same depth. Where a piece's edge cuts a triangle the rasteriser makes a
                // new one, whose depth can differ from the whole one's in the last bits: two
                // steps of the depth buffer towards the eye cover that.
                if (shaded) {
                    glEnable(GL_POLYGON_OFFSET_FILL);
                    glPolygonOffset(0, -2);
                }
            }
            const DrawBatch& b = batches[d.batch];
            const GpuMesh& m = g.meshes[static_cast<size_t>(b.model)];
            glBindVertexArray(m.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.pieceVbo);
            g.PointPieces(d.first * sizeof(PieceInstance));
            glUniform4fv(su->color, 1, glm::value_ptr(b.color));
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(d.count));
            ++stats_.drawCalls;
        }
        UseClipPlanes(false);
        glDisable(GL_POLYGON_OFFSET_FILL);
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

void Renderer::PlanPieces(const Mat4& viewProjection) {
    Gpu& g = *gpu_;
    const MeshLibrary& lib = MeshLibrary::Instance();
    const auto batches = list_.batches();
    g.receiverBoxes.clear();
    for (const DrawBatch& b : batches) {
        const MeshData& mesh = lib.Get(b.model);
        for (const DrawInstance& inst : b.instances)
            g.receiverBoxes.push_back(PlacedBox(mesh, inst.model));
    }
    // The comparison filter reaches a texel past a shadow's edge; across the light on the
    // ground that is this much more.
    const float texel = fit_.area().side / static_cast<float>(std::max(1, g.mapSide));
    const float pad = 2.5f * texel / std::max(0.2f, -lightDirection.y);
    PlanShading(g.casterBoxes, g.receiverBoxes, lightDirection, pad, kShadeCell, viewProjection,
                g.pieces);
    // Receivers are numbered batch by batch, and the pieces come by kind and receiver:
    // neighbouring pieces of one batch and kind make one draw.
    std::vector<size_t>& firstOf = g.firstReceiver;
    firstOf.clear();
    size_t n = 0;
    for (const DrawBatch& b : batches) {
        firstOf.push_back(n);
        n += b.instances.size();
    }
    firstOf.push_back(n);
    g.pieceDraws.clear();
    g.pieceInstances.clear();
    size_t batch = 0;
    for (const ShadePiece& p : g.pieces) {
        if (p.receiver < firstOf[batch] || p.receiver >= firstOf[batch + 1])
            batch = static_cast<size_t>(
                std::upper_bound(firstOf.begin(), firstOf.end(), size_t{p.receiver}) -
                firstOf.begin() - 1);
        PieceDraw* last = g.pieceDraws.empty() ? nullptr : &g.pieceDraws.back();
        if (!last || last->batch != batch || last->shaded != p.shaded)
            last =
                &g.pieceDraws.emplace_back(PieceDraw{batch, g.pieceInstances.size(), 0, p.shaded});
        g.pieceInstances.push_back({batches[batch].instances[p.receiver - firstOf[batch]], p.clip});
        ++last->count;
        ++stats_.pieces;
        stats_.shadedPieces += p.shaded;
    }
    const size_t bytes = g.pieceInstances.size() * sizeof(PieceInstance);
    glBindBuffer(GL_ARRAY_BUFFER, g.pieceVbo);
    g.pieceCapacity = std::max(bytes, g.pieceCapacity);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.pieceCapacity), nullptr,
                 GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), g.pieceInstances.data());
}

unsigned Renderer::DrawShadows(const Mat4& lightVp) {
    Gpu& g = *gpu_;
    const auto batches = list_.batches();
    size_t moving = 0;
    for (const DrawBatch& b : batches)
        moving += b.movingCasters;
    stats_.movingCasters = moving;
    const bool stale = list_.TakeStillCastersChanged();
    const bool redraw = !g.stillValid || stale;
    const MeshLibrary& lib = MeshLibrary::Instance();
    // Every caster in this frame's map, for planning where the map is read.
    auto casterBoxes = [&] {
        g.casterBoxes.resize(g.stillBoxes);
        for (const DrawBatch& b : batches) {
            const MeshData& mesh = lib.Get(b.model);
            for (size_t k = 0; k < b.movingCasters; ++k)
                g.casterBoxes.push_back(PlacedBox(mesh, b.instances[k].model));
        }
    };
    if (!redraw && moving == 0) {
        casterBoxes();
        return g.stillMap.tex;
    }

    // Both faces, pushed back a little, so thin parts still cast.
    glViewport(0, 0, g.mapSide, g.mapSide);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(g.shadowProgram);
    glUniformMatrix4fv(g.sLightViewProj, 1, GL_FALSE, glm::value_ptr(lightVp));
    if (redraw) {
        glBindFramebuffer(GL_FRAMEBUFFER, g.stillMap.fbo);
        glClear(GL_DEPTH_BUFFER_BIT);
        const auto still = list_.StillCasters(world_, lightVp);
        size_t bytes = 0;
        for (const CasterBatch& b : still)
            bytes += b.instances.size() * sizeof(DrawInstance);
        glBindBuffer(GL_ARRAY_BUFFER, g.stillVbo);
        g.stillCapacity = std::max(bytes, g.stillCapacity);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.stillCapacity), nullptr,
                     GL_STATIC_DRAW);
        size_t at = 0;
        g.casterBoxes.clear();
        for (const CasterBatch& b : still) {
            const MeshData& mesh = lib.Get(b.model);
            for (const DrawInstance& inst : b.instances)
                g.casterBoxes.push_back(PlacedBox(mesh, inst.model));
            const size_t n = b.instances.size() * sizeof(DrawInstance);
            glBufferSubData(GL_ARRAY_BUFFER, static_cast<GLintptr>(at), static_cast<GLsizeiptr>(n),
                            b.instances.data());
            const GpuMesh& m = g.meshes[static_cast<size_t>(b.model)];
            glBindVertexArray(m.vao);
            g.PointInstances(at);
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.instances.size()));
            ++stats_.shadowDrawCalls;
            at += n;
        }
        g.stillBoxes = g.casterBoxes.size();
        g.stillValid = true;
        g.frameCopyValid = false;
        ++stats_.stillMapRedraws;
    }
    GLuint read = g.stillMap.tex;
    if (moving > 0) {
        // The frame map is the still map with last frame's moving casters drawn over: put
        // back the still map where those were (all of it after a redraw), then draw this
        // frame's. A copy of the whole map each frame would cost more than the casters.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.stillMap.fbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g.frameMap.fbo);
        auto copy = [](const MapRect& r) {
            glBlitFramebuffer(r.x0, r.y0, r.x1, r.y1, r.x0, r.y0, r.x1, r.y1, GL_DEPTH_BUFFER_BIT,
                              GL_NEAREST);
        };
        // Past a few dozen casters (a scene's first frames, before anything has settled)
        // one copy of the whole map is cheaper than one per caster.
        constexpr size_t kMostRects = 48;
        if (!g.frameCopyValid || g.movingRects.size() > kMostRects)
            copy(MapRect{0, 0, g.mapSide, g.mapSide});
        else
            for (const MapRect& r : g.movingRects)
                copy(r);
        g.frameCopyValid = true;
        g.movingRects.clear();
        const float texelsPerUnit = static_cast<float>(g.mapSide) / fit_.area().side;
        glBindFramebuffer(GL_FRAMEBUFFER, g.frameMap.fbo);
        for (size_t i = 0; i < batches.size(); ++i) {
            const DrawBatch& b = batches[i];
            if (b.movingCasters == 0)
                continue;
            const MeshData& mesh = lib.Get(b.model);
            for (size_t k = 0; k < b.movingCasters; ++k) {
                Vec3 centre;
                float radius = 0;
                ModelSphere(mesh, b.instances[k].model, centre, radius);
                const Vec4 p = lightVp * Vec4(centre, 1);
                const Vec2 at = (Vec2(p) * 0.5f + 0.5f) * static_cast<float>(g.mapSide);
                // Two texels more: the depth bias's slope reaches past the edge.
                const float r = radius * texelsPerUnit + 2;
                auto clampTo = [&](float v) {
                    return std::clamp(static_cast<int>(v), 0, g.mapSide);
                };
                const MapRect rect{clampTo(at.x - r), clampTo(at.y - r), clampTo(at.x + r + 1),
                                   clampTo(at.y + r + 1)};
                if (rect.x1 > rect.x0 && rect.y1 > rect.y0 && g.movingRects.size() <= kMostRects)
                    g.movingRects.push_back(rect);
            }
            const GpuMesh& m = g.meshes[static_cast<size_t>(b.model)];
            glBindVertexArray(m.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.instanceVbo);
            g.PointInstances(g.offsets[i]);
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(b.movingCasters));
            ++stats_.shadowDrawCalls;
        }
        read = g.frameMap.tex;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    casterBoxes();
    if (g.waitForMap)
        glFinish();
    return read;
}

void Renderer::Overlay() {
    if (!drawing || !gpu_->targetFbo)
        return;
    glBindFramebuffer(GL_FRAMEBUFFER, gpu_->targetFbo);
    glViewport(0, 0, targetWidth_, targetHeight_);
    hud_->Draw(view_, stats_, textScale_);
}

void Renderer::Finish() const {
    glFinish();
}

std::string Renderer::DriverName() {
    const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return name ? name : "unknown";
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
