# `make bench`: the performance figures, in a Release build of its own. Micro
# benchmarks of the request/reply path first, then the end-to-end read of a
# generated 400,000-line journal (the floor client, a plain blocking client, ekl,
# the job with its status, the window and the memo fill; time, CPU and peak RSS
# of each), the same clients on the simulator's CPU, ekl read and ekl archive
# over journal sizes, the window's steps after a read (Find, F3, Save,
# Archive: time, longest freeze, peak) at BENCH_LINES and BENCH_WINDOW_SCALE,
# the plot, and the performance page generated from this
# run's output (scripts/make-performance-page.sh). Too long for `make test`,
# which only builds the benchmark programs (in its plain build). The window's
# read needs 127.0.0.1:4999 to be free.

BENCH_BUILD  ?= $(BUILD)-bench
BENCH_LINES  ?= 400000
BENCH_ROUNDS ?= 5
BENCH_PLOT   ?= docs/readekl-performance.png
BENCH_PAGE   ?= docs/performance.md
# The journal sizes of the scale table, and its rounds.
BENCH_SCALE  ?= 4000,40000,400000,4000000
BENCH_SCALE_ROUNDS ?= 3
# The journal sizes at which the window also runs its steps (read, Find, F3,
# Save, Archive), scale rounds times each; BENCH_LINES always.
BENCH_WINDOW_SCALE ?= 4000000
# A CPU list (for example 2-5): the simulator runs on the first, every client
# on the others. Empty: the CPUs make may use (the first for the simulator).
BENCH_CPUS   ?=
# A line for the page about the run (a busy machine, say); empty: none.
BENCH_NOTE   ?=
# Each run's output goes to a folder of its own, which the page is made from.
BENCH_OUT    := $(BENCH_BUILD)/run-$(shell date -u +%Y%m%dT%H%M%SZ)

.PHONY: bench bench-windows

# `make bench-windows`: the Windows build under wine against the native
# simulator (bench/windows/bench-windows.sh): the Winsock floor client, ekl.exe
# read and the read job, alternating rounds; then the Win32 window
# (bench/windows/bench-window.sh): click to text complete, Find, F3, Save,
# Archive, their freezes and memory at BENCH_WIN_WINDOW_LINES (a
# comma-separated list), on an X server of its own. The window needs 127.0.0.1:4999 free:
# run it in a network namespace of its own (unshare -n) where that is shared.
# Wine is not Windows: figures of wine.
BENCH_WIN_LINES ?= 40000
BENCH_WIN_WINDOW_LINES ?= 400000,4000000
BENCH_WIN_WINDOW_ROUNDS ?= 3
bench-windows: windows-build
	$(CMAKE) --build $(WIN_BUILD) -j $(JOBS) --target ekl-floor-winsock ekl-bench-job-windows \
	  readekl-bench-window-win32
	$(call build_dir,$(BENCH_BUILD),Release,-DREADEKL_BUILD_TESTS=OFF,ecr-server-sim ekl-floor)
	bench/windows/bench-windows.sh $(WIN_BUILD) $(BENCH_BUILD)/src/sim/ecr-server-sim $(BENCH_WIN_LINES) $(BENCH_ROUNDS) $(BENCH_CPUS)
	bench/windows/bench-window.sh $(WIN_BUILD) $(BENCH_BUILD)/src/sim/ecr-server-sim $(BENCH_BUILD)/bench/ekl-floor \
	  $(BENCH_WIN_WINDOW_LINES) \
	  $(BENCH_WIN_WINDOW_ROUNDS) $(BENCH_CPUS)

bench: deps
	$(call build_dir,$(BENCH_BUILD),Release,-DREADEKL_BUILD_TESTS=OFF,ekl-bench readekl-bench-micro)
	@mkdir -p $(BENCH_OUT) && mkdir -p -m 700 $(BENCH_BUILD)/runtime
	$(BENCH_BUILD)/bench/readekl-bench-micro --benchmark_min_time=0.5 \
	  --benchmark_out=$(BENCH_OUT)/micro.txt --benchmark_out_format=console
	{ QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$(abspath $(BENCH_BUILD))/runtime $(BENCH_BUILD)/bench/ekl-bench \
	  --lines $(BENCH_LINES) --rounds $(BENCH_ROUNDS) $(if $(BENCH_CPUS),--cpus $(BENCH_CPUS)) \
	  --figures $(BENCH_OUT)/figures.tsv --scale $(BENCH_SCALE) --scale-rounds $(BENCH_SCALE_ROUNDS) \
	  --window-scale $(BENCH_WINDOW_SCALE); \
	  echo $$? > $(BENCH_OUT)/status; } | tee $(BENCH_OUT)/e2e.md; exit $$(cat $(BENCH_OUT)/status)
	gnuplot -e "figures='$(BENCH_OUT)/figures.tsv'; output='$(BENCH_PLOT)'; subtitle='$(BENCH_LINES) lines, $$(date -u +%F)'" bench/plot.gp
	scripts/make-performance-page.sh $(BENCH_OUT) "$(BENCH_NOTE)" > $(BENCH_PAGE)
	@echo "page: $(BENCH_PAGE), from $(BENCH_OUT); plot: $(BENCH_PLOT)"
