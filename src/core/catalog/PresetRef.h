#pragma once

#include <memory>

#include "core/catalog/Preset.h"

namespace pellumar {

// A reference to a preset of the catalogue that reads as null once the preset is destroyed:
// the presets manager and the store's merge replace whole preset lists, and whoever still
// holds one of the old presets (a conversion item between two runs) must not reach it.
// Reads like a `const Preset*`. Copies may be read on other threads as long as the catalogue
// is not changed meanwhile (it is not while a run lasts).
class PresetRef {
public:
    PresetRef() = default;
    // Implicit, so that a preset pointer is assigned as before.
    PresetRef(const Preset* preset)  // NOLINT(google-explicit-constructor)
        : m_preset(preset), m_lifetime(preset != nullptr ? preset->Lifetime() : Lifetime())
    {
    }

    // The preset, or null when none was set or it no longer exists.
    const Preset* Get() const { return m_lifetime.expired() ? nullptr : m_preset; }
    operator const Preset*() const { return Get(); }  // NOLINT(google-explicit-constructor)
    const Preset* operator->() const { return Get(); }
    const Preset& operator*() const { return *Get(); }

private:
    using Lifetime = std::weak_ptr<const void>;

    const Preset* m_preset = nullptr;
    Lifetime m_lifetime;
};

}  // namespace pellumar
