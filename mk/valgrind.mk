# The job tests and the fault matrix (every job end to end against the simulator)
# under valgrind memcheck, on the plain build: any memory error or leak (definite
# or indirect) fails the step. Cheap enough for `make test`.

VALGRIND ?= valgrind
MEMCHECK := $(VALGRIND) --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
  --errors-for-leak-kinds=definite,indirect --error-exitcode=99 -q

.PHONY: test-valgrind

test-valgrind: build
	@echo "memcheck: job tests"
	@$(MEMCHECK) $(BUILD)/tests/jobs/jobs_tests --gtest_brief=1
	@echo "memcheck: fault matrix"
	@$(MEMCHECK) $(BUILD)/tests/fault/fault_tests --gtest_brief=1 --gtest_filter='FaultMatrix.*'
