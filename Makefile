# Front door: `make run` builds the editor alone and starts it on
# aliases.dat (or FILE=path); `make test` builds and runs every test. Each
# first installs what it needs and is missing (tools/setup). A build prints
# a line when it is done and keeps its output in the build folder's
# build.log, shown when it fails (tools/quiet); lint the same in lint.log,
# the tests in test.log with a summary (tools/test-summary).
BUILD_DIR ?= build
EDITOR_DIR ?= build-editor
CMAKE_FLAGS ?=
FILE ?= aliases.dat
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS = line_input dialogue import check edit_text
PREFIX ?= /usr/local

.PHONY: all build run test test-sanitize bench fuzz-build fuzz fuzz-merge \
        fuzz-replay install package lint clean

all: build

$(BUILD_DIR)/CMakeCache.txt:
	@tools/setup editor test
	@out=$$(cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) 2>&1) || \
	  { echo "$$out"; exit 1; }

build: $(BUILD_DIR)/CMakeCache.txt
	@rm -f $(BUILD_DIR)/build.log
	@tools/quiet $(BUILD_DIR)/build.log "build of $(BUILD_DIR)" \
	  cmake --build $(BUILD_DIR) -j $(JOBS)

# The editor alone needs CMake, the C++ compiler and xxHash's header; the
# build's output shows only when it fails.
$(EDITOR_DIR)/CMakeCache.txt:
	@tools/setup editor
	@out=$$(cmake -S . -B $(EDITOR_DIR) -DQUILLON_CTL=OFF 2>&1) || \
	  { echo "$$out"; exit 1; }

run: $(EDITOR_DIR)/CMakeCache.txt
	@rm -f $(EDITOR_DIR)/build.log
	@tools/quiet $(EDITOR_DIR)/build.log "build of $(EDITOR_DIR)" \
	  cmake --build $(EDITOR_DIR) --target quillon -j $(JOBS)
	@./$(EDITOR_DIR)/quillon $(FILE)

# The tests' whole output goes to the build folder's test.log; what is
# shown is each skipped test with its reason, each failed one with its
# output, and a line of counts.
test: build
	@tools/setup editor test
	@tools/test-summary $(BUILD_DIR) -j $(JOBS)

# Installs both programs, their manual pages, the completion and the
# license under PREFIX; what only the Debian package carries stays out.
install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# Builds quillon_VERSION-1_ARCH.deb in the build folder.
package: build
	@tools/setup package
	@tools/quiet $(BUILD_DIR)/package.log package \
	  sh -c 'cd $(BUILD_DIR) && cpack -G DEB'
	@ls $(BUILD_DIR)/quillon_*.deb

# The project's own sources, not the fuzz corpus.
SOURCES = $(shell git ls-files '*.cpp' '*.h' | grep -v '^tests/fuzz/corpus/')
FUZZ_SOURCES = $(filter tests/fuzz/%.cpp,$(SOURCES))
TIDY_SOURCES = $(filter-out $(FUZZ_SOURCES),$(filter %.cpp,$(SOURCES)))

# Layout check, clang-tidy over the compile commands of the normal and the
# fuzz configuration, cppcheck, and the manual page rendered without a
# warning; any finding fails.
LINT_LOG = $(BUILD_DIR)/lint.log
lint: $(BUILD_DIR)/CMakeCache.txt $(FUZZ_DIR)/CMakeCache.txt
	@: >$(LINT_LOG)
	@tools/quiet $(LINT_LOG) clang-format \
	  clang-format --dry-run -Werror $(SOURCES)
	@echo $(TIDY_SOURCES) | tools/quiet $(LINT_LOG) clang-tidy \
	  xargs -n 2 -P $(JOBS) clang-tidy -p $(BUILD_DIR) --quiet
	@echo $(FUZZ_SOURCES) | tools/quiet $(LINT_LOG) "clang-tidy (fuzz)" \
	  xargs -n 1 -P $(JOBS) clang-tidy -p $(FUZZ_DIR) --quiet
	@tools/quiet $(LINT_LOG) cppcheck \
	  cppcheck --enable=warning,performance,portability --error-exitcode=1 \
	  --inline-suppr --std=c++17 --quiet --library=posix \
	  --library=googletest --suppress=missingIncludeSystem -I . \
	  -i tests/fuzz/corpus menu ctl datafile dialogue shell system tests
	@# Rendered as man renders it on a terminal: one continuous page.
	@for page in doc/quillon.1 doc/quillonctl.1; do \
	  out=$$(groff -man -t -ww -z -rcR=1 -Tutf8 $$page 2>&1; \
	    MANWIDTH=80 man -l $$page 2>&1 >/dev/null); \
	  if [ -n "$$out" ]; then echo "$$page:"; echo "$$out"; exit 1; fi; \
	done
	@echo "manual pages: done"
	@bash -n completion/quillonctl
	@echo "completion: done"

# The whole suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize:
	@$(MAKE) --no-print-directory test BUILD_DIR=build-asan \
	  CMAKE_FLAGS=-DQUILLON_SANITIZE=ON

$(FUZZ_DIR)/CMakeCache.txt:
	@tools/setup editor test ci
	@out=$$(CC=clang CXX=clang++ cmake -S . -B $(FUZZ_DIR) -DQUILLON_FUZZ=ON \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo 2>&1) || { echo "$$out"; exit 1; }

fuzz-build: $(FUZZ_DIR)/CMakeCache.txt
	@rm -f $(FUZZ_DIR)/build.log
	@tools/quiet $(FUZZ_DIR)/build.log "build of $(FUZZ_DIR)" \
	  cmake --build $(FUZZ_DIR) -j $(JOBS)

# The whole-process benchmark on a Release build: a line for each scenario
# as it is measured, about three and a half minutes in all here; status 1
# when a bound is missed (doc/performance.md).
bench:
	@$(MAKE) --no-print-directory build BUILD_DIR=build-release \
	  CMAKE_FLAGS=-DCMAKE_BUILD_TYPE=Release
	@./build-release/tests/bench/quillon_bench

# Runs each fuzz target for FUZZ_SECONDS from the kept corpus; what it
# finds goes to the fuzz build's found/TARGET, and the checkout is left as
# it was.
fuzz: fuzz-build
	@set -e; for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_DIR)/found/$$t; \
	  echo "fuzz: $$t for $(FUZZ_SECONDS) s (log: $(FUZZ_DIR)/$$t.log)"; \
	  ./$(FUZZ_DIR)/tests/fuzz/$${t}_fuzz -max_total_time=$(FUZZ_SECONDS) \
	    -artifact_prefix=$(FUZZ_DIR)/ -print_final_stats=1 \
	    $(FUZZ_DIR)/found/$$t tests/fuzz/corpus/$$t >$(FUZZ_DIR)/$$t.log 2>&1 || \
	    { tail -n 40 $(FUZZ_DIR)/$$t.log; exit 1; }; \
	  grep -aE '^stat::(number_of_executed_units|new_units_added)' \
	    $(FUZZ_DIR)/$$t.log | sed 's/^/  /'; \
	done

# Folds into tests/fuzz/corpus, to be committed, those inputs make fuzz
# found that reach code the kept corpus does not.
fuzz-merge: fuzz-build
	@set -e; for t in $(FUZZ_TARGETS); do \
	  [ -d $(FUZZ_DIR)/found/$$t ] || continue; \
	  before=$$(ls tests/fuzz/corpus/$$t | wc -l); \
	  ./$(FUZZ_DIR)/tests/fuzz/$${t}_fuzz -merge=1 tests/fuzz/corpus/$$t \
	    $(FUZZ_DIR)/found/$$t >$(FUZZ_DIR)/$$t-merge.log 2>&1 || \
	    { tail -n 40 $(FUZZ_DIR)/$$t-merge.log; exit 1; }; \
	  echo "fuzz-merge: $$t: $$(($$(ls tests/fuzz/corpus/$$t | wc -l) - before)) new in tests/fuzz/corpus/$$t"; \
	done

# Runs every kept corpus input once through its target.
fuzz-replay: fuzz-build
	@set -e; for t in $(FUZZ_TARGETS); do \
	  tools/quiet $(FUZZ_DIR)/replay.log "fuzz-replay of $$t" \
	    ./$(FUZZ_DIR)/tests/fuzz/$${t}_fuzz -runs=0 tests/fuzz/corpus/$$t; \
	done

clean:
	rm -rf $(BUILD_DIR) $(EDITOR_DIR) build-asan build-release $(FUZZ_DIR)
