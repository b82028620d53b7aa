# The commands people type. CMake presets do the real work.
FUZZ_SECONDS ?= 20
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build deps test-deps fuzz-deps demo test test-release test-asan test-tsan test-fuzz bench fuzz fuzz-build install clean windows-deps windows test-windows dist-windows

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

bench: build
	@build/bench/xbn-bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

install: build
	@cmake --install build $(if $(PREFIX),--prefix $(PREFIX),)

# 64-bit Windows, cross-built with mingw-w64 into build-windows/; its tests run under Wine.
WINDOWS_GTEST = build-windows/googletest/install/lib/cmake/GTest/GTestConfig.cmake

windows-deps:
	@sh scripts/deps.sh windows

# GoogleTest has no mingw package: it is cross-built once from Debian's source.
$(WINDOWS_GTEST): | windows-deps
	@cmake -S /usr/src/googletest -B build-windows/googletest/build -G Ninja \
	  -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
	  -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX=$(CURDIR)/build-windows/googletest/install >/dev/null
	@cmake --build build-windows/googletest/build -j $(JOBS) >/dev/null
	@cmake --install build-windows/googletest/build >/dev/null

windows: windows-deps $(WINDOWS_GTEST)
	@cmake --preset windows >/dev/null
	@cmake --build --preset windows -j $(JOBS)

test-windows: windows
	@sh scripts/test-windows.sh build-windows $(JOBS)

# The zip a Windows user unpacks: bin/xbn.exe, the library with its headers and CMake and
# pkg-config files, the README.
WINDOWS_DIST = xbnative-$(shell sed -n 's/^project(xbnative VERSION \([0-9.]*\).*)/\1/p' CMakeLists.txt)-windows-x86_64

dist-windows: windows
	@rm -rf build-windows/dist && mkdir -p build-windows/dist
	@cmake --install build-windows --prefix build-windows/dist/$(WINDOWS_DIST) >/dev/null
	@cp README.md build-windows/dist/$(WINDOWS_DIST)/
	@cd build-windows/dist && zip -qr ../$(WINDOWS_DIST).zip $(WINDOWS_DIST)
	@echo "build-windows/$(WINDOWS_DIST).zip"

clean:
	@rm -rf build build-asan build-tsan build-fuzz fuzz-out build-windows
