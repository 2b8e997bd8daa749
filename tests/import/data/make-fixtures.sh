#!/bin/sh
# SPDX-FileCopyrightText: 2026 the Orlisk developers
# SPDX-License-Identifier: MIT

# Rebuilds the .doc fixtures from the .fodt sources with LibreOffice (libreoffice-writer-nogui).
# LibreOffice stores all text as UTF-16; to-8-bit.py then turns three-paragraphs.doc into an
# 8-bit ("compressed") document as Word writes them, with a line feed where the source has '#'
# (no word processor types one). looping-chain.doc is written from scratch by its script. The
# expected texts (*.expected) are written by hand.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
soffice --headless "-env:UserInstallation=file://$scratch/profile" --convert-to doc \
  --outdir "$here" "$here"/source/*.fodt
python3 "$here/source/to-8-bit.py" "$here/three-paragraphs.doc"
# A crafted file no word processor writes: a sector chain that loops.
python3 "$here/source/looping-chain.py" "$here/looping-chain.doc"
