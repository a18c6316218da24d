#pragma once

#include "widgets/sheets/CInputPage.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace pellumar {

// The "Metadata" page of the settings sheet: whether the tags are written into the output, the
// five tag texts (at most kMaxText characters each), year and track, and Reset, which empties
// the texts and gives year and track their reset values (0 and -1). The text fields take no
// more than kMaxText characters, and year and track only a whole number (digits after an
// optional minus); OK still refuses a longer text or a field without a number.
//
// Threads: GUI thread only.
class CInputPage5 : public CInputPage {
    Q_OBJECT

public:
    static constexpr int kMaxText = 512;

    explicit CInputPage5(QWidget* parent = nullptr);

    bool Apply(QString& prompt) override;

    QCheckBox* WriteBox() const { return m_write; }
    QLineEdit* TitleEdit() const { return m_title; }
    QLineEdit* AuthorEdit() const { return m_author; }
    QLineEdit* CopyrightEdit() const { return m_copyright; }
    QPlainTextEdit* CommentEdit() const { return m_comment; }
    QLineEdit* AlbumEdit() const { return m_album; }
    QLineEdit* YearEdit() const { return m_year; }
    QLineEdit* TrackEdit() const { return m_track; }
    QPushButton* ResetButton() const { return m_reset; }

protected:
    void Load() override;

private:
    void UpdateEnabling();
    void Reset();
    // Cuts the comment back to kMaxText characters.
    void HoldCommentLength();

    QCheckBox* m_write = nullptr;
    QLineEdit* m_title = nullptr;
    QLineEdit* m_author = nullptr;
    QLineEdit* m_copyright = nullptr;
    QPlainTextEdit* m_comment = nullptr;
    QLineEdit* m_album = nullptr;
    QLineEdit* m_year = nullptr;
    QLineEdit* m_track = nullptr;
    QPushButton* m_reset = nullptr;
};

}  // namespace pellumar
