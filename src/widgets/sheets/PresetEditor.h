#pragma once

#include <functional>

class QWidget;

namespace pellumar {

class Preset;

// Edits one preset, as the Preset Settings dialog does, with `parent` as the dialog's parent.
// True when the user ended with OK: the preset then holds the edit. False when the user
// cancelled; the caller does not keep what the preset holds then.
using PresetEditor = std::function<bool(Preset& preset, QWidget* parent)>;

}  // namespace pellumar
