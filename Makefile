# Kestrow: `make demo` runs the program on the simulated PC; `make test`
# runs every test but the QEMU guest's (seconds); `make check` installs what
# is missing, runs clang-tidy and every test: the QEMU guest's, the
# sanitizer build's and the fuzzers' too.
BUILD ?= build
FUZZ_BUILD ?= build-fuzz
SANITIZE_BUILD ?= build-sanitize
DEB_BUILD ?= build-deb
TIDY_BUILD ?= build-tidy
PREFIX ?= /usr/local
JOBS ?= $(shell nproc)
# Every build that make starts treats a warning as an error.
CMAKE_CONFIGURE = cmake -S . -DKESTROW_WERROR=ON
# The package's version, from the project() line of CMakeLists.txt.
VERSION := $(shell sed -n 's/^project.Kestrow VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
DEB = $(DEB_BUILD)/kestrow_$(VERSION)_amd64.deb

.PHONY: all deps configure build demo image netboot test test-e2e test-image fuzz sanitize tidy install deb deb-test check
.PHONY: bench clean

all: build

deps:
	scripts/install-deps.sh

configure:
	$(CMAKE_CONFIGURE) -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# One line of build output, then the program; the build's own lines only
# when it fails.
demo:
	@scripts/install-deps.sh build
	@echo "make demo: building $(BUILD)/bin/kestrow-sim"
	@$(MAKE) --no-print-directory configure >/dev/null
	@cmake --build $(BUILD) -j $(JOBS) --target kestrow-sim >$(BUILD)/demo-build.log 2>&1 || \
	  { cat $(BUILD)/demo-build.log; exit 1; }
	@echo
	@$(BUILD)/bin/kestrow-sim

# The bootable image build/kestrow.iso: the static programs with Debian's
# kernel and busybox, for a CD or a USB stick, BIOS or UEFI.
image:
	scripts/install-deps.sh image
	$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j $(JOBS) --target image

# The network boot's files in build/netboot/ (the image's kernel and
# initramfs, an iPXE script, Debian's iPXE, the dnsmasq lines in its
# README.md), for a TFTP server to hand a room of PCs.
netboot:
	scripts/install-deps.sh image
	$(MAKE) --no-print-directory configure
	cmake --build $(BUILD) -j $(JOBS) --target netboot

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE e2e

test-e2e: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -L e2e

# The boot image's part of test-e2e alone: it is built, then booted in QEMU
# from a CD and a USB stick, on BIOS and UEFI.
test-image: build
	ctest --test-dir $(BUILD) --output-on-failure -R '^Image'

# The libFuzzer targets, built with clang under the sanitizers of make
# sanitize (KESTROW_FUZZ turns them on).
fuzz:
	$(CMAKE_CONFIGURE) -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DKESTROW_FUZZ=ON -DKESTROW_TESTS=OFF \
	  -DKESTROW_PROGRAMS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/run-fuzzers.sh $(FUZZ_BUILD)

# The test suite built with clang under AddressSanitizer and UBSan, any
# finding fatal; without the static live programs and their QEMU suite.
sanitize:
	$(CMAKE_CONFIGURE) -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DKESTROW_SANITIZE=ON -DKESTROW_STATIC_PROGRAMS=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

# clang-tidy over src/ with the checks in .clang-tidy, any finding fatal. It
# needs only the compile commands, not a build.
tidy:
	cmake -S . -B $(TIDY_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
	  -DKESTROW_TESTS=OFF >/dev/null
	scripts/run-tidy.sh $(TIDY_BUILD) $(JOBS)

check: deps
	$(MAKE) tidy
	$(MAKE) test
	$(MAKE) test-e2e
	$(MAKE) sanitize
	$(MAKE) -j $(JOBS) $(CHECK_COMPILER_BUILDS)
	$(MAKE) deb-test
	$(MAKE) fuzz

# The programs, manual pages and README under PREFIX, inside DESTDIR if
# given (for a package's staging folder).
install: build
	DESTDIR='$(DESTDIR)' cmake --install $(BUILD) --prefix '$(PREFIX)'

# The Debian package, build-deb/kestrow_VERSION_amd64.deb: a Release build of
# the programs alone with Debian's hardening flags, linked against the
# system's libraries as Debian links its programs.
deb:
	DEB_BUILD_MAINT_OPTIONS=hardening=+all; export DEB_BUILD_MAINT_OPTIONS; \
	  CXXFLAGS="$$(dpkg-buildflags --get CXXFLAGS) $$(dpkg-buildflags --get CPPFLAGS)" \
	  LDFLAGS="$$(dpkg-buildflags --get LDFLAGS)" \
	  $(CMAKE_CONFIGURE) -B $(DEB_BUILD) -DCMAKE_BUILD_TYPE=Release -DKESTROW_TESTS=OFF -DKESTROW_STATIC_LINK=OFF \
	    >/dev/null
	cmake --build $(DEB_BUILD) -j $(JOBS)
	cd $(DEB_BUILD) && cpack -G DEB

# The package checked by lintian, installed on this machine (as root; as
# another user the check is skipped, exit code 77), run, and removed again.
deb-test: deb
	tests/package/check-deb.sh $(DEB) || [ $$? -eq 77 ]

# The programs alone (no tests) with warnings as errors, optimised as a
# distribution builds them, with both compilers: compilers-g++-Release,
# compilers-clang++-RelWithDebInfo, ... Each builds in a folder of its own,
# so `make -j4 compilers` runs them side by side.
COMPILER_BUILDS := $(foreach cxx,g++ clang++,$(foreach type,Release RelWithDebInfo,compilers-$(cxx)-$(type)))

# make check leaves out g++ RelWithDebInfo: make test has just built the
# programs so.
CHECK_COMPILER_BUILDS := $(filter-out compilers-g++-RelWithDebInfo,$(COMPILER_BUILDS))

.PHONY: compilers $(COMPILER_BUILDS)
compilers: $(COMPILER_BUILDS)

$(COMPILER_BUILDS): compilers-%:
	$(CMAKE_CONFIGURE) -B $(BUILD)-compilers/$* -DCMAKE_CXX_COMPILER=$(firstword $(subst -, ,$*)) \
	  -DCMAKE_BUILD_TYPE=$(lastword $(subst -, ,$*)) -DKESTROW_TESTS=OFF >/dev/null
	+cmake --build $(BUILD)-compilers/$* $(if $(findstring jobserver,$(MAKEFLAGS)),,-j $(JOBS))

bench: build
	bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(SANITIZE_BUILD) $(BUILD)-compilers $(DEB_BUILD) $(TIDY_BUILD)
