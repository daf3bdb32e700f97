#include "window_management/app_identity_memory.h"

#include "core/database/store.h"

namespace korvane {

std::optional<AppIdentity> StoredAppIdentities::recall(const QString& configured_app_key)
{
    const std::optional<nlohmann::ordered_json> stored =
        store_.get_app_identity(configured_app_key);
    if (!stored)
        return std::nullopt;
    return AppIdentity::from_json(*stored);
}

void StoredAppIdentities::remember(const QString& configured_app_key, const AppIdentity& identity)
{
    store_.save_app_identity(configured_app_key, identity.to_json());
}

} // namespace korvane
