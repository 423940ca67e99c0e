#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "render/PixelImage.h"

namespace pillars {

// PNG files through libpng: rows filtered and deflated, so a screenshot of
// the window is a few hundred kilobytes, not megabytes. Empty when libpng
// refuses the picture (no pixels, or a size it cannot hold).
std::vector<std::uint8_t> encodePng(const PixelImage& image);
// False when the picture cannot be encoded or the file cannot be written.
bool writePng(const std::filesystem::path& path, const PixelImage& image);
// Any PNG read back as 8-bit RGBA; nothing when the bytes are not one.
std::optional<PixelImage> decodePng(std::span<const std::uint8_t> bytes);

}  // namespace pillars
