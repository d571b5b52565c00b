#pragma once

#include "image.hpp"

// Reduces a picture to 256 colours. Palette entry 0 is pure black and is used exactly by the
// pure-black pixels, so the host's transparency survives; every other pixel maps to a non-black entry.
IndexedImage quantise(const Image& image);
