# Writes the version that --version, the pages and the release files show: project(VERSION)
# on the commit tagged vVERSION, else VERSION~git<commits since that tag (or since the first
# commit)>.<commit>, which Debian orders before the release itself. Without git (a tree from
# git archive) the plain VERSION. Files are rewritten only when the version changed, so that a
# build after the same commit compiles nothing again.
#   cmake -DSOURCE_DIR=... -DVERSION=1.0.0 -DOUTPUT_DIR=... -P version.cmake
# OUTPUT_DIR gets vkr_version.h (VKR_VERSION) and version.txt (the version and a newline).
set(version ${VERSION})
find_program(git_program git)
if(git_program AND EXISTS ${SOURCE_DIR}/.git)
  execute_process(COMMAND ${git_program} -C ${SOURCE_DIR} rev-parse --short=8 HEAD
                  OUTPUT_VARIABLE commit RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(NOT failed)
    execute_process(COMMAND ${git_program} -C ${SOURCE_DIR} rev-parse -q --verify refs/tags/v${VERSION}^{commit}
                    OUTPUT_VARIABLE tagged RESULT_VARIABLE untagged OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    execute_process(COMMAND ${git_program} -C ${SOURCE_DIR} rev-parse HEAD
                    OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(untagged)
      set(range HEAD)
    else()
      set(range v${VERSION}..HEAD)
    endif()
    if(untagged OR NOT tagged STREQUAL head)
      execute_process(COMMAND ${git_program} -C ${SOURCE_DIR} rev-list --count ${range}
                      OUTPUT_VARIABLE count OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      set(version "${VERSION}~git${count}.${commit}")
    endif()
  else()
    message(WARNING "git cannot read ${SOURCE_DIR}: the version is ${VERSION} without its commit")
  endif()
endif()
file(CONFIGURE OUTPUT ${OUTPUT_DIR}/vkr_version.h CONTENT "#define VKR_VERSION \"${version}\"\n")
file(CONFIGURE OUTPUT ${OUTPUT_DIR}/version.txt CONTENT "${version}\n")
