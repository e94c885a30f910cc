# The two everyday commands: `make test` and `make run`; `make bench` for the benchmark report.
.PHONY: deps test test-release format-check tidy run bench bench-publish fuzz clean

# Seconds each fuzz target runs for in `make fuzz`.
FUZZ_SECONDS ?= 60

deps:
	@bash scripts/install-deps.sh

test: deps
	cmake --preset dev
	cmake --build --preset dev
	ctest --preset dev

# The same tests optimized, without sanitizers, as a plain Release build of a packager.
test-release: deps
	cmake --preset release-tests
	cmake --build --preset release-tests
	ctest --preset release-tests

# Fails on any tracked C++ file that clang-format would change.
format-check:
	git ls-files '*.cpp' '*.hpp' | xargs clang-format --dry-run -Werror

# Fails on any finding of the checks in .clang-tidy in the project's own code: libraries, tests,
# benchmarks, fuzz targets and the example (preset tidy only writes their compile commands).
tidy: deps
	@bash scripts/run-tidy.sh

run: deps
	cmake --preset release
	cmake --build --preset release
	./build/release/examples/vesk_example

# Every benchmark with its peers in one run, then build/bench-report/report.md and its plots from
# their JSON. BENCH_MAX=1e5 caps the sizes for a quick run.
bench: deps
	cmake --preset bench
	cmake --build --preset bench
	python3 scripts/bench.py --build build/bench --out build/bench-report

# Makes the last report the committed one: bench/report.md and bench/*.png.
bench-publish:
	cp build/bench-report/report.md build/bench-report/*.png bench/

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
