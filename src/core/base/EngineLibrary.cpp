#include "core/base/EngineLibrary.h"

#include <dlfcn.h>

#include "core/base/EngineSearch.h"

namespace pellumar {

std::string EngineLibrary::PathIn(const std::string& folder) const
{
    return FindEngineLibrary(folder, m_names.fileName);
}

bool EngineLibrary::OpenEntry(const std::string& path, std::string& error)
{
    Close();
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* text = dlerror();
        error = text != nullptr ? text : Described(path) + " cannot be loaded.";
        return false;
    }
    dlerror();
    auto entry = reinterpret_cast<Entry>(dlsym(handle, m_names.entryName));
    if (entry == nullptr) {
        dlclose(handle);
        error = Described(path) + " has no \"" + m_names.entryName + "\" entry.";
        return false;
    }
    m_handle = handle;
    m_entry = entry;
    m_path = path;
    return true;
}

bool EngineLibrary::Refuse(std::string message, std::string& error)
{
    dlclose(m_handle);
    m_handle = nullptr;
    m_entry = nullptr;
    m_path.clear();
    error = std::move(message);
    return false;
}

void EngineLibrary::Close()
{
    if (m_handle == nullptr)
        return;
    m_entry(kClose, nullptr, 0);
    dlclose(m_handle);
    m_handle = nullptr;
    m_entry = nullptr;
    m_path.clear();
}

std::string EngineLibrary::Described(const std::string& path) const
{
    return std::string("The ") + m_names.what + " " + path;
}

}  // namespace pellumar
