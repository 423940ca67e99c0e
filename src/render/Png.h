#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "render/PixelImage.h"

namespace pillars {

// PNG files without a compression library: the pixel rows go into stored
// (uncompressed) deflate blocks, which every PNG reader accepts.
std::vector<std::uint8_t> encodePng(const PixelImage& image);
// False when the file cannot be written.
bool writePng(const std::filesystem::path& path, const PixelImage& image);

// The checksums the format asks for.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0);
std::uint32_t adler32(std::span<const std::uint8_t> bytes);

}  // namespace pillars
