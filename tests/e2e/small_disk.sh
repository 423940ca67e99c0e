# A small file system of its own for a test: an ext4 image with 1 KiB blocks,
# loop-mounted (as root), so that a full disk can be made and undone in a
# moment. Source it; call `small_disk DIR KIB` to mount a new one of KIB
# KiB at DIR, and `fill_disk DIR KIB` to leave only KIB KiB free there. Where
# no such file system can be mounted the script says why and exits with 77
# (a skip). The mounts are taken down when the script exits.
# shellcheck shell=bash

small_disk_mounts=()
small_disk_images=()
small_disk_cleanup() {
    local m
    for m in "${small_disk_mounts[@]+"${small_disk_mounts[@]}"}"; do
        umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true
    done
    for m in "${small_disk_images[@]+"${small_disk_images[@]}"}"; do
        rm -f "$m"
    done
}

small_disk_skip() {
    echo "SKIPPED: no small file system can be mounted here: $*"
    exit 77
}

# small_disk DIR KIB
small_disk() {
    local dir="$1" kib="$2" image
    ((EUID == 0)) || small_disk_skip "mounting an image needs root"
    command -v mkfs.ext4 >/dev/null 2>&1 || small_disk_skip "mkfs.ext4 is missing (e2fsprogs)"
    image="$(mktemp "${TMPDIR:-/tmp}/pillars-disk-XXXXXX.img")"
    small_disk_images+=("$image")
    truncate -s "${kib}K" "$image"
    mkfs.ext4 -q -F -b 1024 -m 0 "$image" >/dev/null 2>&1 || small_disk_skip "mkfs.ext4 failed"
    mkdir -p "$dir"
    mount -o loop "$image" "$dir" 2>/dev/null || small_disk_skip "mount -o loop failed (no loop device?)"
    small_disk_mounts+=("$dir")
}

# fill_disk DIR KIB: a file DIR/.fill takes all the space but KIB KiB.
fill_disk() {
    local dir="$1" kib="$2"
    rm -f "$dir/.fill"
    dd if=/dev/zero of="$dir/.fill" bs=1k 2>/dev/null || true
    sync
    if ((kib > 0)); then
        truncate -s "-${kib}K" "$dir/.fill"
    fi
    sync
}

free_disk() { rm -f "$1/.fill"; sync; }
