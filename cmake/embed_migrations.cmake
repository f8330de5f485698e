# Writes a C++ source holding every migrations/NNNN_description.sql byte for byte,
# with its version, description (underscores read as blanks) and SHA-384 checksum.
file(GLOB files ${MIGRATIONS_DIR}/*.sql)
list(SORT files)
set(body "")
set(entries "")
set(index 0)
foreach(f ${files})
  get_filename_component(name ${f} NAME_WE)
  if(NOT name MATCHES "^([0-9]+)_(.+)$")
    message(FATAL_ERROR "migration file name must be NNNN_description.sql: ${f}")
  endif()
  math(EXPR version "${CMAKE_MATCH_1}")
  string(REPLACE "_" " " description "${CMAKE_MATCH_2}")
  file(READ ${f} hex HEX)
  file(SHA384 ${f} sha)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," shabytes "${sha}")
  string(APPEND body "static const char sql_${index}[] = {${bytes} 0};\n")
  string(APPEND entries "  {${version}, \"${description}\", std::string_view(sql_${index}, ${size}), {${shabytes}}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp
"// Generated from migrations/*.sql; do not edit.
#include \"db/pool/embedded.hpp\"

namespace tovanel::db {
namespace {
${body}
const EmbeddedMigration kMigrations[] = {
${entries}  {0, \"\", {}, {}},
};
}  // namespace

std::span<const EmbeddedMigration> embedded_migration_files() {
  return {kMigrations, sizeof(kMigrations) / sizeof(kMigrations[0]) - 1};
}
}  // namespace tovanel::db
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
