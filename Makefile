# SPDX-License-Identifier: MIT
# hostdisk: the build is CMake; this file only wraps it.
#
# make demo and make test first install the Debian packages they need and miss
# (tools/setup.sh: apt-get as root, else through sudo; otherwise they stop and name the
# command). SETUP=no leaves the packages alone. A tree is configured again whenever
# CMAKE_FLAGS change or its configure did not finish (tools/configure.sh).
BUILD ?= build
ASAN_BUILD ?= build-asan
PREFIX ?= /usr/local
DESTDIR ?=
CMAKE_FLAGS ?=
SETUP ?= yes
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

ifeq ($(SETUP),no)
setup = @true
check_setup = @true
else
setup = @sh tools/setup.sh
check_setup = @sh tools/setup.sh --check
endif

.PHONY: all configure test demo install package bench fuzz asan drills format format-check clean

all: configure
	cmake --build $(BUILD) -j $(JOBS)

configure:
	$(check_setup) build
	@sh tools/configure.sh $(BUILD) $(CMAKE_FLAGS)

# ctest, then one line per kind of test: what ran, what was skipped and why (the exit status
# is ctest's).
run_tests = ctest --test-dir $(1) --output-on-failure -j $(JOBS) --output-junit test-results.xml; \
	status=$$?; echo; sh tools/test_summary.sh $(1)/test-results.xml; exit $$status
tests_built = ! grep -q "^HOSTDISK_TESTS_LEFT_OUT:INTERNAL=ON" $(BUILD)/CMakeCache.txt || \
	{ echo "hostdisk: the tests are not built (GoogleTest, libgtest-dev, is missing)" >&2; exit 1; }

test:
	$(setup) test
	@$(MAKE) --no-print-directory all SETUP=no
	@$(tests_built)
	@$(call run_tests,$(BUILD))

# The whole suite once more with AddressSanitizer and UndefinedBehaviorSanitizer.
asan:
	$(setup) test
	@sh tools/configure.sh $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DHOSTDISK_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	@$(call run_tests,$(ASAN_BUILD))

# The robustness drills whole (make test runs a sample of each): a power loss at every point
# of the write log, every host I/O call failing, SIGKILLs; about four minutes.
drills:
	$(setup) test
	@$(MAKE) --no-print-directory all SETUP=no
	@$(tests_built)
	@status=0; for drill in power faults kill; do \
	    bash tests/robust/drill.sh $$drill $(BUILD) || status=1; done; exit $$status

demo:
	$(setup) build
	@$(MAKE) --no-print-directory all SETUP=no
	bash samples/demo.sh $(BUILD)

# Stripped programs, man pages, bash completion and the README (DESTDIR for staging).
install: all
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX) --strip

# A Debian package, hostdisk_<version>_<arch>.deb in $(BUILD).
package: all
	$(check_setup) package
	cd $(BUILD) && cpack -G DEB

bench:
	@sh tools/configure.sh build-bench -DCMAKE_BUILD_TYPE=Release -DHOSTDISK_BENCH=ON -DHOSTDISK_TESTS=OFF
	cmake --build build-bench -j $(JOBS)
	@sh tools/configure.sh build-bench-default -DHOSTDISK_TESTS=OFF
	cmake --build build-bench-default -j $(JOBS) --target hostdisk hostdisk-image
	bash bench/run.sh build-bench build-bench-default

# Every libFuzzer target for FUZZ_SECONDS each (clang; builds into build-fuzz).
FUZZ_SECONDS ?= 300
fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/smoke.sh

# The house style (.clang-format): format rewrites the tracked C++ files, format-check names
# those that are not in it.
format:
	git ls-files '*.cpp' '*.h' | xargs clang-format -i

format-check:
	sh tools/format_check.sh

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench build-bench-default build-fuzz
