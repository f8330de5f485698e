# Writes a C++ source holding src/ipc/command_manifest.json byte for byte.
file(READ ${MANIFEST} hex HEX)
string(LENGTH "${hex}" hexlen)
math(EXPR size "${hexlen} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
file(WRITE ${OUTPUT}.tmp
"// Generated from src/ipc/command_manifest.json; do not edit.
#include <string_view>

namespace tovanel::detail {
namespace {
const char kManifest[] = {${bytes} 0};
}  // namespace

std::string_view embedded_command_manifest() { return {kManifest, ${size}}; }
}  // namespace tovanel::detail
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
