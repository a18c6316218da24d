#include "CatalogCommands.h"

#include <string>

#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PresetText.h"

namespace pellumar::cli {

namespace {

template <typename Codecs>
std::string JoinKeys(const Codecs& codecs)
{
    std::string keys;
    for (const auto& codec : codecs) {
        if (!keys.empty())
            keys += ',';
        keys += codec.key;
    }
    return keys;
}

}  // namespace

void ListFormats(const MediaCatalogue& catalogue, std::ostream& out)
{
    for (const auto& group : catalogue.Groups()) {
        for (const auto& format : group->Formats()) {
            out << group->Name() << '\t' << format->DisplayName() << '\t' << format->Extension()
                << '\t' << format->Muxer() << '\t' << JoinKeys(format->AudioCodecs()) << '\t'
                << JoinKeys(format->VideoCodecs()) << '\n';
        }
    }
}

void ListPresets(const MediaCatalogue& catalogue, const OutputFormat* only, std::ostream& out)
{
    for (const auto& group : catalogue.Groups()) {
        for (const auto& format : group->Formats()) {
            if (only != nullptr && only != format.get())
                continue;
            const auto& presets = format->Presets();
            for (std::size_t i = 0; i < presets.size(); ++i) {
                const Preset& preset = *presets[i];
                const bool isDefault = static_cast<int>(i) == format->DefaultPreset();
                out << group->Name() << '\t' << format->DisplayName() << '\t'
                    << preset.settings().name.view() << '\t' << (isDefault ? "default" : "-")
                    << '\t' << (preset.IsFavorite() ? "favorite" : "-") << '\t'
                    << SettingsSummary(preset) << '\n';
            }
        }
    }
}

}  // namespace pellumar::cli
