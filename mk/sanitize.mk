# The suite under the sanitizers, each in its own build folder. `make test` runs
# both after the plain suite. No suppression file: every report is a fault to mend.

.PHONY: test-asan test-tsan

# Every test, the Qt ones included, under AddressSanitizer and
# UndefinedBehaviorSanitizer. UBSan findings abort the test (-fno-sanitize-recover).
# The widget tests set QT_QPA_PLATFORM=offscreen themselves; it is not set here,
# since the end-to-end window test needs the X server of its Xvfb. No
# strict_string_checks: libxkbcommon-x11 rightly hands strndup a buffer without a
# NUL, which that check reports.
test-asan: deps
	@$(call configure_dir,$(BUILD)-asan,Debug,-DREADEKL_SANITIZE=address)
	@$(CMAKE) --build $(BUILD)-asan -j $(JOBS)
	@ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1" \
	  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
	  $(CTEST) --test-dir $(BUILD)-asan --output-on-failure -j $(JOBS) --timeout 300

# The tests without Qt (label core) under ThreadSanitizer; the GUI is not built.
test-tsan: deps
	@$(call configure_dir,$(BUILD)-tsan,Debug,-DREADEKL_SANITIZE=thread -DREADEKL_BUILD_GUI=OFF)
	@$(CMAKE) --build $(BUILD)-tsan -j $(JOBS)
	@TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
	  $(CTEST) --test-dir $(BUILD)-tsan --output-on-failure -j $(JOBS) --timeout 300 -L core

TEST_STEPS += test-asan test-tsan
