/*
 * Turns RGBA pictures into PNG bytes and back, with zlib doing the compression. EncodePng lays a
 * header, one compressed block of pixel rows and an end marker behind the signature, each framed
 * by Chunk; WritePng puts those bytes on disk. DecodePng walks the same framing in reverse,
 * checking each chunk's checksum before using its data, and accepts just the layout that EncodePng
 * produces.
 */
#include "sim/Png.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <zlib.h>

namespace keyhole {

namespace {

// Table-driven CRC-32, one byte per step. The result lacks the final inversion, so Chunk and
// DecodePng both apply ^ 0xffffffff themselves; moving it in here means changing both.
uint32_t Crc(const uint8_t* data, size_t n, uint32_t crc = 0xffffffffu) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
    return crc;
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8)
        out.push_back(static_cast<uint8_t>(v >> s));
}

uint32_t Get32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

void Chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    // The checksum covers the type and the data but not the length, which is why `start` is taken
    // after the length is written.
    Put32(out, Crc(&out[start], out.size() - start) ^ 0xffffffffu);
}

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

}  // namespace

std::vector<uint8_t> EncodePng(const Image& image) {
    std::vector<uint8_t> out(kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    Put32(header, static_cast<uint32_t>(image.width));
    Put32(header, static_cast<uint32_t>(image.height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter set, no interlace
    Chunk(out, "IHDR", header);

    // Each row: filter type 0, then the pixels.
    const size_t rowBytes = static_cast<size_t>(image.width) * 4;
    std::vector<uint8_t> raw;
    raw.reserve((rowBytes + 1) * image.height);
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        const uint8_t* row = &image.rgba[y * rowBytes];
        raw.insert(raw.end(), row, row + rowBytes);
    }
    // compressBound gives the worst-case size, so the buffer cannot be too small; compress2 then
    // sets `packed` to the real size for the resize.
    uLongf packed = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(packed);
    if (compress2(z.data(), &packed, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return {};
    z.resize(packed);
    Chunk(out, "IDAT", z);
    Chunk(out, "IEND", {});
    return out;
}

bool WritePng(const std::string& path, const Image& image, std::string& error) {
    const std::vector<uint8_t> bytes = EncodePng(image);
    // Written with the C library (this file also serves the test runtime, which links no
    // engine), with every write and the close checked: a full disk shows only there.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f != nullptr && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // errno is saved now because the fclose below may overwrite it.
    int problem = ok ? 0 : errno;
    // `f` is tested first so that the file is closed even after a failed write; a close error is
    // reported only if nothing failed earlier.
    if (f && std::fclose(f) != 0 && ok) {
        ok = false;
        problem = errno;
    }
    if (!ok) {
        error = path + ": cannot write the screenshot (" + std::strerror(problem) + ")";
        return false;
    }
    return true;
}

bool DecodePng(const std::vector<uint8_t>& bytes, Image& image) {
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0)
        return false;
    std::vector<uint8_t> z;
    size_t p = 8;
    int width = 0, height = 0;
    // 12 bytes is an empty chunk: length, type and checksum of 4 each. This also keeps the
    // subtraction below from wrapping.
    while (p + 12 <= bytes.size()) {
        const uint32_t len = Get32(&bytes[p]);
        if (len > bytes.size() - p - 12)
            return false;
        const char* type = reinterpret_cast<const char*>(&bytes[p + 4]);
        const uint8_t* data = &bytes[p + 8];
        // The XOR is zero only when the stored and computed checksums agree.
        if (Crc(&bytes[p + 4], len + 4) ^ 0xffffffffu ^ Get32(data + len))
            return false;
        if (std::memcmp(type, "IHDR", 4) == 0) {
            if (len != 13 || data[8] != 8 || data[9] != 6 || data[12] != 0)
                return false;
            width = static_cast<int>(Get32(data));
            height = static_cast<int>(Get32(data + 4));
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            z.insert(z.end(), data, data + len);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        p += 12 + len;
    }
    // Sizes of 2^31 and up turn negative in the casts above and fail here too. The upper limit
    // bounds the allocation below to about 1 GiB.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384 || z.size() < 2)
        return false;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> raw((rowBytes + 1) * height);
    uLongf size = static_cast<uLongf>(raw.size());
    // Z_BUF_ERROR: more data than the picture holds.
    if (uncompress(raw.data(), &size, z.data(), static_cast<uLong>(z.size())) != Z_OK || size != raw.size())
        return false;
    image.width = width;
    image.height = height;
    // `image` is already changed when a row with a filter makes the loop return false, so its
    // contents count only on true.
    image.rgba.resize(rowBytes * height);
    for (int y = 0; y < height; ++y) {
        if (raw[y * (rowBytes + 1)] != 0)
            return false;
        std::memcpy(&image.rgba[y * rowBytes], &raw[y * (rowBytes + 1) + 1], rowBytes);
    }
    return true;
}

}  // namespace keyhole
