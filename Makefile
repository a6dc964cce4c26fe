# Front door: `make demo` builds the programs and runs musterly on the sample
# board; `make test` installs what the tests need (tools/install-test-deps)
# and runs every test, plain and under the sanitizers. `make install`,
# `make uninstall` and `make dist` (the source tarball) need nothing but the
# compiler and CMake; `make package` (the .deb, made from debian/) needs
# Debian's packaging tools as well. `make test-fallbacks`
# runs every test with each Linux-only call's portable fallback taken (the
# roads of macOS and the BSDs). `make cross` tests on aarch64, armhf and
# s390x under qemu-user; `make packages` writes the .debs for arm64 and
# armhf beside the native one. `make package-windows` cross-builds the
# programs for 64-bit Windows with mingw-w64 and writes
# $(WIN_BUILD)/musterly-VERSION-win64.zip.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FALLBACK_BUILD ?= build-fallbacks
CROSS_BUILD ?= build-cross
WIN_BUILD ?= build-win
SECONDS ?= 60
JOBS ?= $(shell nproc)
CMAKE ?= cmake
PREFIX ?= /usr/local
DESTDIR ?=
# Times inside the package and the tarball: the last commit's, or in an
# unpacked tarball the one it was made with, so two builds are the same bytes.
SOURCE_DATE_EPOCH ?= $(shell cat .source-date-epoch 2>/dev/null || git log -1 --format=%ct 2>/dev/null)
EPOCH = $(if $(SOURCE_DATE_EPOCH),SOURCE_DATE_EPOCH=$(SOURCE_DATE_EPOCH))

.PHONY: all build demo test test-plain test-sanitize test-fallbacks cross bench install uninstall package packages package-windows dist pictures fuzz clean

all: build

build:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	$(CMAKE) --build $(BUILD) -j$(JOBS)

# The demo folder is this target's own: it is made anew on every run.
demo: build
	rm -rf demo
	$(BUILD)/tools/musterly-sample demo
	cd demo && ../$(BUILD)/src/generator/musterly || { code=$$?; echo "musterly failed with exit code $$code" >&2; exit $$code; }
	@echo "The list was written to demo/TEXT/MUSTERLY.MSG. See it as callers do with"
	@echo "  $(BUILD)/src/viewer/musterly-view demo/TEXT/MUSTERLY.MSG"

test:
	@bash tools/install-test-deps
	@$(MAKE) --no-print-directory test-plain test-sanitize

# Without GoogleTest no tests are built: that is a failure, not a pass.
no_tests = { echo "make test: no tests were built in $(1): GoogleTest is missing (tools/install-test-deps installs it)" >&2; exit 1; }

test-plain: build
	@[ -f $(BUILD)/tests/CTestTestfile.cmake ] || $(call no_tests,$(BUILD))
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j$(JOBS)

test-sanitize:
	$(CMAKE) -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMUSTERLY_SANITIZE=ON -DMUSTERLY_BENCH=OFF
	$(CMAKE) --build $(ASAN_BUILD) -j$(JOBS)
	@[ -f $(ASAN_BUILD)/tests/CTestTestfile.cmake ] || $(call no_tests,$(ASAN_BUILD))
	ctest --test-dir $(ASAN_BUILD) --output-on-failure --no-tests=error -j$(JOBS)

test-fallbacks:
	$(CMAKE) -S . -B $(FALLBACK_BUILD) -DCMAKE_BUILD_TYPE=Release -DMUSTERLY_FORCE_FALLBACKS=ON -DMUSTERLY_BENCH=OFF
	$(CMAKE) --build $(FALLBACK_BUILD) -j$(JOBS)
	ctest --test-dir $(FALLBACK_BUILD) --output-on-failure -j$(JOBS)

# The programs on other processors (aarch64, armhf, s390x; CROSS_TARGETS picks
# some): cross-built with Debian's compilers, the test suite run under
# qemu-user, every output compared byte for byte with the native build's.
cross: build
	JOBS=$(JOBS) BUILD=$(BUILD) CROSS_BUILD=$(CROSS_BUILD) bash .ci/cross $(CROSS_TARGETS)

bench: build
	bash bench/run.sh $(BUILD)

# DESTDIR stages the files under another root (for packagers); PREFIX is where
# they are to live.
install: build
	DESTDIR="$(DESTDIR)" $(CMAKE) --install $(BUILD) --prefix "$(PREFIX)"

# Removes what `make install` with the same PREFIX and DESTDIR put there, and
# nothing else.
uninstall: build
	bash tools/uninstall "$(BUILD)" "$(PREFIX)" "$(DESTDIR)"

# The Debian packages are made as Debian makes them, by dpkg-buildpackage from
# debian/ (needs build-essential, debhelper and CMake), in a copy of the tree
# without build folders or the demo, $(BUILD)/debian/musterly-VERSION, so that
# the tree stays as it is. `make package` writes the source package
# (musterly_VERSION.dsc and .tar.xz) and the .deb for this machine
# (musterly_VERSION_ARCH.deb), with their .buildinfo and .changes, into
# $(BUILD)/. The tests are left to `make test` (nocheck);
# `dpkg-buildpackage -us -uc` in a clone runs them as well.
VERSION := $(shell awk '/^project/ { for (i = 1; i < NF; i++) if ($$i == "VERSION") print $$(i + 1) }' CMakeLists.txt)
DEB_OPTIONS = DEB_BUILD_OPTIONS="nocheck noautodbgsym parallel=$(JOBS)"
# debian-copy DIR: the tree, as a source package holds it, into DIR/musterly-VERSION.
debian-copy = @command -v dpkg-buildpackage >/dev/null && command -v dh >/dev/null || \
	  { echo "make: the Debian packages need dpkg-buildpackage and debhelper: apt-get install --no-install-recommends build-essential debhelper cmake" >&2; exit 1; }; \
	rm -rf $(1) && mkdir -p $(1)/musterly-$(VERSION) && \
	tar -c --exclude-vcs --exclude='./build*' --exclude='./$(BUILD)' --exclude='./$(CROSS_BUILD)' --exclude=./demo \
	  --exclude='./obj-*' --exclude=./.source-date-epoch . | \
	  tar -x -C $(1)/musterly-$(VERSION)

package:
	$(call debian-copy,$(BUILD)/debian)
	cd $(BUILD)/debian/musterly-$(VERSION) && $(DEB_OPTIONS) dpkg-buildpackage -us -uc -Pnocheck
	cp $(BUILD)/debian/musterly_$(VERSION)* $(BUILD)/

# The source tarball $(BUILD)/musterly-VERSION.tar.gz: the source tree without
# build folders, the demo or version control.
dist:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cd $(BUILD) && $(EPOCH) cpack --config CPackSourceConfig.cmake

# The README's pictures, docs/list.png, docs/list-end.png and docs/editor.png:
# whole 80x25 screens of the programs on the sample board, drawn with the VGA
# console font (needs tmux, perl and console-setup-linux).
pictures: build
	bash tools/make-pictures $(BUILD) docs

# The .deb for this machine and, cross-built by dpkg-buildpackage -a with
# Debian's cross compilers, for 64-bit and 32-bit ARM:
# $(BUILD)/musterly_VERSION_ARCH.deb with its .buildinfo and .changes for each
# (needs g++-aarch64-linux-gnu and g++-arm-linux-gnueabihf besides what
# `make package` needs).
PACKAGE_TARGETS ?= aarch64 armhf
TRIPLE_aarch64 = aarch64-linux-gnu
TRIPLE_armhf = arm-linux-gnueabihf
TRIPLE_s390x = s390x-linux-gnu
ARCH_aarch64 = arm64
ARCH_armhf = armhf
ARCH_s390x = s390x
packages: package $(addprefix package-,$(PACKAGE_TARGETS))

package-%:
	$(call debian-copy,$(CROSS_BUILD)/$*/debian)
	cd $(CROSS_BUILD)/$*/debian/musterly-$(VERSION) && CC=$(TRIPLE_$*)-gcc CXX=$(TRIPLE_$*)-g++ $(DEB_OPTIONS) \
	  dpkg-buildpackage -us -uc -b -a$(ARCH_$*) -Pnocheck
	mkdir -p $(BUILD) && cp $(CROSS_BUILD)/$*/debian/musterly_$(VERSION)_$(ARCH_$*).* $(BUILD)/

# The Windows package $(WIN_BUILD)/musterly-VERSION-win64.zip: the four
# programs built as .ci/windows builds them (Debian's mingw-w64, linked
# statically; the folder .ci/windows made is used as it is), the README,
# LICENSE, CHANGELOG and the manual pages as text with CR LF line ends
# (needs g++-mingw-w64-x86-64-posix, groff and zip: tools/install-test-deps --windows).
package-windows:
	$(CMAKE) -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchains/mingw64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DMUSTERLY_BENCH=OFF
	$(CMAKE) --build $(WIN_BUILD) -j$(JOBS) --target musterly musterly-config musterly-view musterly-sample
	$(EPOCH) bash tools/package-windows $(WIN_BUILD)

# The libFuzzer targets (clang), each run for SECONDS seconds.
fuzz:
	$(CMAKE) -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMUSTERLY_FUZZ=ON
	$(CMAKE) --build $(FUZZ_BUILD) -j$(JOBS)
	bash fuzz/run.sh $(FUZZ_BUILD) $(SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(FALLBACK_BUILD) $(CROSS_BUILD) $(WIN_BUILD) demo
