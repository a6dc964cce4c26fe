# Front door: `make demo` builds everything and runs musterly on the sample
# board; `make test` builds and runs every test (plain and sanitizer builds);
# `make test-fallbacks` runs every test with each Linux-only call's portable
# fallback taken (the roads of macOS and the BSDs);
# `make install` and `make package` install the programs or build the .deb.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FALLBACK_BUILD ?= build-fallbacks
SECONDS ?= 60
JOBS ?= $(shell nproc)
CMAKE ?= cmake
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all build demo test test-plain test-sanitize test-fallbacks bench install package fuzz clean

all: build

build:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	$(CMAKE) --build $(BUILD) -j$(JOBS)

demo: build
	rm -rf demo
	$(BUILD)/tools/musterly-sample demo
	cd demo && ../$(BUILD)/src/generator/musterly || { code=$$?; echo "musterly failed with exit code $$code" >&2; exit $$code; }
	@echo "The list was written to demo/TEXT/MUSTERLY.MSG:"; ls -l demo/TEXT/MUSTERLY.MSG

test: test-plain test-sanitize

test-plain: build
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-sanitize:
	$(CMAKE) -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMUSTERLY_SANITIZE=ON -DMUSTERLY_BENCH=OFF
	$(CMAKE) --build $(ASAN_BUILD) -j$(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

test-fallbacks:
	$(CMAKE) -S . -B $(FALLBACK_BUILD) -DCMAKE_BUILD_TYPE=Release -DMUSTERLY_FORCE_FALLBACKS=ON -DMUSTERLY_BENCH=OFF
	$(CMAKE) --build $(FALLBACK_BUILD) -j$(JOBS)
	ctest --test-dir $(FALLBACK_BUILD) --output-on-failure -j$(JOBS)

bench: build
	bash bench/run.sh $(BUILD)

# DESTDIR stages the files under another root (for packagers); PREFIX is where
# they are to live.
install: build
	DESTDIR="$(DESTDIR)" $(CMAKE) --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, written into $(BUILD)/.
package: build
	cd $(BUILD) && cpack -G DEB

# The libFuzzer targets (clang), each run for SECONDS seconds.
fuzz:
	$(CMAKE) -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMUSTERLY_FUZZ=ON
	$(CMAKE) --build $(FUZZ_BUILD) -j$(JOBS)
	bash fuzz/run.sh $(FUZZ_BUILD) $(SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(FALLBACK_BUILD) demo
