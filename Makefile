# The two everyday commands: `make test` and `make run`.
.PHONY: deps test run bench fuzz clean

# Seconds each fuzz target runs for in `make fuzz`.
FUZZ_SECONDS ?= 60

deps:
	@bash scripts/install-deps.sh

test: deps
	cmake --preset dev
	cmake --build --preset dev
	ctest --preset dev

run: deps
	cmake --preset release
	cmake --build --preset release
	./build/release/examples/vesk_example

bench: deps
	cmake --preset bench
	cmake --build --preset bench
	@for b in build/bench/bench/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

# The fuzz targets of fuzz/ with clang-14: each one's committed corpus as a regression test, then
# each fuzzed for FUZZ_SECONDS, one after another. Skipped, with a message, without clang++-14.
fuzz: deps
	@if ! command -v clang++-14 >/dev/null 2>&1; then \
	  echo "fuzz: clang++-14 not found, the fuzz targets are skipped"; exit 0; fi; \
	set -e; \
	cmake --preset fuzz; \
	cmake --build --preset fuzz; \
	ctest --preset fuzz; \
	bash scripts/run-fuzzers.sh $(FUZZ_SECONDS)

clean:
	rm -rf build
