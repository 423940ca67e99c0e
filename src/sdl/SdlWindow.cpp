#include "sdl/SdlWindow.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include <SDL.h>

#include "core/Log.h"

namespace pillars {

void leaveQuitSignalsToTheGame() { SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1"); }
namespace {

constexpr int kMouse = 1;
constexpr int kFinger = 2;

// Pads' holders are told apart from keys' by this bit; their codes by 256.
constexpr std::int64_t kPadSource = std::int64_t{1} << 40;
constexpr int kPadCode = 256;
// Stick directions hold the d-pad's buttons under their own holder ids.
constexpr int kStickHolder = 200;
constexpr int kStickPress = 16000;
constexpr int kStickRelease = 8000;

std::optional<Key> keyOf(SDL_Keycode key) {
    switch (key) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            return Key::Return;
        case SDLK_SPACE:
            return Key::Space;
        case SDLK_ESCAPE:
            return Key::Escape;
        case SDLK_BACKSPACE:
            return Key::Backspace;
        case SDLK_TAB:
            return Key::Tab;
        case SDLK_UP:
            return Key::Up;
        case SDLK_DOWN:
            return Key::Down;
        case SDLK_LEFT:
            return Key::Left;
        case SDLK_RIGHT:
            return Key::Right;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT:
            return Key::Shift;
        default:
            return std::nullopt;
    }
}

std::optional<PadButton> padButtonOf(int button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A:
            return PadButton::A;
        case SDL_CONTROLLER_BUTTON_B:
            return PadButton::B;
        case SDL_CONTROLLER_BUTTON_X:
            return PadButton::X;
        case SDL_CONTROLLER_BUTTON_Y:
            return PadButton::Y;
        case SDL_CONTROLLER_BUTTON_BACK:
            return PadButton::Back;
        case SDL_CONTROLLER_BUTTON_GUIDE:
            return PadButton::Guide;
        case SDL_CONTROLLER_BUTTON_START:
            return PadButton::Start;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK:
            return PadButton::LeftStick;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
            return PadButton::RightStick;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
            return PadButton::LeftShoulder;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
            return PadButton::RightShoulder;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return PadButton::DpUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return PadButton::DpDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return PadButton::DpLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return PadButton::DpRight;
        default:
            return std::nullopt;
    }
}

std::int64_t padHolder(std::int32_t pad, int what) {
    return kPadSource | (static_cast<std::int64_t>(static_cast<std::uint32_t>(pad)) << 8) | what;
}

std::uint8_t code(PadButton b) { return static_cast<std::uint8_t>(b); }

std::string padName(SDL_GameController* pad) {
    const char* name = SDL_GameControllerName(pad);
    return name != nullptr ? name : "a game controller";
}

// In a browser the page's canvas is the display: SDL's own driver for it,
// at the size the page gives the canvas.
#if defined(__EMSCRIPTEN__)
constexpr bool kDesktop = false;
#else
constexpr bool kDesktop = true;
#endif

constexpr int kMinimumWidth = 180;
constexpr int kMinimumHeight = 320;

DisplayArea usableArea(int display) {
    SDL_Rect r{};
    if (SDL_GetDisplayUsableBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0) {
        if (SDL_GetDisplayBounds(display, &r) != 0) {
            return {0, 0, 0, 0};
        }
    }
    return {r.x, r.y, r.w, r.h};
}

// The display a remembered place mostly lay on: the one holding its
// centre, else the first.
int displayHolding(const WindowPlace& place) {
    SDL_Point centre{place.x + place.width / 2, place.y + place.height / 2};
    for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(i, &bounds) == 0 && SDL_PointInRect(&centre, &bounds) == SDL_TRUE) {
            return i;
        }
    }
    return 0;
}

std::string describe(const WindowPlace& p) {
    return std::to_string(p.width) + "x" + std::to_string(p.height) + " at " + std::to_string(p.x) + "," +
           std::to_string(p.y);
}

// Where the window opens, and a log line saying why.
WindowPlace openingPlace(const WindowOptions& options, float aspect) {
    if (!options.fitDisplay || !kDesktop) {
        return {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height};
    }
    const int display = options.remembered ? displayHolding(*options.remembered) : 0;
    const DisplayArea area = usableArea(display);
    if (area.width <= 0) {
        // No display to measure: SDL's own choice of place, at the old size.
        return {SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width, options.height};
    }
    const WindowPlace place =
        options.remembered ? clampWindow(*options.remembered, area) : fitWindow(area, aspect, kMinimumHeight);
    log::line("window: " + describe(place) + (options.remembered ? " (as left last time)" : "") +
              ", in a usable area of " + describe(area));
    return place;
}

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
        return Mapped{InputEvent::PrimaryDown, position, 0};
    }
    if (!down && before != 0 && held_ == 0) {
        return Mapped{InputEvent::PrimaryUp, position, 0};
    }
    return std::nullopt;
}

void SdlEventMapper::hold(std::int64_t source, std::uint8_t gameCode, bool isPad, bool down,
                          std::vector<Mapped>& out) {
    int value = gameCode + (isPad ? kPadCode : 0);
    auto heldElsewhere = [&] {
        return std::any_of(holders_.begin(), holders_.end(),
                           [&](const auto& h) { return h.second == value; });
    };
    if (down) {
        if (holders_.contains(source)) {
            return;
        }
        bool already = heldElsewhere();
        holders_[source] = value;
        if (already) {
            return;
        }
    } else {
        if (holders_.erase(source) == 0 || heldElsewhere()) {
            return;
        }
    }
    InputEvent event = isPad ? (down ? InputEvent::PadDown : InputEvent::PadUp)
                             : (down ? InputEvent::KeyDown : InputEvent::KeyUp);
    out.push_back(Mapped{event, lastPosition_, gameCode});
}

void SdlEventMapper::stick(std::int32_t pad, int axis, int value, std::vector<Mapped>& out) {
    bool across = axis == SDL_CONTROLLER_AXIS_LEFTX;
    if (!across && axis != SDL_CONTROLLER_AXIS_LEFTY) {
        return;
    }
    // The stick's y grows downwards.
    PadButton negative = across ? PadButton::DpLeft : PadButton::DpUp;
    PadButton positive = across ? PadButton::DpRight : PadButton::DpDown;
    std::int64_t negHolder = padHolder(pad, kStickHolder + code(negative));
    std::int64_t posHolder = padHolder(pad, kStickHolder + code(positive));
    // Pressed well over, let go near the middle: a stick resting at the
    // edge of a press does not chatter.
    if (value < 0 || std::abs(value) < kStickRelease) {
        hold(posHolder, code(positive), true, false, out);
    }
    if (value > 0 || std::abs(value) < kStickRelease) {
        hold(negHolder, code(negative), true, false, out);
    }
    if (value <= -kStickPress) {
        hold(negHolder, code(negative), true, true, out);
    } else if (value >= kStickPress) {
        hold(posHolder, code(positive), true, true, out);
    }
}

void SdlEventMapper::releaseAll(std::vector<Mapped>& out) {
    while (!holders_.empty()) {
        auto [source, value] = *holders_.begin();
        bool isPad = value >= kPadCode;
        hold(source, static_cast<std::uint8_t>(value - (isPad ? kPadCode : 0)), isPad, false, out);
    }
}

void SdlEventMapper::releasePad(std::int32_t pad, std::vector<Mapped>& out) {
    std::int64_t first = padHolder(pad, 0);
    std::int64_t last = padHolder(pad, 255);
    for (auto it = holders_.lower_bound(first); it != holders_.end() && it->first <= last;
         it = holders_.lower_bound(first)) {
        auto [source, value] = *it;
        hold(source, static_cast<std::uint8_t>(value - kPadCode), true, false, out);
    }
}

std::optional<SdlEventMapper::Mapped> SdlEventMapper::map(const SDL_Event& event) {
    std::vector<Mapped> out;
    map(event, out);
    return out.empty() ? std::nullopt : std::optional<Mapped>(out.front());
}

void SdlEventMapper::map(const SDL_Event& e, std::vector<Mapped>& out) {
    // Mouse coordinates are in window units; a high-DPI drawable has more
    // pixels than that.
    auto fromWindow = [this](float x, float y) {
        float sx = windowSize_.x > 0.0f ? drawableSize_.x / windowSize_.x : 1.0f;
        float sy = windowSize_.y > 0.0f ? drawableSize_.y / windowSize_.y : 1.0f;
        return toScreen({x * sx, y * sy});
    };
    auto put = [&out](std::optional<Mapped> m) {
        if (m) {
            out.push_back(*m);
        }
    };
    switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            // Touches also arrive as mouse events; the finger events count.
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) {
                return;
            }
            put(primary(e.type == SDL_MOUSEBUTTONDOWN,
                        fromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)), kMouse));
            return;
        case SDL_FINGERDOWN:
            if (finger_.has_value()) {
                return;
            }
            finger_ = e.tfinger.fingerId;
            put(primary(true, toScreen({e.tfinger.x * drawableSize_.x, e.tfinger.y * drawableSize_.y}),
                        kFinger));
            return;
        case SDL_FINGERUP:
            if (!finger_.has_value() || *finger_ != e.tfinger.fingerId) {
                return;
            }
            finger_.reset();
            put(primary(false, toScreen({e.tfinger.x * drawableSize_.x, e.tfinger.y * drawableSize_.y}),
                        kFinger));
            return;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            bool down = e.type == SDL_KEYDOWN;
            if (e.key.repeat != 0) {
                return;
            }
            if (e.key.keysym.sym == SDLK_AC_BACK) {
                if (down != backHeld_) {
                    backHeld_ = down;
                    out.push_back(Mapped{down ? InputEvent::BackDown : InputEvent::BackUp, lastPosition_, 0});
                }
                return;
            }
            if (std::optional<Key> key = keyOf(e.key.keysym.sym)) {
                hold(e.key.keysym.sym, static_cast<std::uint8_t>(*key), false, down, out);
            }
            return;
        }
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            if (std::optional<PadButton> b = padButtonOf(e.cbutton.button)) {
                hold(padHolder(e.cbutton.which, e.cbutton.button), code(*b), true,
                     e.type == SDL_CONTROLLERBUTTONDOWN, out);
            }
            return;
        case SDL_CONTROLLERAXISMOTION:
            stick(e.caxis.which, e.caxis.axis, e.caxis.value, out);
            return;
        default:
            return;
    }
}

namespace {

// Starts SDL's video on the display the environment names. Left to
// itself, SDL goes on to its offscreen driver when the named display does
// not answer: an invisible game that never ends. So unless SDL_VIDEODRIVER
// asks for a driver, only the drivers of a named display are tried, X11 for
// DISPLAY and Wayland for WAYLAND_DISPLAY, in SDL's own order.
void startVideo() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!kDesktop || (asked != nullptr && *asked != '\0')) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            throw WindowError(std::string("no video: ") + SDL_GetError());
        }
        return;
    }
    struct Candidate {
        const char* variable;
        const char* driver;
    };
    std::string tried;
    for (const Candidate c : {Candidate{"DISPLAY", "x11"}, Candidate{"WAYLAND_DISPLAY", "wayland"}}) {
        const char* named = std::getenv(c.variable);
        if (named == nullptr || *named == '\0') {
            continue;
        }
        SDL_SetHint(SDL_HINT_VIDEODRIVER, c.driver);
        const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
        SDL_ResetHint(SDL_HINT_VIDEODRIVER);
        if (started) {
            return;
        }
        tried += std::string(tried.empty() ? "" : "; nor ") + c.variable + "=" + named + " (" +
                 SDL_GetError() + ")";
    }
    if (tried.empty()) {
        throw WindowError("no display is named (DISPLAY, WAYLAND_DISPLAY)");
    }
    throw WindowError("cannot open the display " + tried +
                      "; SDL_VIDEODRIVER=offscreen or dummy runs without one");
}

}  // namespace

SdlWindow::SdlWindow(const WindowOptions& options, float aspect) : aspect_(aspect) {
    startVideo();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    const WindowPlace opening = openingPlace(options, aspect);
    window_ =
        SDL_CreateWindow(options.title.c_str(), opening.x, opening.y, opening.width, opening.height, flags);
    if (window_ == nullptr) {
        std::string why = SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        throw WindowError("no window: " + why);
    }
    SDL_SetWindowMinimumSize(window_, kMinimumWidth, kMinimumHeight);
    notePlace();
    if (options.icon.width > 0 && options.icon.height > 0) {
        // SDL copies the pixels; the surface only borrows them meanwhile.
        SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
            const_cast<std::uint8_t*>(options.icon.rgba.data()), options.icon.width, options.icon.height, 32,
            options.icon.width * 4, SDL_PIXELFORMAT_RGBA32);
        if (icon != nullptr) {
            SDL_SetWindowIcon(window_, icon);
            SDL_FreeSurface(icon);
        }
    }
    if (options.opened) {
        int pw = 0;
        int ph = 0;
        SDL_GetWindowSizeInPixels(window_, &pw, &ph);
        options.opened(pw, ph);
    }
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

void SdlWindow::show() { SDL_ShowWindow(window_); }

void SdlWindow::openPads() {
    if (padsTried_) {
        return;
    }
    padsTried_ = true;
    // The pads already plugged in arrive as plug-in events at the next poll.
    padsReady_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!padsReady_) {
        log::line(std::string("pad: game controllers are not available: ") + SDL_GetError());
    }
}

SdlWindow::~SdlWindow() {
    for (SDL_GameController* pad : pads_) {
        SDL_GameControllerClose(pad);
    }
    if (padsReady_) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }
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

void SdlWindow::notePlace() {
    // The page places the canvas: nothing to keep.
    if (!kDesktop || fullscreen_ ||
        (SDL_GetWindowFlags(window_) &
         (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)) != 0) {
        return;
    }
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.width, &windowed_.height);
}

void SdlWindow::toggleFullscreen() {
    const bool on = !fullscreen_;
    if (on) {
        // SDL's full screen on X11 asks the window manager for it; with no
        // window manager nobody answers, SDL takes the window for the
        // display's size while it keeps its own, and the picture is drawn
        // off it. A window without a frame there is made to cover the
        // display by hand instead.
        const char* driver = SDL_GetCurrentVideoDriver();
        int top = 0;
        const bool framed =
            SDL_GetWindowBordersSize(window_, &top, nullptr, nullptr, nullptr) == 0 && top > 0;
        byHand_ = driver != nullptr && std::string_view(driver) == "x11" && !framed;
    }
    fullscreen_ = on;
    if (byHand_) {
        if (on) {
            SDL_Rect bounds{};
            if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &bounds) != 0) {
                log::error(std::string("full screen could not be switched: ") + SDL_GetError());
                fullscreen_ = false;
                byHand_ = false;
                return;
            }
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, bounds.x, bounds.y);
            SDL_SetWindowSize(window_, bounds.w, bounds.h);
            SDL_RaiseWindow(window_);
        } else {
            SDL_SetWindowBordered(window_, SDL_TRUE);
            SDL_SetWindowSize(window_, windowed_.width, windowed_.height);
            SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
            byHand_ = false;
        }
    } else if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log::error(std::string("full screen could not be switched: ") + SDL_GetError());
        fullscreen_ = !on;
        return;
    }
    log::line(std::string("window: full screen ") + (on ? "on" : "off"));
    updateGeometry();
}

void SdlWindow::poll(Input& input, std::uint64_t /*frame*/) {
    SDL_Event e;
    std::vector<SdlEventMapper::Mapped> mapped;
    while (SDL_PollEvent(&e) != 0) {
        mapped.clear();
        switch (e.type) {
            case SDL_QUIT:
                closeRequested_ = true;
                continue;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                    e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
                    // Keys let go elsewhere are never heard: a held Return
                    // must not go on growing the stick.
                    mapper_.releaseAll(mapped);
                    for (const auto& m : mapped) {
                        input.push(m);
                    }
                    if (onFocusLost_) {
                        onFocusLost_();
                    }
                } else if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                           e.window.event == SDL_WINDOWEVENT_RESIZED) {
                    updateGeometry();
                    notePlace();
                } else if (e.window.event == SDL_WINDOWEVENT_MOVED) {
                    notePlace();
                } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
                    closeRequested_ = true;
                }
                continue;
            case SDL_APP_WILLENTERBACKGROUND:
                if (onFocusLost_) {
                    onFocusLost_();
                }
                continue;
            case SDL_CONTROLLERDEVICEADDED:
                if (SDL_IsGameController(e.cdevice.which) == SDL_TRUE) {
                    if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                        pads_.push_back(pad);
                        log::line("pad: connected " + padName(pad));
                    } else {
                        log::line(std::string("pad: could not be opened: ") + SDL_GetError());
                    }
                }
                continue;
            case SDL_CONTROLLERDEVICEREMOVED: {
                auto gone = std::find_if(pads_.begin(), pads_.end(), [&](SDL_GameController* pad) {
                    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == e.cdevice.which;
                });
                if (gone != pads_.end()) {
                    log::line("pad: disconnected " + padName(*gone));
                    SDL_GameControllerClose(*gone);
                    pads_.erase(gone);
                }
                mapper_.releasePad(e.cdevice.which, mapped);
                break;
            }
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
        mapper_.map(e, mapped);
        for (const auto& m : mapped) {
            input.push(m);
        }
    }
}

}  // namespace pillars
