#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks the tree.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build_dir" --prefix "$prefix" >/dev/null
"$(dirname "$0")/check_tree.sh" "$prefix"
