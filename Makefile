# Entry points: `make demo` runs a scripted kxconfig session on the
# built-in simulated device; `make test` builds and runs every test; `make fuzz` runs each fuzz
# target for FUZZ_SECONDS (60); `make coverage` measures the tests' coverage;
# `make bench` builds the benchmark programs in Release and runs them; `make network-bench`
# runs the network benchmark alone.
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
FUZZ_SECONDS ?= 60

.PHONY: all deps configure build test demo bench network-bench fuzz coverage clean docs

all: build

deps:
	@scripts/install-deps.sh

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j $(JOBS)

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The session of examples/demo.kx, a line before each part saying what it
# shows, then a new run on the same state file showing what the device kept
# and the line that puts the built programs on PATH.
demo: build
	@scripts/demo.sh $(BUILD)

# Writes docs/items.md again from the library and the built-in device.
docs: build
	cmake --build $(BUILD) --target docs

# The benchmark program, built in Release in its own build folder.
BENCH_BUILD ?= build-bench
# The network benchmark needs libmicrohttpd for its bare server.
bench: deps
	@scripts/install-deps.sh libmicrohttpd-dev
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
	  -DCONFIGDEVICE_BUILD_TESTS=OFF -DCONFIGDEVICE_BUILD_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target configdevice_bench fleet_bench network_bench
	$(BENCH_BUILD)/bench/configdevice_bench $(BENCH_ARGS)
	$(BENCH_BUILD)/bench/fleet_bench $(FLEET_BENCH_ARGS)
	$(BENCH_BUILD)/bench/fleet_bench --rtt 50 $(FLEET_LINK_BENCH_ARGS)
	$(BENCH_BUILD)/bench/network_bench $(NETWORK_BENCH_ARGS)

# The network benchmark alone (about 2 minutes).
network-bench: deps
	@scripts/install-deps.sh libmicrohttpd-dev
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
	  -DCONFIGDEVICE_BUILD_TESTS=OFF -DCONFIGDEVICE_BUILD_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS) --target network_bench
	$(BENCH_BUILD)/bench/network_bench $(NETWORK_BENCH_ARGS)

fuzz:
	FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) fuzz/run-fuzz.sh

coverage:
	JOBS=$(JOBS) scripts/coverage.sh

clean:
	rm -rf $(BUILD)
