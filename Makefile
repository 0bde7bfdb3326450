# Thin wrapper over CMake. `make demo` runs the program on a fresh copy of
# example/; `make test` builds and runs every test, plain and sanitized;
# `make fuzz` runs each fuzz target for FUZZ_SECONDS.
BUILD ?= build
BUILD_SAN ?= build-sanitize
BUILD_FUZZ ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build demo test test-plain test-sanitize fuzz bench clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	rm -rf $(BUILD)/demo
	cp -a example $(BUILD)/demo
	cd $(BUILD)/demo && ../listward

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-sanitize:
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DLISTWARD_SANITIZE=ON
	cmake --build $(BUILD_SAN) -j $(JOBS)
	cd $(BUILD_SAN) && ctest --output-on-failure -j $(JOBS)

test: test-plain test-sanitize

# Needs clang and libFuzzer; builds in $(BUILD_FUZZ).
fuzz:
	BUILD_FUZZ=$(BUILD_FUZZ) JOBS=$(JOBS) tests/fuzz/run.sh $(FUZZ_SECONDS)

# Speed and memory of whole runs on a synthetic segment and on copies of
# whatever nodelist files NODELISTS names.
bench: build
	cmake --build $(BUILD) --target bench
	$(BUILD)/bench $(BUILD)/listward 200000 $(NODELISTS)

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_FUZZ)
