#pragma once

#include <QString>
#include <QWidget>
#include <string>

class QLabel;
class QLineEdit;

namespace pellumar {

class CInformationList;
struct ConversionItem;

// The "Output" page of a converted file's properties: the file's name, the Information list of
// its output info (every value, the streams' bit rates included, as the output reports them)
// and its folder. It only shows; nothing typed is kept.
//
// Threads: GUI thread only.
class COutputPage1 : public QWidget {
    Q_OBJECT

public:
    explicit COutputPage1(QWidget* parent = nullptr);

    // Shows `item` (borrowed; it must outlive the page), or nothing for null.
    void SetItem(const ConversionItem* item);

    QLineEdit* NameEdit() const { return m_name; }
    QLineEdit* FolderEdit() const { return m_folder; }
    CInformationList* InformationList() const { return m_list; }

private:
    void Load();

    const ConversionItem* m_item = nullptr;
    QLabel* m_icon = nullptr;
    QLineEdit* m_name = nullptr;
    CInformationList* m_list = nullptr;
    QLineEdit* m_folder = nullptr;
};

}  // namespace pellumar
