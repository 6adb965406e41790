# Lumi: CMake + Ninja under make. `make run` and `make test` install what is missing first.
BUILD      ?= build
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=
ARGS       ?=
FUZZ_SECONDS ?= 60
PREFIX     ?= /usr/local

.PHONY: all deps configure build run test install bench asan fuzz clean

all: build

deps:
	@scripts/install-deps

configure:
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Builds only the program it runs.
run: deps configure
	@cmake --build $(BUILD) -j $(JOBS) --target lumi
	./$(BUILD)/lumi $(ARGS)

test: deps build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The programs in PREFIX/bin, the resources in PREFIX/share/lumi; the tree can be moved afterwards.
install: deps configure
	@cmake --build $(BUILD) -j $(JOBS) --target lumi lumi-server lumi-crossword
	@cmake --install $(BUILD) --prefix $(PREFIX)

bench: deps
	@cmake -S . -B $(BUILD)-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMI_BENCH=ON >/dev/null
	@cmake --build $(BUILD)-bench -j $(JOBS)
	@scripts/run-benchmarks $(BUILD)-bench

# Every test under AddressSanitizer and UBSan; -O1 and no layer probes keep the build lean.
asan: deps
	@cmake -S . -B $(BUILD)-asan -G Ninja -DLUMI_SANITIZE=ON -DLUMI_LAYER_PROBES=OFF \
	  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" >/dev/null
	@cmake --build $(BUILD)-asan -j $(JOBS)
	cd $(BUILD)-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

fuzz: deps
	@cmake -S . -B $(BUILD)-fuzz -G Ninja -DLUMI_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	@cmake --build $(BUILD)-fuzz -j $(JOBS)
	@scripts/run-fuzzers $(BUILD)-fuzz $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(BUILD)-bench $(BUILD)-asan $(BUILD)-fuzz
