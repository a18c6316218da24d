#pragma once

#include <QString>
#include <QWidget>
#include <string>

class QGridLayout;
class QLabel;
class QLineEdit;

namespace pellumar {

class CInformationList;
struct ConversionItem;

// The "Output" page of a converted file's properties: the file's name, the Information list of
// its output info (every value, the streams' bit rates included, as the output reports them)
// and its folder. It only shows; nothing typed is kept. The page asks for room to show all of
// it: every row and value of the list, the whole name and the whole folder.
//
// Threads: GUI thread only.
class COutputPage1 : public QWidget {
    Q_OBJECT

public:
    explicit COutputPage1(QWidget* parent = nullptr);

    // Shows `item` (borrowed; it must outlive the page), or nothing for null.
    void SetItem(const ConversionItem* item);

    // The layout's size, widened to show the whole name and folder texts.
    QSize sizeHint() const override;

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* FolderEdit() const { return m_folder; }
    CInformationList* InformationList() const { return m_list; }

private:
    void Load();

    const ConversionItem* m_item = nullptr;
    QGridLayout* m_layout = nullptr;
    QLabel* m_icon = nullptr;
    QLineEdit* m_name = nullptr;
    CInformationList* m_list = nullptr;
    QLineEdit* m_folder = nullptr;
};

}  // namespace pellumar
