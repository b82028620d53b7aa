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

# One line per suite; a failing suite shows its log (each build directory's make-test.log).
test: test-deps fuzz-deps
	@echo "make test: five suites (release, asan, tsan, fuzz, harbour); about 12 minutes on two cores"
	@$(MAKE) -s --no-print-directory test-release test-asan test-tsan test-fuzz test-harbour
	@echo "make test: all suites passed"

test-release: test-deps
	@sh scripts/suite.sh release release build $(JOBS)

test-asan: test-deps
	@sh scripts/suite.sh asan asan build-asan $(JOBS)

# The tests that run routines on several threads, under ThreadSanitizer.
test-tsan: deps
	@sh scripts/suite.sh tsan tsan build-tsan $(JOBS)

fuzz-build: deps fuzz-deps
	@mkdir -p build-fuzz
	@{ cmake --preset fuzz && cmake --build --preset fuzz -j $(JOBS); } >build-fuzz/make-test.log 2>&1 || \
	  { echo "fuzz     FAILED to build; the last lines of build-fuzz/make-test.log:"; \
	    tail -n 40 build-fuzz/make-test.log; exit 1; }

test-fuzz: fuzz-build
	@sh scripts/run-fuzz.sh build-fuzz/fuzz $(FUZZ_SECONDS)

fuzz: FUZZ_SECONDS = 300
fuzz: fuzz-build
	@sh scripts/run-fuzz.sh build-fuzz/fuzz $(FUZZ_SECONDS)

# Five repetitions of every case, interleaved; the table of ratios at the end.
bench: build
	@nice build/bench/xbn-bench --benchmark_repetitions=5 --benchmark_min_time=0.2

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
