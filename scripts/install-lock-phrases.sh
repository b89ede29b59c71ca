#!/usr/bin/env bash
# Chooses this station's UI lock phrases, once: the cipher key and vector of
# the stored UI password derive from them. The file is readable by the
# station's account only and is never replaced, because a lock file written
# with other phrases can no longer be checked.
# The file: ${XDG_CONFIG_HOME:-~/.config}/batchline/ui_lock_phrases
set -euo pipefail
account="${SUDO_USER:-$(id -un)}"
home="$(getent passwd "$account" | cut -d: -f6)"
folder="${XDG_CONFIG_HOME:-$home/.config}/batchline"
file="$folder/ui_lock_phrases"
if [ -e "$file" ]; then
  echo "UI lock phrases kept: $file"
  exit 0
fi
phrase() { LC_ALL=C tr -dc 'A-Za-z0-9' </dev/urandom | head -c "$1"; }
umask 077
mkdir -p "$folder"
tmp="$(mktemp "$folder/.ui_lock_phrases.XXXXXX")"
{
  echo "# UI lock phrases of this station; keep them with its lock files."
  echo "key=$(phrase 25)"
  echo "iv=$(phrase 27)"
} >"$tmp"
mv "$tmp" "$file"
if [ "$(id -u)" -eq 0 ] && [ "$account" != root ]; then chown -R "$account": "$folder"; fi
echo "UI lock phrases written: $file"
