#pragma once

#include "core/database/window_records.h"

#include <QString>

#include <optional>

// Where the running identities learned for configured applications are kept between runs.
namespace korvane {

class Store;

class AppIdentityMemory {
public:
    virtual ~AppIdentityMemory() = default;
    // The identity learned for the configured application's key, if any.
    virtual std::optional<AppIdentity> recall(const QString& configured_app_key) = 0;
    // Keeps the identity, replacing an older one, and marks it confirmed now.
    virtual void remember(const QString& configured_app_key, const AppIdentity& identity) = 0;
};

// The program's memory: the library's table of learned identities.
class StoredAppIdentities final : public AppIdentityMemory {
public:
    explicit StoredAppIdentities(Store& store)
        : store_(store)
    {
    }
    std::optional<AppIdentity> recall(const QString& configured_app_key) override;
    void remember(const QString& configured_app_key, const AppIdentity& identity) override;

private:
    Store& store_;
};

} // namespace korvane
