# Thin wrapper over CMake: `make run` starts the program, `make test` runs every test,
# `make install` installs (PREFIX, default /usr/local; DESTDIR for a staging root), `make
# package` makes the Debian package in $(BUILD_DIR)/package.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps configure build run test test-sanitize bench format clean install package

all: build

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/bin/pellumar

# CI (CI=true) also runs the core tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@if [ -n "$$CI" ]; then $(MAKE) --no-print-directory test-sanitize; fi

test-sanitize: deps
	@cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELLUMAR_SANITIZE=ON \
		-DPELLUMAR_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(SANITIZE_DIR) --target tests-core -j $(JOBS)
	cd $(SANITIZE_DIR) && ctest -L core --output-on-failure -j $(JOBS)

# The install rules' folders are relative, so the prefix is chosen at install time.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

package: build
	cd $(BUILD_DIR) && cpack -G DEB

bench: build
	$(BUILD_DIR)/bin/pellumar-bench

# The conversion engine against the ffmpeg program; writes its figures into docs/performance.md.
.PHONY: bench-cli
bench-cli: configure
	@cmake --build $(BUILD_DIR) --target pellumar-cli Kestrum1 pellumar-cli-bench -j $(JOBS)
	$(BUILD_DIR)/bin/pellumar-cli-bench

# Load: the window's event-loop stalls with 10,000 files (offscreen) and pellumar-cli's peak
# memory over 100 to 10,000 files; writes their figures into docs/performance.md.
.PHONY: bench-load
bench-load: configure
	@cmake --build $(BUILD_DIR) --target pellumar-cli Kestrum1 Vantrel2 \
		pellumar-window-load-bench pellumar-cli-memory-bench -j $(JOBS)
	QT_QPA_PLATFORM=offscreen $(BUILD_DIR)/bin/pellumar-window-load-bench
	$(BUILD_DIR)/bin/pellumar-cli-memory-bench

.PHONY: bench-engine
bench-engine: configure
	@cmake --build $(BUILD_DIR) --target Kestrum1 kestrum-run pellumar-engine-bench -j $(JOBS)
	$(BUILD_DIR)/bin/pellumar-engine-bench

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR)
