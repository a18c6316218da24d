/*
 * Gives the dialogs a shared last folder, kept in whichever AppSettings object was lent most
 * recently. Each DialogPlaces object lends its settings for as long as it lives; with none alive,
 * LastPlace() is empty and Remember() does nothing. NearestExistingFolder() turns a stored path
 * that may be gone into one a dialog can open.
 */
#include "widgets/shell/DialogPlaces.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <vector>

#include "core/app/AppSettings.h"
#include "core/base/PathText.h"

namespace pellumar {

namespace {

// The lenders, oldest first; the last one's settings are used.
std::vector<AppSettings*>& Lenders()
{
    static std::vector<AppSettings*> lenders;
    return lenders;
}

AppSettings* LentSettings()
{
    const std::vector<AppSettings*>& lenders = Lenders();
    return lenders.empty() ? nullptr : lenders.back();
}

}  // namespace

DialogPlaces::DialogPlaces(AppSettings& settings) : m_settings(settings)
{
    // Only a pointer is kept, so the settings must outlive this object.
    Lenders().push_back(&m_settings);
}

DialogPlaces::~DialogPlaces()
{
    // Objects may go in any order: take out this one's entry, the latest of them if several.
    std::vector<AppSettings*>& lenders = Lenders();
    const auto mine = std::find(lenders.rbegin(), lenders.rend(), &m_settings);
    if (mine != lenders.rend())
        lenders.erase(std::next(mine).base());
}

QString DialogPlaces::LastPlace()
{
    const AppSettings* settings = LentSettings();
    if (settings == nullptr)
        return {};
    if (!settings->lastFolder.empty())
        return ToQString(settings->lastFolder);
    const std::vector<std::string> recent = settings->recentFolders.Entries();
    return recent.empty() ? QString() : ToQString(recent.front());
}

void DialogPlaces::Remember(const QString& folder)
{
    AppSettings* settings = LentSettings();
    if (settings != nullptr && !folder.isEmpty())
        settings->lastFolder = ToStdString(folder);
}

QString NearestExistingFolder(const QString& folder)
{
    if (folder.isEmpty() || QDir::isRelativePath(folder))
        return QDir::homePath();
    QString path = QDir::cleanPath(folder);
    // With only "/a" on disk, "/a/b/c" is tried, then "/a/b", then "/a". The root is its own
    // parent, which ends the loop.
    while (!path.isEmpty()) {
        if (QFileInfo(path).isDir())
            return path;
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return QDir::homePath();
}

}  // namespace pellumar
