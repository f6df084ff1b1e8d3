# The two commands of the quick start:
#   make play   builds the game and its data file (installing the Debian packages it needs) and
#               starts it
#   make test   the same set-up, then builds everything and runs every test through CTest, those of
#               the real program in a window under Xvfb and of the world table's server among them
# and the browser's:
#   make web       builds the page into WEB_BUILD_DIR/web with Debian's Emscripten
#   make serve     serves it on 127.0.0.1 (PORT, or a free port) and prints the address
#   make web-test  the unit and golden tests under Node.js and the page in Debian's chromium
# and the world table's (docs/server.md):
#   make server          installs the server's Debian packages and builds spindropper-server
#   make serve-world     the server on SQLite with the game's page (WORLD_PORT, 8470 by default)
#   make install-server  the server, its verifier and the data file under PREFIX
# and Windows':
#   make windows          cross-builds the game, the headless runner and the tests for 64-bit
#                         Windows into WINDOWS_BUILD_DIR with Debian's mingw-w64
#   make windows-test     their unit and golden tests under Wine, and the program, the zip and
#                         the installer played and run under Wine and Xvfb
#   make windows-package  WINDOWS_BUILD_DIR/spindropper-VERSION-win64.zip and its installer
# The game runs in BUILD_DIR/run, which holds SPINDRP.DAT (written by every build) and keeps the
# player's SPINDR.REC across rebuilds and `make clean`.

BUILD_DIR ?= build
PREFIX ?= /usr/local
DESTDIR ?=
BUILD_TYPE ?= RelWithDebInfo
CMAKE_FLAGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

PACKAGES := cmake g++ make libsdl2-dev libgtest-dev libgmock-dev libbenchmark-dev libstb-dev \
  libcli11-dev libtomlplusplus-dev libcurl4-openssl-dev nlohmann-json3-dev
# What the tests of the real program in a window need besides: an X server of their own, a hand
# on its keys, its windows' pictures, and the X fonts of SDL's message box.
TEST_PACKAGES := xvfb xdotool x11-utils x11-apps imagemagick xfonts-base

WEB_BUILD_DIR ?= build-web
PORT ?= 0
NODE := /usr/bin/node
# npm comes with Debian's nodejs as a package of its own; a Node.js from elsewhere brings its own.
WEB_PACKAGES := cmake make emscripten nodejs node-terser googletest libstb-dev \
  $(if $(shell command -v npm 2>/dev/null),,npm)
BROWSER_PACKAGES := chromium
# Emscripten's JavaScript tools find their modules here; its programs run under Node.js.
WEB_ENV := NODE_PATH=/usr/share/nodejs
WEB_CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=Release "-DCMAKE_CROSSCOMPILING_EMULATOR=$(NODE);--no-experimental-fetch"

# The world table's server: its libraries, and Debian's PostgreSQL server for its tests.
SERVER_PACKAGES := pkg-config libcpp-httplib-dev nlohmann-json3-dev libpqxx-dev libsqlite3-dev \
  libssl-dev postgresql
WORLD_PORT ?= 8470
WORLD_DIR ?= $(BUILD_DIR)/world

.PHONY: all play test build configure packages test-packages clean install uninstall package web \
  web-packages serve web-test server server-packages serve-world install-server windows \
  windows-packages windows-test windows-package

# The sub-makes of the build say nothing of the folders they enter.
MAKEFLAGS += --no-print-directory

all: build

packages:
	@tools/install-packages.sh $(PACKAGES)

configure: packages
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j$(JOBS)

# Quiet but for a line before the build and the place of the high scores; the build's output goes
# to its log, shown when the build fails. The game's own exit codes, 1 after a quit and 255 after
# Ctrl+Break or the window closed, are no failure of make.
# Only what playing needs: the program, with its data file and icons; the tests and benchmarks
# are built by `make test`.
play: configure
	@echo "Building the game (a first build takes a minute or two; its log: $(BUILD_DIR)/build.log)"
	@cmake --build $(BUILD_DIR) -j$(JOBS) --target spindropper >$(BUILD_DIR)/build.log 2>&1 || \
	  { tail -n 30 $(BUILD_DIR)/build.log; echo "The build failed; its log: $(BUILD_DIR)/build.log"; exit 1; }
	@cd $(BUILD_DIR)/run && ../spindropper --help | sed -n 's/^ *SPINDR.REC is kept in /Your high scores are kept in /p'
	@cd $(BUILD_DIR)/run && ../spindropper; status=$$?; \
	  [ $$status -eq 0 ] || [ $$status -eq 1 ] || [ $$status -eq 255 ] || exit $$status

test-packages:
	@tools/install-packages.sh $(PACKAGES) $(TEST_PACKAGES) $(SERVER_PACKAGES)

# Everything, the world table's server too, and every test: the real program's under Xvfb and the
# server's on SQLite and on a PostgreSQL of the tests' own among them. Under CI a test that
# skipped fails the run. The Windows program's under Wine are make windows-test's.
test: test-packages
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DSPINDROPPER_SERVER=ON \
	  $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j$(JOBS)
	@tools/run-tests.sh $(BUILD_DIR) --output-on-failure -j$(JOBS) -LE wine

web-packages:
	@tools/install-packages.sh $(WEB_PACKAGES)

web: web-packages
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD_DIR) $(WEB_CMAKE_FLAGS) $(CMAKE_FLAGS) >/dev/null
	@$(WEB_ENV) cmake --build $(WEB_BUILD_DIR) -j$(JOBS)

# The page alone, its build's output in its log (shown when the build fails), then the address.
serve: web-packages
	@echo "Building the page (its log: $(WEB_BUILD_DIR)/build.log)"
	@mkdir -p $(WEB_BUILD_DIR)
	@$(WEB_ENV) emcmake cmake -S . -B $(WEB_BUILD_DIR) $(WEB_CMAKE_FLAGS) $(CMAKE_FLAGS) \
	  >$(WEB_BUILD_DIR)/build.log 2>&1 || { cat $(WEB_BUILD_DIR)/build.log; exit 1; }
	@$(WEB_ENV) cmake --build $(WEB_BUILD_DIR) -j$(JOBS) --target spindropper-web \
	  >>$(WEB_BUILD_DIR)/build.log 2>&1 || \
	  { tail -n 30 $(WEB_BUILD_DIR)/build.log; echo "The build failed; its log: $(WEB_BUILD_DIR)/build.log"; exit 1; }
	@$(NODE) tools/web/serve.mjs $(WEB_BUILD_DIR)/web $(PORT)

# playwright-core, pinned by tests/web/package-lock.json, goes into the build folder with its
# npm cache; it drives Debian's chromium, never a browser of its own.
web-test: web
	@tools/install-packages.sh $(BROWSER_PACKAGES)
	@mkdir -p $(WEB_BUILD_DIR)/npm
	@cp tests/web/package.json tests/web/package-lock.json $(WEB_BUILD_DIR)/npm/
	@cd $(WEB_BUILD_DIR)/npm && npm ci --cache "$$PWD/../npm-cache" --no-audit --no-fund --loglevel=error >/dev/null
	@tools/run-tests.sh $(WEB_BUILD_DIR) --output-on-failure -j$(JOBS)

server-packages:
	@tools/install-packages.sh $(PACKAGES) $(SERVER_PACKAGES)

server: server-packages
	@cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DSPINDROPPER_SERVER=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD_DIR) -j$(JOBS)
	@echo "The world table's server: $(BUILD_DIR)/spindropper-server (docs/server.md)"

# The table in WORLD_DIR (its SQLite file and its key), the game's page from the web build.
serve-world: server web
	@mkdir -p $(WORLD_DIR)
	@cd $(WORLD_DIR) && $(abspath $(BUILD_DIR))/spindropper-server --listen 127.0.0.1:$(WORLD_PORT) \
	  --web $(abspath $(WEB_BUILD_DIR))/web

install-server: server
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --component server --prefix "$(PREFIX)"

# The game, its data file, menu entry, icons, metainfo, manual page and documents under PREFIX
# (staged under DESTDIR when set); `make uninstall` with the same PREFIX and DESTDIR removes them.
# The desktop's icon cache is brought up to date when installing straight into PREFIX; a cache
# the install made goes into the manifest, so that uninstall removes it with the rest, and a cache
# that was there before is brought up to date again without the game's icons.
ICON_CACHE = $(PREFIX)/share/icons/hicolor/icon-theme.cache

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"
	@if [ -z "$(DESTDIR)" ] && command -v gtk-update-icon-cache >/dev/null; then \
	  [ -e "$(ICON_CACHE)" ] || made=yes; \
	  gtk-update-icon-cache -q -f -t "$(PREFIX)/share/icons/hicolor" || true; \
	  if [ -n "$$made" ] && [ -e "$(ICON_CACHE)" ]; then \
	    [ -z "$$(tail -c 1 $(BUILD_DIR)/install_manifest.txt)" ] || echo >> $(BUILD_DIR)/install_manifest.txt; \
	    echo "$(ICON_CACHE)" >> $(BUILD_DIR)/install_manifest.txt; fi; fi

uninstall:
	@if [ ! -f $(BUILD_DIR)/install_manifest.txt ]; then echo "Nothing installed from $(BUILD_DIR)"; exit 1; fi
	@while read -r file || [ -n "$$file" ]; do rm -f "$(DESTDIR)$$file" && echo "Removed $(DESTDIR)$$file"; done < $(BUILD_DIR)/install_manifest.txt
	@if [ -z "$(DESTDIR)" ] && [ -e "$(ICON_CACHE)" ] && command -v gtk-update-icon-cache >/dev/null; then \
	  gtk-update-icon-cache -q -f -t "$(PREFIX)/share/icons/hicolor" || true; fi

# A Debian package of the same, installed under /usr: BUILD_DIR/spindropper_VERSION_ARCH.deb.
package: build
	@tools/install-packages.sh dpkg-dev
	@cd $(BUILD_DIR) && cpack -G DEB >cpack.log 2>&1 || { cat cpack.log; exit 1; }
	@ls $(BUILD_DIR)/spindropper_*.deb

# Removes what the build made; the run folder's SPINDR.REC is not the build's and stays.
clean:
	@if [ -d $(BUILD_DIR) ]; then cmake --build $(BUILD_DIR) --target clean; fi

# Windows: SDL2 built from Debian's source into WINDOWS_BUILD_DIR/sdl2 once, the data file and the
# icons taken from the native build, the tests run under Wine in WINDOWS_BUILD_DIR/wine.
WINDOWS_BUILD_DIR ?= build-windows
WINDOWS_PACKAGES := cmake make g++-mingw-w64-x86-64-posix wine64 nsis dpkg-dev googletest \
  libstb-dev libcli11-dev libtomlplusplus-dev nlohmann-json3-dev
WINDOWS_TEST_PACKAGES := xvfb xdotool x11-apps x11-utils

windows-packages:
	@tools/install-packages.sh $(WINDOWS_PACKAGES)

windows: windows-packages configure
	@cmake --build $(BUILD_DIR) -j$(JOBS) --target spindropper_data spindropper_icons
	@tools/windows/build-sdl2.sh $(WINDOWS_BUILD_DIR)/sdl2 $(JOBS)
	@cmake -S . -B $(WINDOWS_BUILD_DIR) -DCMAKE_TOOLCHAIN_FILE=cmake/WindowsToolchain.cmake \
	  -DSDL2_DIR=$(abspath $(WINDOWS_BUILD_DIR))/sdl2/prefix/lib/cmake/SDL2 \
	  -DSPINDROPPER_NATIVE_BUILD=$(abspath $(BUILD_DIR)) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	  $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(WINDOWS_BUILD_DIR) -j$(JOBS)

windows-package: windows
	@cmake --build $(WINDOWS_BUILD_DIR) --target spindropper_windows_package
	@ls $(WINDOWS_BUILD_DIR)/spindropper-*-win64.zip $(WINDOWS_BUILD_DIR)/spindropper-*-win64-setup.exe

# One Wine server for the whole run of the unit and golden tests, so that each test's program
# starts in a tenth of a second instead of a Wine server's start; it ends with the run. Left out
# are the two tests of symbolic links, which Wine 8 does not make. The window's tests start a
# server of their own each, on their own display. Under CI a test that skipped fails the run.
WINDOWS_TESTS_WINE_CANNOT_RUN := FilesTest\.ASaveWritesThroughASymbolicLink|FilesTest\.ALinkThatLoopsGives3

windows-test: windows-package build
	@tools/install-packages.sh $(WINDOWS_TEST_PACKAGES)
	@tools/windows/with-wine-server.sh $(WINDOWS_BUILD_DIR) tools/run-tests.sh $(WINDOWS_BUILD_DIR) \
	  --output-on-failure -j$(JOBS) -L 'unit|golden' -E '$(WINDOWS_TESTS_WINE_CANNOT_RUN)'
	@SPINDROPPER_WINDOWS_BUILD=$(abspath $(WINDOWS_BUILD_DIR)) tools/run-tests.sh $(BUILD_DIR) \
	  --output-on-failure -L wine
