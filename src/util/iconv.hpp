#pragma once
// Text of a legacy code page (or UTF-16) as UTF-8, through glibc's iconv.

#include <cstddef>
#include <string>
#include <string_view>

namespace tovanel::util {

// A sequence iconv refuses costs one `unit` of input and becomes U+FFFD, so a damaged
// file still yields text. An encoding iconv does not know gives the bytes as lossy UTF-8.
std::string iconv_decode(std::string_view bytes, const char* from, std::size_t unit = 1);

}  // namespace tovanel::util
