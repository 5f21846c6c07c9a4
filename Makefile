# Entry points: `make demo` builds the tool and runs the main job, `make test` builds and runs
# every test suite (debug and AddressSanitizer + UndefinedBehaviorSanitizer builds, the release
# build that is shipped with a run of its treecoll executable, the stress tests under
# ThreadSanitizer, and a short run of each fuzz target over its corpus); `make fuzz` runs each
# fuzz target for FUZZ_SECONDS.
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 600
TEST_FUZZ_SECONDS ?= 5

.PHONY: all deps demo test test-debug test-asan test-release test-tsan test-fuzz fuzz fuzz-build bench format clean

all: test

deps:
	@scripts/install-deps.sh

# Prints what the demo prints and nothing else; the build's own output only when it fails.
quiet = out=$$($(1) 2>&1) || { printf '%s\n' "$$out"; exit 1; }

demo: deps
	@$(call quiet,cmake --preset release)
	@$(call quiet,cmake --build --preset release -j $(JOBS) --target treecoll)
	@./build/release/tools/treecoll/treecoll demo

test: deps test-debug test-asan test-release test-tsan test-fuzz

# Each preset's suite: configure, build and run its tests. The release build is the one that
# `make demo`, `make bench` and the install use: the library and the tool optimised across units;
# its tests include runs of the shipped treecoll as a process.
PRESET_TESTS := test-debug test-asan test-release test-tsan

$(PRESET_TESTS): test-%:
	cmake --preset $* >/dev/null
	cmake --build --preset $* -j $(JOBS)
	ctest --preset $* -j $(JOBS)

fuzz-build:
	cmake --preset fuzz >/dev/null
	cmake --build --preset fuzz -j $(JOBS)

# Inputs may take up to 10 s here, so that a loaded machine does not fail the suite; `make fuzz`
# holds them to 2 s. The fuzz targets are built by this preset alone, so the naming rule is
# checked over them here (the debug suite checks the rest).
test-fuzz: fuzz-build
	FUZZ_TIMEOUT=10 fuzz/run.sh build/fuzz $(TEST_FUZZ_SECONDS)
	scripts/check-naming.sh build/fuzz $(JOBS) fuzz

fuzz: deps fuzz-build
	fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

# Builds only the benchmark program (the library optimised across units, as shipped); its tree
# streams end with one table of save and load times, bytes per node and peak memory.
bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS) --target quorvel_bench
	./build/release/bench/quorvel_bench

format:
	find host include lists tree stream component text registry design tools examples tests bench fuzz \
	  -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
