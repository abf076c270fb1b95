# GNOME on Wayland as a person logs into it: gdm3 logs its user in by
# itself, gnome-shell runs mutter on the guest's own KMS device, and at
# login gnome-session starts the program from the package's own desktop
# entry, linked into the autostart folder: through GIO, by the entry's
# Exec, as the shell's menu starts it. The package is the FILE in /root.
GUEST_PACKAGES=(gdm3 gnome-shell gnome-session dbus-user-session polkitd xwayland libgl1-mesa-dri)
guest_customize() {
  env -u APT_CONFIG chroot "$1" sh -ec 'apt-get install -y /root/shapes-demo_*.deb'
  chroot "$1" useradd -m -s /bin/bash person
  printf '%s\n' '[daemon]' 'AutomaticLoginEnable=True' 'AutomaticLogin=person' 'WaylandEnable=true' \
    >"$1/etc/gdm3/daemon.conf"
  entry=$(chroot "$1" dpkg -L shapes-demo | grep '^/usr/share/applications/.*\.desktop$')
  ln -s "$entry" "$1/etc/xdg/autostart/"
}
