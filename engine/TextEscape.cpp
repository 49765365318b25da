/*
 * Makes text printable by walking it one UTF-8 sequence at a time. The check and the rewrite share
 * one decoder and one control-character test, so they agree on what needs an escape. Text that
 * passes the check is copied out whole; other text is rebuilt piece by piece.
 */
#include "engine/TextEscape.h"

#include <cstdio>

namespace keyhole {

namespace {

// Length of the valid UTF-8 sequence starting at text[i] (0 when it is not one), and its
// code point.
size_t Utf8Length(std::string_view text, size_t i, char32_t& cp) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = b(i);
    size_t n = 0;
    if (c < 0x80) {
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so the range starts at 0xC2 and
        // the overlong check below needs no two-byte case.
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // Rejects a sequence cut off by the end of the text before its absent bytes are read.
    if (i + n > text.size())
        return 0;
    for (size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: for C3 A9, cp starts as 3 and becomes (3 << 6) |
        // 0x29 = 0xE9.
        cp = (cp << 6) | (b(i + k) & 0x3F);
    }
    // Overlong forms, surrogates and code points past U+10FFFF are not valid.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

bool IsControl(char32_t cp) {
    return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F);
}

}  // namespace

bool IsPlainText(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t n = Utf8Length(text, i, cp);
        if (n == 0 || IsControl(cp))
            return false;
        i += n;
    }
    return true;
}

std::string EscapeText(std::string_view text) {
    if (IsPlainText(text))
        return std::string(text);
    std::string out;
    out.reserve(text.size() + 8);
    char buf[12];
    for (size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const size_t n = Utf8Length(text, i, cp);
        if (n == 0) {
            std::snprintf(buf, sizeof buf, "\\x%02X",
                          static_cast<unsigned>(static_cast<unsigned char>(text[i])));
            out += buf;
            // Skips one byte only, so a good character after a stray lead byte survives: C3 41
            // comes out as \xC3 followed by A.
            ++i;
            continue;
        }
        if (!IsControl(cp)) {
            out.append(text.substr(i, n));
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp < 0x80) {
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(cp));
            out += buf;
        } else {
            std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(cp));
            out += buf;
        }
        i += n;
    }
    return out;
}

}  // namespace keyhole
