/*
 * Translates input codes to names and back through two constant tables, one for keys and one for
 * pad buttons. The templates search whichever table they are given from the start, and the public
 * functions only choose the table. Names come back as spelled there, while lookups ignore case.
 */
#include "engine/InputKeys.h"

#include <array>
#include <span>

namespace pillars {
namespace {

template <class Code>
struct Named {
    std::string_view name;
    Code code;
};

// The count fixes the size: a missing row would still compile, as an empty name with code 0, so a
// new key needs both changed.
constexpr std::array<Named<Key>, kKeyCount> kKeys{{
    {"Return", Key::Return},
    {"Space", Key::Space},
    {"Escape", Key::Escape},
    {"Backspace", Key::Backspace},
    {"Tab", Key::Tab},
    {"Up", Key::Up},
    {"Down", Key::Down},
    {"Left", Key::Left},
    {"Right", Key::Right},
    {"Shift", Key::Shift},
}};

constexpr std::array<Named<PadButton>, kPadButtonCount> kPadButtons{{
    {"a", PadButton::A},
    {"b", PadButton::B},
    {"x", PadButton::X},
    {"y", PadButton::Y},
    {"back", PadButton::Back},
    {"guide", PadButton::Guide},
    {"start", PadButton::Start},
    {"leftstick", PadButton::LeftStick},
    {"rightstick", PadButton::RightStick},
    {"leftshoulder", PadButton::LeftShoulder},
    {"rightshoulder", PadButton::RightShoulder},
    {"dpup", PadButton::DpUp},
    {"dpdown", PadButton::DpDown},
    {"dpleft", PadButton::DpLeft},
    {"dpright", PadButton::DpRight},
}};

// Folds only A to Z, so the result does not depend on the locale.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// The returned view points into a string literal, so it stays valid; a code with no row gives "?".
template <class Code>
std::string_view nameOf(std::span<const Named<Code>> table, Code code) {
    for (const auto& n : table) {
        if (n.code == code) {
            return n.name;
        }
    }
    return "?";
}

template <class Code>
std::optional<Code> codeOf(std::span<const Named<Code>> table, std::string_view name) {
    for (const auto& n : table) {
        if (sameWord(n.name, name)) {
            return n.code;
        }
    }
    return std::nullopt;
}

template <class Code>
std::string namesOf(std::span<const Named<Code>> table) {
    std::string out;
    for (std::size_t i = 0; i < table.size(); ++i) {
        // The first name is tested before the last, so a lone name gets no separator; three give
        // "a, b or x".
        out += i == 0 ? "" : (i + 1 == table.size() ? " or " : ", ");
        out += table[i].name;
    }
    return out;
}

}  // namespace

// The type is spelled out because it cannot be deduced from a std::array passed for a span.
std::string_view keyName(Key key) { return nameOf<Key>(kKeys, key); }
std::optional<Key> keyFromName(std::string_view name) { return codeOf<Key>(kKeys, name); }
std::string keyNames() { return namesOf<Key>(kKeys); }

std::string_view padButtonName(PadButton button) { return nameOf<PadButton>(kPadButtons, button); }
std::optional<PadButton> padButtonFromName(std::string_view name) {
    return codeOf<PadButton>(kPadButtons, name);
}
std::string padButtonNames() { return namesOf<PadButton>(kPadButtons); }

}  // namespace pillars
