# Builds a page that needs no web server: the style, the module (built with SINGLE_FILE, so
# the WebAssembly is inside its JavaScript), the look's module in base64, page_picture.js and
# page.js inlined into one HTML file.
#   cmake -DTEMPLATE=... -DMODULE_JS=... -DPAGE_JS=... -DPAGE_CSS=... -DPICTURE_JS=... -DLOOK_WASM=...
#         -DBASE64=... -DPROGRAM=... -DOUTPUT=... -P standalone_page.cmake
file(READ ${PAGE_CSS} css)
file(READ ${MODULE_JS} module)
file(READ ${PAGE_JS} page)
file(READ ${PICTURE_JS} picture)
execute_process(COMMAND ${BASE64} -w 0 ${LOOK_WASM} OUTPUT_VARIABLE look RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "base64 of ${LOOK_WASM} failed")
endif()
foreach(part module page picture)
  string(FIND "${${part}}" "</script" place)
  if(NOT place EQUAL -1)
    message(FATAL_ERROR "${part} holds \"</script\", which would end its inline script early")
  endif()
endforeach()
set(PAGE_STYLE "<style>\n${css}</style>")
set(PAGE_SCRIPTS "<script>\n${module}</script>\n<script id=\"look-wasm\" type=\"application/wasm;base64\">${look}</script>\n<script>\n${picture}</script>\n<script data-program=\"${PROGRAM}\" data-standalone=\"1\">\n${page}</script>")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
