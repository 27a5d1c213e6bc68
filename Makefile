# Front door: `make run` builds the editor alone and starts it on
# aliases.dat (or FILE=path); `make test` builds and runs every test. Each
# first installs what it needs and is missing (tools/setup).
BUILD_DIR ?= build
EDITOR_DIR ?= build-editor
CMAKE_FLAGS ?=
FILE ?= aliases.dat
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = line_input dialogue import check edit_text
PREFIX ?= /usr/local

.PHONY: all build run test test-sanitize bench fuzz-build fuzz fuzz-replay \
        install package lint clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	@tools/setup editor test
	@out=$$(cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) 2>&1) || \
	  { echo "$$out"; exit 1; }

build: $(BUILD_DIR)/CMakeCache.txt
	cmake --build $(BUILD_DIR) -j $(JOBS)

# The editor alone needs nothing but CMake and the C++ compiler; the build's
# output shows only when it fails.
$(EDITOR_DIR)/CMakeCache.txt:
	@tools/setup editor
	@out=$$(cmake -S . -B $(EDITOR_DIR) -DQUILLON_CTL=OFF 2>&1) || \
	  { echo "$$out"; exit 1; }

run: $(EDITOR_DIR)/CMakeCache.txt
	@out=$$(cmake --build $(EDITOR_DIR) --target quillon -j $(JOBS) 2>&1) || \
	  { echo "$$out"; exit 1; }
	@./$(EDITOR_DIR)/quillon $(FILE)

test: build
	@tools/setup editor test
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# Installs both programs, their manual pages, the completion and the
# license under PREFIX; what only the Debian package carries stays out.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# Builds quillon_VERSION-1_ARCH.deb in the build folder.
package: build
	@tools/setup package
	cd $(BUILD_DIR) && cpack -G DEB

# The project's own sources, not the fuzz corpus.
SOURCES = $(shell git ls-files '*.cpp' '*.h' | grep -v '^tests/fuzz/corpus/')
FUZZ_SOURCES = $(filter tests/fuzz/%.cpp,$(SOURCES))
TIDY_SOURCES = $(filter-out $(FUZZ_SOURCES),$(filter %.cpp,$(SOURCES)))

# Layout check, clang-tidy over the compile commands of the normal and the
# fuzz configuration, cppcheck, and the manual page rendered without a
# warning; any finding fails.
lint: $(BUILD_DIR)/CMakeCache.txt $(FUZZ_DIR)/CMakeCache.txt
	clang-format --dry-run -Werror $(SOURCES)
	echo $(TIDY_SOURCES) | xargs -n 2 -P $(JOBS) \
	  clang-tidy -p $(BUILD_DIR) --quiet
	echo $(FUZZ_SOURCES) | xargs -n 1 -P $(JOBS) \
	  clang-tidy -p $(FUZZ_DIR) --quiet
	cppcheck --enable=warning,performance,portability --error-exitcode=1 \
	  --inline-suppr --std=c++17 --quiet --library=posix \
	  --library=googletest --suppress=missingIncludeSystem -I . \
	  -i tests/fuzz/corpus menu ctl datafile dialogue shell system tests
	@# Rendered as man renders it on a terminal: one continuous page.
	@for page in doc/quillon.1 doc/quillonctl.1; do \
	  echo "checking $$page"; \
	  out=$$(groff -man -t -ww -z -rcR=1 -Tutf8 $$page 2>&1; \
	    MANWIDTH=80 man -l $$page 2>&1 >/dev/null); \
	  if [ -n "$$out" ]; then echo "$$out"; exit 1; fi; \
	done
	bash -n completion/quillonctl

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	$(MAKE) test BUILD_DIR=build-asan CMAKE_FLAGS=-DQUILLON_SANITIZE=ON

$(FUZZ_DIR)/CMakeCache.txt:
	@tools/setup editor test ci
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DQUILLON_FUZZ=ON \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo

fuzz-build: $(FUZZ_DIR)/CMakeCache.txt
	cmake --build $(FUZZ_DIR) -j $(JOBS)

# The whole-process benchmark on a Release build.
bench:
	$(MAKE) build BUILD_DIR=build-release CMAKE_FLAGS=-DCMAKE_BUILD_TYPE=Release
	./build-release/tests/bench/quillon_bench

# Runs each fuzz target for FUZZ_SECONDS, then keeps in tests/fuzz/corpus
# the inputs that reached new code.
fuzz: fuzz-build
	set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_DIR)/found/$$t; \
	  ./$(FUZZ_DIR)/tests/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) \
	    -artifact_prefix=$(FUZZ_DIR)/ -print_final_stats=1 \
	    $(FUZZ_DIR)/found/$$t tests/fuzz/corpus/$$t; \
	  ./$(FUZZ_DIR)/tests/fuzz/$${t}_fuzz -merge=1 \
	    tests/fuzz/corpus/$$t $(FUZZ_DIR)/found/$$t; \
	done

# Runs every kept corpus input once through its target.
fuzz-replay: fuzz-build
	set -e; for t in $(FUZZ_TARGETS); do \
	  ./$(FUZZ_DIR)/tests/fuzz/$${t}_fuzz -runs=0 tests/fuzz/corpus/$$t; \
	done

clean:
	rm -rf $(BUILD_DIR) $(EDITOR_DIR) build-asan build-release $(FUZZ_DIR)
