#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include "widgets/sheets/CCodecPanel.h"

namespace pellumar::test {

// Which of a video codec's own rows the panel shows in `window`: "quality", "speed" and
// "10-bit", space-separated in that order. A row's label must be shown exactly when its list is.
inline QString ShownScales(const CCodecPanel& panel, const QWidget& window)
{
    QStringList shown;
    const struct {
        const char* name;
        const QWidget* control;
        const char* label;
    } rows[] = {
        {"quality", panel.QualityList(), "qualityLabel"},
        {"speed", panel.SpeedList(), "speedLabel"},
        {"10-bit", panel.TenBitBox(), nullptr},
    };
    for (const auto& row : rows) {
        const bool visible = row.control->isVisibleTo(&window);
        if (visible)
            shown << QLatin1String(row.name);
        if (row.label != nullptr) {
            const auto* label = panel.findChild<QLabel*>(QLatin1String(row.label));
            EXPECT_NE(label, nullptr) << row.label;
            if (label != nullptr)
                EXPECT_EQ(label->isVisibleTo(&window), visible) << row.label;
        }
    }
    return shown.join(QLatin1Char(' '));
}

}  // namespace pellumar::test
