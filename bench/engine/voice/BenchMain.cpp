// The entry point of the voice benchmarks (one per executable; the benchmark files register only).
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
