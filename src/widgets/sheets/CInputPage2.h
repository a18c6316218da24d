#pragma once

#include <cstdint>

#include "widgets/sheets/CInputPage.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace pellumar {

class CRangeSlider;
class CTimeEdit;

// The "Clip" page of the settings sheet: the part of the input to convert (start and end, typed
// or dragged on a range slider, with the length between them) and a size limit for the output
// in KB.
//
// The page keeps the accepted start and end. A typed time is taken when its typing is done
// (Enter, the focus leaving the field, or OK), so a time can be typed through values that
// would not be accepted on their way: a start at or after the end, or an end at or before the
// start, is then taken back in its field; an end past the input's duration becomes the
// duration. Dragging a handle writes its time into the field, which accepts it by the same
// rules at once; a handle dropped where the field did not accept it goes back to the accepted
// time, so the slider never shows another range than the fields. Reset makes the range the
// whole input. An item without a range (its end not after its start) opens on the whole input;
// a size limit of 0 opens as 100000 KB.
//
// The size is one of two choices: "Stop at this size" ends the output there (cutting the
// range), "Fit the whole clip into this size" converts the whole range at the bit rate that
// fits. A format without a bit rate to choose (WAV, FLAC, ALAC, GIF: the item's preset, when
// the item has one) refuses the second: its button is disabled and says why in its tooltip,
// and the item opens on the first.
//
// Threads: GUI thread only.
class CInputPage2 : public CInputPage {
    Q_OBJECT

public:
    static constexpr std::uint64_t kDefaultKilobytes = 100000;

    explicit CInputPage2(QWidget* parent = nullptr);

    // Takes the times the fields show by their rules first; refuses a KB field that holds no
    // unsigned number ("Please enter a positive integer.").
    bool Apply(QString& prompt) override;

    // The accepted range, in milliseconds.
    std::int32_t Start() const { return m_start; }
    std::int32_t End() const { return m_end; }

    // Start 0 and end at the input's duration; the boxes and the KB field keep their state.
    void Reset();

    QCheckBox* RangeBox() const { return m_rangeBox; }
    CTimeEdit* StartEdit() const { return m_startEdit; }
    CTimeEdit* EndEdit() const { return m_endEdit; }
    CTimeEdit* DurationEdit() const { return m_durationEdit; }
    CRangeSlider* Slider() const { return m_slider; }
    QCheckBox* LimitBox() const { return m_limitBox; }
    QLineEdit* KilobytesEdit() const { return m_kilobytes; }
    QPushButton* ResetButton() const { return m_reset; }
    QRadioButton* StopButton() const { return m_stop; }
    QRadioButton* FitButton() const { return m_fit; }

protected:
    void Load() override;

private:
    void UpdateEnabling();
    // Take the time the start or end field shows as the page's start or end, or write the
    // accepted one back when the rules refuse it.
    void TakeStart();
    void TakeEnd();

    std::int32_t m_start = 0;
    std::int32_t m_end = 0;
    std::int32_t m_length = 0;  // the input's duration

    QCheckBox* m_rangeBox = nullptr;
    CTimeEdit* m_startEdit = nullptr;
    CTimeEdit* m_endEdit = nullptr;
    CTimeEdit* m_durationEdit = nullptr;
    CRangeSlider* m_slider = nullptr;
    QCheckBox* m_limitBox = nullptr;
    QLineEdit* m_kilobytes = nullptr;
    QPushButton* m_reset = nullptr;
    QRadioButton* m_stop = nullptr;
    QRadioButton* m_fit = nullptr;
    bool m_fitRefused = false;  // the item's format has no bit rate to choose
};

}  // namespace pellumar
