# The commands people type. CMake presets do the real work.
FUZZ_SECONDS ?= 20
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build deps test-deps fuzz-deps demo test test-release test-asan test-tsan test-fuzz bench fuzz fuzz-build install clean
.PHONY: harbour test-harbour demo-harbour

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

test: test-release test-asan test-tsan test-fuzz test-harbour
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

bench: build
	@build/bench/xbn-bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

# The Harbour binding: with hbmk2 on PATH, or built once from the tarball HARBOUR_SRC names
# into a cache outside the clone (bindings/harbour/harbour.sh).
harbour: build
	@sh bindings/harbour/build.sh

# Skipped, with the reason in one line, when there is no Harbour.
test-harbour: test-deps build
	@sh tests/harbour/run.sh

demo-harbour: build
	@sh bindings/harbour/demo.sh

install: build
	@cmake --install build $(if $(PREFIX),--prefix $(PREFIX),)

clean:
	@rm -rf build build-asan build-tsan build-fuzz fuzz-out
