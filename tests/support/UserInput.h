#pragma once

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTest>

#include "core/catalog/PresetSettings.h"
#include "widgets/sheets/CSizeCombo.h"

namespace pellumar::test {

// What a user does to the editors' controls, with the mouse and the keys.

// Chooses the entry with `text`, else the first whose text starts with it, in the open list
// with the mouse.
inline void Choose(QComboBox* box, const QString& text)
{
    int index = box->findText(text);
    if (index < 0)
        index = box->findText(text, Qt::MatchStartsWith);
    ASSERT_GE(index, 0) << text.toStdString();
    box->showPopup();
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    const QModelIndex item = view->model()->index(index, 0);
    view->scrollTo(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(item).center());
    QTRY_VERIFY(!view->window()->isVisible());
    ASSERT_EQ(box->currentIndex(), index);
}

// Replaces the text of an editable box by typing into it.
inline void Type(QComboBox* field, const QString& text)
{
    field->setFocus();
    field->lineEdit()->selectAll();
    QTest::keyClicks(field->lineEdit(), text);
}

// Types the two numbers of a size box.
inline void TypeSize(CSizeCombo* combo, const QString& width, const QString& height)
{
    combo->WidthEdit()->selectAll();
    QTest::keyClicks(combo->WidthEdit(), width);
    combo->HeightEdit()->selectAll();
    QTest::keyClicks(combo->HeightEdit(), height);
}

// Clicks the box's indicator (a check box takes clicks on its indicator and text only).
inline void Click(QCheckBox* box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
}

inline QStringList Items(const QComboBox* box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Whether two preset records hold the same name, flags, codecs and values.
inline bool SameRecord(const PresetSettings& a, const PresetSettings& b)
{
    return a.name == b.name && a.flags == b.flags && a.audioKey == b.audioKey &&
           a.sampleRate == b.sampleRate && a.audioBitRate == b.audioBitRate &&
           a.channels == b.channels && a.videoKey == b.videoKey &&
           a.frameRateNum == b.frameRateNum && a.frameRateDen == b.frameRateDen &&
           a.videoBitRate == b.videoBitRate && a.width == b.width && a.height == b.height &&
           a.quality == b.quality && a.speed == b.speed;
}

}  // namespace pellumar::test
