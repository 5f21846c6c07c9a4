# Entry points: `make demo` runs the main job, `make test` builds and runs every test suite
# (debug and AddressSanitizer + UndefinedBehaviorSanitizer builds, and the stress tests under
# ThreadSanitizer).
JOBS ?= $(shell nproc)

.PHONY: all deps demo test test-debug test-asan test-tsan bench format clean

all: test

deps:
	@scripts/install-deps.sh

demo: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	./build/release/examples/tree_demo

test: deps test-debug test-asan test-tsan

test-debug:
	cmake --preset debug >/dev/null
	cmake --build --preset debug -j $(JOBS)
	ctest --preset debug -j $(JOBS)

test-asan:
	cmake --preset asan >/dev/null
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

test-tsan:
	cmake --preset tsan >/dev/null
	cmake --build --preset tsan -j $(JOBS)
	ctest --preset tsan -j $(JOBS)

bench: deps
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	./build/release/bench/quorvel_bench

format:
	find host include lists tree stream component text registry design tools examples tests bench fuzz \
	  -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
