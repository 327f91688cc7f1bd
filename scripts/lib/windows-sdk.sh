# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by scripts/setup and scripts/test: where the MinGW-w64 SDK of the Windows build comes
# from and where it is unpacked.
#
#   archive   $VELTRIO_SDK_ARCHIVE_DIR/veltrio-mingw-sdk-6.4.2.tar.xz, with its SHA256SUMS beside
#             it (default folder: ../shared/toolchains next to the source tree)
#   unpacked  $VELTRIO_SDK_CACHE/veltrio-mingw-sdk (default: ~/.cache/veltrio/mingw-sdk-6.4.2),
#             where scripts/windows-sdk builds it too
#
# veltrio_windows_sdk prints the SDK's folder when it is usable, else nothing.

veltrio_sdk_name=veltrio-mingw-sdk-6.4.2.tar.xz
veltrio_sdk_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
veltrio_sdk_archive_dir=${VELTRIO_SDK_ARCHIVE_DIR:-$veltrio_sdk_root/../shared/toolchains}
veltrio_sdk_cache=${VELTRIO_SDK_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/veltrio/mingw-sdk-6.4.2}

veltrio_windows_sdk() {
  local sdk=$veltrio_sdk_cache/veltrio-mingw-sdk
  [[ -f $sdk/lib/cmake/Qt6/Qt6Config.cmake && -f $veltrio_sdk_cache/.complete ]] && echo "$sdk"
  return 0
}

# Unpacks the archive into the cache unless it is there already. Returns non-zero only when the
# archive is there and fails its check or does not unpack.
veltrio_unpack_windows_sdk() {
  [[ -n $(veltrio_windows_sdk) ]] && return 0
  local archive=$veltrio_sdk_archive_dir/$veltrio_sdk_name
  [[ -f $archive ]] || return 0
  local expected actual
  expected=$(awk -v name="$veltrio_sdk_name" '$2 == name { print $1 }' "$veltrio_sdk_archive_dir/SHA256SUMS" 2>/dev/null)
  actual=$(sha256sum "$archive" | cut -d' ' -f1)
  if [[ -z $expected || $expected != "$actual" ]]; then
    echo "setup: $archive does not match its SHA256SUMS; the Windows SDK is not unpacked" >&2
    return 1
  fi
  echo "setup: unpacking the Windows SDK into $veltrio_sdk_cache"
  local partial=$veltrio_sdk_cache.partial
  rm -rf "$partial"
  mkdir -p "$partial"
  tar -xJf "$archive" -C "$partial" || { rm -rf "$partial"; return 1; }
  rm -rf "$veltrio_sdk_cache"
  mv "$partial" "$veltrio_sdk_cache"
  echo "$actual  $veltrio_sdk_name" >"$veltrio_sdk_cache/.complete"
}
