# make            builds build/mvz
# make run        builds, then starts the quiz in play/ (a new pair of data
#                 files the first time, the same files on later runs)
# make test       installs what the tests need, builds in build-test/ with
#                 warnings as errors, then runs every test; as root with
#                 MVZ_TEST_SYSTEM_CHANGES=1, so that the tests of a shared
#                 folder make (and remove) throwaway accounts and a group, and
#                 the full-disk test mounts a small file system
#                 (MVZ_TEST_SYSTEM_CHANGES=0 skips them)
# make install    [PREFIX=/usr/local] [DESTDIR=/staging], stripped; make uninstall alike
# make dist       mvz-<version>.tar.xz, the release: the committed files (but
#                 the packaging, debian/) of the checkout's commit, the same
#                 bytes each time
# make deb        the Debian source package and build-deb/mvz_<version>-<n>_<arch>.deb,
#                 built from the tarball of make dist with dpkg-buildpackage
#                 (which runs the tests; DEB_BUILD_OPTIONS=nocheck leaves them out)
# make messages   collects the program's messages into po/mvz.pot and merges
#                 them into the catalogues po/*.po
# make clean      removes every build folder
# Each kind of build has a folder of its own, so that switching between make
# and make test rebuilds nothing.
BUILD ?= build
TEST_BUILD ?= build-test
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
VERSION := $(shell sed -n 's/^project.mvz VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
DIST := mvz-$(VERSION).tar.xz
PROGRAM := $(abspath $(BUILD))/mvz
# Only a test run someone starts changes the machine's accounts and mounts;
# a package build runs ctest itself and never sets it.
MVZ_TEST_SYSTEM_CHANGES ?= $(if $(filter 0,$(shell id -u)),1,0)

.PHONY: all configure run test test-sanitize install uninstall dist deb messages pictures clean

# Warnings stay warnings here: a newer compiler must not stop a build for use.
all: configure
	cmake --build $(BUILD) -j $(JOBS) --target mvz

configure:
	cmake -S . -B $(BUILD) -DMVZ_WERROR=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS) >/dev/null

# A new pair of data files only where there is none; earlier results stay.
run: all
	@mkdir -p play
	@cd play && if [ ! -e MVZ.DAD ] && [ ! -e MVZ.SAI ]; then \
	  $(PROGRAM) --new >/dev/null && echo "play/: a new register and ranking"; \
	else \
	  for file in MVZ.DAD MVZ.SAI; do \
	    if [ -e $$file ]; then echo "play/$$file: kept from earlier runs"; \
	    else echo "play/$$file: missing, so the quiz will stop with runtime error 002;" \
	      "remove play/ to start afresh"; fi; \
	  done; \
	fi
	@# Ctrl-C (status 255) is the quiz's own way out, not a failure of make.
	cd play && status=0 && $(PROGRAM) || status=$$?; [ $$status -eq 0 ] || [ $$status -eq 255 ]

test:
	tools/ensure-packages.sh tests
	cmake -S . -B $(TEST_BUILD) -DMVZ_BUILD_TESTS=ON -DMVZ_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && MVZ_TEST_SYSTEM_CHANGES=$(MVZ_TEST_SYSTEM_CHANGES) ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(MAKE) test TEST_BUILD=build-sanitize CMAKE_FLAGS="-DMVZ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

install: all
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --strip

# The files cmake/packaging.cmake and cmake/translations.cmake install.
INSTALLED := games/mvz games/mvz-menu share/man/man6/mvz.6 share/man/man6/mvz-menu.6 \
  share/man/pt_BR/man6/mvz.6 share/man/pt_BR/man6/mvz-menu.6 share/locale/pt_BR/LC_MESSAGES/mvz.mo share/applications/mvz.desktop \
  share/metainfo/example.noreply.users.mvz.metainfo.xml \
  share/icons/hicolor/scalable/apps/mvz.svg share/doc/mvz/README.md share/doc/mvz/LICENSE \
  $(addprefix share/doc/mvz/pictures/,$(notdir $(wildcard doc/pictures/*.svg)))
uninstall:
	rm -f $(addprefix $(DESTDIR)$(PREFIX)/,$(INSTALLED))
	rmdir $(DESTDIR)$(PREFIX)/share/doc/mvz/pictures $(DESTDIR)$(PREFIX)/share/doc/mvz 2>/dev/null || true

# The release tarball: what the commit holds, in git's order, every file of
# root's with the commit's time, and xz on one thread (several would cut the
# stream otherwise). debian/ is the distribution's, not the release's.
# Uncommitted changes are not in it.
dist:
	@git rev-parse --verify -q HEAD >/dev/null || { echo "make dist: needs the git checkout" >&2; exit 1; }
	@[ -z "$$(git status --porcelain --untracked-files=no)" ] || \
	  echo "make dist: uncommitted changes are not in $(DIST)" >&2
	git -c tar.umask=022 archive --format=tar --prefix=mvz-$(VERSION)/ HEAD -- . ':(exclude)debian' | \
	  xz -6 -T1 -c >$(DIST).part
	mv $(DIST).part $(DIST)

# The source package and the binary one, from the tarball of make dist and
# the committed debian/, in build-deb/ (dpkg-buildpackage leaves its results
# beside the folder it builds in). The package's version must be the
# release's.
deb: dist
	tools/ensure-packages.sh deb
	@package=$$(dpkg-parsechangelog -S Version); [ "$${package%-*}" = "$(VERSION)" ] || \
	  { echo "make deb: debian/changelog is $$package, the release $(VERSION)" >&2; exit 1; }
	rm -rf build-deb
	mkdir -p build-deb
	cp $(DIST) build-deb/mvz_$(VERSION).orig.tar.xz
	tar -x -f build-deb/mvz_$(VERSION).orig.tar.xz -C build-deb
	git archive --format=tar HEAD debian | tar -x -f - -C build-deb/mvz-$(VERSION)
	cd build-deb/mvz-$(VERSION) && dpkg-buildpackage -us -uc -j$(JOBS) >../dpkg-buildpackage.log 2>&1 || \
	  { grep -A 30 -e ': Failure$$' -e '\*\*\*Exception' ../dpkg-buildpackage.log | head -n 120 >&2; \
	    tail -n 40 ../dpkg-buildpackage.log >&2; exit 1; }
	ls -1 $(CURDIR)/build-deb/mvz_*.dsc $(CURDIR)/build-deb/mvz_*.deb

messages: configure
	cmake --build $(BUILD) --target mvz_messages

# The README's pictures, from the real program's output (doc/pictures/*.svg).
pictures:
	tools/ensure-packages.sh tests
	cmake -S . -B $(TEST_BUILD) -DMVZ_BUILD_TESTS=ON -DMVZ_WERROR=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(TEST_BUILD) -j $(JOBS) --target mvz_pictures
	$(TEST_BUILD)/test/mvz_pictures doc/pictures

clean:
	rm -rf $(BUILD) $(TEST_BUILD) build build-* mvz-*.tar.xz mvz-*.tar.xz.part
