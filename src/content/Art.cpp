#include "content/Art.h"

#include <algorithm>

#include "content/ArtPainting.h"
#include "content/ArtTools.h"
#include "content/BackdropArt.h"
#include "content/HeroArt.h"
#include "content/InterfaceArt.h"
#include "content/WorldArt.h"

namespace pillars {

std::vector<ArtJob> gameArt(float areaHeight) {
    using namespace art;
    // The world is 16 units high on screen.
    constexpr float kWorldHeight = 16.0f;
    float h = std::max(areaHeight, 64.0f);
    float ppu = h / kWorldHeight;
    std::vector<ArtJob> jobs;
    auto add = [&](std::string name, std::function<PixelImage()> paint, TextureStyle style = {}) {
        jobs.push_back({std::move(name), style, std::move(paint), {}, 0});
    };
    // The largest first, so that the threads finish together; the skies in
    // bands, so that the one a window's first frame shows is soon there.
    struct Sky {
        const char* name;
        Daytime when;
    };
    for (Sky sky : {Sky{"background-dusk", Daytime::Dusk}, Sky{"background-night", Daytime::Night},
                    Sky{"background-dawn", Daytime::Dawn}}) {
        add(sky.name, [h, when = sky.when] { return backdrop(h, when); });
        jobs.back().paintRows = [h, when = sky.when](RowBand rows) {
            return backdrop(h, when, rows);
        };
        jobs.back().rows = px(h);
    }
    add("foreground", [ppu] { return foreground(ppu); });
    add("ground", [ppu] { return foreground(ppu, 0.0f); });
    // The menu's ground strips, one for each backdrop.
    for (const char* name : {"foreground-dusk", "foreground-night", "foreground-dawn"}) {
        add(name, [ppu] { return foreground(ppu); });
    }
    add("pillar", [ppu] { return pillar(ppu); });
    add("hero", [ppu] { return hero(ppu, HeroLook::Ninja); });
    add("hero-1", [ppu] { return hero(ppu, HeroLook::Knight); });
    add("hero-2", [ppu] { return hero(ppu, HeroLook::Fox); });
    add("hero-3", [ppu] { return hero(ppu, HeroLook::Robot); });
    add("stick", [ppu] { return stick(ppu); });
    struct StickLook {
        const char* name;
        unsigned edge, face, faceDark, shine;
    };
    static const StickLook sticks[] = {
        {"stick-1", 0x2f5f2a, 0x8fd46a, 0x4f9a3a, 0xe8ffd0},  // bamboo
        {"stick-2", 0x4a4f5c, 0xd9dee8, 0x8e96a8, 0xffffff},  // steel
        {"stick-3", 0x7a4a06, 0xffd45e, 0xe09a1a, 0xfff4c0},  // gold
        {"stick-4", 0x1b3f73, 0x7fd3ff, 0x3a8fe0, 0xe0f6ff},  // ice
        {"stick-5", 0x5a1030, 0xff7fb0, 0xd63a78, 0xffe0ee},  // candy
    };
    for (const StickLook& look : sticks) {
        add(look.name, [ppu, look] {
            return stickOf(ppu, hex(look.edge), hex(look.face), hex(look.faceDark), hex(look.shine));
        });
    }
    add("bone", [ppu] { return bone(ppu); });
    add("perfectpoint", [ppu] { return perfectPoint(ppu); });
    add("perfect-popup", [h] { return perfectPopup(h); });
    add("plain", [] { return plain(); });

    const float k = uiScale(h);
    // Pictures whose four edges keep their shape while the middle stretches.
    auto framed = [](int edge) {
        TextureStyle style;
        style.left = style.right = style.top = style.bottom = edge;
        return style;
    };
    add(
        "panel", [h] { return panel(h); }, framed(px(44 * k)));
    add(
        "ad-test", [h] { return adTest(h); }, framed(px(20 * k)));
    add("icon-coin", [h] { return coinIcon(h); });
    add("icon-diamond", [h] { return diamondIcon(h); });
    add("notification-dot", [h] { return notificationDot(h); });
    add("help-hold", [h] { return helpHold(h); });
    TextureStyle buttonStyle;
    buttonStyle.left = buttonStyle.right = px(52 * k);
    add(
        "button", [h] { return button(h); }, buttonStyle);
    add(
        "button-done", [h] { return doneButton(h); }, buttonStyle);

    struct Icon {
        const char* name;
        Glyph glyph;
        unsigned face;
        unsigned faceDark;
        unsigned lip;
    };
    static constexpr Icon kIcons[] = {
        {"icon-pause", Glyph::Pause, 0x5ee6d6, 0x1fb3a6, 0x137a72},
        {"icon-restart", Glyph::Restart, 0x8be36a, 0x3fae2f, 0x2a7a1f},
        {"icon-home", Glyph::Home, 0x6fb6ff, 0x2f78e0, 0x1f4f9a},
        {"icon-sound-on", Glyph::SoundOn, 0x5ee6d6, 0x1fb3a6, 0x137a72},
        {"icon-sound-off", Glyph::SoundOff, 0xb0b6c8, 0x7c8398, 0x505667},
        {"icon-video", Glyph::Video, 0xffb0c8, 0xf58cab, 0xa8325c},
        {"icon-store", Glyph::Store, 0xffd45e, 0xf59420, 0xb85a0c},
    };
    // The symbol ends at 77 of the tile's 112; the plain face from there on
    // stretches when the button is wider than high.
    TextureStyle iconStyle;
    iconStyle.left = px(80 * k);
    iconStyle.right = px(30 * k);
    for (const Icon& icon : kIcons) {
        add(
            icon.name,
            [h, icon] {
                return iconButton(h, icon.glyph, hex(icon.face), hex(icon.faceDark), hex(icon.lip));
            },
            iconStyle);
    }
    return jobs;
}

std::vector<PaintedArt> paintArt(const std::vector<ArtJob>& jobs, unsigned threads) {
    // The calling thread is one of the painters.
    return ArtPainting(jobs, std::max(threads, 1u) - 1).takeAll();
}

}  // namespace pillars
