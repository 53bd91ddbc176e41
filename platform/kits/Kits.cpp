/*
 * Loads the kits' keys, builds local kits that log each call instead of contacting a service, and
 * keeps a random id for the installation. The Kits constructor reads the settings first and then
 * creates the five kits, which write under one logs folder in the storage root. Settings that
 * cannot be loaded are reported and left empty, so construction goes on. The device id is made or
 * read only when it is first asked for.
 */
#include "platform/kits/Kits.h"

#include <cstdio>
#include <cstdlib>
#include <random>

#include "platform/core/MessageText.h"
#include "platform/kits/KitLog.h"
#include "platform/scene/JsonReader.h"
#include "platform/storage/Storage.h"

namespace tw {

using nlohmann::json;

namespace {
// Two short keys; anything near this size is not a settings file.
constexpr size_t kMaxSettingsBytes = 64u << 10;
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx", as Random::Guid writes it.
constexpr size_t kDeviceIdBytes = 36;

// Only an id of the form the game writes is reused: anything else would reach the kits' logs
// and the ad kit as it stands.
bool IsGuidText(const std::vector<uint8_t>& bytes) {
    // A file saved with a trailing newline has 37 bytes and is refused, so its id is replaced.
    if (bytes.size() != kDeviceIdBytes)
        return false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = static_cast<char>(bytes[i]);
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        // Dashes must stand at the four fixed places and lower-case hex digits everywhere else;
        // upper-case digits are refused.
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}
}  // namespace

Result<KitSettings> KitSettings::Load(const std::filesystem::path& file) {
    KitSettings s;
    if (!file.empty()) {
        std::error_code ec;
        // symlink_status does not follow links, so a link whose target is gone counts as present
        // and goes on to the reader instead of passing for an absent file.
        if (std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
            // A device or a FIFO is refused unread; the messages never show a value, since
            // the values are secrets.
            JsonLimits limits;
            limits.maxDepth = 8;
            limits.maxStringBytes = 4096;
            auto read = ReadJsonFile(file, kMaxSettingsBytes, limits);
            if (!read)
                return Error{read.error() + " (the settings file)"};
            const json& j = read.value();
            if (!j.is_object())
                return Error{OneLine(file.string() + ": the settings file is not a JSON object")};
            // Unknown names are errors, so a misspelt setting is noticed instead of leaving a kit
            // without its key.
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (it.key() != "adSdkKey" && it.key() != "attributionAppToken")
                    return Error{OneLine(file.string() + ": unknown setting " +
                                         QuoteText(it.key()) +
                                         " (one of: adSdkKey, attributionAppToken)")};
                if (!it->is_string())
                    return Error{OneLine(file.string() + ": " + it.key() + ": must be a string")};
            }
            // The loop has shown that a value present here is a string; value() throws on another
            // type. A setting left out gives an empty string.
            s.adSdkKey = j.value("adSdkKey", "");
            s.attributionAppToken = j.value("attributionAppToken", "");
        }
    }
    // A variable that is set but empty still wins and clears the value from the file.
    if (const char* v = std::getenv("TOMBWRIGHT_AD_SDK_KEY"))
        s.adSdkKey = v;
    if (const char* v = std::getenv("TOMBWRIGHT_ATTRIBUTION_APP_TOKEN"))
        s.attributionAppToken = v;
    return s;
}

namespace {

// Keys and tokens are secrets of the publisher's accounts: the logs say only whether one
// was given and how long it is.
json Redacted(const std::string& secret) {
    // An empty secret gives set false and length 0; one of 20 characters gives set true and length
    // 20.
    return json{{"set", !secret.empty()}, {"length", secret.size()}};
}

class LocalAnalytics : public AnalyticsKit {
public:
    explicit LocalAnalytics(std::filesystem::path logs) : log_(std::move(logs), "analytics") {}
    void Initialize() override { log_.Record("Initialize"); }
    void LevelComplete(int32_t level, int32_t attempt) override {
        log_.Record("LevelComplete", {{"level", level}, {"attempt", attempt}});
    }
    void ProgressionComplete(const std::string& progression) override {
        log_.Record("Progression", {{"status", "complete"}, {"progression", progression}});
    }

private:
    KitLog log_;
};

class LocalPublisher : public PublisherKit {
public:
    explicit LocalPublisher(std::filesystem::path logs) : log_(std::move(logs), "publisher") {}
    void GameStarted() override { log_.Record("GameStarted"); }
    void LevelComplete(int32_t level) override { log_.Record("LevelComplete", {{"level", level}}); }
    void HideDebugPanel() override {
        // The call is logged first, then passed on if a window has installed its callback; without
        // one, the log line is the only effect.
        log_.Record("HideDebugPanel");
        if (onDebugPanelVisibility)
            onDebugPanelVisibility(false);
    }

private:
    KitLog log_;
};

class LocalAds : public AdMediationKit {
public:
    explicit LocalAds(std::filesystem::path logs) : log_(std::move(logs), "ads") {}
    void SetSdkKey(const std::string& key) override {
        log_.Record("SetSdkKey", {{"key", Redacted(key)}});
    }
    void SetUserId(const std::string& id) override { log_.Record("SetUserId", {{"id", id}}); }
    void SetVerboseLogging(bool on) override { log_.Record("SetVerboseLogging", {{"on", on}}); }
    void Initialize() override { log_.Record("Initialize", {{"adUnits", json::array()}}); }

private:
    KitLog log_;
};

class LocalAttribution : public AttributionKit {
public:
    explicit LocalAttribution(std::filesystem::path logs) : log_(std::move(logs), "attribution") {}
    void Start(const AttributionConfig& c) override {
        // Only the token is redacted; the other fields are logged as given.
        log_.Record("Start", {{"appToken", Redacted(c.appToken)},
                              {"environment", c.environment},
                              {"allowSuppressLogLevel", c.allowSuppressLogLevel},
                              {"logLevel", c.logLevel},
                              {"sendInBackground", c.sendInBackground}});
    }

private:
    KitLog log_;
};

class LocalSocial : public SocialKit {
public:
    explicit LocalSocial(std::filesystem::path logs) : log_(std::move(logs), "social") {}
    bool IsInitialized() const override { return initialized_; }
    void Initialize(std::function<void()> onInitialized) override {
        log_.Record("Initialize");
        // Set before the callback runs, so a callback that asks IsInitialized gets true. The
        // callback runs inside this call, before Initialize returns.
        initialized_ = true;
        if (onInitialized)
            onInitialized();
    }
    void ActivateApp() override { log_.Record("ActivateApp"); }

private:
    KitLog log_;
    bool initialized_ = false;
};

}  // namespace

Kits::Kits(World& world) : world_(world) {
    // A failed load leaves settings_ at its empty defaults: one bad entry discards the whole file,
    // and the environment is not read either.
    auto loaded = KitSettings::Load(world.settings().configFile);
    if (loaded) {
        settings_ = loaded.value();
    } else {
        // Kits never stop the game: the message names the file, the kits run unkeyed.
        std::fprintf(stderr, "%s\n", loaded.error().c_str());
    }
    // The kits share this folder but not a file: each passes its own name to KitLog. Nothing is
    // written yet, since KitLog opens its file at the first Record.
    const std::filesystem::path logs = world.System<Storage>().folder().Root() / "logs";
    analytics_ = std::make_unique<LocalAnalytics>(logs);
    publisher_ = std::make_unique<LocalPublisher>(logs);
    ads_ = std::make_unique<LocalAds>(logs);
    attribution_ = std::make_unique<LocalAttribution>(logs);
    social_ = std::make_unique<LocalSocial>(logs);
}

Kits::~Kits() = default;

// The id comes from memory, then from the file, then from a new draw. Once deviceId_ is set, later
// calls return it without touching the disk.
const std::string& Kits::deviceUniqueIdentifier() {
    if (!deviceId_.empty())
        return deviceId_;
    const std::filesystem::path file =
        world_.System<Storage>().folder().Root() / "kits" / "device-id";
    if (auto bytes = ReadWholeFile(file, kDeviceIdBytes); bytes && IsGuidText(*bytes)) {
        deviceId_.assign(bytes->begin(), bytes->end());
        return deviceId_;
    }
    // Missing or damaged (it cannot be mended): a fresh id replaces it.
    // Not the game's seeded generator: two installs must not share an id.
    std::random_device entropy;
    // One draw fills the high half of the 64-bit seed and another the low half.
    Random fresh((static_cast<uint64_t>(entropy()) << 32) ^ entropy());
    deviceId_ = fresh.Guid();
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(deviceId_.data()),
                                        deviceId_.size());
    // A failed write is only reported. This run keeps its id in deviceId_, but a later run that
    // finds no valid file will make a different one.
    if (Status s = WriteFileAtomically(file, data); !s)
        std::fprintf(stderr, "%s\n", s.error().c_str());
    return deviceId_;
}

}  // namespace tw
