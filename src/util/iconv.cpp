#include "util/iconv.hpp"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "util/text.hpp"

namespace tovanel::util {

std::string iconv_decode(std::string_view bytes, const char* from, std::size_t unit) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  iconv_t cd = iconv_open("UTF-8", from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return lossy_utf8(bytes);
  std::string out;
  std::vector<char> buffer(bytes.size() * 3 + 16);
  char* in = const_cast<char*>(bytes.data());
  std::size_t in_left = bytes.size();
  while (in_left > 0) {
    char* start = buffer.data();
    char* out_ptr = start;
    std::size_t out_left = buffer.size();
    const std::size_t rc = iconv(cd, &in, &in_left, &out_ptr, &out_left);
    out.append(start, static_cast<std::size_t>(out_ptr - start));
    if (rc != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    out.append(kReplacement);
    const std::size_t skip = std::min(unit, in_left);
    in += skip;
    in_left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

}  // namespace tovanel::util
