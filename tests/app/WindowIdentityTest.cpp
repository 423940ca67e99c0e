#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/WindowGame.h"
#include "content/GameIcon.h"
#include "render/Png.h"

namespace pillars {
namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One name in the menu and on the window.
TEST(WindowIdentityTest, TheWindowIsTitledWithTheMenuEntrysName) {
    const std::string entry = readFile(PILLARS_DESKTOP_ENTRY);
    const std::size_t at = entry.find("\nName=");
    ASSERT_NE(at, std::string::npos) << entry;
    const std::size_t start = at + 6;
    EXPECT_EQ(entry.substr(start, entry.find('\n', start) - start), kWindowTitle);
}

// The window's icon is the picture the desktop shows for the installed game,
// pixel for pixel: one of the icons the build made.
TEST(WindowIdentityTest, TheWindowsIconIsOneOfTheInstalledIcons) {
    const std::string size = std::to_string(kWindowIconSize);
    const std::string png =
        readFile(std::string(PILLARS_MADE_ICONS) + "/" + size + "x" + size + "/apps/pillars.png");
    ASSERT_FALSE(png.empty()) << "no " << size << " px icon made";
    std::optional<PixelImage> installed =
        decodePng(std::span(reinterpret_cast<const std::uint8_t*>(png.data()), png.size()));
    ASSERT_TRUE(installed.has_value());
    PixelImage painted = art::gameIcon(kWindowIconSize);
    EXPECT_EQ(installed->width, painted.width);
    EXPECT_EQ(installed->height, painted.height);
    EXPECT_TRUE(installed->rgba == painted.rgba) << "the window's icon differs from the installed one";
}

}  // namespace
}  // namespace pillars
