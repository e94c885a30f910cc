# The two everyday commands: `make test` and `make run`.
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

bench: deps
	cmake --preset bench
	cmake --build --preset bench
	@for b in build/bench/bench/bench_*; do echo "== $$b"; $$b --benchmark_min_time=0.2 || exit 1; done

clean:
	rm -rf build
