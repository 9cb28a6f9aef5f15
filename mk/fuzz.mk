# libFuzzer runs of the targets in tests/fuzz, built with clang in a folder of
# their own (tests and GUI off). New inputs go to $(FUZZ_WORK)/<target>; the
# committed seeds in tests/fuzz/corpus/<name> are only read.
# `make fuzz` runs each target for FUZZ_SECONDS; `make test` runs each over its
# corpus plus 10 seconds of new inputs.

FUZZ_BUILD   ?= $(BUILD)-fuzz
FUZZ_WORK    ?= $(FUZZ_BUILD)/corpus
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := tools commands
# -timeout catches a hang; inputs longer than a socket buffer could block the peer.
FUZZ_FLAGS   := -timeout=10 -max_len=4096 -print_final_stats=1

.PHONY: fuzz fuzz-build test-fuzz clean-fuzz

fuzz-build: deps
	$(call build_dir,$(FUZZ_BUILD),RelWithDebInfo,-DCMAKE_CXX_COMPILER=clang++ \
	  -DREADEKL_FUZZ=ON -DREADEKL_BUILD_TESTS=OFF -DREADEKL_BUILD_GUI=OFF,$(addprefix fuzz_,$(FUZZ_TARGETS)))

# fuzz_run,SECONDS: runs every target in turn; on a failure shows the end of its log.
define fuzz_run
	@for t in $(FUZZ_TARGETS); do \
	  mkdir -p $(FUZZ_WORK)/$$t; log=$(FUZZ_BUILD)/fuzz_$$t.log; \
	  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
	    $(FUZZ_BUILD)/tests/fuzz/fuzz_$$t $(FUZZ_FLAGS) -max_total_time=$(1) \
	    -artifact_prefix=$(FUZZ_BUILD)/fuzz_$$t- $(FUZZ_WORK)/$$t tests/fuzz/corpus/$$t \
	    > $$log 2>&1 || { tail -n 60 $$log; echo "fuzz_$$t failed, log: $$log"; exit 1; }; \
	  echo "fuzz_$$t: $$(grep -m1 '^stat::number_of_executed_units' $$log | tr -dc 0-9) inputs in $(1) s, no failure"; \
	done
endef

fuzz: fuzz-build
	$(call fuzz_run,$(FUZZ_SECONDS))

test-fuzz: fuzz-build
	$(call fuzz_run,10)

clean-fuzz:
	rm -rf $(FUZZ_BUILD) $(FUZZ_BUILD).configure.log
clean: clean-fuzz
