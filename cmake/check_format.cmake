# Fails when a C++ file of the tree differs from what clang-format makes of it (.clang-format).
#   cmake -DCLANG_FORMAT=PATH -DSOURCE_DIR=DIR -P cmake/check_format.cmake
# The files are listed when the check runs, so a new file is checked without a new configure.
# Another major version of clang-format lays some lines out otherwise: the check then says so
# and is skipped (the test's SKIP_REGULAR_EXPRESSION).
if(NOT CLANG_FORMAT)
  message("format check skipped: clang-format 14 is not installed")
  return()
endif()
execute_process(COMMAND ${CLANG_FORMAT} --version OUTPUT_VARIABLE version_text)
if(NOT version_text MATCHES "version 14\\.")
  message("format check skipped: clang-format 14 is not installed (${CLANG_FORMAT} is ${version_text})")
  return()
endif()
# Every folder of the tree but the build folders (and what npm installed for the page tests).
file(GLOB folders LIST_DIRECTORIES true ${SOURCE_DIR}/*)
set(files)
foreach(folder ${folders})
  get_filename_component(name ${folder} NAME)
  if(IS_DIRECTORY ${folder} AND NOT name STREQUAL "build")
    file(GLOB_RECURSE found LIST_DIRECTORIES false ${folder}/*.cpp ${folder}/*.h)
    list(APPEND files ${found})
  endif()
endforeach()
list(FILTER files EXCLUDE REGEX "/node_modules/")
list(LENGTH files count)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror --style=file ${files} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "clang-format would change the files above: run clang-format -i on them")
endif()
message("format check: ${count} files as clang-format lays them out")
