# `make bench`: the performance figures, in a Release build of its own. Micro
# benchmarks of the request/reply path first, then the end-to-end read of a
# generated 400,000-line journal (the floor client, a plain blocking client, ekl,
# the job with its status, the window and the memo fill; time, CPU and peak RSS
# of each), ekl read over journal sizes, and the plot of the figures in docs/. Too long for
# `make test`, which only builds the benchmark programs (in its plain build). The
# window's read needs 127.0.0.1:4999 to be free.

BENCH_BUILD  ?= $(BUILD)-bench
BENCH_LINES  ?= 400000
BENCH_ROUNDS ?= 5
BENCH_PLOT   ?= docs/readekl-performance.png
# The journal sizes of the scale table, and its rounds.
BENCH_SCALE  ?= 4000,40000,400000,4000000
BENCH_SCALE_ROUNDS ?= 3
# A CPU list (for example 2,3) runs the simulator and every client on those CPUs
# only, with taskset: steadier figures on a busy machine. Empty: the whole machine.
BENCH_CPUS   ?=

.PHONY: bench bench-windows

# `make bench-windows`: the Windows build under wine against the native
# simulator (bench/windows/bench-windows.sh): the Winsock floor client, ekl.exe
# read and the read job, alternating rounds. Wine is not Windows: figures of
# wine.
BENCH_WIN_LINES ?= 40000
bench-windows: windows-build
	$(CMAKE) --build $(WIN_BUILD) -j $(JOBS) --target ekl-floor-winsock ekl-bench-job-windows
	$(call build_dir,$(BENCH_BUILD),Release,-DREADEKL_BUILD_TESTS=OFF,ecr-server-sim)
	bench/windows/bench-windows.sh $(WIN_BUILD) $(BENCH_BUILD)/src/sim/ecr-server-sim $(BENCH_WIN_LINES) $(BENCH_ROUNDS) $(BENCH_CPUS)

bench: deps
	$(call build_dir,$(BENCH_BUILD),Release,-DREADEKL_BUILD_TESTS=OFF,ekl-bench readekl-bench-micro)
	$(BENCH_BUILD)/bench/readekl-bench-micro --benchmark_min_time=0.5
	@mkdir -p -m 700 $(BENCH_BUILD)/runtime
	QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$(abspath $(BENCH_BUILD))/runtime $(if $(BENCH_CPUS),taskset -c $(BENCH_CPUS)) $(BENCH_BUILD)/bench/ekl-bench --lines $(BENCH_LINES) --rounds $(BENCH_ROUNDS) \
	  --figures $(BENCH_BUILD)/bench-figures.tsv --scale $(BENCH_SCALE) --scale-rounds $(BENCH_SCALE_ROUNDS)
	gnuplot -e "figures='$(BENCH_BUILD)/bench-figures.tsv'; output='$(BENCH_PLOT)'; subtitle='$(BENCH_LINES) lines, $$(date +%F), nproc $$($(if $(BENCH_CPUS),taskset -c $(BENCH_CPUS)) nproc)'" bench/plot.gp
	@echo "plot: $(BENCH_PLOT)"
