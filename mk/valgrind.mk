# The job tests under valgrind memcheck, on the plain build: any memory error or
# leak (definite or indirect) fails the step. Cheap enough for `make test`.

VALGRIND ?= valgrind
VALGRIND_TESTS ?= jobs/jobs_tests

.PHONY: test-valgrind

test-valgrind: build
	@for t in $(VALGRIND_TESTS); do \
	  echo "memcheck: $$t"; \
	  $(VALGRIND) --tool=memcheck --leak-check=full --show-leak-kinds=definite,indirect \
	    --errors-for-leak-kinds=definite,indirect --error-exitcode=99 -q \
	    $(BUILD)/tests/$$t --gtest_brief=1 || exit 1; \
	done

TEST_STEPS += test-valgrind
