# On a fresh Debian 12, 13 or testing machine:
#   make package  installs what is missing, builds the two .deb packages in build-package/
#   make run      installs what is missing, builds the two programs, runs the tracker
#   make test     installs what is missing, builds and runs every test
# As root on any Debian machine:
#   make test-debian13, make test-debian-testing
#                 the release build and suite on that release, in a chroot
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= 2

.PHONY: deps configure build programs run package test test-release test-asan test-fuzz bench \
        test-debian13 test-debian-testing

# Runs a cmake configure step with its progress held back: warnings and errors
# (standard error) show as they come, and the progress lines too if it fails.
quiet_configure = log=$$(mktemp) && { cmake $(1) >$$log || { s=$$?; cat $$log; rm -f $$log; exit $$s; }; } && rm -f $$log

deps:
	@scripts/install-deps

configure: deps
	@$(call quiet_configure,-S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo)

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

# Only the programs, not every test and benchmark.
programs: configure
	@cmake --build $(BUILD) -j$(JOBS) --target facetracker facetracker-replay

# The program finds the cascade in data/ beside it. ARGS are its options,
# e.g. make run ARGS="--camera 0".
run: programs
	$(BUILD)/facetracker $(ARGS)

# The two .deb packages (facetracker, facetracker-replay), built in a folder
# of their own for the prefix they install to (/usr), without tests or
# benchmarks: apt-get install ./$(PACKAGE_BUILD)/facetracker*.deb
PACKAGE_BUILD ?= build-package
package: deps
	@cmake -S . -B $(PACKAGE_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr -DFACETRACKER_TESTS=OFF -DFACETRACKER_BENCH=OFF >/dev/null
	@cmake --build $(PACKAGE_BUILD) -j$(JOBS)
	@rm -f $(PACKAGE_BUILD)/facetracker*.deb
	@cd $(PACKAGE_BUILD) && cpack -G DEB >/dev/null
	@ls $(PACKAGE_BUILD)/facetracker*.deb

test: test-release test-asan test-fuzz

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

# The whole suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	@$(call quiet_configure,-S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DFACETRACKER_SANITIZE=ON -DFACETRACKER_BENCH=OFF)
	@cmake --build $(ASAN_BUILD) -j$(JOBS)
	cd $(ASAN_BUILD) && ctest --output-on-failure -j$(JOBS)

bench: build
	@scripts/bench $(BUILD)

# The libFuzzer targets (tests/fuzz), built with clang in a folder of their
# own and run one after the other over their committed corpora.
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 20
.PHONY: test-fuzz
test-fuzz: deps
	@export CC=clang CXX=clang++ && $(call quiet_configure,-S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFACETRACKER_FUZZ=ON -DFACETRACKER_TESTS=OFF -DFACETRACKER_BENCH=OFF)
	@cmake --build $(FUZZ_BUILD) --target fuzzers -j$(JOBS)
	tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The release build and the whole release suite (the package round trip
# included) on another Debian release, in a chroot that
# scripts/debian-release-suite makes with debootstrap from this machine's
# package archive and keeps for the next run. Needs root. A mirror may serve
# testing's index past its Valid-Until date for a while: that leg accepts it.
test-debian13:
	scripts/debian-release-suite trixie

test-debian-testing:
	scripts/debian-release-suite --no-check-valid-until testing
