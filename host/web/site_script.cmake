# Copies one of the pages' scripts into the site without its comment lines (whole lines that
# hold only a // comment), a fifth of its size gzipped; the code is left as it is.
#   cmake -DINPUT=... -DOUTPUT=... -P site_script.cmake
file(READ ${INPUT} text)
string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" text "\n${text}")
string(SUBSTRING "${text}" 1 -1 text)
file(WRITE ${OUTPUT}.new "${text}")
file(RENAME ${OUTPUT}.new ${OUTPUT})
