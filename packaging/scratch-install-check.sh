#!/usr/bin/env bash
# The Debian package on a fresh Debian 12: makes a minimal Debian 12 system in a scratch
# directory (debootstrap), installs the package there with apt-get, which brings in what it
# depends on, starts the program headless, and runs the demo's unattended fast setup on six
# simulated projectors, which must end with exit status 0 and every block written.
#
#   packaging/scratch-install-check.sh build/quorvane_<version>_amd64.deb [mirror]
#
# Run as root; takes a few minutes and about 600 MB. Needs debootstrap (apt-get install
# debootstrap).
set -euo pipefail

package=$(readlink -f "$1")
mirror=${2:-http://deb.debian.org/debian}
root=$(mktemp -d /tmp/quorvane-scratch.XXXXXX)
chmod 755 "$root" # apt's download user must reach into it
cleanup() {
    umount "$root/dev/pts" "$root/proc" 2>/dev/null || true
    # Never into a mount that is still there: /dev/pts and /proc are the host's own.
    rm -rf --one-file-system "$root" "$root.log"
}
trap cleanup EXIT

debootstrap --variant=minbase bookworm "$root" "$mirror" >"$root.log" 2>&1 || {
    cat "$root.log" >&2
    exit 1
}
mount -t proc proc "$root/proc"
mount --bind /dev/pts "$root/dev/pts" # the simulator's pseudo-terminal
cp "$package" "$root/root/"
chroot "$root" bash -euo pipefail -c '
    apt-get update -q >/dev/null
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q /root/'"$(basename "$package")"' >/dev/null
    export QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME=/tmp/config XDG_STATE_HOME=/tmp/state
    status=0
    timeout 5 quorvane || status=$?
    [ $status -eq 124 ] || { echo "quorvane did not stay up (exit status $status)"; exit 1; }
    echo "installed; quorvane stays up"
    quorvane-demo /V3
    diff -r /tmp/state/quorvane-demo/projectors /tmp/state/quorvane-demo/digistar-3.1
    echo "quorvane-demo /V3: exit status 0, all 12 blocks of the 3.1 set in the projectors"
'
