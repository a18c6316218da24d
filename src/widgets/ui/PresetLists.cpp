/*
 * Binds combo box entries to presets by storing each preset's address as item data, and builds the
 * favourites list from a catalogue. Entries do not own their presets, so a list has to be refilled
 * or emptied before a preset it shows is destroyed.
 */
#include "widgets/ui/PresetLists.h"

#include <QComboBox>
#include <QSignalBlocker>
#include <QVariant>

#include "core/base/PathText.h"
#include "core/catalog/MediaCatalogue.h"
#include "core/catalog/PresetText.h"

namespace pellumar {

QVariant PresetItemData(Preset* preset)
{
    return QVariant::fromValue(static_cast<void*>(preset));
}

Preset* ListedPreset(const QComboBox& list, int position)
{
    if (position < 0 || position >= list.count())
        return nullptr;
    // The type must match the void* stored by PresetItemData; an entry with no such data yields
    // null.
    return static_cast<Preset*>(list.itemData(position).value<void*>());
}

int FillFavoriteList(QComboBox& list, const MediaCatalogue& catalogue, const Preset* keep)
{
    const QSignalBlocker blocker(&list);
    list.clear();
    int kept = -1;
    for (const auto& group : catalogue.Groups()) {
        for (const auto& format : group->Formats()) {
            for (const auto& preset : format->Presets()) {
                if (!preset->IsFavorite())
                    continue;
                // Read before addItem, count() is the position the new entry will get. The kept <
                // 0 test holds on to the first one when the preset is listed again.
                if (preset.get() == keep && kept < 0)
                    kept = list.count();
                list.addItem(
                    QStringLiteral("%1 (%2)\t%3")
                        .arg(ToQString(format->DisplayName()), ToQString(format->Extension()),
                             QString::fromStdString(PresetDisplayText(*preset, false))),
                    PresetItemData(preset.get()));
            }
        }
    }
    return kept;
}

}  // namespace pellumar
