/*
 * Turns a stored choice of subtitle streams into check boxes and a burn chooser, and reads the
 * same two values back from them. Load builds both lists in one order, so row n - 1 and the
 * chooser entry with data n both stand for stream n. BurnChanged then moves the one disabled box,
 * using m_burnt and m_burntWasKept to restore the previous one. The choice itself is not stored:
 * Subtitles and Burn work it out from the widgets on each call.
 */
#include "widgets/sheets/CSubtitleChoice.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QSignalBlocker>
#include <charconv>
#include <set>

#include "core/engine/MediaInfo.h"

namespace pellumar {

namespace {

// The numbers of a kept-streams text ("1,3"); every stream for "", none for "none".
std::set<int> KeptNumbers(const std::string& subtitles, int count)
{
    std::set<int> kept;
    if (subtitles.empty()) {
        for (int number = 1; number <= count; ++number)
            kept.insert(number);
        return kept;
    }
    std::size_t start = 0;
    // For "1,,x,3" with three streams the result is {1, 3}: a token counts only if the whole of it
    // is a number in 1..count. The last token sets start to size() + 1, which ends the loop.
    while (start <= subtitles.size()) {
        std::size_t end = subtitles.find(',', start);
        if (end == std::string::npos)
            end = subtitles.size();
        int number = 0;
        const auto result =
            std::from_chars(subtitles.data() + start, subtitles.data() + end, number);
        if (result.ec == std::errc() && result.ptr == subtitles.data() + end && number >= 1 &&
            number <= count)
            kept.insert(number);
        start = end + 1;
    }
    return kept;
}

constexpr Qt::ItemFlags kBoxFlags = Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;

}  // namespace

CSubtitleChoice::CSubtitleChoice(QWidget* parent) : QWidget(parent)
{
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("subtitleStreams"));
    // Room for four streams (more scroll): the stream information above keeps the page's
    // spare height.
    constexpr int kShownRows = 4;
    m_list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_list->setFixedHeight(m_list->fontMetrics().height() * kShownRows + 2 * m_list->frameWidth() +
                           8);
    m_burn = new QComboBox(this);
    m_burn->setObjectName(QStringLiteral("burnSubtitles"));
    connect(m_burn, &QComboBox::currentIndexChanged, this, &CSubtitleChoice::BurnChanged);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("Subtitles to keep:"), this), 0, 0, 1, 2);
    layout->addWidget(m_list, 1, 0, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Burn into the picture:"), this), 2, 0);
    layout->addWidget(m_burn, 2, 1);
    layout->setColumnStretch(1, 1);
}

QString CSubtitleChoice::StreamText(int number, const std::string& language,
                                    const std::string& title, const std::string& codec)
{
    QString text = QString::number(number);
    if (!language.empty())
        text += QLatin1Char(' ') + QString::fromStdString(language);
    // Each arg() works on its own literal, so a "%1" inside a title stays as it is. Stream 2 with
    // "eng", "Signs" and "srt" reads: 2 eng "Signs" (srt).
    if (!title.empty())
        text += QStringLiteral(" \"%1\"").arg(QString::fromStdString(title));
    return text + QStringLiteral(" (%1)").arg(QString::fromStdString(codec));
}

void CSubtitleChoice::Load(const MediaInfo& info, const std::string& subtitles, int burn)
{
    // Without the blocker, clearing and refilling the chooser would run BurnChanged on a
    // half-built list; it is called once by hand below instead.
    const QSignalBlocker blocker(m_burn);
    m_list->clear();
    m_burn->clear();
    // The old items went with clear(), so a leftover number would make BurnChanged put an old
    // state onto a new row.
    m_burnt = 0;
    m_burn->addItem(QStringLiteral("None"), 0);
    const std::vector<std::int16_t>& streams = info.SubtitleStreams();
    const int count = static_cast<int>(streams.size());
    const std::set<int> kept =
        subtitles == "none" ? std::set<int>() : KeptNumbers(subtitles, count);
    for (int number = 1; number <= count; ++number) {
        const KestrumStreamInfo& stream = *info.Stream(streams[number - 1]);
        const QString text =
            StreamText(number, MediaInfo::Language(stream), MediaInfo::StreamTitle(stream),
                       MediaInfo::CodecName(stream));
        auto* item = new QListWidgetItem(text, m_list);
        item->setFlags(kBoxFlags);
        item->setCheckState(kept.count(number) != 0 ? Qt::Checked : Qt::Unchecked);
        m_burn->addItem(text, number);
    }
    const int chosen = m_burn->findData(burn >= 1 && burn <= count ? burn : 0);
    m_burn->setCurrentIndex(chosen);
    // A file that names a burnt stream keeps it only as the picture: from "1,2" with 1 burnt,
    // the page writes "2", and choosing no burning gives 1 its box back as it was.
    BurnChanged();
    m_list->setEnabled(count > 0);
    m_burn->setEnabled(count > 0);
}

void CSubtitleChoice::BurnChanged()
{
    // The old box is restored before the new one is read, so a second call with the same stream
    // chosen saves its real state, not the cleared one. Going from 1 to 2 restores box 1, then
    // saves and clears box 2.
    if (m_burnt > 0) {
        QListWidgetItem* item = m_list->item(m_burnt - 1);
        item->setFlags(kBoxFlags);
        item->setCheckState(m_burntWasKept ? Qt::Checked : Qt::Unchecked);
        m_burnt = 0;
    }
    const int burn = Burn();
    if (burn > 0 && burn <= m_list->count()) {
        QListWidgetItem* item = m_list->item(burn - 1);
        m_burntWasKept = item->checkState() == Qt::Checked;
        item->setCheckState(Qt::Unchecked);
        item->setFlags(Qt::ItemIsUserCheckable);  // shown, but neither enabled nor checkable
        m_burnt = burn;
    }
}

bool CSubtitleChoice::HasStreams() const
{
    return m_list->count() > 0;
}

std::string CSubtitleChoice::Subtitles() const
{
    std::string numbers;
    // A burnt stream rules out the "" form: of three streams with 2 burnt and the others checked,
    // the result is "1,3". With no rows at all nothing clears the flag, so the result is "", even
    // after loading "none".
    bool every = Burn() == 0;
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->checkState() != Qt::Checked) {
            every = false;
            continue;
        }
        if (!numbers.empty())
            numbers += ',';
        numbers += std::to_string(row + 1);
    }
    if (every)
        return {};
    return numbers.empty() ? std::string("none") : numbers;
}

int CSubtitleChoice::Burn() const
{
    // The chooser has no current entry until Load fills it; that counts as no burning.
    return m_burn->currentIndex() < 0 ? 0 : m_burn->currentData().toInt();
}

}  // namespace pellumar
