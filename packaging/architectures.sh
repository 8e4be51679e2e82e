# Sourced by the scripts that read packaging/architectures.txt.
# architecture_rows prints its rows, one a line, with the comments left out and
# the blanks around each '|' taken away, so that one row is read by
#   IFS='|' read -r machine triplet qemu elf static_pie deb rpm words
architecture_rows() {
  sed -e '/^#/d' -e '/^ *$/d' -e 's/ *| */|/g' -e 's/ *$//' \
    "$(dirname "${BASH_SOURCE[0]}")/architectures.txt"
}
