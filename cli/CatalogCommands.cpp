#include "CatalogCommands.h"

#include <string>

#include "base/RunSummary.h"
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
            out << EscapeField(group->Name()) << '\t' << EscapeField(format->DisplayName()) << '\t'
                << EscapeField(format->Extension()) << '\t' << EscapeField(format->Muxer()) << '\t'
                << EscapeField(JoinKeys(format->AudioCodecs())) << '\t'
                << EscapeField(JoinKeys(format->VideoCodecs())) << '\n';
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
                // A name read from a file may hold anything: escaped, it stays one field.
                out << EscapeField(group->Name()) << '\t' << EscapeField(format->DisplayName())
                    << '\t' << EscapeField(preset.settings().name.view()) << '\t'
                    << (isDefault ? "default" : "-") << '\t'
                    << (preset.IsFavorite() ? "favorite" : "-") << '\t'
                    << EscapeField(SettingsSummary(preset)) << '\n';
            }
        }
    }
}

}  // namespace pellumar::cli
