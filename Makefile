# Front door: `make demo` builds the four programs (not the tests) and runs
# musterly on the sample board; `make test` installs what the tests need
# (tools/install-test-deps) and runs every test, plain and under the
# sanitizers. `make install`, `make uninstall` and `make dist` (the source
# tarball) need nothing but the compiler, CMake and make; `make package` (the
# .deb, made from debian/) needs Debian's packaging tools as well. `make
# install` and `make uninstall` build nothing as root: run as root in a source
# folder another user owns, they have that user build first. A build folder
# configured for another source folder (the tree was moved or copied) is
# configured anew. `make test-fallbacks`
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
# Where a build keeps a program, and a processor's Debian triple: tools/build-facts.
program = $(shell bash tools/build-facts program $(1) $(2))

.PHONY: all build programs built demo test test-plain test-sanitize test-fallbacks cross bench install uninstall package packages package-windows dist pictures fuzz clean

PROGRAMS = musterly musterly-config musterly-view musterly-sample

# Before a build folder is configured: one whose cache names another source
# folder (this tree moved or copied since) loses its cache and CMake's own
# files, so that CMake configures it anew instead of refusing.
fresh = @if [ -f $(1)/CMakeCache.txt ] && ! grep -qxF 'CMAKE_HOME_DIRECTORY:INTERNAL=$(CURDIR)' $(1)/CMakeCache.txt; then \
	  echo "$(1) was configured for another source folder: configuring it anew"; rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; fi

all: build

build:
	$(call fresh,$(BUILD))
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	$(CMAKE) --build $(BUILD) -j$(JOBS)

# The four programs alone, without the tests.
programs:
	$(call fresh,$(BUILD))
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	$(CMAKE) --build $(BUILD) -j$(JOBS) --target $(PROGRAMS)

# The build, made by the owner of the source folder: root (sudo make install)
# never builds in a folder of someone else's, so $(BUILD) holds no file of
# root's. Without runuser a missing build is refused.
built:
	@owner=$$(stat -c %U .); \
	if [ "$$(id -u)" = 0 ] && [ "$$(stat -c %u .)" != 0 ]; then \
	  if command -v runuser >/dev/null; then \
	    echo "building as $$owner, the owner of the source folder"; \
	    runuser -u "$$owner" -- $(MAKE) --no-print-directory build BUILD=$(BUILD) JOBS=$(JOBS); \
	  elif [ ! -x $(BUILD)/src/generator/musterly ]; then \
	    echo "make: nothing is built in $(BUILD): run make first, as $$owner" >&2; exit 2; \
	  fi; \
	else $(MAKE) --no-print-directory build BUILD=$(BUILD) JOBS=$(JOBS); fi

# The demo folder is this target's own: it is made anew on every run.
demo: programs
	rm -rf demo
	$(call program,$(BUILD),musterly-sample) demo
	cd demo && ../$(call program,$(BUILD),musterly) || { code=$$?; echo "musterly failed with exit code $$code" >&2; exit $$code; }
	@echo "The list was written to demo/TEXT/MUSTERLY.MSG. See it as callers do with"
	@echo "  $(call program,$(BUILD),musterly-view) demo/TEXT/MUSTERLY.MSG"

test:
	@bash tools/install-test-deps
	@$(MAKE) --no-print-directory test-plain test-sanitize

# Without GoogleTest no tests are built: that is a failure, not a pass.
no_tests = { echo "make test: no tests were built in $(1): GoogleTest is missing (tools/install-test-deps installs it; without the right to, ask an administrator to run as root: apt-get install --no-install-recommends libgtest-dev libgmock-dev)" >&2; exit 1; }

test-plain: build
	@[ -f $(BUILD)/tests/CTestTestfile.cmake ] || $(call no_tests,$(BUILD))
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j$(JOBS)

test-sanitize:
	$(call fresh,$(ASAN_BUILD))
	$(CMAKE) -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DMUSTERLY_SANITIZE=ON -DMUSTERLY_BENCH=OFF
	$(CMAKE) --build $(ASAN_BUILD) -j$(JOBS)
	@[ -f $(ASAN_BUILD)/tests/CTestTestfile.cmake ] || $(call no_tests,$(ASAN_BUILD))
	ctest --test-dir $(ASAN_BUILD) --output-on-failure --no-tests=error -j$(JOBS)

test-fallbacks:
	$(call fresh,$(FALLBACK_BUILD))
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
# they are to live. The folders it makes are recorded for `make uninstall`.
install: built
	bash tools/install "$(BUILD)" "$(PREFIX)" "$(DESTDIR)"

# Removes what `make install` with the same PREFIX and DESTDIR put there, and
# the folders it made where they are empty, and nothing else.
uninstall: built
	bash tools/uninstall "$(BUILD)" "$(PREFIX)" "$(DESTDIR)"

# The Debian packages are made as Debian makes them, by dpkg-buildpackage from
# debian/ (needs build-essential, debhelper and CMake), in a copy of the tree
# without build folders or the demo, $(BUILD)/debian/musterly-VERSION, so that
# the tree stays as it is. `make package` writes the source package
# (musterly_VERSION.dsc and .tar.xz) and the .deb for this machine
# (musterly_VERSION_ARCH.deb), with their .buildinfo and .changes, into
# $(BUILD)/. The tests are left to `make test` (nocheck);
# `dpkg-buildpackage -us -uc` in a clone runs them as well.
VERSION := $(shell bash tools/build-facts version)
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
	$(call fresh,$(BUILD))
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
triple = $(shell bash tools/build-facts triple $(1))
debian_arch = $(shell bash tools/build-facts debian-arch $(1))
packages: package $(addprefix package-,$(PACKAGE_TARGETS))

package-%:
	$(call debian-copy,$(CROSS_BUILD)/$*/debian)
	cd $(CROSS_BUILD)/$*/debian/musterly-$(VERSION) && CC=$(call triple,$*)-gcc CXX=$(call triple,$*)-g++ $(DEB_OPTIONS) \
	  dpkg-buildpackage -us -uc -b -a$(call debian_arch,$*) -Pnocheck
	mkdir -p $(BUILD) && cp $(CROSS_BUILD)/$*/debian/musterly_$(VERSION)_$(call debian_arch,$*).* $(BUILD)/

# The Windows package $(WIN_BUILD)/musterly-VERSION-win64.zip: the four
# programs built as .ci/windows builds them (Debian's mingw-w64, linked
# statically; the folder .ci/windows made is used as it is), the README,
# LICENSE, CHANGELOG and the manual pages as text with CR LF line ends
# (needs g++-mingw-w64-x86-64-posix, groff and zip: tools/install-test-deps --windows).
package-windows:
	$(call fresh,$(WIN_BUILD))
	$(CMAKE) -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/toolchains/mingw64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DMUSTERLY_BENCH=OFF
	$(CMAKE) --build $(WIN_BUILD) -j$(JOBS) --target musterly musterly-config musterly-view musterly-sample
	$(EPOCH) bash tools/package-windows $(WIN_BUILD)

# The libFuzzer targets (clang), each run for SECONDS seconds.
fuzz:
	$(call fresh,$(FUZZ_BUILD))
	$(CMAKE) -S . -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMUSTERLY_FUZZ=ON
	$(CMAKE) --build $(FUZZ_BUILD) -j$(JOBS)
	bash fuzz/run.sh $(FUZZ_BUILD) $(SECONDS)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(FALLBACK_BUILD) $(CROSS_BUILD) $(WIN_BUILD) demo
