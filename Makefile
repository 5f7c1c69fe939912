# Kestrow: `make demo` runs the program on the simulated PC; `make test`
# runs every test but the QEMU guest's (seconds); `make check` installs what
# is missing and runs every test: the QEMU guest's, the sanitizer build's and
# the fuzzers' too.
BUILD ?= build
FUZZ_BUILD ?= build-fuzz
SANITIZE_BUILD ?= build-sanitize
SANITIZERS = -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
JOBS ?= $(shell nproc)

.PHONY: all deps configure build demo test test-e2e fuzz sanitize check bench clean

all: build

deps:
	scripts/install-deps.sh

configure:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

demo:
	scripts/install-deps.sh build
	$(MAKE) --no-print-directory configure >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target kestrow-sim
	@echo
	$(BUILD)/bin/kestrow-sim

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS) -LE e2e

test-e2e: build
	ctest --test-dir $(BUILD) --output-on-failure -L e2e

fuzz:
	CXX=clang++ CXXFLAGS='-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined' \
	  cmake -S . -B $(FUZZ_BUILD) -DKESTROW_FUZZ=ON -DKESTROW_TESTS=OFF -DKESTROW_PROGRAMS=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	scripts/run-fuzzers.sh $(FUZZ_BUILD)

# The test suite built with clang under AddressSanitizer and UBSan, any
# finding fatal; without the static live programs and their QEMU suite.
sanitize:
	cmake -S . -B $(SANITIZE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_CXX_FLAGS='$(SANITIZERS)' -DCMAKE_EXE_LINKER_FLAGS='$(SANITIZERS)' -DKESTROW_STATIC_PROGRAMS=OFF
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

check: deps
	$(MAKE) test
	$(MAKE) test-e2e
	$(MAKE) sanitize
	$(MAKE) fuzz

bench: build
	bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(SANITIZE_BUILD)
