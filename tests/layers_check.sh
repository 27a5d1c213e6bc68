#!/bin/sh
# Checks that no layer's library calls a layer above it (or, for quillonctl,
# the editor's own layers): the symbols each archive leaves undefined are
# held against those the forbidden archives define. A static link alone
# does not show it, since a symbol of a library already pulled in resolves
# a call from any layer.
# Usage: layers_check.sh DIR (the folder with the libquillon*.a archives)
set -eu
dir=$1
defined() { nm --defined-only "$dir/lib$1.a" | awk 'NF == 3 && $2 ~ /[TDBRVW]/ {print $3}' | sort -u; }
undefined() { nm --undefined-only "$dir/lib$1.a" | awk '{print $NF}' | sort -u; }
failed=0
rule() {
  layer=$1
  shift
  for above in "$@"; do
    calls=$(comm -12 "$tmp/undefined.$layer" "$tmp/defined.$above")
    if [ -n "$calls" ]; then
      echo "$layer calls $above:"
      echo "$calls" | c++filt | sed 's/^/  /'
      failed=1
    fi
  done
}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
editor="quillon_shell quillon_menu quillon_dialogue"
ctl="quillonctl_edit quillonctl_commands quillonctl_text"
for layer in quillon_system quillon_datafile $editor $ctl; do
  defined "$layer" > "$tmp/defined.$layer"
  undefined "$layer" > "$tmp/undefined.$layer"
done
# Each program's layers, top to bottom, over the data file layer and the
# system's; neither program's layers call the other's.
rule quillon_system quillon_datafile $editor $ctl
rule quillon_datafile $editor $ctl
rule quillon_dialogue quillon_menu quillon_shell $ctl
rule quillon_menu quillon_shell $ctl
rule quillon_shell $ctl
rule quillonctl_text quillonctl_commands quillonctl_edit $editor
rule quillonctl_commands quillonctl_edit $editor
rule quillonctl_edit $editor
[ "$failed" -eq 0 ] && echo "every layer calls only the layers below it"
exit "$failed"
