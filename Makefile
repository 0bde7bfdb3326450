# Thin wrapper over CMake. `make demo` builds the program alone and runs it
# on a fresh copy of example/; `make test` checks that every tool it needs
# is there (tests/needs.sh: installs what is missing when it may, names it
# otherwise), then builds and runs every test, plain, sanitized and of the
# Windows program under Wine. `make install` and `make package` use a
# release build of the program alone; `make windows` builds listward.exe,
# `make windows-zip` the download for Windows users. `make fuzz` runs each
# fuzz target for FUZZ_SECONDS.
BUILD ?= build
BUILD_SAN ?= build-sanitize
BUILD_BENCH ?= build-bench
BUILD_DEMO ?= build-demo
BUILD_RELEASE ?= build-release
BUILD_FUZZ ?= build-fuzz
BUILD_WINDOWS ?= build-windows
BUILD_WINDOWS_RELEASE ?= build-windows-release
FUZZ_SECONDS ?= 60
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Most POSIX tests wait more than they compute (child processes, flushes to
# the disk, locks), so twice as many run at once as there are cores. Under
# Wine every test mostly computes: one per core.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))

.PHONY: all build demo test needs-test test-plain test-sanitize windows windows-zip test-windows \
  release install package fuzz bench clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# Tests off, so a fresh machine needs no GoogleTest and builds no test.
demo:
	cmake -S . -B $(BUILD_DEMO) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLISTWARD_TESTS=OFF
	cmake --build $(BUILD_DEMO) -j $(JOBS) --target listward
	rm -rf $(BUILD_DEMO)/demo
	cp -a example $(BUILD_DEMO)/demo
	cd $(BUILD_DEMO)/demo && ../listward

test-plain: build
	cd $(BUILD) && ctest --output-on-failure -j $(TEST_JOBS)

test-sanitize:
	cmake -S . -B $(BUILD_SAN) -DCMAKE_BUILD_TYPE=Debug -DLISTWARD_SANITIZE=ON
	cmake --build $(BUILD_SAN) -j $(JOBS)
	cd $(BUILD_SAN) && ctest --output-on-failure -j $(TEST_JOBS)

# listward.exe for Windows users, cross-built with mingw-w64 (Debian:
# g++-mingw-w64-x86-64-posix), in $(BUILD_WINDOWS_RELEASE)/.
windows:
	cmake -S . -B $(BUILD_WINDOWS_RELEASE) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DLISTWARD_TESTS=OFF
	cmake --build $(BUILD_WINDOWS_RELEASE) -j $(JOBS)

# listward-<version>-win64.zip in $(BUILD_WINDOWS_RELEASE)/: listward.exe
# stripped, README.txt, LICENSE.txt, the manual pages as HTML (mandoc) and
# an example setup for cmd.exe.
windows-zip:
	tests/needs.sh zip
	$(MAKE) --no-print-directory windows
	cmake --build $(BUILD_WINDOWS_RELEASE) -j $(JOBS) --target zip_files
	cd $(BUILD_WINDOWS_RELEASE) && cpack -G ZIP

# The Windows program's unit tests and end-to-end cases under Wine (Debian:
# wine, wine64, and googletest for GoogleTest's source), in a Wine session of
# their own.
test-windows:
	cmake -S . -B $(BUILD_WINDOWS) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD_WINDOWS) -j $(JOBS)
	cd $(BUILD_WINDOWS) && ../tests/wine_session.sh ctest --output-on-failure -j $(JOBS)

# Every tool and library first, before anything is built.
needs-test:
	tests/needs.sh test

test: needs-test
	$(MAKE) --no-print-directory test-plain test-sanitize test-windows

# Needs clang and libFuzzer; builds in $(BUILD_FUZZ).
fuzz:
	BUILD_FUZZ=$(BUILD_FUZZ) JOBS=$(JOBS) tests/fuzz/run.sh $(FUZZ_SECONDS)

release:
	cmake -S . -B $(BUILD_RELEASE) -DCMAKE_BUILD_TYPE=Release -DLISTWARD_TESTS=OFF
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

# The program in PREFIX/bin, the manual pages in PREFIX/share/man, the
# README, licence and example setup in PREFIX/share/doc/listward; DESTDIR
# stages the whole tree elsewhere.
install: release
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_RELEASE) --prefix $(PREFIX)

# The Debian package, in $(BUILD_RELEASE)/; LISTWARD_MAINTAINER="Name
# <address>" (a CMake cache variable) sets its Maintainer field.
package: release
	cd $(BUILD_RELEASE) && cpack -G DEB

# Speed and memory of whole runs, against cp and a flushed copy (dd
# conv=fsync) of the same file, on synthetic segments of 10,000, 35,000 and
# 1,000,000 entries and on copies of whatever nodelist files NODELISTS
# names, with the example table and a table of the flag standard's flags;
# then, where valgrind is installed, the instructions per entry and those
# of the costly entry shapes. BENCH_FLAGS passes options (--sizes=,
# --reps=, --faults=, --count=, --table=, --no-callgrind). Built apart with
# the flags of the shipped program (Release) and without sanitizers. Then
# the time of one entry check.
bench:
	cmake -S . -B $(BUILD_BENCH) -DCMAKE_BUILD_TYPE=Release \
	  -DLISTWARD_SANITIZE=OFF -DLISTWARD_TESTS=OFF
	cmake --build $(BUILD_BENCH) -j $(JOBS) --target listward bench
	-cmake --build $(BUILD_BENCH) -j $(JOBS) --target bench_check_entry
	$(BUILD_BENCH)/bench $(BENCH_FLAGS) $(NODELISTS)
	if [ -x $(BUILD_BENCH)/bench_check_entry ]; then $(BUILD_BENCH)/bench_check_entry; fi

clean:
	rm -rf $(BUILD) $(BUILD_SAN) $(BUILD_BENCH) $(BUILD_DEMO) $(BUILD_RELEASE) $(BUILD_FUZZ) \
	  $(BUILD_WINDOWS) $(BUILD_WINDOWS_RELEASE)
