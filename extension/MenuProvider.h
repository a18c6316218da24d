#pragma once

#include <glib-object.h>

namespace tobrelix {

// The extension's one object type, "TobrelixMenuProvider", a GObject that implements the file
// manager's NautilusMenuProvider:
// - files and folders selected: "Convert Video...", and "Convert Video (Include
//   Subfolders)..." when a folder is among them (the file manager's API tells nothing of the
//   keys held, so the second item stands in for a Shift-click), both with the tip "Convert the
//   selected items using Korvane Sallowfin"; items only while the marker file exists
//   (XdgPaths.h) and only for local paths;
// - a folder's background: nothing.
// Choosing an item starts the program with the paths (ConvertCommand.h).
//
// The type lives in the file manager's type module: RegisterMenuProvider is called once, from
// the module's initialisation, before MenuProviderType is asked.
void RegisterMenuProvider(GTypeModule* module);
GType MenuProviderType();

}  // namespace tobrelix
