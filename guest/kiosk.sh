# The kiosk of docs/kiosk.md, set up as a person would: its commands (the
# sh block, which the build writes to kiosk-recipe.sh) run as written at
# the guest's first boot, and their reboot brings up the kiosk. The guest
# has no network: what the recipe installs (kiosk-downloads.sh, the
# block's apt-get lines made download-only) is fetched while the guest is
# made, and apt then takes it from its cache.
GUEST_FIRST_BOOT=/root/kiosk-recipe.sh
guest_customize() {
  # apt's question whether to go on is answered as a person answers it.
  echo 'APT::Get::Assume-Yes "true";' >"$1/etc/apt/apt.conf.d/90yes"
  # In mmdebstrap's hook apt leaves out what the packages recommend, which
  # the guest's apt installs: it is told to fetch it.
  echo 'APT::Install-Recommends "true";' >"$1/etc/apt/apt.conf.d/zz-downloads"
  env -u APT_CONFIG chroot "$1" sh -ec 'cd /root && sh -ex kiosk-downloads.sh'
  rm "$1/etc/apt/apt.conf.d/zz-downloads"
}
