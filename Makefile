# The commands that do everything on a fresh Debian machine:
#   make play [FILE=song.mod]   install what is missing, build, play
#   make test                   install what is missing, build, run every test suite
BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
FILE         ?= examples/demo.mod
CMAKE_FLAGS  ?=

.PHONY: play test build build-sanitize deps deps-test clean

play: build
	$(BUILD_DIR)/src/qelmin $(FILE)

test: deps-test build build-sanitize
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j$$(nproc)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j$$(nproc)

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

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
