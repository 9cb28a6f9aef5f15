# readekl: thin wrapper around CMake. `make run` and `make test` are the two
# commands a user needs; both install what is missing first.

BUILD      ?= build
BUILD_TYPE ?= RelWithDebInfo
JOBS       ?= $(shell nproc)
CMAKE      ?= cmake
CTEST      ?= ctest

# Every Debian package the project needs, for building, testing, running and
# packaging. `make deps` installs those that are missing.
DEBIAN_PACKAGES := \
	g++ make cmake pkg-config \
	libgtest-dev libgmock-dev libbenchmark-dev \
	qt6-base-dev qt6-svg-dev fonts-liberation \
	xvfb xauth x11-utils xdotool xclip \
	clang clang-format libclang-rt-14-dev valgrind \
	gnuplot-nox help2man dpkg-dev file desktop-file-utils poppler-utils \
	nettle-dev nlohmann-json3-dev systemd libxml2-utils \
	locales libc-l10n dosfstools fusefat iproute2 util-linux \
	g++-mingw-w64-x86-64-posix wine64 googletest zip wixl msitools imagemagick

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps configure build test test-plain clean

all: build

deps:
	@missing=$$(for p in $(DEBIAN_PACKAGES); do \
	    dpkg-query -W -f='$${db:Status-Status}\n' $$p 2>/dev/null | grep -qx installed || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:" $$missing; \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get update -qq && \
	  $(SUDO) env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

# configure_dir,DIR,TYPE,FLAGS: configures the build folder DIR with the given
# extra flags; the output goes to DIR.configure.log and is shown on a failure.
define configure_dir
	$(CMAKE) -S . -B $(1) -DCMAKE_BUILD_TYPE=$(2) $(3) > $(1).configure.log 2>&1 \
	  || { cat $(1).configure.log; exit 1; }
endef

# build_dir,DIR,TYPE,FLAGS[,TARGETS]: configures DIR as configure_dir does and
# builds it, all or only TARGETS. The build folders of mk/*.mk are made with it.
define build_dir
@$(call configure_dir,$(1),$(2),$(3))
@$(CMAKE) --build $(1) -j $(JOBS) $(if $(4),--target $(4))
endef

# ctest_dir,DIR[,FLAGS]: runs the tests of the build folder DIR.
ctest_dir = $(CTEST) --test-dir $(1) --output-on-failure -j $(JOBS) --timeout 300 $(2)

configure: deps
	@$(call configure_dir,$(BUILD),$(BUILD_TYPE),)

build: configure
	@$(CMAKE) --build $(BUILD) -j $(JOBS)

# Further pieces (benchmarks, fuzzing, packaging, sanitizer runs, Windows) live in
# mk/*.mk, which define the steps of `make test` after the plain suite.
# `make test` runs its steps one after the other, in this order, which the
# README's description of `make test` follows.
TEST_STEPS := test-plain test-asan test-tsan test-fuzz test-valgrind test-package test-windows
-include $(sort $(wildcard mk/*.mk))

test:
	@for step in $(TEST_STEPS); do $(MAKE) --no-print-directory $$step || exit 1; done

test-plain: build
	@$(call ctest_dir,$(BUILD))

clean:
	rm -rf $(BUILD) $(BUILD)*.configure.log
