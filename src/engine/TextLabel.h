#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/Sprite.h"

namespace pillars {

// An interface text with a colour. Where it sits on the screen is the
// interface toolkit's; `rect` is in screen space like a button's.
class TextLabel : public ComponentBase<TextLabel> {
public:
    TextLabel() = default;
    explicit TextLabel(std::string text) : text_(std::move(text)) {}

    const std::string& text() const { return text_; }
    void setText(std::string text) {
        text_ = std::move(text);
        written_ = nextWrite_.fetch_add(1, std::memory_order_relaxed) + 1;
    }
    // Moves on with every setText, to a value no other write has had: a
    // label whose mark is one seen before holds the text it held then (a copy
    // carries the text and its mark together). Zero until the first setText.
    std::uint64_t writeMark() const { return written_; }
    Color color() const { return color_; }
    void setColor(Color color) { color_ = color; }
    Bounds rect() const { return rect_; }
    void setRect(Bounds rect) { rect_ = rect; }
    // Height of the letters as a fraction of the screen height.
    float size() const { return size_; }
    void setSize(float size) { size_ = size; }
    // A plate drawn behind the text over its whole rect, fading with the
    // text's own opacity, so that it reads over any sky. Clear: none.
    Color backing() const { return backing_; }
    void setBacking(Color backing) { backing_ = backing; }

    void awake() override;
    void onDestroy() override;

private:
    // Shared by every label, so that a mark names one write of one label.
    inline static std::atomic<std::uint64_t> nextWrite_{0};

    std::string text_;
    std::uint64_t written_ = 0;
    Color color_{};
    Bounds rect_{{0, 0}, {1, 1}};
    float size_ = 0.05f;
    Color backing_{0, 0, 0, 0};
};

}  // namespace pillars
