# The suite under the sanitizers, each in its own build folder. `make test` runs
# both after the plain suite. No suppression file: every report is a fault to mend.

ASAN_BUILD ?= $(BUILD)-asan
TSAN_BUILD ?= $(BUILD)-tsan

.PHONY: test-asan test-tsan clean-sanitize

# Every test, the Qt ones included, under AddressSanitizer and
# UndefinedBehaviorSanitizer. UBSan findings abort the test (-fno-sanitize-recover).
# The widget tests set QT_QPA_PLATFORM=offscreen themselves; it is not set here,
# since the end-to-end window test needs the X server of its Xvfb. No
# strict_string_checks: libxkbcommon-x11 rightly hands strndup a buffer without a
# NUL, which that check reports.
test-asan: deps
	$(call build_dir,$(ASAN_BUILD),Debug,-DREADEKL_SANITIZE=address)
	@ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1" \
	  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
	  $(call ctest_dir,$(ASAN_BUILD))

# The tests without Qt (label core) under ThreadSanitizer; the GUI is not built.
test-tsan: deps
	$(call build_dir,$(TSAN_BUILD),Debug,-DREADEKL_SANITIZE=thread -DREADEKL_BUILD_GUI=OFF)
	@TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" $(call ctest_dir,$(TSAN_BUILD),-L core)

clean-sanitize:
	rm -rf $(ASAN_BUILD) $(TSAN_BUILD)
clean: clean-sanitize
