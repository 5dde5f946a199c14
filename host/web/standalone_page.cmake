# Builds a page that needs no web server: the style, the module (built with SINGLE_FILE, so
# the WebAssembly is inside its JavaScript) and page.js inlined into one HTML file.
#   cmake -DTEMPLATE=... -DMODULE_JS=... -DPAGE_JS=... -DMOMENTS_JS=... -DPAGE_CSS=... -DPROGRAM=... -DOUTPUT=... -P standalone_page.cmake
file(READ ${PAGE_CSS} css)
file(READ ${MODULE_JS} module)
file(READ ${PAGE_JS} page)
file(READ ${MOMENTS_JS} moments)
foreach(part module page moments)
  string(FIND "${${part}}" "</script" place)
  if(NOT place EQUAL -1)
    message(FATAL_ERROR "${part} holds \"</script\", which would end its inline script early")
  endif()
endforeach()
set(PAGE_STYLE "<style>\n${css}</style>")
set(PAGE_SCRIPTS "<script>\n${module}</script>\n<script>\n${moments}</script>\n<script data-program=\"${PROGRAM}\" data-standalone=\"1\">\n${page}</script>")
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)
