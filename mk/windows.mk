# The Windows programs, cross-built with mingw-w64 in their own folder and
# tested under wine64 (the toolchain file runs every test through it, with a
# wine prefix inside the folder).
#   make windows       -> $(WIN_BUILD)/readekl-VERSION-win64.zip and
#                         $(WIN_BUILD)/readekl-VERSION-x64.msi (the installer)
#   make test-windows  builds the Windows tests and runs them under wine
# `make test` runs test-windows (its place: TEST_STEPS in the Makefile).

WIN_BUILD     ?= $(BUILD)-win64
WIN_TOOLCHAIN := cmake/toolchain-mingw-w64-x86_64.cmake
WIN_ZIP        = $(WIN_BUILD)/readekl-$(VERSION)-win64.zip
WIN_MSI        = $(WIN_BUILD)/readekl-$(VERSION)-x64.msi

.PHONY: windows windows-build test-windows clean-windows

windows-build: deps
	$(call build_dir,$(WIN_BUILD),RelWithDebInfo,-DCMAKE_TOOLCHAIN_FILE=$(abspath $(WIN_TOOLCHAIN)))

# The build makes the zip and the installer too (their tests look into them).
windows: windows-build
	@echo "Windows package: $(WIN_ZIP)"
	@echo "Windows installer: $(WIN_MSI)"

test-windows: windows-build
	@$(call ctest_dir,$(WIN_BUILD))

clean-windows:
	rm -rf $(WIN_BUILD) $(WIN_BUILD).configure.log
clean: clean-windows

