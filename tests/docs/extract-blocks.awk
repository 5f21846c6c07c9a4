# Writes every ```cpp block of the Markdown files given as one C++ file, OUT/<file>_<line>.cpp,
# compiled as printed. A block is a whole translation unit unless the line right before it is
#   <!-- compiled inside the function that tests/docs/preludes/NAME.h opens -->
# Such a block is statements (and local classes): its #include lines are put first, then the
# prelude, which declares what the block uses and ends by opening a function, then the block
# and a closing brace. A block right after
#   <!-- continues the block before -->
# is compiled after the blocks it continues, in one file: a program told in several blocks, as
# the README's tour is. #line directives keep compiler messages at the Markdown line.
FNR == 1 {
  name = FILENAME
  sub(/.*\//, "", name)
  sub(/\.md$/, "", name)
  prelude = ""
  continues = 0
  chain = ""
  inblock = 0
}
inblock && /^```/ {
  file = OUT "/" name "_" start ".cpp"
  printf "// %s, the C++ block at line %d.\n", FILENAME, start > file
  if (prelude != "") {
    printf "%s#include \"preludes/%s\"\n", includes, prelude > file
  }
  text = sprintf("#line %d \"%s\"\n%s", start + 1, FILENAME, body)
  if (continues) text = chain text
  chain = text
  printf "%s", text > file
  if (prelude != "") print "}" > file
  close(file)
  inblock = 0
  prelude = ""
  continues = 0
  next
}
inblock {
  if (prelude != "" && $0 ~ /^#include /) {
    includes = includes $0 "\n"
    body = body "\n"  # keeps the line numbers
  } else {
    body = body $0 "\n"
  }
  next
}
/^```cpp[ \t]*$/ {
  inblock = 1
  start = FNR
  body = ""
  includes = ""
  next
}
/^<!-- compiled inside the function that tests\/docs\/preludes\/[A-Za-z0-9_-]+\.h opens -->/ {
  prelude = $0
  sub(/.*preludes\//, "", prelude)
  sub(/ opens.*/, "", prelude)
  next
}
/^<!-- continues the block before -->/ {
  continues = 1
  next
}
{ prelude = ""; continues = 0 }  # a marker holds only for the block right after it
