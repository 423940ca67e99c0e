#include "sdl/SdlRenderer.h"

#include <algorithm>
#include <cmath>

#include <SDL.h>

#include "core/Log.h"
#include "engine/Camera.h"
#include "engine/MeshRenderer.h"
#include "engine/Transform.h"
#include "sdl/SdlText.h"

namespace pillars {
namespace {

// Text pictures unused for this many frames are let go.
constexpr std::uint64_t kTextKeepFrames = 120;
// Lines a text is broken into keep this part of its rectangle's height
// clear above and below them: filled to its edges, they ran into the
// rounded corners of the faces under them.
constexpr float kWrappedMargin = 0.1f;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

SDL_Color toSdl(Color c) {
    auto byte = [](float v) {
        return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
    };
    return {byte(c.r), byte(c.g), byte(c.b), byte(c.a)};
}

Vec2 applyMotion(Vec2 p, const Motion& m) {
    Vec2 s{p.x * m.scale.x, p.y * m.scale.y};
    if (m.rotation != 0.0f) {
        float c = std::cos(m.rotation * kDegreesToRadians);
        float n = std::sin(m.rotation * kDegreesToRadians);
        s = {s.x * c - s.y * n, s.x * n + s.y * c};
    }
    return s + m.offset;
}

}  // namespace

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, const std::string& fontFile, float aspect)
    : renderer_(renderer), aspect_(aspect), painter_(std::make_unique<TextPainter>(fontFile)) {
    SDL_RendererInfo info{};
    software_ = SDL_GetRendererInfo(renderer_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    PixelImage white(1, 1);
    std::fill(white.rgba.begin(), white.rgba.end(), std::uint8_t{255});
    white_ = upload(white);
    updateGameArea();
}

SdlRenderer::~SdlRenderer() {
    for (auto& [name, t] : textures_) {
        SDL_DestroyTexture(t.texture);
    }
    for (auto& [key, t] : texts_) {
        SDL_DestroyTexture(t.texture);
    }
    if (white_ != nullptr) {
        SDL_DestroyTexture(white_);
    }
}

SDL_Texture* SdlRenderer::upload(const PixelImage& image) {
    if (image.width <= 0 || image.height <= 0) {
        return nullptr;
    }
    SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                                       image.width, image.height);
    if (t == nullptr) {
        log::error(std::string("a picture could not be made: ") + SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, image.rgba.data(), image.width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

void SdlRenderer::addTexture(const std::string& name, const PixelImage& image, TextureStyle style) {
    SDL_Texture* t = upload(image);
    if (t == nullptr) {
        return;
    }
    auto [it, added] = textures_.try_emplace(name);
    if (!added) {
        SDL_DestroyTexture(it->second.texture);
    }
    it->second = {t, image.width, image.height, style};
}

const SdlRenderer::Texture* SdlRenderer::texture(std::string_view name) {
    std::string key(name);
    auto it = textures_.find(key);
    if (it == textures_.end() && source_ && !key.empty() && source_(key)) {
        it = textures_.find(key);
    }
    if (it != textures_.end()) {
        return &it->second;
    }
    // Said once per name: a missing picture is drawn as a plain shape.
    if (!name.empty() &&
        std::find(missingLogged_.begin(), missingLogged_.end(), name) == missingLogged_.end()) {
        missingLogged_.emplace_back(name);
        log::error("no picture named " + std::string(name));
    }
    return nullptr;
}

PixelRect SdlRenderer::updateGameArea() {
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    area_ = letterbox(w, h, aspect_);
    return area_;
}

void SdlRenderer::render(const FrameView& view) {
    if (!drawing_) {
        return;
    }
    lastView_ = &view;
    updateGameArea();
    quads_ = 0;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 10, 10, 16, 255);
    SDL_RenderClear(renderer_);
    SDL_Rect clip{static_cast<int>(area_.x), static_cast<int>(area_.y), static_cast<int>(area_.w),
                  static_cast<int>(area_.h)};
    SDL_RenderSetClipRect(renderer_, &clip);
    // The game area's ground colour, the same pixels either way. SDL's own
    // software renderer fills a rectangle far faster than it draws one as
    // a textured quad; a GL one (on a machine without a GPU, Mesa's
    // llvmpipe) compiles a shader for a solid fill the first time it meets
    // one, a few milliseconds of the first frame, where the quad draws with
    // the pictures' own.
    if (software_) {
        SDL_SetRenderDrawColor(renderer_, 40, 44, 70, 255);
        SDL_RenderFillRect(renderer_, &clip);
    } else {
        rect(white_,
             {static_cast<float>(clip.x), static_cast<float>(clip.y), static_cast<float>(clip.w),
              static_cast<float>(clip.h)},
             0, 0, 1, 1, Color{40.0f / 255.0f, 44.0f / 255.0f, 70.0f / 255.0f, 1.0f});
    }

    for (const UiDraw& d : view.ui) {
        if (d.behindWorld) {
            drawUi(d);
        }
    }
    drawWorld(view);
    for (const UiDraw& d : view.ui) {
        if (!d.behindWorld) {
            drawUi(d);
        }
    }
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (statsVisible_) {
        drawStats();
    }
    if (captureWanted_) {
        captureWanted_ = false;
        PixelImage shot(clip.w, clip.h);
        if (SDL_RenderReadPixels(renderer_, &clip, SDL_PIXELFORMAT_RGBA32, shot.rgba.data(), clip.w * 4) ==
            0) {
            capture_ = std::move(shot);
        } else {
            log::error(std::string("the frame could not be read back: ") + SDL_GetError());
        }
    }
    drawToast();
    if (presenting_) {
        SDL_RenderPresent(renderer_);
    }
    ++framesDrawn_;
    quadsLastFrame_ = quads_;
    if (framesDrawn_ % kTextKeepFrames == 0) {
        dropUnusedTexts();
    }
}

bool SdlRenderer::captureLastFrame() {
    if (lastView_ == nullptr) {
        return false;
    }
    const bool presenting = presenting_;
    const bool drawing = drawing_;
    presenting_ = false;
    drawing_ = true;
    captureWanted_ = true;
    render(*lastView_);
    presenting_ = presenting;
    drawing_ = drawing;
    return capture_.has_value();
}

std::optional<PixelImage> SdlRenderer::takeCapture() {
    std::optional<PixelImage> out = std::move(capture_);
    capture_.reset();
    return out;
}

void SdlRenderer::drawWorld(const FrameView& view) {
    if (view.camera == nullptr) {
        return;
    }
    ViewTransform camera;
    camera.center = view.camera->transform().position().xy() + view.cameraMotion.offset;
    camera.halfHeight = view.camera->orthographicSize();
    camera.aspect = area_.h > 0.0f ? area_.w / area_.h : aspect_;

    std::size_t strip = 0;
    for (std::size_t i = 0; i <= view.sprites.size(); ++i) {
        while (strip < view.strips.size() && view.strips[strip].drawBefore <= i) {
            drawStrip(*view.strips[strip].strip, camera);
            ++strip;
        }
        if (i < view.sprites.size()) {
            static const Motion still;
            const Motion& m = i < view.spriteMotions.size() ? view.spriteMotions[i] : still;
            drawSprite(*view.sprites[i], m, camera);
        }
    }
}

void SdlRenderer::drawSprite(const Sprite& sprite, const Motion& motion, const ViewTransform& camera) {
    const Texture* t = texture(sprite.image());
    Vec2 size = sprite.size();
    Vec2 pivot = sprite.pivot();
    float left = -pivot.x * size.x;
    float bottom = -pivot.y * size.y;
    const Vec2 local[4] = {
        {left, bottom}, {left + size.x, bottom}, {left + size.x, bottom + size.y}, {left, bottom + size.y}};
    const Transform& tr = sprite.transform();
    Vec2 corners[4];
    for (int k = 0; k < 4; ++k) {
        Vec2 p = applyMotion(local[k], motion);
        corners[k] = worldToPixels(tr.transformPoint({p.x, p.y, 0.0f}).xy(), camera, area_);
    }
    static const Vec2 uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    quad(t != nullptr ? t->texture : white_, corners, uv, sprite.color());
}

void SdlRenderer::drawStrip(const MeshRenderer& strip, const ViewTransform& camera) {
    const Texture* t = texture(strip.image());
    Vec2 tile = strip.tileSize();
    if (tile.x <= 0.0f || tile.y <= 0.0f) {
        return;
    }
    Vec3 at = strip.transform().position();
    float left = viewLeft(camera);
    float right = viewRight(camera);
    float shift = strip.material().textureOffset(strip.offsetProperty()).x;
    double uStart = static_cast<double>((left - at.x) / tile.x) + shift;
    double uEnd = static_cast<double>((right - at.x) / tile.x) + shift;
    SDL_Texture* tex = t != nullptr ? t->texture : white_;
    // One quad per repeat of the picture across the view.
    for (double k = std::floor(uStart); k < uEnd; k += 1.0) {
        double u0 = std::max(uStart, k);
        double u1 = std::min(uEnd, k + 1.0);
        float x0 = left + static_cast<float>(u0 - uStart) * tile.x;
        float x1 = left + static_cast<float>(u1 - uStart) * tile.x;
        Vec2 topLeft = worldToPixels({x0, at.y + tile.y}, camera, area_);
        Vec2 bottomRight = worldToPixels({x1, at.y}, camera, area_);
        rect(tex, {topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y},
             static_cast<float>(u0 - k), 0.0f, static_cast<float>(u1 - k), 1.0f, Color{});
    }
}

void SdlRenderer::quad(SDL_Texture* tex, const Vec2 corners[4], const Vec2 uv[4], Color tint) {
    SDL_Color c = toSdl(tint);
    SDL_Vertex v[4];
    for (int k = 0; k < 4; ++k) {
        v[k].position = {corners[k].x, corners[k].y};
        v[k].color = c;
        v[k].tex_coord = {uv[k].x, uv[k].y};
    }
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, tex, v, 4, indices, 6);
    ++quads_;
    if (recording_ != nullptr) {
        QuadRecord r;
        r.texture = tex;
        std::copy(corners, corners + 4, r.corners);
        std::copy(uv, uv + 4, r.uv);
        r.tint = tint;
        recording_->push_back(r);
    }
}

void SdlRenderer::rect(SDL_Texture* tex, PixelRect dst, float u0, float v0, float u1, float v1, Color tint) {
    if (dst.w <= 0.0f || dst.h <= 0.0f) {
        return;
    }
    const Vec2 corners[4] = {
        {dst.x, dst.y + dst.h}, {dst.x + dst.w, dst.y + dst.h}, {dst.x + dst.w, dst.y}, {dst.x, dst.y}};
    const Vec2 uv[4] = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
    quad(tex, corners, uv, tint);
}

void SdlRenderer::drawPicture(const Texture& t, PixelRect dst, Color tint) {
    const TextureStyle& s = t.style;
    auto w = static_cast<float>(t.width);
    auto h = static_cast<float>(t.height);
    if (s.keepAspect) {
        float k = std::min(dst.w / w, dst.h / h);
        PixelRect fit{dst.x + (dst.w - w * k) / 2.0f, dst.y + (dst.h - h * k) / 2.0f, w * k, h * k};
        rect(t.texture, fit, 0, 0, 1, 1, tint);
        return;
    }
    if (s.left + s.right == 0 && s.top + s.bottom == 0) {
        rect(t.texture, dst, 0, 0, 1, 1, tint);
        return;
    }
    // Edge sizes on screen: caps follow the height; panel corners follow the
    // game area's scale. Either way they never overlap.
    float k = s.top + s.bottom == 0 ? dst.h / h : (artHeight_ > 0.0f ? area_.h / artHeight_ : 1.0f);
    float lr = static_cast<float>(s.left + s.right);
    float tb = static_cast<float>(s.top + s.bottom);
    if (lr > 0.0f) {
        k = std::min(k, dst.w / lr);
    }
    if (tb > 0.0f) {
        k = std::min(k, dst.h / tb);
    }
    const float xs[4] = {dst.x, dst.x + static_cast<float>(s.left) * k,
                         dst.x + dst.w - static_cast<float>(s.right) * k, dst.x + dst.w};
    const float us[4] = {0.0f, static_cast<float>(s.left) / w, 1.0f - static_cast<float>(s.right) / w, 1.0f};
    float ys[4] = {dst.y, dst.y, dst.y + dst.h, dst.y + dst.h};
    float vs[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    int rows = 1;
    int firstRow = 1;
    if (tb > 0.0f) {
        ys[1] = dst.y + static_cast<float>(s.top) * k;
        ys[2] = dst.y + dst.h - static_cast<float>(s.bottom) * k;
        vs[1] = static_cast<float>(s.top) / h;
        vs[2] = 1.0f - static_cast<float>(s.bottom) / h;
        rows = 3;
        firstRow = 0;
    }
    for (int r = firstRow; r < firstRow + rows; ++r) {
        float y0 = rows == 1 ? dst.y : ys[r];
        float y1 = rows == 1 ? dst.y + dst.h : ys[r + 1];
        float v0 = rows == 1 ? 0.0f : vs[r];
        float v1 = rows == 1 ? 1.0f : vs[r + 1];
        for (int c = 0; c < 3; ++c) {
            rect(t.texture, {xs[c], y0, xs[c + 1] - xs[c], y1 - y0}, us[c], v0, us[c + 1], v1, tint);
        }
    }
}

void SdlRenderer::drawUi(const UiDraw& d) {
    if (d.kind == UiDraw::Kind::Text) {
        drawText(d);
        return;
    }
    if (d.image.empty()) {
        return;
    }
    PixelRect dst = screenRectToPixels(d.rect, area_);
    Color tint = d.kind == UiDraw::Kind::Button ? Color{} : d.color;
    if (d.kind == UiDraw::Kind::Button && !d.interactable) {
        // Muted, yet light enough that its dark caption still reads.
        tint = {0.78f, 0.78f, 0.85f, 1.0f};
    }
    if (const Texture* t = texture(d.image)) {
        drawPicture(*t, dst, tint);
    } else {
        rect(white_, dst, 0, 0, 1, 1, tint);
    }
    if (d.focused) {
        drawFocusRing(dst);
    }
}

void SdlRenderer::drawFocusRing(PixelRect around) {
    // A bright band with a dark edge outside it, so that it reads on the
    // light panels and on the dark skies alike.
    float band = std::max(2.0f, std::round(area_.h * 0.005f));
    auto frame = [this](PixelRect r, float width, Color colour) {
        rect(white_, {r.x - width, r.y - width, r.w + 2 * width, width}, 0, 0, 1, 1, colour);
        rect(white_, {r.x - width, r.y + r.h, r.w + 2 * width, width}, 0, 0, 1, 1, colour);
        rect(white_, {r.x - width, r.y, width, r.h}, 0, 0, 1, 1, colour);
        rect(white_, {r.x + r.w, r.y, width, r.h}, 0, 0, 1, 1, colour);
    };
    PixelRect inner{around.x - band, around.y - band, around.w + 2 * band, around.h + 2 * band};
    frame(around, band, {1.0f, 0.85f, 0.2f, 1.0f});
    frame(inner, std::max(1.0f, band / 2), {0.05f, 0.05f, 0.1f, 0.9f});
}

SdlRenderer::CachedText* SdlRenderer::text(std::string_view value, int pixelSize, int maxWidth) {
    textKey_.assign(value);
    textKey_ += '\x1f';
    textKey_ += std::to_string(pixelSize);
    textKey_ += '\x1f';
    textKey_ += std::to_string(maxWidth);
    auto it = texts_.find(textKey_);
    if (it == texts_.end()) {
        if (textsMade_ != nullptr) {
            textsMade_->push_back({std::string(value), pixelSize, maxWidth});
        }
        PixelImage picture = painter_->paint(value, pixelSize, maxWidth);
        CachedText made{upload(picture), picture.width, picture.height, 0, 0, picture.height};
        auto rowShows = [&picture](int y) {
            for (int x = 0; x < picture.width; ++x) {
                if (picture.pixel(x, y)[3] != 0) {
                    return true;
                }
            }
            return false;
        };
        while (made.inkTop < made.inkEnd && !rowShows(made.inkTop)) {
            ++made.inkTop;
        }
        while (made.inkEnd > made.inkTop && !rowShows(made.inkEnd - 1)) {
            --made.inkEnd;
        }
        if (made.inkTop == made.inkEnd) {
            made.inkTop = 0;
            made.inkEnd = picture.height;
        }
        if (made.texture == nullptr) {
            return nullptr;
        }
        it = texts_.emplace(textKey_, made).first;
    }
    it->second.lastUsed = framesDrawn_;
    return &it->second;
}

void SdlRenderer::dropUnusedTexts() {
    for (auto it = texts_.begin(); it != texts_.end();) {
        if (it->second.lastUsed + kTextKeepFrames < framesDrawn_) {
            SDL_DestroyTexture(it->second.texture);
            it = texts_.erase(it);
        } else {
            ++it;
        }
    }
}

void SdlRenderer::drawText(const UiDraw& d) {
    if (d.text.empty() || d.color.a <= 0.0f) {
        return;
    }
    if (std::optional<UiDraw> plate = backingOf(d)) {
        drawUi(*plate);
    }
    PixelRect box = screenRectToPixels(d.rect, area_);
    int pixelSize = std::max(4, static_cast<int>(std::lround(d.textSize * area_.h)));
    CachedText* t = text(d.text, pixelSize, 0);
    if (t == nullptr) {
        return;
    }
    // The scale that fits a picture's letters, their edge included, inside
    // the rectangle: no text is drawn larger than its size.
    auto fit = [&box](const CachedText& c, float height) {
        return std::min({1.0f, box.w / static_cast<float>(c.width),
                         height / static_cast<float>(std::max(1, c.inkEnd - c.inkTop))});
    };
    float k = fit(*t, box.h);
    // Too wide for one line: broken into lines at the rectangle's width
    // when those fit with larger letters than the one line drawn smaller.
    if (static_cast<float>(t->width) > box.w) {
        if (CachedText* wrapped = text(d.text, pixelSize, static_cast<int>(box.w))) {
            if (float kWrapped = fit(*wrapped, box.h * (1.0f - 2.0f * kWrappedMargin)); kWrapped > k) {
                t = wrapped;
                k = kWrapped;
            }
        }
    }
    auto w = static_cast<float>(t->width);
    auto h = static_cast<float>(t->height);
    // The line's box centred, moved where that would put letters outside.
    float y = std::min(box.y + (box.h - h * k) / 2.0f, box.y + box.h - static_cast<float>(t->inkEnd) * k);
    y = std::max(y, box.y - static_cast<float>(t->inkTop) * k);
    PixelRect dst{box.x + (box.w - w * k) / 2.0f, y, w * k, h * k};
    // Whole pixels keep the letters crisp when drawn at their own size.
    if (k == 1.0f) {
        dst.x = std::round(dst.x);
        dst.y = std::round(dst.y);
    }
    rect(t->texture, dst, 0, 0, 1, 1, d.color);
}

void SdlRenderer::drawStats() {
    if (statsText_.empty()) {
        return;
    }
    int pixelSize = std::max(12, static_cast<int>(area_.h * 0.022f));
    CachedText* t = text(statsText_, pixelSize, 0);
    if (t == nullptr) {
        return;
    }
    PixelRect dst{area_.x + 6.0f, area_.y + 6.0f, static_cast<float>(t->width),
                  static_cast<float>(t->height)};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 150);
    SDL_FRect back{dst.x - 4.0f, dst.y - 2.0f, dst.w + 8.0f, dst.h + 4.0f};
    SDL_RenderFillRectF(renderer_, &back);
    rect(t->texture, dst, 0, 0, 1, 1, Color{0.7f, 1.0f, 0.7f, 1.0f});
}

void SdlRenderer::drawToast() {
    if (toast_.empty() || area_.w <= 0.0f) {
        return;
    }
    int pixelSize = std::max(12, static_cast<int>(area_.h * 0.024f));
    CachedText* t = text(toast_, pixelSize, static_cast<int>(area_.w * 0.86f));
    if (t == nullptr) {
        return;
    }
    PixelRect dst{area_.x + (area_.w - static_cast<float>(t->width)) / 2.0f, area_.y + area_.h * 0.80f,
                  static_cast<float>(t->width), static_cast<float>(t->height)};
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 190);
    const float pad = static_cast<float>(pixelSize) * 0.5f;
    SDL_FRect back{dst.x - pad, dst.y - pad * 0.6f, dst.w + 2.0f * pad, dst.h + 1.2f * pad};
    SDL_RenderFillRectF(renderer_, &back);
    rect(t->texture, dst, 0, 0, 1, 1, Color{1.0f, 1.0f, 1.0f, 1.0f});
}

}  // namespace pillars
