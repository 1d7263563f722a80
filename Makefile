# hostdisk: the build is CMake; this file only wraps it.
BUILD ?= build
ASAN_BUILD ?= build-asan
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GENERATOR := $(shell command -v ninja >/dev/null 2>&1 && echo "-G Ninja")

.PHONY: all configure test demo install bench fuzz asan clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	@test -f $(BUILD)/CMakeCache.txt || cmake -S . -B $(BUILD) $(GENERATOR) $(CMAKE_FLAGS)

test: all
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite once more with AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	@test -f $(ASAN_BUILD)/CMakeCache.txt || cmake -S . -B $(ASAN_BUILD) $(GENERATOR) \
	    -DCMAKE_BUILD_TYPE=Debug -DHOSTDISK_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

demo: all
	bash samples/demo.sh $(BUILD)

install: all
	cmake --install $(BUILD) --prefix $(PREFIX)

bench:
	@test -f build-bench/CMakeCache.txt || cmake -S . -B build-bench $(GENERATOR) \
	    -DCMAKE_BUILD_TYPE=Release -DHOSTDISK_BENCH=ON -DHOSTDISK_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	bash bench/run.sh build-bench

# Every libFuzzer target for FUZZ_SECONDS each (clang; builds into build-fuzz).
FUZZ_SECONDS ?= 300
fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/smoke.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench build-fuzz
