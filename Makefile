# The commands people type. CMake presets do the real work.
FUZZ_SECONDS ?= 20
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build deps test-deps fuzz-deps demo test test-release test-asan test-tsan test-fuzz bench fuzz fuzz-build install clean

all: build

deps:
	@sh scripts/deps.sh build

# The end-to-end test of terminal mode drives the shell through tmux; the install test uses
# pkg-config.
test-deps:
	@sh scripts/deps.sh build test

fuzz-deps:
	@sh scripts/deps.sh fuzz

build: deps
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

demo: build
	@sh examples/run-demo.sh build/xbn

test: test-release test-asan test-tsan test-fuzz
	@echo "make test: all suites passed"

test-release: test-deps build
	@ctest --preset release -j $(JOBS)

test-asan: test-deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS)
	@ctest --preset asan -j $(JOBS)

# The tests that run routines on several threads, under ThreadSanitizer.
test-tsan: deps
	@cmake --preset tsan >/dev/null
	@cmake --build --preset tsan -j $(JOBS)
	@ctest --preset tsan

fuzz-build: deps fuzz-deps
	@cmake --preset fuzz >/dev/null
	@cmake --build --preset fuzz -j $(JOBS)

test-fuzz: fuzz-build
	@sh scripts/run-fuzz.sh build-fuzz/fuzz $(FUZZ_SECONDS)

fuzz: FUZZ_SECONDS = 300
fuzz: fuzz-build
	@sh scripts/run-fuzz.sh build-fuzz/fuzz $(FUZZ_SECONDS)

# Five repetitions of every case, interleaved; the table of ratios at the end.
bench: build
	@nice build/bench/xbn-bench --benchmark_repetitions=5 --benchmark_min_time=0.2

install: build
	@cmake --install build $(if $(PREFIX),--prefix $(PREFIX),)

clean:
	@rm -rf build build-asan build-tsan build-fuzz fuzz-out
