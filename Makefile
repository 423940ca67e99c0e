# Developer shortcuts. Each target calls the same scripts as ./play, ./test and
# CI, so results match; those scripts install missing packages and configure.
#   make build | test | play | asan | bench | format | format-check | tidy | deps | clean
# Variables: BUILD_DIR (default build), ARGS (passed to ./play, ctest or the
# benchmark binary), e.g. make test ARGS='-R Prefs'.

BUILD_DIR ?= build
ARGS ?=
export PILLARS_BUILD_DIR := $(BUILD_DIR)

.PHONY: all build test play asan bench format format-check tidy deps clean

all: build

build:
	scripts/build

test:
	./test $(ARGS)

play:
	./play $(ARGS)

asan:
	PILLARS_BUILD_DIR=build-asan scripts/asan $(ARGS)

bench:
	scripts/build pillars_bench
	$(BUILD_DIR)/bench/pillars_bench $(ARGS)

format:
	scripts/format

format-check:
	scripts/format --check

tidy:
	scripts/tidy

deps:
	scripts/install-deps lint

clean:
	rm -rf build build-asan $(filter-out build build-asan,$(BUILD_DIR))
