#!/usr/bin/env bash
# Reads and writes one key of an INI file as Qt's settings store keeps it: [section], key=value.
# Values are written as given (quote one with a leading blank yourself).

ini_get() {  # file section key
  [ -f "$1" ] || return 0
  awk -v section="[$2]" -v key="$3" '
    /^\[/ { inside = ($0 == section); next }
    inside && index($0, key "=") == 1 { print substr($0, length(key) + 2); exit }
  ' "$1"
}

ini_set() {  # file section key value
  local file=$1 section=$2 key=$3 value=$4 tmp
  touch "$file"
  tmp=$(mktemp "$file.XXXXXX")
  awk -v section="[$section]" -v key="$key" -v value="$value" '
    function emit() { if (!done) { print key "=" value; done = 1 } }
    /^\[/ {
      if (inside) emit()
      inside = ($0 == section); seen = seen || inside
      print; next
    }
    inside && index($0, key "=") == 1 { emit(); next }
    { print }
    END {
      if (inside) emit()
      if (!seen) { print ""; print section; print key "=" value }
    }
  ' "$file" > "$tmp"
  mv "$tmp" "$file"
}
