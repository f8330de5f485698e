# Every header of the program compiles on its own, so a header that stops including what it
# uses fails the build instead of passing through whatever its includers happened to include
# first. Each header that no source of its own includes first gets a file of one include here;
# a header its own source includes first is proved by that source's compile in a build file by
# file. Checking those too in the batched build was half of a cold two-core build, so they are
# left to the everyday file-by-file build. The check has the program's precompiled headers (the
# JSON and format libraries and four standard ones), which every file of the program has too.
file(GLOB_RECURSE TOVANEL_HEADERS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/*.hpp)
set(TOVANEL_HEADER_CHECK_DIR ${CMAKE_BINARY_DIR}/header_check)
set(TOVANEL_HEADER_CHECK_SOURCES)
foreach(header ${TOVANEL_HEADERS})
  file(RELATIVE_PATH relative ${CMAKE_SOURCE_DIR}/src ${header})
  string(REGEX REPLACE "\\.hpp$" ".cpp" own_source ${header})
  if(EXISTS ${own_source})
    file(STRINGS ${own_source} first_include REGEX "^#include " LIMIT_COUNT 1)
    if(first_include STREQUAL "#include \"${relative}\"")
      continue()
    endif()
  endif()
  string(MAKE_C_IDENTIFIER ${relative} name)
  set(source ${TOVANEL_HEADER_CHECK_DIR}/${name}.cpp)
  # Written only when its text changes, so a reconfigure rebuilds nothing.
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${relative}\"\n")
  list(APPEND TOVANEL_HEADER_CHECK_SOURCES ${source})
endforeach()
add_library(tovanel_header_check OBJECT ${TOVANEL_HEADER_CHECK_SOURCES})
# The include folders and definitions of the program, the desktop libraries' included, taken
# from the libraries themselves rather than from tovanel_core, so the check need not wait for
# the program to be built.
target_include_directories(tovanel_header_check PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(tovanel_header_check PRIVATE
  $<TARGET_PROPERTY:tovanel_core,INTERFACE_COMPILE_DEFINITIONS>)
target_link_libraries(tovanel_header_check PRIVATE ${TOVANEL_CORE_LIBRARIES} PkgConfig::DESKTOP)
target_precompile_headers(tovanel_header_check PRIVATE
  <nlohmann/json.hpp> <fmt/format.h> <string> <vector> <optional> <filesystem>)
set_target_properties(tovanel_header_check PROPERTIES UNITY_BUILD OFF)
