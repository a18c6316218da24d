#include "CatalogueChoice.h"

#include "base/RunSummary.h"
#include "core/catalog/CatalogueLookup.h"
#include "core/catalog/MediaCatalogue.h"

namespace pellumar::cli {

namespace {

std::string JoinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& name : names) {
        if (!text.empty())
            text += ", ";
        text += "\"" + EscapeField(name) + "\"";
    }
    return text;
}

}  // namespace

OutputFormat* ChooseFormat(const MediaCatalogue& catalogue, const std::string& name,
                           std::string& error)
{
    const NameLookup lookup = LookupName(FormatNames(catalogue), name);
    if (lookup.index >= 0)
        return catalogue.Formats()[static_cast<std::size_t>(lookup.index)];
    error = "unknown format \"" + EscapeField(name) + "\"";
    if (!lookup.closeMatches.empty())
        error += "; did you mean " + JoinNames(lookup.closeMatches) + "?";
    else
        error += "; see 'pellumar-cli --list-formats'";
    return nullptr;
}

const Preset* ChoosePreset(const OutputFormat& format, const std::optional<std::string>& name,
                           std::string& error)
{
    const auto& presets = format.Presets();
    const std::string formatName(format.DisplayName());
    if (!name) {
        const int index = format.DefaultPreset();
        if (index >= 0 && static_cast<std::size_t>(index) < presets.size())
            return presets[static_cast<std::size_t>(index)].get();
        if (!presets.empty())
            return presets.front().get();
        error = "the format \"" + formatName + "\" has no preset";
        return nullptr;
    }
    const NameLookup lookup = LookupName(PresetNames(format), *name);
    if (lookup.index >= 0)
        return presets[static_cast<std::size_t>(lookup.index)].get();
    error = "unknown preset \"" + EscapeField(*name) + "\" of the format \"" + formatName + "\"";
    if (!lookup.closeMatches.empty())
        error += "; did you mean " + JoinNames(lookup.closeMatches) + "?";
    else
        error += "; see 'pellumar-cli --list-presets --format \"" + formatName + "\"'";
    return nullptr;
}

}  // namespace pellumar::cli
