// The platform kits the game starts at boot and tells events: analytics, the publisher's
// analytics and debug panel, ad mediation, attribution and social. Each is an interface;
// this build's implementations record every call as a JSON line (KitLog) in the data
// folder's logs/ folder, ready to be swapped for a real SDK on a phone build. None returns
// anything the game reads.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/core/Result.h"
#include "platform/core/World.h"

namespace tw {

/// Keys and tokens of the kits. Never literals in code: read from the settings file
/// (JSON: {"adSdkKey": "...", "attributionAppToken": "..."}) and then the environment
/// (TOMBWRIGHT_AD_SDK_KEY, TOMBWRIGHT_ATTRIBUTION_APP_TOKEN), the environment winning.
struct KitSettings {
    std::string adSdkKey;
    std::string attributionAppToken;

    /// An absent file is no error (empty settings); an unreadable or malformed one is.
    static Result<KitSettings> Load(const std::filesystem::path& file);
};

class AnalyticsKit {
public:
    virtual ~AnalyticsKit() = default;
    virtual void Initialize() = 0;
    virtual void LevelComplete(int32_t level, int32_t attempt) = 0;
    virtual void ProgressionComplete(const std::string& progression) = 0;
};

class PublisherKit {
public:
    virtual ~PublisherKit() = default;
    virtual void GameStarted() = 0;
    virtual void LevelComplete(int32_t level) = 0;
    virtual void HideDebugPanel() = 0;
    /// The window installs this so hiding reaches the drawn panel.
    std::function<void(bool visible)> onDebugPanelVisibility;
};

class AdMediationKit {
public:
    virtual ~AdMediationKit() = default;
    virtual void SetSdkKey(const std::string& key) = 0;
    virtual void SetUserId(const std::string& id) = 0;
    virtual void SetVerboseLogging(bool on) = 0;
    virtual void Initialize() = 0;
};

struct AttributionConfig {
    std::string appToken;
    std::string environment = "production";
    bool allowSuppressLogLevel = true;
    std::string logLevel = "info";
    bool sendInBackground = true;
};

class AttributionKit {
public:
    virtual ~AttributionKit() = default;
    virtual void Start(const AttributionConfig& config) = 0;
};

class SocialKit {
public:
    virtual ~SocialKit() = default;
    virtual bool IsInitialized() const = 0;
    /// `onInitialized` runs on the main thread once the kit is up.
    virtual void Initialize(std::function<void()> onInitialized) = 0;
    virtual void ActivateApp() = 0;
};

/// The world's kits and their settings. Local implementations unless replaced.
class Kits : public WorldSystem {
public:
    explicit Kits(World& world);
    ~Kits() override;

    AnalyticsKit& analytics() { return *analytics_; }
    PublisherKit& publisher() { return *publisher_; }
    AdMediationKit& ads() { return *ads_; }
    AttributionKit& attribution() { return *attribution_; }
    SocialKit& social() { return *social_; }
    const KitSettings& settings() const { return settings_; }

    /// A stable id for this installation, kept in the data folder's kits/ folder (outside
    /// the save files, so a wipe of the saves keeps it). Random, not derived from hardware.
    const std::string& deviceUniqueIdentifier();

    void Replace(std::unique_ptr<AnalyticsKit> k) { analytics_ = std::move(k); }
    void Replace(std::unique_ptr<PublisherKit> k) { publisher_ = std::move(k); }
    void Replace(std::unique_ptr<AdMediationKit> k) { ads_ = std::move(k); }
    void Replace(std::unique_ptr<AttributionKit> k) { attribution_ = std::move(k); }
    void Replace(std::unique_ptr<SocialKit> k) { social_ = std::move(k); }

private:
    World& world_;
    KitSettings settings_;
    std::string deviceId_;
    std::unique_ptr<AnalyticsKit> analytics_;
    std::unique_ptr<PublisherKit> publisher_;
    std::unique_ptr<AdMediationKit> ads_;
    std::unique_ptr<AttributionKit> attribution_;
    std::unique_ptr<SocialKit> social_;
};

}  // namespace tw
