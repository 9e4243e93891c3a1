# make       builds build/mvz
# make run   builds, then starts the quiz in play/ (created with the starting data files)
# make test  installs what the tests need, builds, then runs every test
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all configure run test test-sanitize install deb pictures clean
PREFIX ?= /usr/local

all: configure
	cmake --build $(BUILD) -j $(JOBS) --target mvz

configure:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null

# The register holds one end-marker line and the ranking one line with score -1.
play/MVZ.DAD play/MVZ.SAI:
	mkdir -p play
	[ -f play/MVZ.DAD ] || printf -- '-1       \r\n' > play/MVZ.DAD
	[ -f play/MVZ.SAI ] || printf ' 1 -1\r\n' > play/MVZ.SAI

run: all play/MVZ.DAD play/MVZ.SAI
	cd play && ../$(BUILD)/mvz

test:
	tools/ensure-test-packages.sh
	cmake -S . -B $(BUILD) -DMVZ_BUILD_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The same tests under AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(MAKE) test BUILD=build-sanitize CMAKE_FLAGS="-DMVZ_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug"

# make install [PREFIX=/usr/local] [DESTDIR=/staging]
install: all
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

# make deb: build/mvz_1.0_<arch>.deb
deb: all
	cd $(BUILD) && cpack -G DEB >/dev/null && ls -1 $(CURDIR)/$(BUILD)/mvz_*.deb

# The README's pictures, from the real program's output (doc/pictures/*.svg).
pictures:
	tools/ensure-test-packages.sh
	cmake -S . -B $(BUILD) -DMVZ_BUILD_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	cmake --build $(BUILD) -j $(JOBS) --target mvz_pictures
	$(BUILD)/test/mvz_pictures doc/pictures

clean:
	rm -rf build build-sanitize
