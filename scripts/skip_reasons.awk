# Reads ctest's JUnit file and prints one line per skipped test: its name and the reason its
# output gives. GoogleTest prints the reason between "file:line: Skipped" and "[  SKIPPED ]";
# the shell, Python and Node tests print a line saying "skipped" and why.

function unescape(text) {
  gsub(/&lt;/, "<", text)
  gsub(/&gt;/, ">", text)
  gsub(/&quot;/, "\"", text)
  gsub(/&apos;/, "'", text)
  gsub(/&#10;/, " ", text)
  gsub(/&amp;/, "\\&", text)
  return text
}

function attribute(line, key,    rest) {
  rest = line
  if (!sub(".*[ \t]" key "=\"", "", rest)) return ""
  sub(/".*/, "", rest)
  return unescape(rest)
}

function add(list, text) {
  sub(/^[ \t]+/, "", text)
  sub(/[ \t]+$/, "", text)
  if (text == "") return list
  return list == "" ? text : list "; " text
}

/<testcase / {
  name = attribute($0, "name")
  skipped = 0; in_output = 0; in_gtest_reason = 0; gtest_skip = 0
  gtest_reason = ""; said_skipped = ""; last_line = ""; message = ""
}

/<skipped / {
  skipped = 1
  message = attribute($0, "message")
}

{
  line = $0
  if (line ~ /<system-out>/) {
    in_output = 1
    sub(/.*<system-out>/, "", line)
  }
  if (in_output) {
    ended = sub(/<\/system-out>.*/, "", line)
    line = unescape(line)
    if (line ~ /^\[  SKIPPED \]/) {
      in_gtest_reason = 0
    } else if (in_gtest_reason) {
      gtest_reason = add(gtest_reason, line)
    } else if (line ~ /: Skipped$/) {
      in_gtest_reason = 1; gtest_skip = 1
    } else if (tolower(line) ~ /skip/) {
      said_skipped = add(said_skipped, line)
    }
    if (line ~ /[^ \t]/) last_line = line
    if (ended) in_output = 0
  }
}

/<\/testcase>/ {
  if (skipped) {
    if (gtest_skip) reason = gtest_reason
    else reason = said_skipped != "" ? said_skipped : last_line
    if (reason == "") reason = "no reason printed (" message ")"
    if (count++ == 0) print "Skipped tests and why:"
    print "  " name ": " reason
  }
  skipped = 0
}

END { if (count > 0) print count " skipped" }
