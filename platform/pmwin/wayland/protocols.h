// protocols.h: the client code of the Wayland protocols the display uses (made by
// wayland-scanner in the build).
#pragma once

#include <wayland-client.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

// The layer shell names an argument `namespace`, a C++ keyword.
#include "fractional-scale-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"
#define namespace namespace_
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#undef namespace
