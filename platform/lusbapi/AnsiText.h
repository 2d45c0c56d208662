// Conversion between the UTF-8 texts of our sources and settings and the single-byte Windows-1251
// texts the module and the library's device-information buffers carry.
#pragma once

#include <iconv.h>

#include <cerrno>
#include <string>
#include <string_view>

namespace ansi {

// Converts UTF-8 to Windows-1251; false (and `out` unchanged) when a character has no single-byte form
// or the input is not UTF-8.
inline bool fromUtf8(std::string_view utf8, std::string &out)
{
    iconv_t cd = iconv_open("CP1251", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string result(utf8.size(), '\0'); // never longer than its UTF-8 form
    char *in = const_cast<char *>(utf8.data());
    std::size_t inLeft = utf8.size();
    char *o = result.data();
    std::size_t outLeft = result.size();
    bool ok = true;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == static_cast<std::size_t>(-1)) {
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    if (!ok)
        return false;
    result.resize(result.size() - outLeft);
    out = std::move(result);
    return true;
}

// For fixed texts known to convert: the converted text, or the input unchanged if it does not.
inline std::string fromUtf8(std::string_view utf8)
{
    std::string out;
    return fromUtf8(utf8, out) ? out : std::string(utf8);
}

} // namespace ansi
