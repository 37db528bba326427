# Front door: `make test` and `make run` install what is missing, configure, build and go.
# `make run` needs only the run-time packages and builds without -Werror in its own folder, so a
# newer compiler's warning never stops a user from starting the program; the tests and CI keep it.
BUILD ?= build
RUN_BUILD ?= $(BUILD)-run
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 60
# `make test` runs each fuzz target this long over its corpus, so a change that breaks one fails.
TEST_FUZZ_SECONDS ?= 5
# `make test` (and so CI) fails first when a file is not formatted; FORMAT_CHECK=0 skips that.
FORMAT_CHECK ?= 1
export CTEST_OUTPUT_ON_FAILURE = 1
TSAN_OPTIONS_TEST = halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/tsan.supp

.PHONY: all deps deps-run configure build test test-main test-asan test-tsan test-fuzz run fuzz \
  fuzz-build bench clean format format-check

all: build

deps:
	@bash scripts/install-deps test

deps-run:
	@bash scripts/install-deps run

# The benchmarks are built with everything else, so what does not compile fails the build.
configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_WERROR=ON -DORVO_BUILD_BENCH=ON $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# Everything once, then the core under ASan+UBSan, the threaded code under TSan and each fuzz
# target for a few seconds.
test: $(if $(filter 1,$(FORMAT_CHECK)),format-check) test-main test-asan test-tsan test-fuzz

# Each stage lists the tests that skipped and why (as an ordinary user: those that need root).
test-main: build
	cd $(BUILD) && ctest -j $(JOBS) --timeout 300
	@bash scripts/test-skips $(BUILD)

test-asan: deps
	cmake -S . -B $(BUILD)-asan -DCMAKE_BUILD_TYPE=Debug -DORVO_WERROR=ON -DORVO_BUILD_UI=OFF \
	  -DORVO_SANITIZE=address,undefined $(CMAKE_FLAGS)
	cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ctest -j $(JOBS) -L core --timeout 300
	@bash scripts/test-skips $(BUILD)-asan

test-tsan: deps
	cmake -S . -B $(BUILD)-tsan -DCMAKE_BUILD_TYPE=Debug -DORVO_WERROR=ON \
	  -DORVO_SANITIZE=thread $(CMAKE_FLAGS)
	cmake --build $(BUILD)-tsan -j $(JOBS)
	cd $(BUILD)-tsan && TSAN_OPTIONS="$(TSAN_OPTIONS_TEST)" \
	  ctest -j $(JOBS) -L 'threads|tsan' --no-tests=ignore --timeout 300
	@bash scripts/test-skips $(BUILD)-tsan

# After `make test` as an ordinary user, run as root: the tests that skipped there because they
# need root (giving a file to another owner), in the same build folders, nothing else changed.
.PHONY: test-root
test-root:
	bash scripts/test-skips --rerun $(BUILD) -j $(JOBS) --timeout 300
	bash scripts/test-skips --rerun $(BUILD)-asan -j $(JOBS) --timeout 300
	TSAN_OPTIONS="$(TSAN_OPTIONS_TEST)" bash scripts/test-skips --rerun $(BUILD)-tsan -j $(JOBS) --timeout 300

run: deps-run
	cmake -S . -B $(RUN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_WERROR=OFF -DORVO_BUILD_TESTS=OFF \
	  $(CMAKE_FLAGS)
	cmake --build $(RUN_BUILD) -j $(JOBS)
	@if [ -x $(RUN_BUILD)/src/app/orvo-configure ]; then \
	  $(RUN_BUILD)/src/app/orvo-configure --demo; \
	else \
	  $(RUN_BUILD)/src/cli/orvoconf --help; \
	fi

fuzz-build: deps
	cmake -S . -B $(BUILD)-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DORVO_WERROR=ON -DORVO_BUILD_FUZZ=ON -DORVO_BUILD_TESTS=OFF -DORVO_BUILD_UI=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS)

fuzz: fuzz-build
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run-all $(BUILD)-fuzz

test-fuzz: fuzz-build
	FUZZ_SECONDS=$(TEST_FUZZ_SECONDS) FUZZ_SEED=1 bash fuzz/run-all $(BUILD)-fuzz

bench: deps
	cmake -S . -B $(BUILD)-bench -DCMAKE_BUILD_TYPE=Release -DORVO_BUILD_BENCH=ON -DORVO_BUILD_TESTS=OFF
	cmake --build $(BUILD)-bench -j $(JOBS)
	bash bench/run-all $(BUILD)-bench

# The C++ sources of the tree, laid out by .clang-format.
FORMAT_FILES = $(shell git ls-files -- 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' \
  'bench/*.h' 'bench/*.cpp' 'fuzz/*.h' 'fuzz/*.cpp')

format: deps
	clang-format -i $(FORMAT_FILES)

# Lists every file that `make format` would change and fails when there is one.
format-check: deps
	@out=$$(clang-format --dry-run --Werror $(FORMAT_FILES) 2>&1) && exit 0; \
	files=$$(printf '%s\n' "$$out" | sed -n 's/^\([^: ]*\):[0-9]*:[0-9]*: error: .*/\1/p' | sort -u); \
	if [ -n "$$files" ]; then echo "not formatted (make format lays them out):"; echo "$$files"; \
	else printf '%s\n' "$$out"; fi; exit 1

clean:
	rm -rf $(BUILD) $(RUN_BUILD) $(BUILD)-asan $(BUILD)-tsan $(BUILD)-fuzz $(BUILD)-bench $(BUILD)-package

# One Debian package of the three programs (build-package/orvo-configure_VERSION_ARCH.deb),
# built from scratch in Release with Debian's hardening flags and checked: contents, stripped,
# dependencies, lintian.
# Reproducible: the resource compiler, cpack and gzip take their times from the last commit, so
# two builds of one commit give the same bytes (`make reproducible` builds twice and compares).
.PHONY: package reproducible
package: export SOURCE_DATE_EPOCH = $(or $(shell git log -1 --format=%ct 2>/dev/null),0)
package: export QT_RCC_SOURCE_DATE_OVERRIDE = $(SOURCE_DATE_EPOCH)
package: deps
	rm -f $(BUILD)-package/*.deb
	cmake -S . -B $(BUILD)-package -DCMAKE_BUILD_TYPE=Release -DORVO_BUILD_TESTS=OFF \
	  -DCMAKE_STRIP=$(CURDIR)/scripts/strip-package \
	  -DCMAKE_CXX_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS) $$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get LDFLAGS)" $(CMAKE_FLAGS)
	cmake --build $(BUILD)-package -j $(JOBS)
	cd $(BUILD)-package && cpack -G DEB
	bash scripts/check-package $(BUILD)-package/*.deb

reproducible: deps
	bash scripts/check-reproducible $(JOBS)
