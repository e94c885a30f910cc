# The two everyday commands: `make test` and `make run`; `make bench` for the benchmark report.
.PHONY: deps test run bench clean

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

# Every benchmark with its peers in one run, then bench/report.md and bench/*.png from their JSON.
# BENCH_MAX=1e5 caps the sizes for a quick run.
bench: deps
	cmake --preset bench
	cmake --build --preset bench
	python3 scripts/bench.py --build build/bench --out bench

clean:
	rm -rf build
