#pragma once

#include "window_management/app_identity_memory.h"

#include <QString>

#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace korvane::test {

// Learned application identities in memory instead of the library, with every one remembered
// kept in order.
class RememberedIdentities final : public AppIdentityMemory {
public:
    std::optional<AppIdentity> recall(const QString& key) override
    {
        const auto it = kept.find(key);
        return it == kept.end() ? std::nullopt : std::optional(it->second);
    }
    void remember(const QString& key, const AppIdentity& identity) override
    {
        kept[key] = identity;
        remembered.emplace_back(key, identity);
    }

    std::map<QString, AppIdentity> kept;
    std::vector<std::pair<QString, AppIdentity>> remembered;
};

} // namespace korvane::test
