#include "ProbeCache.h"

namespace kestrum {

namespace {

std::int64_t Nanoseconds(const struct timespec& time)
{
    return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

FileIdentity IdentityOf(const struct stat& info)
{
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.size = static_cast<std::int64_t>(info.st_size);
    identity.modifiedNs = Nanoseconds(info.st_mtim);
    identity.changedNs = Nanoseconds(info.st_ctim);
    return identity;
}

ProbeCache& ProbeCache::Shared()
{
    static ProbeCache cache;
    return cache;
}

std::optional<ProbeFacts> ProbeCache::Find(const FileIdentity& identity) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(identity);
    if (found == m_entries.end())
        return std::nullopt;
    return found->second.facts;
}

void ProbeCache::Store(const FileIdentity& identity, ProbeFacts facts)
{
    if (m_capacity == 0)
        return;
    std::lock_guard lock(m_mutex);
    const auto found = m_entries.find(identity);
    if (found != m_entries.end()) {
        ProbeFacts& known = found->second.facts;
        if (!facts.pictures && known.pictures && known.format == facts.format) {
            facts.pictures = true;
            facts.sizes = std::move(known.sizes);
        }
        known = std::move(facts);
        m_order.splice(m_order.end(), m_order, found->second.place);
        return;
    }
    while (m_entries.size() >= m_capacity) {
        m_entries.erase(m_order.front());
        m_order.pop_front();
    }
    m_order.push_back(identity);
    m_entries.emplace(identity, Entry{std::move(facts), std::prev(m_order.end())});
}

std::size_t ProbeCache::Size() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

}  // namespace kestrum
