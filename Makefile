# The commands that do everything on a fresh Debian machine:
#   make play [FILE=song.mod]   install what playing needs, build the player alone, play
#   make test                   install what is missing, build, run every test suite:
#                               test-native, tsan, test-package, test-web and test-windows
#   make test-native            the unit and end-to-end suites, normal and sanitizer builds
#   make build-release          a Release build, warnings as errors (CI runs it)
#   make bench                  install what is missing, build, run the render benchmark
#   make install [PREFIX=/usr/local]  build as make play does and install (DESTDIR too)
#   make abi-baseline           record the shared library's ABI as the baseline make test keeps
#   make deb                    build the Debian packages into build-package/: qelmin (the
#                               programs), libqelmin0 (the shared library) and libqelmin-dev
#   make test-package           build the Debian packages and check them as installed
#   make web                    build the browser player into build-web/page/
#   make test-web               test it in headless Chromium
#   make windows                cross-build the 32-bit Windows player, build-windows/src/qelmin.exe
#   make test-windows           test it under Wine
#   make fuzz-run [FUZZ_SECONDS=60]  build the fuzzer and run it (make fuzz: build only)
#   make test-fresh             make play and the README's build by hand in a new Debian 12 root
#                               (make test-fresh-full: the whole make test there as well)
#
# Each build is a CMake preset (cmake --list-presets names them all), which
# names its folder and its flags; the recipes below call the presets and read
# the programs they build from those folders. The development builds treat
# warnings as errors (WERROR=OFF to build anyway); the player of make play,
# make install and the package are built as a user's.
BUILD_DIR    = build
PLAY_DIR     = build-play
SANITIZE_DIR = build-sanitize
PACKAGE_DIR  = build-package
WEB_DIR      = build-web
WINDOWS_DIR  = build-windows
FUZZ_DIR     = build-fuzz
TSAN_DIR     = build-tsan
RELEASE_DIR  = build-release
FILE         ?= examples/demo.mod
CMAKE_FLAGS  ?=
PREFIX       ?= /usr/local
FUZZ_SECONDS ?= 60
API_FUZZ_SECONDS ?= 20
FUZZ_FLAGS   ?=

.PHONY: play test test-native build build-sanitize deps deps-play deps-test clean bench deps-bench web test-web deps-web windows test-windows
.PHONY: install deb test-package build-package deps-package deps-test-package abi-baseline
.PHONY: fuzz fuzz-run deps-fuzz tsan test-fresh test-fresh-full deps-fresh build-release

# The test suites and the benchmark are built when their dependencies are
# installed (AUTO); the targets that run them require them (ON), so a
# missing dependency fails instead of skipping a suite.
test-native tsan test-web test-windows: TESTS = ON
test-native tsan test-web test-windows: RENDER = ON
bench: BENCHMARKS = ON
# Only what a caller or a target sets overrides the presets' values.
WERROR_KNOB = $(if $(WERROR),-DQELMIN_WERROR=$(WERROR))
KNOBS = $(WERROR_KNOB) $(if $(TESTS),-DQELMIN_TESTS=$(TESTS)) $(if $(BENCHMARKS),-DQELMIN_BENCHMARKS=$(BENCHMARKS)) \
        $(if $(RENDER),-DQELMIN_RENDER=$(RENDER)) $(CMAKE_FLAGS)

# Only the player, in a folder of its own: nothing the tests need is
# installed or built before the first sound.
play: deps-play
	cmake --preset play $(CMAKE_FLAGS)
	cmake --build --preset play --target qelmin
	$(PLAY_DIR)/src/qelmin $(FILE)

test: test-native tsan test-package test-web test-windows

test-native: deps-test build build-sanitize
	ctest --preset dev -j$$(nproc)
	ctest --preset sanitize -j$$(nproc)

bench: deps-bench build
	$(BUILD_DIR)/bench/qelmin_render_benchmark

deps-bench:
	scripts/install-deps build render bench

deps-play:
	scripts/install-deps build

deps:
	scripts/install-deps build render

deps-test:
	scripts/install-deps build render test player-test manual abi python python-test

build: deps
	cmake --preset dev $(KNOBS)
	cmake --build --preset dev

# Release optimises harder than the development builds, which brings
# warnings of its own; CI builds it with warnings as errors too.
build-release: deps
	cmake --preset release $(KNOBS)
	cmake --build --preset release

build-sanitize: deps
	cmake --preset sanitize $(KNOBS)
	cmake --build --preset sanitize

windows:
	scripts/install-deps windows
	cmake --preset windows $(WERROR_KNOB)
	cmake --build --preset windows
	@echo "$(WINDOWS_DIR)/src/qelmin.exe: $$(stat -c %s $(WINDOWS_DIR)/src/qelmin.exe) bytes"

# The core's rendering (qelmin-render, from the native build) is what the
# player's captured audio is compared with; the native build's module
# builder writes the modules it plays. A failure keeps its evidence (the
# captured stream, Wine's trace of the device) under test-artifacts/.
test-windows: windows build
	scripts/install-deps test-windows
	tests/windows/run-tests --player $(WINDOWS_DIR)/src/qelmin.exe --render $(BUILD_DIR)/tools/qelmin-render \
	    --write-test-modules $(BUILD_DIR)/testing/write-test-modules --artifacts $(WINDOWS_DIR)/test-artifacts

clean:
	rm -rf $(BUILD_DIR) $(PLAY_DIR) $(SANITIZE_DIR) $(WEB_DIR) $(WINDOWS_DIR) $(PACKAGE_DIR) $(FUZZ_DIR) $(TSAN_DIR) $(RELEASE_DIR)

# The page, put together in $(WEB_DIR)/page/, which any static file server serves.
web: deps-web
	cmake --preset web $(WERROR_KNOB)
	cmake --build --preset web
	@echo "$(WEB_DIR)/page/qelmin.wasm: $$(stat -c %s $(WEB_DIR)/page/qelmin.wasm) bytes; serve $(WEB_DIR)/page"

# qelmin-render from the normal build renders what the page must match; its
# module builder writes the modules the page plays.
test-web: deps-test build web
	cd web/test && npm ci --no-audit --no-fund
	cd web/test && QELMIN_WEB_DIR=$(abspath $(WEB_DIR))/page QELMIN_ARTIFACTS=$(abspath $(WEB_DIR))/test-artifacts \
	    QELMIN_RENDER=$(abspath $(BUILD_DIR))/tools/qelmin-render \
	    WRITE_TEST_MODULES=$(abspath $(BUILD_DIR))/testing/write-test-modules npm test

# A Node.js from outside Debian may bring its own npm, which Debian's npm
# package would conflict with.
deps-web:
	scripts/install-deps web
	command -v npm >/dev/null || scripts/install-deps npm

# The shared library's ABI as the new baseline (abi/), for a release that
# adds to it; make test checks the library against the baseline.
abi-baseline: build
	scripts/abi write $(BUILD_DIR)/src/api/libqelmin.so.0

# Built as make play builds the player, and installed by CMake alone (DESTDIR
# from the environment or the command line), on any system.
install: deps
	cmake --preset play $(CMAKE_FLAGS)
	cmake --build --preset play
	cmake --install $(PLAY_DIR) --prefix $(PREFIX)

deb: build-package
	rm -f $(PACKAGE_DIR)/qelmin_*.deb $(PACKAGE_DIR)/libqelmin0_*.deb $(PACKAGE_DIR)/libqelmin-dev_*.deb
	cd $(PACKAGE_DIR) && cpack

test-package: deps-test-package deb
	tests/package/check-package $(PACKAGE_DIR)/qelmin_*.deb $(PACKAGE_DIR)/libqelmin0_*.deb $(PACKAGE_DIR)/libqelmin-dev_*.deb

deps-package:
	scripts/install-deps build render package

# The packages are checked as installed on a fresh root, as test-fresh makes it.
deps-test-package:
	scripts/install-deps package-test fresh

# What is installed and packaged: no tests, Debian's hardening flags, and
# the C API's library in the multiarch folder that Debian's pkg-config and
# linker search.
build-package: deps-package
	export DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_HOST_MULTIARCH=$$(dpkg-architecture -qDEB_HOST_MULTIARCH) && \
	eval "$$(dpkg-buildflags --export=sh)" && export CXXFLAGS="$$CPPFLAGS $$CXXFLAGS" && \
	cmake --preset package -DQELMIN_RENDER=ON $(CMAKE_FLAGS)
	cmake --build --preset package

# The fuzzer: clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# with a seed corpus made by the module builder and the findings kept as
# regressions, which both fuzzers play first. A finding fails fuzz-run and
# is kept in $(FUZZ_DIR)/fuzz-findings/.
deps-fuzz:
	scripts/install-deps build fuzz

fuzz: deps-fuzz
	cmake --preset fuzz $(WERROR_KNOB) $(CMAKE_FLAGS)
	cmake --build --preset fuzz --target qelmin_fuzz qelmin_api_fuzz make-fuzz-seeds
	$(FUZZ_DIR)/fuzz/make-fuzz-seeds $(FUZZ_DIR)/fuzz-seeds

fuzz-run: fuzz
	mkdir -p $(FUZZ_DIR)/fuzz-corpus $(FUZZ_DIR)/fuzz-findings
	$(FUZZ_DIR)/fuzz/qelmin_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -max_len=20000 -print_final_stats=1 \
		-artifact_prefix=$(FUZZ_DIR)/fuzz-findings/ $(FUZZ_FLAGS) $(FUZZ_DIR)/fuzz-corpus $(FUZZ_DIR)/fuzz-seeds \
		tests/core/robustness/regressions
	mkdir -p $(FUZZ_DIR)/api-fuzz-corpus
	$(FUZZ_DIR)/fuzz/qelmin_api_fuzz -max_total_time=$(API_FUZZ_SECONDS) -timeout=10 -max_len=20000 -print_final_stats=1 \
		-artifact_prefix=$(FUZZ_DIR)/fuzz-findings/api- $(FUZZ_FLAGS) $(FUZZ_DIR)/api-fuzz-corpus $(FUZZ_DIR)/fuzz-seeds \
		tests/core/robustness/regressions

# The player under ThreadSanitizer, through its end-to-end tests: a few
# seconds of play on SDL's disk audio driver, with skip key presses; and
# qelmin-render -j's threads, through its tests of several inputs. Any race
# report ends the program with a non-zero status and fails the test.
tsan: deps-test
	scripts/install-deps tsan
	cmake --preset tsan $(KNOBS)
	cmake --build --preset tsan
	ctest --preset tsan -j$$(nproc)

# A new user's first steps, in a fresh Debian 12 root: make play and the
# README's build by hand (test-fresh-full: the whole make test as well).
deps-fresh:
	scripts/install-deps fresh

test-fresh: deps-fresh
	tests/fresh/test-fresh

test-fresh-full: deps-fresh
	tests/fresh/test-fresh --make-test
