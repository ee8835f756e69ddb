# The link annotations and named destinations of a PDF as cairo writes it (its page, annotation
# and name tree objects are not compressed), in points from each page's top left corner:
#   link PAGE LEFT TOP RIGHT BOTTOM uri URI
#   link PAGE LEFT TOP RIGHT BOTTOM dest NAME
#   dest NAME PAGE LEFT TOP
# Run as LC_ALL=C awk -f pdf_links.awk FILE.pdf; the streams' bytes are skipped.
/^[0-9]+ 0 obj/ { object = $1; text[object] = ""; in_stream = 0; next }
/^stream/ { in_stream = 1; next }
/^endstream/ { in_stream = 0; next }
!in_stream && object != "" { text[object] = text[object] " " $0 }

# The number after KEY's "[" (index 1) and those after it, split into parts.
function array_after(body, key, parts,    start, rest) {
  start = index(body, key)
  if (!start) return 0
  rest = substr(body, start + length(key))
  sub(/^[ ]*\[/, "", rest)
  sub(/\].*/, "", rest)
  return split(rest, parts, " ")
}

# The literal string that KEY (ending in its opening parenthesis) begins, with cairo's escapes
# undone.
function string_after(body, key,    start, rest, value, c, i) {
  start = index(body, key)
  if (!start) return ""
  rest = substr(body, start + length(key))
  value = ""
  for (i = 1; i <= length(rest); i++) {
    c = substr(rest, i, 1)
    if (c == "\\") { i++; value = value substr(rest, i, 1); continue }
    if (c == ")") break
    value = value c
  }
  return value
}

END {
  for (o in text)
    if (text[o] ~ /\/Type \/Pages/) pages_object = o
  count = array_after(text[pages_object], "/Kids", kids)
  for (k = 1; k <= count; k += 3) {
    page = (k + 2) / 3
    page_of[kids[k]] = page
    array_after(text[kids[k]], "/MediaBox", box)
    height[page] = box[4]
    annots = array_after(text[kids[k]], "/Annots", refs)
    for (a = 1; a <= annots; a += 3) {
      body = text[refs[a]]
      array_after(body, "/Rect", rect)
      where = sprintf("link %d %s %s %s %s", page, rect[1], height[page] - rect[4], rect[3], height[page] - rect[2])
      if (index(body, "/URI (")) print where, "uri", string_after(body, "/URI (")
      else if (index(body, "/Dest (")) print where, "dest", string_after(body, "/Dest (")
      else print where, "other"
    }
  }
  for (o in text) {
    if (text[o] !~ /^ *<< \/Names \[/) continue
    rest = text[o]
    while (match(rest, /\([^)]*\) *\[ *[0-9]+ 0 R \/XYZ [-0-9.]+ [-0-9.]+/)) {
      entry = substr(rest, RSTART, RLENGTH)
      rest = substr(rest, RSTART + RLENGTH)
      name = entry; sub(/^\(/, "", name); sub(/\).*/, "", name)
      sub(/^\([^)]*\) *\[ */, "", entry)
      split(entry, parts, " ")
      page = page_of[parts[1]]
      print "dest", name, page, parts[5], height[page] - parts[6]
    }
  }
}
