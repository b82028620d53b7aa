# The commands people type. CMake presets do the real work.
FUZZ_SECONDS ?= 20
SOAK_SECONDS ?= 300
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build deps check-build check-test check-fuzz demo test test-release test-portable test-asan test-tsan test-fuzz bench soak fuzz fuzz-build install clean
.PHONY: harbour test-harbour demo-harbour
.PHONY: windows-deps check-windows windows windows32 test-windows dist-windows harbour-windows

all: build

# The Debian packages of every target here but the Windows ones (scripts/deps.sh says which):
# installed as root, with apt-get's output shown. Every other target checks for its own and
# names what is missing: as root it installs it first the same way, so a fresh machine's
# quick start works; otherwise it stops there.
deps:
	@sh scripts/deps.sh build test fuzz harbour

check-build:
	@sh scripts/deps.sh --check build

# The end-to-end test of terminal mode drives the shell through tmux; the install test uses
# pkg-config.
check-test:
	@sh scripts/deps.sh --check build test

check-fuzz:
	@sh scripts/deps.sh --check fuzz

build: check-build
	@cmake --preset release >/dev/null
	@cmake --build --preset release -j $(JOBS)

demo: build
	@sh examples/run-demo.sh build/xbn

# One line per suite, "NAME: N passed, N failed"; a failing suite shows its log (each build
# directory's make-test.log). The summary names the suites skipped and why.
SUITES = release asan tsan fuzz harbour
test: check-test check-fuzz
	@echo "make test: $(words $(SUITES)) suites ($(SUITES)); about 12 minutes on two cores"
	@sh scripts/summary.sh reset
	@$(MAKE) -s --no-print-directory $(addprefix test-,$(SUITES)) || { sh scripts/summary.sh print $(SUITES); exit 1; }
	@sh scripts/summary.sh print $(SUITES)

test-release: check-test
	@sh scripts/suite.sh release release build $(JOBS)

# The release suite built without the x86 kernels, as on any other processor or compiler.
test-portable: check-test
	@sh scripts/suite.sh portable portable build-portable $(JOBS)

test-asan: check-test
	@sh scripts/suite.sh asan asan build-asan $(JOBS)

# The tests that run routines on several threads, under ThreadSanitizer.
test-tsan: check-build
	@sh scripts/suite.sh tsan tsan build-tsan $(JOBS)

fuzz-build: check-build check-fuzz
	@sh scripts/suite.sh fuzz fuzz build-fuzz $(JOBS) build

test-fuzz: fuzz-build
	@sh scripts/run-fuzz.sh build-fuzz/fuzz $(FUZZ_SECONDS)

fuzz: FUZZ_SECONDS = 300
fuzz: fuzz-build
	@sh scripts/run-fuzz.sh build-fuzz/fuzz $(FUZZ_SECONDS)

# Each case timed beside its baseline in every round; the table of ratios with their aims, then
# the Harbour rows (or the reason they are missing). BENCH_CPU=N pins the run to processor N (a
# quiet one, on a shared machine).
bench: build
	@$(if $(BENCH_CPU),taskset -c $(BENCH_CPU)) nice build/bench/xbn-bench
	@$(if $(BENCH_CPU),taskset -c $(BENCH_CPU)) nice sh bench/harbour/run.sh

# The till on the reference host for SOAK_SECONDS of scripted sales (make test runs a short
# loop): fails when anything grows from one round to the next, and reports the resident size.
soak: build
	@nice build/tests/xbn-soak --seconds $(SOAK_SECONDS)

# The Harbour binding: with hbmk2 on PATH, or built once from the tarball HARBOUR_SRC names
# into a cache outside the clone, or the one an earlier make harbour used
# (bindings/harbour/harbour.sh).
harbour: build
	@sh bindings/harbour/build.sh

# Skipped, with the reason in one line, when there is no Harbour.
test-harbour: check-test
	@sh scripts/suite.sh harbour release build $(JOBS) build
	@sh tests/harbour/run.sh

demo-harbour: build
	@sh bindings/harbour/demo.sh

# With the Harbour binding when a Harbour is found (as make harbour finds one); without one it
# says so and installs the rest.
install: build
	@sh bindings/harbour/build.sh "make install" >build/harbour-install.log 2>&1; rc=$$?; \
	if [ $$rc -eq 3 ]; then \
	  echo "make install: leaving out the Harbour binding: $$(head -n 1 build/harbour-install.log | sed 's/^make install: //')"; \
	  export XBN_INSTALL_HARBOUR=no; \
	elif [ $$rc -ne 0 ]; then cat build/harbour-install.log >&2; exit $$rc; fi; \
	cmake --install build $(if $(PREFIX),--prefix $(PREFIX),)

# 64-bit Windows, cross-built with mingw-w64 into build-windows/; its tests run under Wine.
WINDOWS_GTEST = build-windows/googletest/install/lib/cmake/GTest/GTestConfig.cmake
WINDOWS32_GTEST = build-windows32/googletest/install/lib/cmake/GTest/GTestConfig.cmake

windows-deps:
	@sh scripts/deps.sh windows

check-windows:
	@sh scripts/deps.sh --check windows

# GoogleTest has no mingw package: it is cross-built once from Debian's source, for each.
# $(call gtest,BUILD_DIR,TOOLCHAIN)
gtest = cmake -S /usr/src/googletest -B $(1)/googletest/build -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/$(2).cmake -DCMAKE_BUILD_TYPE=Release \
	  -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX=$(CURDIR)/$(1)/googletest/install >/dev/null && \
	cmake --build $(1)/googletest/build -j $(JOBS) >/dev/null && \
	cmake --install $(1)/googletest/build >/dev/null
$(WINDOWS_GTEST): | check-windows
	@$(call gtest,build-windows,mingw-w64-x86_64)
$(WINDOWS32_GTEST): | check-windows
	@$(call gtest,build-windows32,mingw-w64-i686)

windows: check-windows $(WINDOWS_GTEST)
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)

# 32-bit Windows into build-windows32/: the library and its DLL for i686, with the library's
# own tests (no shell).
windows32: check-windows $(WINDOWS32_GTEST)
	@cmake --preset windows32 >/dev/null
	@cmake --build --preset windows32 -j $(JOBS)

# The Harbour binding for Windows: a Windows Harbour cross-built from HARBOUR_SRC (cached beside
# the native one), build-windows/harbour/xbnative.hbc and build-windows/harbour/hbmk2.
harbour-windows: windows
	@sh bindings/harbour/build.sh windows

# The suite under Wine, the zip as its user unpacks it, then the Harbour tests for Windows.
test-windows: dist-windows
	@sh scripts/test-windows.sh build-windows build-windows32 $(JOBS)

# The zip a Windows user unpacks: bin/xbn.exe, the library with its headers and CMake and
# pkg-config files, the Harbour binding (when a Harbour is found), the examples, the README
# for Windows (scripts/dist-windows.sh).
dist-windows: windows windows32
	@sh scripts/dist-windows.sh build-windows build-windows32

clean:
	@rm -rf build build-asan build-tsan build-fuzz fuzz-out build-windows build-windows32
