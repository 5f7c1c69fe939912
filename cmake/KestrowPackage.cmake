# The Debian package of the installed tree: `make deb` (cpack -G DEB in a
# Release build without tests, linked against the system's libraries).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kestrow)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Kestrow maintainers <maintainers@users.noreply.c-seed-d82e6666.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE amd64)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the libraries the programs link (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "switch ATA drives' automatic off-line data collection")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Kestrow finds the ATA (IDE) drives on the legacy IDE channels, on the
channels of PCI mass-storage controllers and at port 100h, lists them with
model and serial number, reads the chosen drive's S.M.A.R.T. data, shows
whether automatic off-line data collection is enabled, switches it on or off
and reads the data back to verify the switch. It talks to the ATA task-file
registers through I/O ports itself, so it needs root and channels that no
kernel driver holds.
.
kestrow-replay runs the same dialogue on drive data captured by
kestrow-capture; kestrow-sim and kestrow-capture-sim run on a simulated PC.
kestrow-room reports a room of PCs run unattended from the boot image, from
a syslog collector's files and the DHCP leases, as text and as a page.")
include(CPack)
