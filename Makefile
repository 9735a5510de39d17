# Newcomer entry points: `make run` starts the app on a local stand-in service, `make test` runs every test.
BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
MAKEFLAGS += --no-print-directory
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local

SHELL := /bin/bash
# What an up-to-date build prints for every target.
BUILD_NOISE := ^-- |Built target |Automatic (MOC|UIC|RCC|MOC and UIC) for target |^Consolidate compiler generated dependencies

.PHONY: all deps configure build test run screenshots bench sanitize fuzz clean install

all: build

deps:
	@scripts/install-deps

# Runs CMake only when the build folder is new or was configured with other settings: after that the
# build itself configures again whenever a CMake file changed, so `make build` with nothing to do costs
# what `cmake --build` does.
CONFIGURE := cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKESTROVA_WERROR=ON $(CMAKE_FLAGS)
# The command as one shell word (CMAKE_FLAGS may hold quotes of its own).
CONFIGURE_WORD := '$(subst ','\'',$(CONFIGURE))'
configure: deps
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ] || [ "$$(cat $(BUILD_DIR)/.configured-with 2>/dev/null)" != $(CONFIGURE_WORD) ]; then \
	  rm -f $(BUILD_DIR)/.configured-with; \
	  $(CONFIGURE) >/dev/null && printf '%s\n' $(CONFIGURE_WORD) >$(BUILD_DIR)/.configured-with; \
	fi

# The build's progress lines only for what is rebuilt; errors and warnings always.
build: configure
	@set -o pipefail; cmake --build $(BUILD_DIR) -j $(JOBS) 2>&1 | { grep --line-buffered -Ev '$(BUILD_NOISE)' || true; }

test: build
	@cd $(BUILD_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

# `make install PREFIX=~/.local` (DESTDIR is honoured for packaging).
install: build
	@cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# Builds only the two programs it starts (not the tests).
run: configure
	@set -o pipefail; cmake --build $(BUILD_DIR) -j $(JOBS) --target kestrova-admin-panel kestrova-service 2>&1 | { grep --line-buffered -Ev '$(BUILD_NOISE)' || true; }
	@scripts/run-app $(BUILD_DIR)

screenshots: build
	@scripts/screenshots $(BUILD_DIR)

bench: build
	@for b in $(BUILD_DIR)/bench/*; do [ -x "$$b" ] && [ -f "$$b" ] && { echo "== $$(basename $$b)"; QT_QPA_PLATFORM=offscreen "$$b" || exit 1; }; done; true

sanitize:
	@$(MAKE) test BUILD_DIR=build-asan BUILD_TYPE=Debug CMAKE_FLAGS=-DKESTROVA_SANITIZE=ON

# libFuzzer targets with all of the project's code instrumented (clang), each run FUZZ_SECONDS.
FUZZ_SECONDS ?= 60
fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTROVA_FUZZ=ON >/dev/null
	@set -o pipefail; cmake --build build-fuzz -j $(JOBS) --target fuzz_targets 2>&1 | { grep --line-buffered -Ev '$(BUILD_NOISE)' || true; }
	@scripts/run-fuzz build-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD_DIR)
