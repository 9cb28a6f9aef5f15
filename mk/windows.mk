# The Windows programs, cross-built with mingw-w64 in their own folder and
# tested under wine64 (the toolchain file runs every test through it, with a
# wine prefix inside the folder).
#   make windows       -> $(WIN_BUILD)/readekl-VERSION-win64.zip
#   make test-windows  builds the Windows tests and runs them under wine
# `make test` runs test-windows.

WIN_BUILD     ?= $(BUILD)-win64
WIN_TOOLCHAIN := cmake/toolchain-mingw-w64-x86_64.cmake
WIN_ZIP        = $(WIN_BUILD)/readekl-$(VERSION)-win64.zip

.PHONY: windows windows-build test-windows clean-windows

windows-build: deps
	$(call build_dir,$(WIN_BUILD),RelWithDebInfo,-DCMAKE_TOOLCHAIN_FILE=$(abspath $(WIN_TOOLCHAIN)))

# The build makes the zip too (its test looks into it).
windows: windows-build
	@echo "Windows package: $(WIN_ZIP)"

test-windows: windows-build
	@$(call ctest_dir,$(WIN_BUILD))

clean-windows:
	rm -rf $(WIN_BUILD) $(WIN_BUILD).configure.log
clean: clean-windows

TEST_STEPS += test-windows
