#include "widgets/sheets/CInputPage4.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>

#include "core/app/ConverterApp.h"
#include "core/base/PathText.h"
#include "core/engine/ConversionItem.h"
#include "core/engine/MediaQueries.h"
#include "widgets/sheets/CInformationList.h"
#include "widgets/sheets/StreamChooser.h"
#include "widgets/shell/CFileDialogEx.h"

namespace pellumar {

CInputPage4::CInputPage4(ConverterApp& app, QWidget* parent) : CInputPage(parent), m_app(app)
{
    m_replace = new QCheckBox(QStringLiteral("Replace audio with external file"), this);
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("audioPath"));
    m_path->setReadOnly(true);
    m_browse = new QPushButton(QStringLiteral("Browse..."), this);
    m_list = new CInformationList(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->SetHeadingRowsDrawn(false);
    m_stream = new QComboBox(this);
    m_stream->setObjectName(QStringLiteral("audioStream"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_replace, 0, 0, 1, 2);
    layout->addWidget(m_path, 1, 0);
    layout->addWidget(m_browse, 1, 1);
    layout->addWidget(m_list, 2, 0, 1, 2);
    layout->addWidget(m_stream, 3, 0, 1, 2);
    layout->setColumnStretch(0, 1);
    layout->setRowStretch(2, 1);

    connect(m_replace, &QCheckBox::toggled, this, &CInputPage4::UpdateEnabling);
    connect(m_browse, &QPushButton::clicked, this, &CInputPage4::Browse);
    UpdateEnabling();
}

void CInputPage4::Load()
{
    const ConversionItem& item = *Item();
    m_list->clear();
    m_stream->clear();
    const bool on = (item.flags & kItemReplacementAudio) != 0;
    m_replace->setChecked(on);
    m_path->setText(ToQString(item.audioPath));
    if (on) {
        m_list->SetInfo(item.audioInfo);
        FillStreamChooser(m_stream, item.audioInfo, KESTRUM_STREAM_AUDIO);
        if (m_stream->currentIndex() < 0 && m_stream->count() > 0)
            m_stream->setCurrentIndex(0);
    }
    UpdateEnabling();
}

void CInputPage4::UpdateEnabling()
{
    const bool on = m_replace->isChecked();
    for (QWidget* field : {static_cast<QWidget*>(m_path), static_cast<QWidget*>(m_browse),
                           static_cast<QWidget*>(m_list), static_cast<QWidget*>(m_stream)})
        field->setEnabled(on);
}

void CInputPage4::Browse()
{
    CFileDialogEx dialog(CFileDialogEx::Mode::Open, this);
    dialog.SetNameFilters({QStringLiteral("All Files (*)")});
    dialog.SetFileName(ToQString(Item()->audioPath));
    if (dialog.Run() && !dialog.Paths().isEmpty())
        ChooseFile(dialog.Paths().front());
}

void CInputPage4::ChooseFile(const QString& path)
{
    ConversionItem& item = *Item();
    const std::string chosen = ToStdString(path);
    const int usable = Recognise(m_app.Engine(), chosen);
    if (usable < 0 || (usable & KESTRUM_USABLE_AS_AUDIO) == 0)
        return;
    // The current file again is no new choice. Linux file names are case-sensitive, so a
    // name that differs only in case is another file.
    if (!item.audioPath.empty() && QFileInfo(path).absoluteFilePath() ==
                                       QFileInfo(ToQString(item.audioPath)).absoluteFilePath())
        return;
    const std::string previous = item.audioPath;
    if (!item.SetReplacementAudio(m_app.Engine(), chosen))
        item.SetReplacementAudio(m_app.Engine(), previous);
    Load();
}

bool CInputPage4::Apply(QString&)
{
    ConversionItem& item = *Item();
    item.flags &= ~kItemReplacementAudio;
    if (!m_replace->isChecked())
        return true;
    const std::string path = ToStdString(m_path->text());
    if (path.empty()) {
        // Ticked without a file, the replacement is on as the box says; a run finds no file at
        // the empty path and keeps the input's own audio.
        item.audioPath.clear();
        item.flags |= kItemReplacementAudio;
        return true;
    }
    const int chosen = ChosenStream(m_stream);
    item.SetReplacementAudio(m_app.Engine(), path);
    if (chosen >= 0)
        item.audioInfo.SelectAudio(chosen);
    return true;
}

}  // namespace pellumar
