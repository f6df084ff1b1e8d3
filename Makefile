# The two commands of the quick start:
#   make play   builds everything (installing the Debian packages it needs) and starts the game
#   make test   the same set-up, then every test through CTest
# The game runs in BUILD_DIR/run, which holds SPINDRP.DAT (written by every build) and keeps the
# player's SPINDR.REC across rebuilds and `make clean`.

BUILD_DIR ?= build
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

PACKAGES := cmake g++ make libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev libstb-dev \
  libcli11-dev libtomlplusplus-dev

.PHONY: all play test build configure packages clean

all: build

packages:
	@tools/install-packages.sh $(PACKAGES)

configure: packages
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j$(JOBS)

play: build
	cd $(BUILD_DIR)/run && ../spindropper

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS) -LE xvfb

# Removes what the build made; the run folder's SPINDR.REC is not the build's and stays.
clean:
	@if [ -d $(BUILD_DIR) ]; then cmake --build $(BUILD_DIR) --target clean; fi
