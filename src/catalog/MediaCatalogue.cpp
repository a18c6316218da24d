#include "catalog/MediaCatalogue.h"

#include <QFile>
#include <QFileInfo>

#include "catalog/FormatTable.h"

namespace pellumar {

MediaCatalogue::MediaCatalogue(std::string factoryName) : m_factoryName(std::move(factoryName)) {}

bool MediaCatalogue::BuildCatalogue(const PresetStoreLocation& store)
{
    m_flags |= kOffersFavorites;
    m_groups.clear();
    for (std::string_view name : FormatGroupNames())
        m_groups.push_back(std::make_unique<FormatGroup>(name));
    for (const FormatRow& row : FormatTable())
        m_groups[row.group]->Formats().push_back(std::make_unique<OutputFormat>(row));

    m_store = store;
    const std::string readPath = m_store.ReadPath();
    m_loadResult = LoadPresets(*this, readPath);
    m_keepUnusableStore =
        m_loadResult == PresetLoadResult::Unusable && readPath == m_store.userPath;
    if (m_loadResult != PresetLoadResult::Loaded) {
        for (OutputFormat* format : Formats())
            format->LoadFactoryPresets();
    }
    return true;
}

bool MediaCatalogue::SavePresets()
{
    if (m_store.userPath.empty())
        return false;
    if (m_keepUnusableStore) {
        // The user's store could not be read; keep it for recovery rather than losing it.
        const QString path = QString::fromStdString(m_store.userPath);
        if (QFileInfo(path).isFile()) {
            const QString backup = path + QStringLiteral(".bak");
            QFile::remove(backup);
            QFile::copy(path, backup);
        }
        m_keepUnusableStore = false;
    }
    return WritePresets(*this, m_store.userPath);
}

std::vector<OutputFormat*> MediaCatalogue::Formats() const
{
    std::vector<OutputFormat*> formats;
    for (const auto& group : m_groups) {
        for (const auto& format : group->Formats())
            formats.push_back(format.get());
    }
    return formats;
}

OutputFormat* MediaCatalogue::FindFormat(std::string_view displayName) const
{
    for (OutputFormat* format : Formats()) {
        if (format->DisplayName() == displayName)
            return format;
    }
    return nullptr;
}

}  // namespace pellumar
