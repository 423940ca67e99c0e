#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Input.h"
#include "render/PixelImage.h"
#include "render/ScreenMapping.h"
#include "sdl/WindowPlacement.h"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;
struct _SDL_GameController;

namespace pillars {

class WindowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Keys the window itself answers, passed on to its owner.
enum class WindowKey { Stats, Screenshot };

// Turns SDL events into the game's input. The primary touch is the left
// mouse button or the first finger down: a press while neither is held, a
// release when the last one lets go. The keys the game answers become its
// own `Key`s (Return and the keypad's Enter both Return, either shift
// Shift), the system's back button the back key, and a game controller's
// buttons its `PadButton`s, with the left stick as the d-pad's directions.
// A key or button held twice (two shift keys, two pads) counts once.
// Positions are in the game's screen space inside the letterbox.
class SdlEventMapper {
public:
    using Mapped = InputChange;
    // `windowSize` in window coordinates (what mouse events use), `area` the
    // letterbox in drawable pixels of `drawableSize`.
    void setGeometry(Vec2 windowSize, Vec2 drawableSize, PixelRect area);
    // What one event means to the game: nothing, one change, or (a stick
    // swung from one side to the other) two.
    void map(const SDL_Event& event, std::vector<Mapped>& out);
    // The first of them, for events that make at most one.
    std::optional<Mapped> map(const SDL_Event& event);
    // Lets go of every key and pad button held: the window lost the focus
    // and will not hear their releases.
    void releaseAll(std::vector<Mapped>& out);
    // Lets go of what a pad held as it is unplugged.
    void releasePad(std::int32_t pad, std::vector<Mapped>& out);

private:
    Vec2 toScreen(Vec2 pixels) const;
    std::optional<Mapped> primary(bool down, Vec2 position, int source);
    void hold(std::int64_t source, std::uint8_t code, bool isPad, bool down, std::vector<Mapped>& out);
    void stick(std::int32_t pad, int axis, int value, std::vector<Mapped>& out);

    Vec2 windowSize_{1, 1};
    Vec2 drawableSize_{1, 1};
    PixelRect area_{0, 0, 1, 1};
    // Which of mouse (1), finger (2) hold the primary touch.
    int held_ = 0;
    bool backHeld_ = false;
    std::optional<std::int64_t> finger_;
    Vec2 lastPosition_{0.5f, 0.5f};
    // What holds each key or pad button: a key code, or a pad's button or
    // stick direction. The value is the game's code, 256 up for pads.
    std::map<std::int64_t, int> holders_;
};

// Keeps SDL from installing its own handlers for TERM and INT: the game
// answers those (and a hang-up) itself, through its save.
void leaveQuitSignalsToTheGame();

struct WindowOptions {
    std::string title = "Pillars";
    // The window's icon (the desktop's task bar and switcher); none when empty.
    PixelImage icon;
    // The size in window coordinates (portrait 9:16), centred on the display.
    int width = 540;
    int height = 960;
    // Instead of that size: the place left at the last close, brought back
    // on to the display it lay on (else the first) if that changed; without
    // one, the largest window of the game's shape that fits the first
    // display's usable area with a margin (WindowPlacement.h).
    bool fitDisplay = false;
    std::optional<WindowPlace> remembered;
    bool hidden = false;
    bool vsync = true;
    // Only SDL's software renderer, even where a GPU is present.
    bool software = false;
    // Called once the window is open, before its renderer starts (tens of
    // milliseconds where GL is drawn in software), with its size in pixels:
    // work begun there runs beside the renderer's start without slowing
    // SDL's own.
    std::function<void(int pixelWidth, int pixelHeight)> opened;
};

// A resizable window with an SDL renderer at the drawable (high-DPI) size:
// accelerated where it can be, the software renderer otherwise. It is the
// game's input backend, and it tells its owner when focus goes, when the
// window should close, and when one of its own keys is pressed. F11
// switches full screen on and off. Game controllers are opened as they are
// plugged in and closed as they go, each logged, once openPads was called.
class SdlWindow : public InputBackend {
public:
    explicit SdlWindow(const WindowOptions& options, float aspect = 9.0f / 16.0f);
    ~SdlWindow() override;
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    SDL_Window* window() const { return window_; }
    SDL_Renderer* renderer() const { return renderer_; }
    const std::string& rendererName() const { return rendererName_; }
    bool software() const { return software_; }

    // Shows a window opened hidden.
    void show();

    // Starts listening for game controllers; those already plugged in
    // arrive at the next poll. Looking through the devices takes a
    // millisecond or two, which a window's first picture need not wait for.
    void openPads();

    // Reads every pending window event, pushing input into `input`.
    void poll(Input& input, std::uint64_t frame) override;

    bool closeRequested() const { return closeRequested_; }
    void setOnFocusLost(std::function<void()> call) { onFocusLost_ = std::move(call); }
    void setOnKey(std::function<void(WindowKey)> call) { onKey_ = std::move(call); }
    // Called when the drawable size changes, with the new letterbox.
    void setOnResize(std::function<void(PixelRect)> call) { onResize_ = std::move(call); }

    void toggleFullscreen();
    // The letterbox in drawable pixels.
    PixelRect gameArea() const;
    // Where the window is, or was before it went full screen: what to
    // remember for the next start (empty in a browser, where the page
    // places the canvas).
    WindowPlace place() const { return windowed_; }

private:
    void updateGeometry();
    void notePlace();

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::string rendererName_;
    bool software_ = false;
    float aspect_;
    bool closeRequested_ = false;
    bool fullscreen_ = false;
    // Full screen made by hand, the window moved and sized over the display.
    bool byHand_ = false;
    SdlEventMapper mapper_;
    PixelRect area_{};
    WindowPlace windowed_{};
    std::function<void()> onFocusLost_;
    std::function<void(WindowKey)> onKey_;
    std::function<void(PixelRect)> onResize_;
    bool padsTried_ = false;
    bool padsReady_ = false;
    std::vector<_SDL_GameController*> pads_;
};

}  // namespace pillars
