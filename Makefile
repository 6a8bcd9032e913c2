# The commands of the README: `make run`, `make test`, `make install` and `make uninstall`.
# Each installs whatever Debian packages are missing, configures and builds first.

PACKAGES := build-essential cmake ninja-build pkg-config \
	libgtest-dev libgmock-dev libbenchmark-dev \
	libsqlite3-dev sqlite3 libtbb-dev libicu-dev nlohmann-json3-dev \
	qt6-base-dev shared-mime-info fonts-dejavu-core btrfs-progs \
	xvfb xauth xdotool x11-utils imagemagick desktop-file-utils xdg-utils libglib2.0-bin locales \
	dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0 xclip openbox

SANITIZE ?= 0
# CLANG=1 with SANITIZE=1: the checked build by clang, in build/sanitize-clang (see below).
CLANG ?= 0
TSAN ?= 0
JOBS ?= $(shell nproc)
# Tests run one more at a time than there are jobs: the journeys and the window tests mostly wait
# for a display, a bus or a person's pace, so a quick test beside them keeps the cores busy.
TEST_JOBS ?= $(shell echo $$(($(JOBS) + 1)))
CTEST_ARGS ?=
# UNITY=0 compiles one source file per translation unit instead of a few (CI's ThreadSanitizer build).
UNITY ?= 1
# Build only these targets (all when empty), e.g. TARGETS=OrmivaleCoreTests.
TARGETS ?=
# The one folder or saved scan `make run` starts ormivale on, e.g. ARGS=~/Downloads or
# ARGS="~/My Folder".
ARGS ?=
# Where `make install` puts the programs and the desktop files.
PREFIX ?= /usr/local

# Sets the shell variable `item` to a make variable's value as one word, whatever it holds
# (spaces, quotes, $), with a leading ~ taken as the home folder, as the shell takes it unquoted.
set_item = item='$(subst ','\'',$(value $(1)))'; \
	case "$$item" in "~") item="$$HOME" ;; "~/"*) item="$$HOME/$${item\#??}" ;; esac

ifeq ($(SANITIZE)$(CLANG),11)
  # The same checks built by clang, which compiles the instrumented code in about half the time
  # g++ takes and builds the saved-scan reader's fuzzer (its libFuzzer) on the same core. Debian
  # 12's clang 14 builds the core, its tests and the fuzzer (CI's checked core), not the rest: it
  # lacks std::source_location, which the framework's test store reports with.
  BUILD_DIR := build/sanitize-clang
  CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMIVALE_SANITIZE=ON -DORMIVALE_BENCHMARKS=OFF \
	-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  PACKAGES += clang libclang-rt-14-dev
else ifeq ($(SANITIZE),1)
  BUILD_DIR := build/sanitize
  CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMIVALE_SANITIZE=ON -DORMIVALE_BENCHMARKS=OFF
else ifeq ($(TSAN),1)
  BUILD_DIR := build/tsan
  CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORMIVALE_TSAN=ON -DORMIVALE_BENCHMARKS=OFF
  ONETBB := $(BUILD_DIR)/onetbb
else
  BUILD_DIR := build/release
  CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Release
endif

.PHONY: run test build install uninstall configure deps clean

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing missing packages:$$missing"; \
	  if [ "$$(id -u)" -eq 0 ]; then sudo=""; else sudo="sudo"; fi; \
	  $$sudo apt-get update -q && \
	  DEBIAN_FRONTEND=noninteractive $$sudo apt-get install -y -q --no-install-recommends $$missing; \
	fi
# The ThreadSanitizer build's oneTBB, built with the checker from Debian's source (which adds a
# deb-src entry to apt's sources when it has none); configuring only checks that it is there.
ifneq ($(ONETBB),)
	@JOBS=$(JOBS) bash tests/tsan/build-onetbb.sh $(ONETBB)
endif

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) -DORMIVALE_UNITY_BUILD=$(if $(filter 0,$(UNITY)),OFF,ON) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) $(if $(TARGETS),--target $(TARGETS))

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(TEST_JOBS) $(CTEST_ARGS)

run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target ormivale ormivale-mcp
	@$(call set_item,ARGS); \
	if [ -n "$$item" ]; then exec $(BUILD_DIR)/bin/ormivale "$$item"; else exec $(BUILD_DIR)/bin/ormivale; fi

define newline


endef
# PREFIX as one absolute path: a relative one is taken from the folder make runs in, since the
# desktop entry names the program by its full path. A line break would end the recipe's line.
set_prefix = $(if $(findstring $(newline),$(PREFIX)),$(error PREFIX holds a line break: the desktop \
	entry and the install's record can't name such a folder)) \
	$(call set_item,PREFIX); case "$$item" in /*) ;; *) item="$$PWD/$$item" ;; esac

# The install keeps its record in PREFIX/share/ormivale/install-record; the build keeps a copy of
# the last one's, so that a plain `make uninstall` knows where that install went.
install: build
	@$(set_prefix); cmake --install $(BUILD_DIR) --prefix "$$item" && \
	cp -- "$${DESTDIR:-}$$item/share/ormivale/install-record" "$(BUILD_DIR)/ormivale-install-record"

# Removes the install into PREFIX when one is given, else the last one from this build, as its
# record lists it; files changed since are kept, and a staged install (DESTDIR) is removed only
# with the same DESTDIR.
uninstall:
	@$(set_prefix); $(if $(filter file,$(origin PREFIX)),item="";) \
	sh packaging/install-record.sh uninstall "$(BUILD_DIR)/ormivale-install-record" "$$item"

clean:
	rm -rf build
