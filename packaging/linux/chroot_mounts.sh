# The mounts of a scratch chroot and its removal, for packaging/linux/prove_deb.sh; source it. The
# sourcing script sets `root`, the chroot's folder. The host's /dev, /sys and X socket folder are
# bind-mounted into the chroot, so removing it must never reach through a mount: nothing is deleted
# while anything is mounted beneath the folder, and the deletion never leaves its file system.

chroot_mounts=()

# Mounts $1 on $root/$2 with mount's options $3...
mount_in_chroot() {
  mkdir -p "$root/$2"
  mount "${@:3}" "$1" "$root/$2"
  chroot_mounts+=("$root/$2")
}

# Prints every mount point at or beneath the folder $1, one a line, as findmnt sees them.
mounts_beneath() {
  local target
  findmnt --raw --noheadings --output TARGET | while read -r target; do
    [[ "$target" != "$1" && "$target" != "$1"/* ]] || echo "$target"
  done
}

# Succeeds when nothing is mounted beneath the folder $1; otherwise says what is, and fails.
nothing_mounted_beneath() {
  local still_mounted
  still_mounted=$(mounts_beneath "$1")
  [[ -n "$still_mounted" ]] || return 0
  echo "FAIL: still mounted beneath $1:" >&2
  sed 's/^/    /' <<<"$still_mounted" >&2
  return 1
}

# Removes the folder $1, without leaving its file system, unless anything is mounted beneath it:
# then it deletes nothing, says so and where the folder is left for inspection, and fails.
remove_unmounted_folder() {
  if ! nothing_mounted_beneath "$1"; then
    echo "Nothing of it was deleted; the folder is left for inspection in $1." >&2
    return 1
  fi
  rm -rf --one-file-system "$1"
}

# Unmounts what mount_in_chroot mounted, the last first (lazily when a mount is busy), then removes
# $root as remove_unmounted_folder does. When a mount cannot be undone it deletes nothing either.
remove_chroot() {
  [[ -n "$root" && -d "$root" ]] || return 0
  local i unmounted=1
  for ((i = ${#chroot_mounts[@]} - 1; i >= 0; i--)); do
    umount "${chroot_mounts[i]}" 2>/dev/null || umount -l "${chroot_mounts[i]}" ||
      { echo "FAIL: could not unmount ${chroot_mounts[i]}" >&2; unmounted=0; }
  done
  chroot_mounts=()
  if ((unmounted)); then
    remove_unmounted_folder "$root"
    return
  fi
  nothing_mounted_beneath "$root" || true
  echo "Nothing of it was deleted; the folder is left for inspection in $root." >&2
  return 1
}
