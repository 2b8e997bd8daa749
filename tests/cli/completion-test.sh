#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# The bash completion of orlisk, sourced with the two helpers of bash-completion it uses stood
# in for: what a user's Tab offers after each line.
set -euo pipefail
completion=${1:?usage: completion-test.sh COMPLETION_FILE}

_init_completion() {
  words=("${COMP_WORDS[@]}")
  cword=$COMP_CWORD
  cur=${words[cword]}
  prev=${words[cword - 1]:-}
}
_filedir() { COMPREPLY=(FILES); }
# shellcheck source=/dev/null
source "$completion"

failed=0
expect() {  # "expected replies" words...
  local expected=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMPREPLY=()
  _orlisk
  local got="${COMPREPLY[*]}"
  if [ "$got" != "$expected" ]; then
    echo "completion-test.sh: '$*' offers '$got', not '$expected'" >&2
    failed=1
  fi
}

expect "send" orlisk se
expect "categories" orlisk c
expect "delete" orlisk d
expect "--set-port" orlisk --set
expect "--title" orlisk send --ti
expect "FILES" orlisk send ""
expect "--json" orlisk list --j
expect "--no-archive" orlisk list --n
expect "--raw" orlisk get 12 --r
expect "--json --port --device --password-file --help" orlisk delete 3 --
expect "1 2 3 4" orlisk list --port ""
expect "FILES" orlisk list --password-file ""
expect "0 1 2 3 4 5 6 7" orlisk send --category ""
expect "archive" orlisk ar
expect "--version" orlisk --v
expect "" orlisk --help ""
expect "--json --check --help" orlisk archive --
expect "--json --help" orlisk import --
expect "--all" orlisk restore --a
expect "FILES" orlisk export ""
expect "help" orlisk he
expect "send" orlisk help se
expect "categories" orlisk help c
expect "" orlisk help send ""
expect "" orlisk help send --
exit "$failed"
