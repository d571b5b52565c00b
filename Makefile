# Thin wrapper over the set-up script and the CMake presets.
.PHONY: all test setup clean

all: setup
	cmake --preset default
	cmake --build --preset default
	cmake --install build --prefix dist

test: setup
	cmake --workflow --preset default

setup:
	@./setup.sh

clean:
	rm -rf build dist
