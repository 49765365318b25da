#pragma once
// A small PNG writer and reader (8-bit RGBA, zlib) for screenshots.
#include <cstdint>
#include <string>
#include <vector>

namespace keyhole {

/// An RGBA picture, rows from the top.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

/// The PNG file's bytes (empty when compression fails).
std::vector<uint8_t> EncodePng(const Image& image);
/// Writes a PNG file; false (with `error` set) when it cannot be written.
bool WritePng(const std::string& path, const Image& image, std::string& error);
/// Reads an 8-bit RGBA PNG without filters, as EncodePng writes them; false for anything else
/// (other formats, damaged chunks, wrong sizes).
bool DecodePng(const std::vector<uint8_t>& bytes, Image& image);

}  // namespace keyhole
