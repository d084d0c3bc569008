# The two set-up commands of the README:
#   make run   installs, builds and starts kestrintray in the foreground on its defaults
#   make test  installs, builds with AddressSanitizer and UBSan, and runs every test
# CI (.ci/run) takes the same steps one by one: build-asan, the compile-time report,
# bench-compile, test.
JOBS ?= $(shell nproc)
RELEASE_DIR := build/release
ASAN_DIR := build/asan
TSAN_DIR := build/tsan
MAIN_FOLDER ?= $(CURDIR)/data/

.PHONY: deps run build build-asan test test-tsan bench bench-compile format clean

deps:
	@scripts/install-deps.sh

build: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(RELEASE_DIR) -j $(JOBS)

run: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKX_BENCH=OFF
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target kestrintray
	mkdir -p $(MAIN_FOLDER)
	$(RELEASE_DIR)/app/kestrintray/kestrintray target=$(MAIN_FOLDER)kestrintray.ini

# The benchmarks are left out here: bench-compile builds them once, optimised.
build-asan: deps
	cmake -S . -B $(ASAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_SANITIZE=ON -DKX_BENCH=OFF
	cmake --build $(ASAN_DIR) -j $(JOBS)

# Each test binary runs in-process in a few shards (see kx_test in cmake/Kestrin.cmake).
test: build-asan
	ctest --test-dir $(ASAN_DIR) --output-on-failure -j $(JOBS) --timeout 900
	$(MAKE) test-tsan

# The concurrency tests again, under ThreadSanitizer, in a small separate build.
test-tsan: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKX_TSAN=ON -DKX_BENCH=OFF
	cmake --build $(TSAN_DIR) -j $(JOBS) --target kx_tsan_targets
	ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) -L tsan --timeout 900

# Compiles the benchmarks' own sources with the Release flags, without running them.
bench-compile: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKX_BENCH=ON
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target kx_bench_objects

bench: deps
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@for b in $(RELEASE_DIR)/bench/*/kx_*_bench; do echo "== $$b"; $$b; done

format:
	find src tests bench app tools -name '*.h' -o -name '*.cpp' | xargs clang-format -i

clean:
	rm -rf build
