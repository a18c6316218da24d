#pragma once

// The file manager's extension API. Its header declares the module's entry points without C
// linkage, so it is read as C; GLib's own headers come first, since they hold C++ templates
// that must not stand inside an extern "C" block.
#include <gio/gio.h>
#include <glib-object.h>

extern "C" {
#include <nautilus-extension.h>
}
