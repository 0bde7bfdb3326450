# Thin wrapper over CMake. `make demo` runs the program on a fresh copy of
# example/; `make test` builds and runs every test, plain and sanitized.
BUILD ?= build
BUILD_SAN ?= build-sanitize
BUILD_BENCH ?= build-bench
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build demo test test-plain test-sanitize bench clean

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

# Speed and memory of whole runs, against cp of the same file, on synthetic
# segments of 10,000, 35,000 and 1,000,000 entries and on copies of whatever
# nodelist files NODELISTS names; BENCH_FLAGS passes options (--sizes=,
# --reps=, --faults=). Built apart at -O2 without sanitizers, so the figures
# are those of an optimised program.
bench:
	cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DLISTWARD_SANITIZE=OFF
	cmake --build $(BUILD_BENCH) -j $(JOBS) --target listward bench
	$(BUILD_BENCH)/bench $(BENCH_FLAGS) $(NODELISTS)

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_BENCH)
