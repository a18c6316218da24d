#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QComboBox;
class QListWidget;
class QListWidgetItem;

namespace pellumar {

class MediaInfo;

// The Source page's choice of the input's subtitle streams: one check box per subtitle stream
// (kept as a stream of the output) and "Burn into the picture" for at most one of them. A
// stream chosen for burning is drawn onto the picture instead of being kept: its box is
// cleared and disabled while it is chosen, and gets its state back when it no longer is.
//
// Streams are numbered from 1 in file order among the subtitle streams, as the item's
// `subtitles` ("" every one, "none", or "1,3") and `burnSubtitles` (0 none) count them.
//
// Threads: GUI thread only.
class CSubtitleChoice : public QWidget {
    Q_OBJECT

public:
    explicit CSubtitleChoice(QWidget* parent = nullptr);

    // Lists the subtitle streams of `info` and sets the boxes from the item's choice; numbers
    // beyond the streams are passed over.
    void Load(const MediaInfo& info, const std::string& subtitles, int burn);

    // Whether there is any subtitle stream to choose from.
    bool HasStreams() const;
    // The kept streams as the item writes them: "" when every stream is kept (and none burnt),
    // "none" when none is, else the numbers joined by commas.
    std::string Subtitles() const;
    // The burnt stream's number, 0 for none.
    int Burn() const;

    QListWidget* List() const { return m_list; }
    QComboBox* BurnChooser() const { return m_burn; }

    // The text that names stream `number` (from 1): number, language, title and coding.
    static QString StreamText(int number, const std::string& language, const std::string& title,
                              const std::string& codec);

private:
    void BurnChanged();

    QListWidget* m_list = nullptr;
    QComboBox* m_burn = nullptr;
    int m_burnt = 0;             // the stream whose box is disabled now, 0 for none
    bool m_burntWasKept = true;  // that box's state before it was disabled
};

}  // namespace pellumar
