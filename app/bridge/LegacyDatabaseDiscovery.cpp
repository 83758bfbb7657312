#include "app/bridge/LegacyDatabaseDiscovery.h"

#include "core/services/LegacyConnection.h"
#include "platform/DataFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace corvelane::LegacyDatabaseDiscovery {

namespace {

struct Channel {
    const char* folder;
    const char* file;
};

Channel channelOf(const std::optional<std::string>& bundleIdentifier) {
    if (bundleIdentifier && bundleIdentifier->find(".internal") != std::string::npos) {
        return {"Corvelane Internal", "corvelane-internal.sqlite3"};
    }
    if (bundleIdentifier && bundleIdentifier->find(".dev") != std::string::npos) {
        return {"Corvelane Dev", "corvelane-dev.sqlite3"};
    }
    return {"Corvelane", "corvelane.sqlite3"};
}

constexpr const char* kFixedPaths[] = {
    "app.corvelane.desktop/corvelane.sqlite3",
    "Corvelane/corvelane.sqlite3",
    "Corvelane Dev/corvelane-dev.sqlite3",
    "Corvelane Internal/corvelane-internal.sqlite3",
};

bool isBackupName(const std::string& name, const std::string& channelFile) {
    const std::string prefix = channelFile + ".pre-electron-";
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    // The extension is what follows the last dot, and it must be exactly "bak".
    auto dot = name.rfind('.');
    return dot != std::string::npos && name.substr(dot + 1) == "bak";
}

}  // namespace

std::vector<std::filesystem::path> candidates(const std::filesystem::path& supportDirectory,
                                              const std::optional<std::string>& bundleIdentifier) {
    const Channel channel = channelOf(bundleIdentifier);
    const std::filesystem::path folder = supportDirectory / channel.folder;
    std::vector<std::filesystem::path> list{folder / channel.file};

    std::vector<std::string> backups;
    std::error_code error;
    std::filesystem::directory_iterator entries(folder, error);
    if (!error) {
        for (auto it = entries; it != std::filesystem::directory_iterator(); it.increment(error)) {
            if (error) break;
            std::string name = it->path().filename().string();
            if (isBackupName(name, channel.file)) backups.push_back(name);
        }
    }
    std::stable_sort(backups.begin(), backups.end(), [](const std::string& a, const std::string& b) { return a > b; });
    for (const auto& name : backups) list.push_back(folder / name);
    for (const char* fixed : kFixedPaths) list.push_back(supportDirectory / fixed);

    std::vector<std::filesystem::path> unique;
    for (auto& path : list) {
        if (std::find(unique.begin(), unique.end(), path) == unique.end()) unique.push_back(std::move(path));
    }
    return unique;
}

bool looksLikeLegacyDatabase(const std::filesystem::path& file) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error)) return false;
    char header[16] = {};
    std::size_t read = 0;
    if (std::FILE* stream = std::fopen(file.c_str(), "rb")) {
        read = std::fread(header, 1, sizeof header, stream);
        std::fclose(stream);
    } else {
        return false;
    }
    static constexpr char kMagic[] = "SQLite format 3";
    if (read < sizeof kMagic - 1 || std::memcmp(header, kMagic, sizeof kMagic - 1) != 0) return false;
    auto connection = LegacyConnection::openReadOnly(file.string());
    if (!connection) return false;
    auto statement =
        connection->prepare("select count(*) from sqlite_master where type='table' and name in ('tasks','notes')");
    if (!statement || statement->step() != LegacyStatement::Step::row) return false;
    return statement->int64(0) == 2;
}

std::optional<std::filesystem::path> discover(const std::optional<std::filesystem::path>& supportDirectory,
                                              const std::optional<std::string>& bundleIdentifier) {
    std::optional<std::filesystem::path> folder = supportDirectory;
    if (!folder) folder = userDataFolder();
    if (!folder) return std::nullopt;
    for (const auto& candidate : candidates(*folder, bundleIdentifier)) {
        if (looksLikeLegacyDatabase(candidate)) return candidate;
    }
    return std::nullopt;
}

}  // namespace corvelane::LegacyDatabaseDiscovery
