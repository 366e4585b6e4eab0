# The commands that do everything on a fresh Debian machine:
#   make play [FILE=song.mod]   install what is missing, build, play
#   make test                   install what is missing, build, run every test suite
#   make bench                  install what is missing, build, run the render benchmark
#   make fuzz-run [FUZZ_SECONDS=60]  build the fuzzer and run it (make fuzz: build only)
BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
FILE         ?= examples/demo.mod
CMAKE_FLAGS  ?=
FUZZ_DIR     ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_FLAGS   ?=
TSAN_DIR     ?= build-tsan

.PHONY: play test build build-sanitize deps deps-test clean bench deps-bench
.PHONY: fuzz fuzz-run deps-fuzz tsan

play: build
	$(BUILD_DIR)/src/qelmin $(FILE)

test: deps-test build build-sanitize
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$$(nproc)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j$$(nproc)

bench: deps-bench build
	$(BUILD_DIR)/bench/qelmin_render_benchmark

deps-bench:
	scripts/install-deps build bench

deps:
	scripts/install-deps build

deps-test:
	scripts/install-deps build test player-test

build: deps
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)
	cmake --build $(BUILD_DIR)

build-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQELMIN_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(SANITIZE_DIR)

# The fuzzer: clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer,
# with a seed corpus made by the module builder. A finding fails fuzz-run and
# is kept in $(FUZZ_DIR)/fuzz-findings/.
deps-fuzz:
	scripts/install-deps build fuzz

fuzz: deps-fuzz
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-14 \
		-DCMAKE_CXX_COMPILER=clang++-14 -DQELMIN_SANITIZE=ON -DQELMIN_FUZZ=ON -DQELMIN_TESTS=OFF $(CMAKE_FLAGS)
	cmake --build $(FUZZ_DIR) --target qelmin_fuzz make-fuzz-seeds
	$(FUZZ_DIR)/fuzz/make-fuzz-seeds $(FUZZ_DIR)/fuzz-seeds

fuzz-run: fuzz
	mkdir -p $(FUZZ_DIR)/fuzz-corpus $(FUZZ_DIR)/fuzz-findings
	$(FUZZ_DIR)/fuzz/qelmin_fuzz -max_total_time=$(FUZZ_SECONDS) -timeout=10 -max_len=20000 -print_final_stats=1 \
		-artifact_prefix=$(FUZZ_DIR)/fuzz-findings/ $(FUZZ_FLAGS) $(FUZZ_DIR)/fuzz-corpus $(FUZZ_DIR)/fuzz-seeds

# The player under ThreadSanitizer, through its end-to-end tests: a few
# seconds of play on SDL's disk audio driver, with skip key presses. Any race
# report ends the player with a non-zero status and fails the test.
tsan: deps-test
	scripts/install-deps tsan
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS=-fsanitize=thread \
		-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread $(CMAKE_FLAGS)
	cmake --build $(TSAN_DIR) --target qelmin player_test_helper
	TSAN_OPTIONS="halt_on_error=1 exitcode=66" ctest --test-dir $(TSAN_DIR) -R '^player\.' --output-on-failure

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(FUZZ_DIR) $(TSAN_DIR)
