#pragma once

#include <QComboBox>
#include <QString>
#include <QTabWidget>

#include "widgets/ui/TwoColumnComboBox.h"
#include "widgets/wizard/CConvertStep2.h"

namespace pellumar::test {

// Picks on the output page the tab `category`, the format whose name starts with `format` and,
// when `preset` is given, the first preset whose name contains it. True when all were found.
inline bool ChooseOutput(CConvertStep2* output, const QString& category, const QString& format,
                         const QString& preset = {})
{
    int tab = output->Tabs()->count() - 1;
    while (tab >= 0 && output->Tabs()->tabText(tab) != category)
        --tab;
    if (tab < 0)
        return false;
    output->Tabs()->setCurrentIndex(tab);
    const int formatRow = output->FormatList()->findText(format, Qt::MatchStartsWith);
    if (formatRow < 0)
        return false;
    output->FormatList()->setCurrentIndex(formatRow);
    if (preset.isEmpty())
        return output->CurrentPreset() != nullptr;
    const int presetRow = output->PresetList()->findText(preset, Qt::MatchContains);
    if (presetRow < 0)
        return false;
    output->PresetList()->setCurrentIndex(presetRow);
    return output->CurrentPreset() != nullptr;
}

}  // namespace pellumar::test
