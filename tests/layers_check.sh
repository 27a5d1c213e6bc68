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
for layer in quillon_system quillon_datafile quillon_dialogue quillon_commands \
             quillon_shell quillonctl_core; do
  defined "$layer" > "$tmp/defined.$layer"
  undefined "$layer" > "$tmp/undefined.$layer"
done
rule quillon_system quillon_datafile quillon_dialogue quillon_commands quillon_shell quillonctl_core
rule quillon_datafile quillon_dialogue quillon_commands quillon_shell quillonctl_core
rule quillon_dialogue quillon_commands quillon_shell quillonctl_core
rule quillon_commands quillon_shell quillonctl_core
rule quillon_shell quillonctl_core
rule quillonctl_core quillon_dialogue quillon_commands quillon_shell
[ "$failed" -eq 0 ] && echo "every layer calls only the layers below it"
exit "$failed"
