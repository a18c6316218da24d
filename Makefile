# Thin wrapper over CMake: `make run` starts the program, `make test` runs every test,
# `make install` installs (PREFIX, default /usr/local; DESTDIR for a staging root), `make
# package` makes the Debian package in $(BUILD_DIR)/package.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
TSAN_DIR ?= build-tsan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps deps-run deps-package configure configure-programs build programs run test \
	test-sanitize test-tsan fuzz bench format clean install package

all: build

# What each job installs (scripts/install-deps): running needs the build tools and libraries,
# packaging adds its tools and the GNOME Files extension's library, the tests add the rest.
deps:
	@scripts/install-deps all

deps-run:
	@scripts/install-deps run

deps-package:
	@scripts/install-deps package

# The whole tree: the programs, the tests and the benchmarks.
configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DPELLUMAR_BUILD_TESTS=ON -DPELLUMAR_BUILD_BENCH=ON \
		>/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The deliverables alone. A new build folder is configured without the tests and benchmarks
# (whose libraries `make run` does not install); one that has them keeps them.
configure-programs:
	@if [ -f $(BUILD_DIR)/CMakeCache.txt ]; then \
		cmake -S . -B $(BUILD_DIR) >/dev/null; \
	else \
		cmake -S . -B $(BUILD_DIR) -G Ninja -DPELLUMAR_BUILD_TESTS=OFF \
			-DPELLUMAR_BUILD_BENCH=OFF >/dev/null; \
	fi

programs: deps-run configure-programs
	@cmake --build $(BUILD_DIR) --target programs -j $(JOBS)

run: programs
	$(BUILD_DIR)/bin/pellumar

# CI (CI=true) also runs the core tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the tests that run threads under ThreadSanitizer.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@if [ -n "$$CI" ]; then $(MAKE) --no-print-directory test-sanitize test-tsan; fi

test-sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLUMAR_SANITIZE=ON \
		-DPELLUMAR_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_DIR) --target tests-core tests-desktop tests-extension -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest -L '^(core|desktop|extension)$$' -E '^FileManager\.' \
		--output-on-failure -j $(JOBS)

# The tests labelled "tsan" (the run, the adder, the players, both engines, the command line's
# jobs) under ThreadSanitizer at -O1; each test stops at its first report that tests/tsan.supp
# does not name.
test-tsan: deps
	@cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
		-DPELLUMAR_TSAN=ON -DPELLUMAR_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(TSAN_DIR) --target tests-tsan -j $(JOBS)
	cd $(TSAN_DIR) && ctest -L tsan --output-on-failure -j $(JOBS)

# Every fuzz target for FUZZ_SECONDS each (clang's libFuzzer, instrumented with ASan and UBSan
# in $(FUZZ_DIR)), starting from its corpus in fuzz/corpus/<target>; new inputs go to
# $(FUZZ_DIR)/corpus/<target>, crashes to $(FUZZ_DIR)/artifacts/.
fuzz: deps
	@CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DPELLUMAR_FUZZ=ON -DPELLUMAR_BUILD_TESTS=OFF -DPELLUMAR_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ_DIR) --target fuzz-targets -j $(JOBS)
	@FUZZ_SECONDS=$(FUZZ_SECONDS) scripts/run-fuzz $(FUZZ_DIR)

# The install rules' folders are relative, so the prefix is chosen at install time.
install: deps-package configure-programs
	@cmake --build $(BUILD_DIR) --target programs packaging-files -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# The Debian packages (the program, and the GNOME Files extension when it is built), made of
# the deliverables alone.
package: deps-package configure-programs
	@cmake --build $(BUILD_DIR) --target programs packaging-files -j $(JOBS)
	cd $(BUILD_DIR) && cpack -G DEB

bench: build
	$(BUILD_DIR)/bin/pellumar-bench

# The conversion engine against the ffmpeg program; writes its figures into docs/performance.md.
.PHONY: bench-cli
bench-cli: configure
	@cmake --build $(BUILD_DIR) --target pellumar-cli Kestrum1 pellumar-cli-bench -j $(JOBS)
	$(BUILD_DIR)/bin/pellumar-cli-bench

# A plan of the same 100 files run by GNU parallel with two slots, one pellumar-cli per item,
# against pellumar-cli --jobs 2; writes its figures into docs/performance.md.
.PHONY: bench-plan
bench-plan: configure
	@cmake --build $(BUILD_DIR) --target pellumar-cli Kestrum1 pellumar-plan-bench -j $(JOBS)
	$(BUILD_DIR)/bin/pellumar-plan-bench

# Load: the window's event-loop stalls with 10,000 files (offscreen) and pellumar-cli's peak
# memory over 100 to 10,000 files; writes their figures into docs/performance.md.
.PHONY: bench-load
bench-load: configure
	@cmake --build $(BUILD_DIR) --target pellumar-cli Kestrum1 Vantrel2 \
		pellumar-window-load-bench pellumar-cli-memory-bench -j $(JOBS)
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bin/pellumar-window-load-bench
	$(BUILD_DIR)/bin/pellumar-cli-memory-bench

# Several conversions at once in the window (headless) against pellumar-cli, the Auto count and
# the batch estimate; writes their figures into docs/performance.md.
.PHONY: bench-window-run
bench-window-run: configure
	@cmake --build $(BUILD_DIR) --target pellumar-cli Kestrum1 pellumar-window-run-bench -j $(JOBS)
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bin/pellumar-window-run-bench

.PHONY: bench-engine
bench-engine: configure
	@cmake --build $(BUILD_DIR) --target Kestrum1 kestrum-run pellumar-engine-bench -j $(JOBS)
	$(BUILD_DIR)/bin/pellumar-engine-bench

# Fitting a whole clip into a size against the ffmpeg program's own passes at the same rate;
# writes its figures into docs/performance.md.
.PHONY: bench-fit-size
bench-fit-size: configure
	@cmake --build $(BUILD_DIR) --target Kestrum1 kestrum-run pellumar-fit-size-bench -j $(JOBS)
	$(BUILD_DIR)/bin/pellumar-fit-size-bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(TSAN_DIR) $(FUZZ_DIR)
