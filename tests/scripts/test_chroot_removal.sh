#!/usr/bin/env bash
# The removal of the Debian package proof's chroot (packaging/linux/chroot_mounts.sh), on scratch
# roots with real mounts: what the proof mounted is unmounted and the root goes, with the host's
# side of a bind mount untouched; while anything is still mounted beneath the root, or a mount
# cannot be undone, nothing is deleted, the removal fails and names the folder it leaves.
# Needs root for its mounts; exits 77 (skipped) otherwise.
set -euo pipefail
[[ $(id -u) == 0 ]] || { echo "mounting needs root: skipped"; exit 77; }
source "$(dirname "$0")/../../packaging/linux/chroot_mounts.sh"

scratch=$(mktemp -d)
# Whatever a failing case left mounted goes before the scratch folder does.
finish() {
  local target
  mounts_beneath "$scratch" | sort -r | while read -r target; do umount -l "$target"; done
  rm -rf --one-file-system "$scratch"
}
trap finish EXIT

failures=0
check() {
  if ! eval "$2"; then
    echo "FAIL [$case]: $1 ($2)" >&2
    failures=$((failures + 1))
  fi
}

# Each case mounts into a fresh root that holds a file of its own (etc/hostname): through
# mount_in_chroot, as the proof does, or behind its back.
mount_host_folder() { mount_in_chroot "$scratch/host" dev --bind; }
mount_behind_its_back() { mkdir -p "$root/sys" && mount -t tmpfs tmpfs "$root/sys" && touch "$root/sys/kernel"; }
register_a_folder_not_mounted() { mkdir -p "$root/proc" && chroot_mounts+=("$root/proc"); }

# case | the mounts made | the status of remove_chroot | whether the root is left
cases=(
  "bind mount of a host folder | mount_host_folder | 0 | no"
  "tmpfs it did not mount | mount_behind_its_back | 1 | yes"
  "mount that cannot be undone | register_a_folder_not_mounted | 1 | yes"
  "all three | mount_host_folder mount_behind_its_back register_a_folder_not_mounted | 1 | yes"
)

mkdir -p "$scratch/host"
touch "$scratch/host/null"
for row in "${cases[@]}"; do
  IFS='|' read -r case mounts status root_left <<<"$row"
  status=${status// /} root_left=${root_left// /}
  root=$(mktemp -d "$scratch/root.XXXXXX")
  chroot_mounts=()
  mkdir -p "$root/etc"
  echo chroot >"$root/etc/hostname"
  for step in $mounts; do "$step"; done
  actual=0
  remove_chroot 2>"$scratch/stderr" || actual=$?
  check "remove_chroot returns $status" "[[ $actual == $status ]]"
  check "the host's side of a bind mount is untouched" "[[ -f '$scratch/host/null' ]]"
  if [[ "$root_left" == yes ]]; then
    check "the root's own file is left" "[[ \$(cat '$root/etc/hostname') == chroot ]]"
    check "the message names the folder left" "grep -q 'left for inspection in $root' '$scratch/stderr'"
    [[ ! -d "$root/sys" ]] || check "a mount behind its back is left mounted, with its files" \
      "[[ -f '$root/sys/kernel' ]] && grep -qF '$root/sys' '$scratch/stderr'"
  else
    check "the root is gone" "[[ ! -e '$root' ]]"
  fi
done

((failures == 0)) || exit 1
echo "chroot removal: ${#cases[@]} cases passed"
