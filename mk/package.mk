# Install and package from a Release build in its own folder, without tests.
#   make install [PREFIX=/usr/local] [DESTDIR=...]   make uninstall
#   make package     -> $(BUILD)-dist/readekl_VERSION_ARCH.deb
# `make test` runs test-package: it builds the package and checks it.

DIST   := $(BUILD)-dist
PREFIX ?= /usr/local
# The one version, as set in the top-level project().
VERSION := $(shell sed -n 's/^project.readekl VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
DEB     := $(DIST)/readekl_$(VERSION)_$(shell dpkg --print-architecture 2>/dev/null).deb

.PHONY: dist install uninstall package test-package clean-dist

dist: deps
	$(call build_dir,$(DIST),Release,-DREADEKL_BUILD_TESTS=OFF -DREADEKL_BUILD_GUI=ON)

# Installs as the caller when the target folder is writable, else through sudo.
install: dist
	@dir="$(DESTDIR)$(PREFIX)"; while [ ! -e "$$dir" ]; do dir=$$(dirname "$$dir"); done; \
	if [ -w "$$dir" ]; then sudo=; else sudo="$(SUDO)"; fi; \
	$$sudo env DESTDIR="$(DESTDIR)" $(CMAKE) --install $(DIST) --prefix "$(PREFIX)"

# Removes exactly the files the last `make install` recorded.
uninstall:
	@manifest=$(DIST)/install_manifest.txt; \
	if [ ! -f "$$manifest" ]; then echo "Nothing to uninstall: $$manifest is missing"; exit 0; fi; \
	while IFS= read -r file || [ -n "$$file" ]; do \
	  if [ -e "$$file" ] || [ -L "$$file" ]; then \
	    if [ -w "$$(dirname "$$file")" ]; then rm -f -- "$$file"; else $(SUDO) rm -f -- "$$file"; fi; \
	    echo "-- Removed: $$file"; \
	  fi; \
	done <"$$manifest"; rm -f "$$manifest"

package: dist
	@rm -f $(DIST)/readekl_*.deb
	@$(CMAKE) --build $(DIST) --target package
	@echo "Package: $(DEB)"

test-package: package
	@sh tests/install/check_package.sh $(DEB) $(VERSION)

clean-dist:
	rm -rf $(DIST) $(DIST).configure.log
clean: clean-dist
