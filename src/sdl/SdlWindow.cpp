#include "sdl/SdlWindow.h"

#include <SDL.h>

#include "core/Log.h"

namespace pillars {

void leaveQuitSignalsToTheGame() { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }
namespace {

constexpr int kMouse = 1;
constexpr int kFinger = 2;
constexpr int kSpace = 4;

bool isBackKey(SDL_Keycode key) { return key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK; }

}  // namespace

void SdlEventMapper::setGeometry(Vec2 windowSize, Vec2 drawableSize, PixelRect area) {
    windowSize_ = windowSize;
    drawableSize_ = drawableSize;
    area_ = area;
}

Vec2 SdlEventMapper::toScreen(Vec2 pixels) const { return pixelsToScreenPoint(pixels, area_); }

std::optional<SdlEventMapper::Mapped> SdlEventMapper::primary(bool down, Vec2 position, int source) {
    lastPosition_ = position;
    int before = held_;
    held_ = down ? held_ | source : held_ & ~source;
    if (down && before == 0) {
        return Mapped{InputEvent::PrimaryDown, position};
    }
    if (!down && before != 0 && held_ == 0) {
        return Mapped{InputEvent::PrimaryUp, position};
    }
    return std::nullopt;
}

std::optional<SdlEventMapper::Mapped> SdlEventMapper::map(const SDL_Event& e) {
    // Mouse coordinates are in window units; a high-DPI drawable has more
    // pixels than that.
    auto fromWindow = [this](float x, float y) {
        float sx = windowSize_.x > 0.0f ? drawableSize_.x / windowSize_.x : 1.0f;
        float sy = windowSize_.y > 0.0f ? drawableSize_.y / windowSize_.y : 1.0f;
        return toScreen({x * sx, y * sy});
    };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches also arrive as mouse events; the finger events count.
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) {
                return std::nullopt;
            }
            return primary(e.type == SDL_MOUSEBUTTONDOWN,
                           fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                           kMouse);
        case SDL_FINGERDOWN:
            if (finger_.has_value()) {
                return std::nullopt;
            }
            finger_ = e.tfinger.fingerId;
            return primary(true, toScreen({e.tfinger.x * drawableSize_.x, e.tfinger.y * drawableSize_.y}),
                           kFinger);
        case SDL_FINGERUP:
            if (!finger_.has_value() || *finger_ != e.tfinger.fingerId) {
                return std::nullopt;
            }
            finger_.reset();
            return primary(false, toScreen({e.tfinger.x * drawableSize_.x, e.tfinger.y * drawableSize_.y}),
                           kFinger);
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            if (e.key.repeat != 0) {
                return std::nullopt;
            }
            if (e.key.keysym.sym == SDLK_SPACE) {
                return primary(down, lastPosition_, kSpace);
            }
            if (isBackKey(e.key.keysym.sym)) {
                // Either back key held counts once.
                if (down == backHeld_) {
                    return std::nullopt;
                }
                backHeld_ = down;
                return Mapped{down ? InputEvent::BackDown : InputEvent::BackUp, lastPosition_};
            }
            return std::nullopt;
        }
        default:
            return std::nullopt;
    }
}

SdlWindow::SdlWindow(const WindowOptions& options, float aspect) : aspect_(aspect) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        throw WindowError(std::string("no video: ") + SDL_GetError());
    }
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options.width, options.height, flags);
    if (window_ == nullptr) {
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw WindowError("no window: " + why);
    }
    SDL_SetWindowMinimumSize(window_, 180, 320);
    Uint32 vsync = options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    if (!options.software) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | vsync);
    }
    if (renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ == nullptr) {
        std::string why = SDL_GetError();
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw WindowError("no renderer: " + why);
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_, &info);
    rendererName_ = info.name != nullptr ? info.name : "?";
    software_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    SDL_EventState(SDL_DROPFILE, SDL_DISABLE);
    updateGeometry();
}

SdlWindow::~SdlWindow() {
    if (renderer_ != nullptr) {
        SDL_DestroyRenderer(renderer_);
    }
    if (window_ != nullptr) {
        SDL_DestroyWindow(window_);
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

PixelRect SdlWindow::gameArea() const { return area_; }

void SdlWindow::updateGeometry() {
    int ww = 0;
    int wh = 0;
    int dw = 0;
    int dh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(renderer_, &dw, &dh);
    PixelRect before = area_;
    area_ = letterbox(dw, dh, aspect_);
    mapper_.setGeometry({static_cast<float>(ww), static_cast<float>(wh)},
                        {static_cast<float>(dw), static_cast<float>(dh)}, area_);
    if (!(before == area_) && onResize_) {
        onResize_(area_);
    }
}

void SdlWindow::toggleFullscreen() {
    fullscreen_ = !fullscreen_;
    if (SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log::error(std::string("full screen could not be switched: ") + SDL_GetError());
        fullscreen_ = !fullscreen_;
    }
    updateGeometry();
}

void SdlWindow::poll(Input& input, std::uint64_t /*frame*/) {
    SDL_Event e;
    while (SDL_PollEvent(&e) != 0) {
        switch (e.type) {
            case SDL_QUIT:
                closeRequested_ = true;
                continue;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                    e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    if (onFocusLost_) {
                        onFocusLost_();
                    }
                } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                           e.window.event == SDL_WINDOWEVENT_RESIZED) {
                    updateGeometry();
                } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    closeRequested_ = true;
                }
                continue;
            case SDL_APP_WILLENTERBACKGROUND:
                if (onFocusLost_) {
                    onFocusLost_();
                }
                continue;
            case SDL_KEYDOWN:
                if (e.key.repeat == 0) {
                    if (e.key.keysym.sym == SDLK_F11) {
                        toggleFullscreen();
                        continue;
                    }
                    if (e.key.keysym.sym == SDLK_F3 && onKey_) {
                        onKey_(WindowKey::Stats);
                        continue;
                    }
                    if (e.key.keysym.sym == SDLK_F12 && onKey_) {
                        onKey_(WindowKey::Screenshot);
                        continue;
                    }
                }
                break;
            default:
                break;
        }
        if (auto m = mapper_.map(e)) {
            input.push(m->event, m->position);
        }
    }
}

}  // namespace pillars
