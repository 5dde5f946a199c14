# Builds a page that needs no web server: the style, the module (built with SINGLE_FILE, so
# the WebAssembly is inside its JavaScript), the look's module in base64, page_moments.js,
# page_picture.js and page.js inlined into one HTML file.
# The version (VERSION_FILE) goes into its head, as the file that is passed on.
#   cmake -DTEMPLATE=... -DMODULE_JS=... -DPAGE_JS=... -DMOMENTS_JS=... -DPAGE_CSS=... -DPICTURE_JS=...
#         -DLOOK_WASM=... -DBASE64=... -DPROGRAM=... -DOUTPUT=... -DVERSION_FILE=... -P standalone_page.cmake
file(READ ${PAGE_CSS} css)
file(READ ${MODULE_JS} module)
file(READ ${PAGE_JS} page)
file(READ ${MOMENTS_JS} moments)
file(READ ${PICTURE_JS} picture)
execute_process(COMMAND ${BASE64} -w 0 ${LOOK_WASM} OUTPUT_VARIABLE look RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "base64 of ${LOOK_WASM} failed")
endif()
foreach(part module page moments picture)
  string(FIND "${${part}}" "</script" place)
  if(NOT place EQUAL -1)
    message(FATAL_ERROR "${part} holds \"</script\", which would end its inline script early")
  endif()
endforeach()
file(STRINGS ${VERSION_FILE} version LIMIT_COUNT 1)
set(PAGE_STYLE "<meta name=\"generator\" content=\"VKR ${version}\">\n<style>\n${css}</style>")
set(PAGE_SCRIPTS "<script>\n${module}</script>\n<script id=\"look-wasm\" type=\"application/wasm;base64\">${look}</script>\n<script>\n${moments}</script>\n<script>\n${picture}</script>\n<script data-program=\"${PROGRAM}\" data-standalone=\"1\">\n${page}</script>")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
