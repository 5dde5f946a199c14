# Copies one of the pages' scripts into the site without what only a reader needs: comment
# lines (whole lines that hold only a // comment), comments after a statement (after ; { } ,
# or ), when they hold no quote), and the indentation, a quarter of its size gzipped. The
# scripts hold no string or template that runs over a line end, so nothing else changes.
#   cmake -DINPUT=... -DOUTPUT=... -P site_script.cmake
file(READ ${INPUT} text)
string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" text "\n${text}")
string(REGEX REPLACE "([;{},)]) +// [^\n\"'`]*\n" "\\1\n" text "${text}\n")
string(REGEX REPLACE "\n[ \t]+" "\n" text "${text}")
string(SUBSTRING "${text}" 1 -1 text)
file(WRITE ${OUTPUT}.new "${text}")
file(RENAME ${OUTPUT}.new ${OUTPUT})
