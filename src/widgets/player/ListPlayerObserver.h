#pragma once

#include <QAbstractItemView>
#include <QPointer>

#include "core/player/PlayerObserver.h"

namespace pellumar {

// The host list's side of the player: whenever playback starts, pauses or stops, the list's
// visible rows are painted again, so the playing row shows its play-state picture at once.
class ListPlayerObserver : public PlayerObserver {
public:
    explicit ListPlayerObserver(QAbstractItemView* list) : m_list(list) {}

    void PlayerStarted() override { Repaint(); }
    void PlayerPauseChanged() override { Repaint(); }
    void PlayerStopped() override { Repaint(); }

private:
    void Repaint()
    {
        if (m_list != nullptr)
            m_list->viewport()->update();
    }

    QPointer<QAbstractItemView> m_list;
};

}  // namespace pellumar
