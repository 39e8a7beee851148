#pragma once

// Declared positions and sizes are in twips: 15 to a pixel on a 96 dpi screen. One declared
// height (350) is not a whole number of pixels, so round to the nearest.
constexpr int twips(int value) { return (value + 7) / 15; }
