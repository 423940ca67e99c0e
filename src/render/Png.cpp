#include "render/Png.h"

#include <fstream>

#include <png.h>

namespace pillars {
namespace {

// libpng's simplified interface holds its state in this one struct; the
// guard frees what a failed call left behind.
struct PngImage {
    png_image image{};
    PngImage() { image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
};

}  // namespace

std::vector<std::uint8_t> encodePng(const PixelImage& image) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4) {
        return {};
    }
    PngImage png;
    png.image.width = static_cast<png_uint_32>(image.width);
    png.image.height = static_cast<png_uint_32>(image.height);
    png.image.format = PNG_FORMAT_RGBA;
    // The first call only measures; the second writes into room of that size.
    png_alloc_size_t size = 0;
    if (png_image_write_to_memory(&png.image, nullptr, &size, 0, image.rgba.data(), 0, nullptr) == 0) {
        return {};
    }
    std::vector<std::uint8_t> out(size);
    if (png_image_write_to_memory(&png.image, out.data(), &size, 0, image.rgba.data(), 0, nullptr) == 0) {
        return {};
    }
    out.resize(size);
    return out;
}

bool writePng(const std::filesystem::path& path, const PixelImage& image) {
    std::vector<std::uint8_t> bytes = encodePng(image);
    if (bytes.empty()) {
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) {
        return false;
    }
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file.flush());
}

std::optional<PixelImage> decodePng(std::span<const std::uint8_t> bytes) {
    PngImage png;
    if (bytes.empty() || png_image_begin_read_from_memory(&png.image, bytes.data(), bytes.size()) == 0) {
        return std::nullopt;
    }
    // A header may claim any size; a picture of more than 256 megapixels is
    // no picture of ours.
    if (std::uint64_t{png.image.width} * png.image.height > (std::uint64_t{1} << 28)) {
        return std::nullopt;
    }
    png.image.format = PNG_FORMAT_RGBA;
    PixelImage out(static_cast<int>(png.image.width), static_cast<int>(png.image.height));
    if (out.rgba.size() != PNG_IMAGE_SIZE(png.image) ||
        png_image_finish_read(&png.image, nullptr, out.rgba.data(), 0, nullptr) == 0) {
        return std::nullopt;
    }
    return out;
}

}  // namespace pillars
