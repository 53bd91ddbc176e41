/*
 * Draws the 2D layer of a frame, which is texts, images, sliders, sprites and GUI commands,
 * through ImGui's background draw list, with the debug panel above it. Each Draw builds a
 * short-lived Painter that first collects the visible elements as deferred draw calls, then runs
 * them: world items far to near, screen canvases by order, GUI commands last. Collecting before
 * drawing matters because a world canvas's enlargement depends on its smallest text. Shapes are
 * defined on a unit square and reach the screen through a Mapper, so one painting routine serves
 * screen, world and GUI rectangles.
 */
#include "platform/render/Hud.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <unordered_map>

#include "platform/core/GameObject.h"
#include "platform/core/World.h"
#include "platform/gfx/DebugPanel.h"
#include "platform/gfx/SpriteShapes.h"
#include "platform/input/Input.h"
#include "platform/render/Renderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/GuiSystem.h"
#include "platform/ui/HudElements.h"
#include "platform/ui/Image.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Slider.h"
#include "platform/ui/SpriteRenderer.h"
#include "platform/ui/Text.h"

namespace tw {

namespace {

constexpr const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
/// Glyphs are rasterised once at this size and scaled for every text.
constexpr float kFontPixels = 64;
/// No text is drawn smaller than this many pixels at 100 dpi (times the pixel scale).
constexpr float kMinTextPixels = 18;
/// Text sizes in level data are pixels at a 1920-pixel-high screen.
constexpr float kReferenceHeight = 1920;

// Packs a colour into ImGui's 8-bit channels. Values outside 0 to 1 are clamped first, as they
// would otherwise spill into neighbouring channels; adding 0.5 rounds to nearest, so 0.5 becomes
// 128.
ImU32 Im(Color c) {
    auto ch = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a));
}

/// From a point of the unit square (u right, v up) to ImGui's pixels (top-left origin).
using Mapper = std::function<ImVec2(Vec2)>;

// Draws a sprite's shape through `map`, tinted, optionally cut by a fill.
void PaintSprite(ImDrawList* dl, ImFont* font, const Sprite* sprite, Color tint, const Mapper& map,
                 std::optional<ShapeFill> fill) {
    // Kept between calls to reuse its memory, and cleared so the previous sprite's polygons don't
    // show up again. This makes the function unfit for nested or concurrent calls.
    static std::vector<ShapePolygon> polys;
    polys.clear();
    // The tint multiplies the whole main colour but only the alpha of the detail colour, so
    // details and labels keep their hue while fading with the sprite. A null sprite is a plain
    // square in the tint.
    const Color main = (sprite ? sprite->color : Color(1)) * tint;
    const Color detail = sprite ? Color(Vec3(sprite->detail), sprite->detail.a * tint.a) : main;
    if (!BuildShape(sprite ? std::string_view(sprite->shape) : "square", polys)) {
        // One flag serves all shapes: the first unknown name is reported once, not every frame,
        // and later ones are silent.
        static bool warned = false;
        if (!warned)
            std::fprintf(stderr,
                         "hud: sprite shape \"%s\" is unknown (known: %s); drawing a square\n",
                         sprite->shape.c_str(), std::string(ShapeNames()).c_str());
        warned = true;
    }
    // A radial fill splits shapes into wedges; anti-aliased edges would draw seams between
    // them.
    const ImDrawListFlags flags = dl->Flags;
    if (fill) {
        ClipToFill(polys, *fill);
        if (fill->kind == ShapeFill::Kind::Radial)
            dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
    }
    std::vector<ImVec2> pts;
    for (const ShapePolygon& p : polys) {
        Color c = main;
        if (p.paint == ShapePolygon::Paint::Shade)
            c = Color(Vec3(main) * 0.72f, main.a);
        else if (p.paint == ShapePolygon::Paint::Detail)
            c = detail;
        pts.clear();
        for (Vec2 q : p.points)
            pts.push_back(map(q));
        // Polygons marked as pieces lose their anti-aliased edges, for the same reason as radial
        // wedges. The flag is put back after each one so that whole polygons stay smooth.
        const ImDrawListFlags before = dl->Flags;
        if (p.piece)
            dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
        dl->AddConvexPolyFilled(pts.data(), static_cast<int>(pts.size()), Im(c));
        dl->Flags = before;
    }
    // The draw list is shared by everything painted this frame, so its flags must be restored
    // here.
    dl->Flags = flags;
    if (sprite && !sprite->label.empty()) {
        // Measures the sprite's height on screen between the middles of its bottom and top edges,
        // so it also holds for a rotated sprite. The label takes 42% of it: 100 pixels give 42.
        // Below 6 pixels, as with a sprite 14 pixels high (5.88), it is left out. A fill doesn't
        // cut the label.
        const ImVec2 lo = map(Vec2(0.5f, 0)), hi = map(Vec2(0.5f, 1));
        const float h = std::hypot(hi.x - lo.x, hi.y - lo.y) * 0.42f;
        if (h >= 6) {
            const ImVec2 size = font->CalcTextSizeA(h, FLT_MAX, 0, sprite->label.c_str());
            const ImVec2 c = map(Vec2(0.5f, 0.5f));
            dl->AddText(font, h, ImVec2(c.x - size.x / 2, c.y - size.y / 2), Im(detail),
                        sprite->label.c_str());
        }
    }
}

// Text with a soft shadow so it reads over any part of the scene. `anchor` is in ImGui
// pixels; alignment -1 puts the text's left edge there, 0 its centre, 1 its right edge.
void PaintText(ImDrawList* dl, ImFont* font, const std::string& text, float px, ImVec2 anchor,
               int alignment, Color color) {
    if (text.empty() || color.a <= 0)
        return;
    const ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, 0, text.c_str());
    float x = anchor.x - size.x * 0.5f;
    if (alignment < 0)
        x = anchor.x;
    else if (alignment > 0)
        x = anchor.x - size.x;
    // Whole-pixel positions keep glyph edges from blurring or shimmering as the anchor moves. The
    // anchor is the vertical middle of the text, whatever the alignment.
    const ImVec2 at(std::round(x), std::round(anchor.y - size.y * 0.5f));
    // The shadow offset grows with the text, 2 pixels at size 48, but is never under one pixel.
    // The shadow is added first so the text covers it, and its alpha follows the text's so both
    // fade together.
    const float off = std::max(1.0f, px / 24);
    dl->AddText(font, px, ImVec2(at.x + off, at.y + off), Im(Color(0, 0, 0, 0.45f * color.a)),
                text.c_str());
    dl->AddText(font, px, at, Im(color), text.c_str());
}

// Wrapped text with the same shadow, its top-left corner at `topLeft` (ImGui pixels).
void PaintTextBlock(ImDrawList* dl, ImFont* font, const std::string& text, float px, ImVec2 topLeft,
                    float wrapWidth, Color color) {
    // A width of zero or less must stop here, because ImGui takes a wrap width of 0 to mean no
    // wrapping.
    if (text.empty() || color.a <= 0 || wrapWidth <= 0)
        return;
    const ImVec2 at(std::round(topLeft.x), std::round(topLeft.y));
    const float off = std::max(1.0f, px / 24);
    const char* begin = text.c_str();
    const char* end = begin + text.size();
    dl->AddText(font, px, ImVec2(at.x + off, at.y + off), Im(Color(0, 0, 0, 0.45f * color.a)),
                begin, end, wrapWidth);
    dl->AddText(font, px, at, Im(color), begin, end, wrapWidth);
}

// A full image returns no fill, so PaintSprite skips the clipping. Methods other than Vertical and
// Radial360 fill horizontally.
std::optional<ShapeFill> FillOf(const Image& img) {
    if (img.fillAmount >= 1)
        return std::nullopt;
    ShapeFill f;
    f.amount = img.fillAmount;
    f.kind = img.fillMethod == Image::FillMethod::Vertical    ? ShapeFill::Kind::Vertical
             : img.fillMethod == Image::FillMethod::Radial360 ? ShapeFill::Kind::Radial
                                                              : ShapeFill::Kind::Horizontal;
    return f;
}

// The radial fill material: "_Arc2" degrees are cut away, so 360 shows nothing and 0 the
// whole sprite.
std::optional<ShapeFill> FillOf(const SpriteRenderer& sr) {
    if (!sr.material.HasInt("_Arc2"))
        return std::nullopt;
    // Turns degrees cut away into the fraction kept: 90 gives 1 - 90 / 360 = 0.75. Clamping holds
    // the result between 0 and 1.
    const float arc = std::clamp(static_cast<float>(sr.material.GetInt("_Arc2")), 0.0f, 360.0f);
    return ShapeFill{ShapeFill::Kind::Radial, 1 - arc / 360};
}

// Lets the debug panel write its lines and sections into the ImGui window that is open at the
// time, so it may only be used between Begin and End.
class PanelWriter : public DebugWriter {
public:
    void Line(std::string_view text) override {
        // Passing the end pointer matters, since a string_view needn't end in a null character.
        ImGui::TextUnformatted(text.data(), text.data() + text.size());
    }
    bool BeginSection(std::string_view name) override {
        // ImGui needs a null-terminated label, hence the copy. The result tells the caller whether
        // the section is unfolded.
        const std::string label(name);
        return ImGui::CollapsingHeader(label.c_str(), ImGuiTreeNodeFlags_DefaultOpen);
    }
};

// One frame's 2D drawing, from the world's components.
class Painter {
public:
    // Keeps references to the world and view, and its queued lambdas capture `this`, so a Painter
    // must stay in place and be used within the Draw call that made it.
    Painter(World& world, const ViewPose& view, ImDrawList* dl, ImFont* font, float minText)
        : world_(world),
          view_(view),
          dl_(dl),
          font_(font),
          minText_(minText),
          size_(static_cast<float>(world.screenWidth), static_cast<float>(world.screenHeight)) {}

    // Collects everything before drawing anything, so that smallestText_ is complete when the
    // first Magnify reads it. Both sorts are stable: items of equal depth or order keep the order
    // of elements(), which stops them from swapping between frames.
    void Run() {
        for (const HudElements::Entry& e : world_.System<HudElements>().elements())
            Collect(e);
        // World items far to near, then screen canvases by their order.
        std::stable_sort(worldItems_.begin(), worldItems_.end(),
                         [](const WorldItem& a, const WorldItem& b) { return a.depth > b.depth; });
        for (auto& w : worldItems_)
            w.draw();
        std::stable_sort(
            screenItems_.begin(), screenItems_.end(),
            [](const ScreenItem& a, const ScreenItem& b) { return a.sorting < b.sorting; });
        for (auto& s : screenItems_)
            s.draw();
        if (auto* gui = world_.FindSystem<GuiSystem>())
            for (const GuiCommand& c : gui->commands())
                PaintSprite(
                    dl_, font_, c.texture, Color(1),
                    [&c](Vec2 uv) {
                        // GUI rectangles have their origin at the top left while v points up,
                        // hence the flip: v = 1 lands on rect.y, the top edge.
                        return ImVec2(c.rect.x + uv.x * c.rect.width,
                                      c.rect.y + (1 - uv.y) * c.rect.height);
                    },
                    std::nullopt);
    }

private:
    struct WorldItem {
        float depth;
        std::function<void()> draw;
    };
    struct ScreenItem {
        int sorting;
        std::function<void()> draw;
    };

    // Flips y between the bottom-left origin of layout and projection and ImGui's top-left one: on
    // a screen 1080 high, y = 1000 becomes 80.
    ImVec2 FromBottomLeft(Vec2 p) const { return ImVec2(p.x, size_.y - p.y); }

    // The nearest canvas above the element (or on its object); a switched-off canvas anywhere
    // above hides everything on it.
    static bool FindCanvas(const GameObject& obj, Canvas*& canvas) {
        canvas = nullptr;
        // The walk goes on to the root even after a canvas is found, because a disabled one
        // further up must still hide the element. With no canvas at all the result is true and
        // `canvas` stays null.
        for (const GameObject* o = &obj; o; o = o->parent())
            if (auto* c = o->GetComponent<Canvas>()) {
                if (!c->enabled())
                    return false;
                if (!canvas)
                    canvas = c;
            }
        return true;
    }

    // Queues one element and draws nothing yet. The lambdas hold plain component pointers, so
    // components must live until Run has finished. The casts rely on `kind` matching the
    // component's real type.
    void Collect(const HudElements::Entry& e) {
        GameObject& obj = e.component->gameObject();
        Canvas* canvas = nullptr;
        if (!FindCanvas(obj, canvas))
            return;
        switch (e.kind) {
            case HudElements::Kind::Text: {
                auto* t = static_cast<Text*>(e.component);
                // Only texts decide how much a world canvas is enlarged, so each is noted here,
                // during collection.
                NoteWorldText(*t, canvas);
                Add(obj, canvas, [this, t, canvas] { DrawText(*t, canvas); });
                break;
            }
            case HudElements::Kind::Image: {
                auto* i = static_cast<Image*>(e.component);
                Add(obj, canvas, [this, i, canvas] { DrawImage(*i, canvas); });
                break;
            }
            case HudElements::Kind::Slider: {
                auto* s = static_cast<Slider*>(e.component);
                Add(obj, canvas, [this, s, canvas] { DrawSlider(*s, canvas); });
                break;
            }
            case HudElements::Kind::Sprite: {
                auto* r = static_cast<SpriteRenderer*>(e.component);
                // Sprites join the world items even below a screen canvas. Each sorting step
                // brings a sprite 0.001 units nearer for sorting only: order 5 at depth 10 sorts
                // as 9.995, in front of order 0 at the same depth but not of something clearly
                // closer.
                worldItems_.push_back({Depth(obj.position()) - r->sortingOrder * 1e-3f,
                                       [this, r, canvas] { DrawSpriteRenderer(*r, canvas); }});
                break;
            }
        }
    }

    // Elements with no canvas count as world items, as do those on a world canvas. Screen items
    // sort by their canvas's order alone, so elements of one canvas keep their collected order.
    void Add(GameObject& obj, Canvas* canvas, std::function<void()> draw) {
        if (canvas && canvas->screenSpace())
            screenItems_.push_back({canvas->sortingOrder, std::move(draw)});
        else
            worldItems_.push_back({Depth(obj.position()), std::move(draw)});
    }

    // Depth along the view direction, not straight-line distance; it is negative behind the
    // camera.
    float Depth(Vec3 p) const { return glm::dot(p - view_.position, view_.forward()); }

    // --- Screen canvases ----------------------------------------------------------------

    // An element's rectangle in pixels from the bottom-left, scaled about its pivot by the
    // object's scale relative to its canvas (a punch scales the drawing, not the layout).
    Rect ScreenRect(const GameObject& o, const Canvas& c, Vec2 fallbackSize) const {
        const float s = c.scaleFactor();
        Rect r;
        Vec2 pivot(0.5f);
        if (auto* rt = o.GetComponent<RectTransform>()) {
            r = rt->ScreenRect();
            pivot = rt->pivot;
        } else {
            // Without a RectTransform, the object's offset from its canvas is its position from
            // the screen's bottom left, and the rectangle is centred there.
            const Vec2 at = Vec2(o.position() - c.transform().position()) * s;
            const Vec2 sz = fallbackSize * s;
            r = Rect{at.x - sz.x / 2, at.y - sz.y / 2, sz.x, sz.y};
        }
        const Vec2 k = RelativeScale(o, c);
        // The pivot point stays fixed while the size changes around it. With x = 100, width 200,
        // pivot 0.5 and scale 1.5, the pivot lies at 200, the width becomes 300 and x becomes 50.
        const Vec2 p = r.min() + pivot * r.size();
        const Vec2 size = r.size() * k;
        return Rect{p.x - pivot.x * size.x, p.y - pivot.y * size.y, size.x, size.y};
    }

    // Dividing by the canvas's scale leaves only the scaling added below the canvas. A canvas axis
    // scaled to zero gives 1 instead of a division by zero.
    static Vec2 RelativeScale(const GameObject& o, const Canvas& c) {
        const Vec3 cs = c.transform().lossyScale();
        const Vec3 os = o.lossyScale();
        return Vec2(cs.x != 0 ? os.x / cs.x : 1, cs.y != 0 ? os.y / cs.y : 1);
    }

    Mapper ScreenMapper(Rect r) const {
        return [this, r](Vec2 uv) { return FromBottomLeft(r.min() + uv * r.size()); };
    }

    // --- World ------------------------------------------------------------------------

    bool InFront(Vec3 world) const { return Depth(world) > view_.nearClip; }
    // Check InFront before using this: perspective projection gives meaningless, mirrored
    // positions for points behind the camera.
    ImVec2 Project(Vec3 world) const {
        const Vec3 s = WorldToScreenPoint(view_, size_, world);
        return FromBottomLeft(Vec2(s));
    }
    // Pixels per world unit at a point's distance.
    float PixelsPerUnit(Vec3 world) const {
        // At this distance the view is 2 * d * tan(fov / 2) units high. With a 90 degree field of
        // view, a distance of 10 and 1080 pixels, that is 20 units, or 54 pixels per unit. The
        // near clip is the floor for d, so points at or behind the camera don't give huge or
        // negative sizes.
        const float d = std::max(Depth(world), view_.nearClip);
        return size_.y / (2 * d * std::tan(glm::radians(view_.fieldOfView) * 0.5f));
    }

    // A world rectangle given by a point function over the unit square; null when any
    // corner is behind the camera.
    std::optional<Mapper> WorldMapper(std::function<Vec3(Vec2)> at) const {
        // One hidden corner drops the whole element rather than clipping it, since the shape's
        // points would otherwise project to wrong places.
        for (Vec2 c : {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)})
            if (!InFront(at(c)))
                return std::nullopt;
        // `at` is captured by value because the mapper outlives this call.
        return Mapper([this, at](Vec2 uv) { return Project(at(uv)); });
    }

    // The place of a world element: its world canvas's rectangle, or a camera-facing
    // rectangle of `worldSize` at the object.
    std::function<Vec3(Vec2)> WorldPlace(const GameObject& o, const Canvas* c,
                                         Vec2 worldSize) const {
        // A canvas element without a RectTransform has no layout rectangle and falls through to
        // the camera-facing case.
        if (c) {
            if (auto* rt = o.GetComponent<RectTransform>()) {
                const Rect r = rt->CanvasRect();
                const Canvas* cv = c;
                return [cv, r](Vec2 uv) { return cv->CanvasToWorld(r.min() + uv * r.size()); };
            }
        }
        const Vec3 centre = o.position();
        const Vec3 s = o.lossyScale();
        // Using the camera's own right and up axes keeps the rectangle facing the viewer. The
        // object's scale still counts, but its rotation doesn't.
        const Vec3 right = view_.rotation * kRight * (worldSize.x * s.x);
        const Vec3 up = view_.rotation * kUp * (worldSize.y * s.y);
        return [centre, right, up](Vec2 uv) {
            return centre + right * (uv.x - 0.5f) + up * (uv.y - 0.5f);
        };
    }

    // --- Legible world canvases -------------------------------------------------------

    // Unclamped pixel height of a world canvas's text.
    float WorldTextPixels(const Text& t, const Canvas& c) const {
        // Pixel density is taken at the centre of the text's rectangle where it has one, as the
        // object's position may lie elsewhere.
        Vec3 at = t.gameObject().position();
        if (auto* rt = t.gameObject().GetComponent<RectTransform>())
            at = c.CanvasToWorld(rt->CanvasRect().center());
        return t.fontSize * c.worldScale * c.transform().lossyScale().y * PixelsPerUnit(at);
    }

    // A world canvas (a sign, a machine's panel) is drawn as one picture: when its smallest
    // text would fall under the legible size, the whole canvas is drawn larger about its
    // origin, boards and icons with the texts, so what fits at the designed size still fits
    // and nothing drawn apart comes to overlap. 1 for anything else.
    float Magnify(const Canvas* c) {
        if (!c || c->screenSpace())
            return 1;
        const auto it = smallestText_.find(c);
        // The factor lifts the smallest text exactly to the minimum: with 18 as the minimum and 12
        // as the smallest, it is 1.5. It never falls below 1, so a canvas that is already legible
        // isn't shrunk, and one with no noted text keeps its size.
        return it == smallestText_.end() ? 1.0f : std::max(1.0f, minText_ / it->second);
    }

    // Collects the smallest text of each world canvas, before anything is drawn.
    void NoteWorldText(const Text& t, const Canvas* c) {
        // Invisible texts are left out so that they can't enlarge a canvas for nothing.
        if (!c || c->screenSpace() || t.text.empty() || t.color.a <= 0)
            return;
        const float px = WorldTextPixels(t, *c);
        // Also keeps Magnify from dividing by zero.
        if (px <= 0)
            return;
        // The first text of a canvas inserts its height; later ones can only lower it.
        auto [it, added] = smallestText_.emplace(c, px);
        if (!added)
            it->second = std::min(it->second, px);
    }

    // `map` drawn `k` times larger about the canvas's origin on screen.
    Mapper Magnified(const Canvas* c, Mapper map) {
        const float k = Magnify(c);
        // The test for 1 must come first: a null canvas gives k = 1 and returns before `c` is
        // dereferenced. When the canvas's origin is behind the camera there is no usable point to
        // scale about, so the map stays as it is.
        if (k == 1 || !InFront(c->transform().position()))
            return map;
        const ImVec2 o = Project(c->transform().position());
        return [map = std::move(map), o, k](Vec2 uv) {
            const ImVec2 p = map(uv);
            // Moves a point away from the origin by the factor: with the origin at x = 400 and k =
            // 1.5, 420 goes to 430.
            return ImVec2(o.x + (p.x - o.x) * k, o.y + (p.y - o.y) * k);
        };
    }

    // --- Elements ---------------------------------------------------------------------

    void DrawText(const Text& t, const Canvas* c) {
        const GameObject& o = t.gameObject();
        if (c && c->screenSpace()) {
            // The zero fallback size makes a text without a RectTransform collapse to a point, so
            // each alignment anchors at the object itself.
            const Rect r = ScreenRect(o, *c, Vec2(0));
            const float px =
                std::max(t.fontSize * c->scaleFactor() * RelativeScale(o, *c).y, minText_);
            // Wrapping needs a rectangle's width. Wrapped text starts at the top-left corner and
            // ignores `alignment`, while other text is centred vertically.
            if (t.wrap && o.GetComponent<RectTransform>()) {
                PaintTextBlock(dl_, font_, t.text, px, FromBottomLeft(Vec2(r.x, r.y + r.height)),
                               r.width, t.color);
                return;
            }
            float x = r.center().x;
            if (t.alignment < 0)
                x = r.x;
            else if (t.alignment > 0)
                x = r.x + r.width;
            PaintText(dl_, font_, t.text, px, FromBottomLeft(Vec2(x, r.center().y)), t.alignment,
                      t.color);
            return;
        }
        Vec3 at = o.position();
        // Used when there is no canvas: the size follows screen height and object scale but not
        // distance. A font size of 64 on a screen 1080 high gives 36 pixels.
        float px = t.fontSize * size_.y / kReferenceHeight * o.lossyScale().y;
        ImVec2 anchor;
        if (c) {
            if (auto* rt = o.GetComponent<RectTransform>()) {
                const Rect r = rt->CanvasRect();
                at = c->CanvasToWorld(r.center());
            }
            if (!InFront(at))
                return;
            px = WorldTextPixels(t, *c) * Magnify(c);
            // The constant map ignores its argument; it sends the anchor through the same
            // enlargement as the canvas's images, so text stays in place on its board.
            anchor = Magnified(c, [this, at](Vec2) { return Project(at); })(Vec2(0));
        } else {
            if (!InFront(at))
                return;
            anchor = Project(at);
        }
        // The minimum is applied again here because text without a canvas has no magnification to
        // raise it.
        PaintText(dl_, font_, t.text, std::max(px, minText_), anchor, t.alignment, t.color);
    }

    void DrawImage(const Image& img, const Canvas* c) {
        const GameObject& o = img.gameObject();
        if (c && c->screenSpace()) {
            PaintSprite(dl_, font_, img.sprite, img.color,
                        ScreenMapper(ScreenRect(o, *c, img.size)), FillOf(img));
            return;
        }
        // World images count 100 size units as one world unit, so 200 by 50 becomes 2 by 0.5
        // before the object's scale. No mapper means a corner is behind the camera and nothing is
        // drawn.
        if (auto map = WorldMapper(WorldPlace(o, c, img.size / 100.0f)))
            PaintSprite(dl_, font_, img.sprite, img.color, Magnified(c, *map), FillOf(img));
    }

    void DrawSlider(const Slider& s, const Canvas* c) {
        const GameObject& o = s.gameObject();
        const float v = std::clamp(s.normalizedValue(), 0.0f, 1.0f);
        if (c && c->screenSpace()) {
            // A bar with round ends, however long.
            const Rect r = ScreenRect(o, *c, s.size);
            // ImGui wants the top-left and bottom-right corners, so the upper edge of the
            // bottom-left based rectangle goes into `lo`.
            const ImVec2 lo = FromBottomLeft(Vec2(r.x, r.y + r.height));
            const ImVec2 hi = FromBottomLeft(Vec2(r.x + r.width, r.y));
            const float round = r.height * 0.5f;
            dl_->AddRectFilled(lo, hi, Im(s.backColor), round);
            if (v > 0)
                dl_->AddRectFilled(lo, ImVec2(lo.x + (hi.x - lo.x) * v, hi.y), Im(s.fillColor),
                                   std::min(round, (hi.x - lo.x) * v * 0.5f));
            return;
        }
        auto world = WorldMapper(WorldPlace(o, c, s.size / 100.0f));
        if (!world)
            return;
        const std::optional<Mapper> map = Magnified(c, *world);
        // World bars are painted as polygons, since ImGui's rounded rectangles can't follow
        // perspective. The white main colour lets the tint alone set the bar's colour.
        static const Sprite bar{"square", Color(1), Color(0, 0, 0, 1), ""};
        PaintSprite(dl_, font_, &bar, s.backColor, *map, std::nullopt);
        if (v > 0)
            PaintSprite(dl_, font_, &bar, s.fillColor, *map,
                        ShapeFill{ShapeFill::Kind::Horizontal, v});
    }

    void DrawSpriteRenderer(const SpriteRenderer& sr, const Canvas* c) {
        const GameObject& o = sr.gameObject();
        const Mat4 m = o.localToWorld();
        const Vec2 sz = sr.size;
        // Runs the corners through the object's full matrix, so unlike other world elements
        // without a canvas a sprite turns with its object. Its size is in local units and isn't
        // divided by 100.
        auto map = WorldMapper([m, sz](Vec2 uv) {
            return Vec3(m * Vec4((uv.x - 0.5f) * sz.x, (uv.y - 0.5f) * sz.y, 0, 1));
        });
        if (map)
            PaintSprite(dl_, font_, sr.sprite, sr.color, Magnified(c, *map), FillOf(sr));
    }

    World& world_;
    const ViewPose& view_;
    ImDrawList* dl_;
    ImFont* font_;
    float minText_;
    Vec2 size_;
    std::vector<WorldItem> worldItems_;
    std::vector<ScreenItem> screenItems_;
    /// Per world canvas: the pixel height of its smallest text at the designed size.
    std::unordered_map<const Canvas*, float> smallestText_;
};

}  // namespace

// Sets up ImGui, its font and its OpenGL backend. The GL context must already be current, because
// shaders and the font texture are created here.
Hud::Hud(World& world) : world_(world) {
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;  // nothing of the panel's layout is saved
    io.LogFilename = nullptr;
    ImFontConfig cfg;
    cfg.OversampleH = 2;
    cfg.OversampleV = 2;
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing, which leads to
    // the built-in font.
    if (std::filesystem::exists(kFontPath, ec))
        font_ = io.Fonts->AddFontFromFileTTF(kFontPath, kFontPixels, &cfg,
                                             io.Fonts->GetGlyphRangesDefault());
    if (!font_) {
        std::fprintf(stderr,
                     "hud: font %s is missing (package fonts-dejavu-core); using the "
                     "built-in font\n",
                     kFontPath);
        ImFontConfig small;
        // Rasterised at the same size as the file font, so Draw's scale of minText / kFontPixels
        // fits either one.
        small.SizePixels = kFontPixels;
        font_ = io.Fonts->AddFontDefault(&small);
    }
    ImGui::StyleColorsDark();
#ifdef __EMSCRIPTEN__
    ImGui_ImplOpenGL3_Init("#version 300 es");
#else
    ImGui_ImplOpenGL3_Init("#version 330 core");
#endif
    // The atlas lives on in the GL texture; ImGui's own two copies of it (one byte and four
    // bytes a pixel) would stay resident for nothing.
    ImGui_ImplOpenGL3_CreateDeviceObjects();
    // Must follow CreateDeviceObjects, which uploads the atlas from the data freed here.
    io.Fonts->ClearTexData();
}

Hud::~Hud() {
    // The backend keeps its state in the current ImGui context, so that context is selected first
    // and destroyed only after the backend has shut down. The GL context must still be current.
    ImGui::SetCurrentContext(context_);
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(context_);
}

void Hud::Draw(const ViewPose& view, const FrameStats& stats, float textScale) {
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // At least one pixel, so a screen without a size doesn't give ImGui an empty display.
    const float w = static_cast<float>(std::max(1, world_.screenWidth));
    const float h = static_cast<float>(std::max(1, world_.screenHeight));
    io.DisplaySize = ImVec2(w, h);
    io.DisplayFramebufferScale = ImVec2(1, 1);
    // ImGui needs a positive time step, so a frame without a measured time counts as 1/60 second.
    io.DeltaTime = stats.frameTime > 0 ? stats.frameTime : 1.0f / 60.0f;
    // A text scale below 1 has no effect. The global scale brings the 64-pixel font down to the
    // minimum size for the panel: 18 / 64 is about 0.28, and a text scale of 2 gives 36 / 64.
    // Painter passes its own pixel sizes instead.
    const float minText = kMinTextPixels * std::max(1.0f, textScale);
    io.FontGlobalScale = minText / kFontPixels;
    if (const Input* in = world_.FindSystem<Input>()) {
        const Vec3 p = in->mousePosition();
        // Input measures y from the bottom and ImGui from the top. This must be set before
        // NewFrame, which works out what the pointer is over.
        io.MousePos = ImVec2(p.x, h - p.y);
        io.MouseDown[0] = in->GetMouseButton(0);
    }
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();

    // The background list lies behind all ImGui windows, so the debug panel covers the HUD. It is
    // only valid between NewFrame and Render.
    Painter(world_, view, ImGui::GetBackgroundDrawList(), font_, minText).Run();

    DebugPanel* panel = world_.FindSystem<DebugPanel>();
    if (panel && panel->visible()) {
        // Sets only the starting place, so the panel can be dragged afterwards.
        ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowBgAlpha(0.8f);
        if (ImGui::Begin("Debug", nullptr, ImGuiWindowFlags_AlwaysAutoResize)) {
            const float ms = stats.frameTime * 1000;
            ImGui::Text("Frame %.1f ms of work, %.1f ms apart (%.0f fps)", stats.workTime * 1000,
                        ms, ms > 0 ? 1000 / ms : 0);
            ImGui::Text("Draw calls %d (+%d shadow)", stats.drawCalls, stats.shadowDrawCalls);
            ImGui::Text("Triangles %llu in %zu instances",
                        static_cast<unsigned long long>(stats.triangles), stats.instances);
            if (stats.pieces > 0)
                ImGui::Text("Shadow map read in %zu of %zu pieces", stats.shadedPieces,
                            stats.pieces);
            PanelWriter writer;
            panel->Write(writer);
        }
        // Needed even when Begin returns false for a collapsed window, or ImGui's window stack
        // gets out of step.
        ImGui::End();
    }
    ImGui::Render();
    // Refreshed on each Draw, so a reader between frames sees whether the pointer was on the panel
    // in the last one drawn.
    wantsPointer_ = io.WantCaptureMouse;
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace tw
