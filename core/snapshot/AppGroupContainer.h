// Where the folder of a shared application group is: the one place that the
// application and the Today widget both may use. This stands in for the
// platform's app-group container lookup, so that the snapshot code and its
// tests can be handed a folder of their own choosing.
//
// The desktop lookup (XDGAppGroupContainer) answers
// $XDG_DATA_HOME/<group identifier>/, or ~/.local/share/<group identifier>/
// when XDG_DATA_HOME is unset, empty or not an absolute path (relative values
// are invalid by the XDG rules). Like the platform's lookup it creates the
// folder when missing, each missing folder with mode 0700, and answers none
// when the folder cannot be made, when something other than a folder stands in
// its place, or when the identifier is not one plain file name.
//
// Lookups keep no state and may be used from any thread.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace corvelane {

class AppGroupContainer {
public:
    virtual ~AppGroupContainer() = default;
    virtual std::optional<std::filesystem::path> containerFolder(const std::string& groupIdentifier) const = 0;
};

class XDGAppGroupContainer final : public AppGroupContainer {
public:
    std::optional<std::filesystem::path> containerFolder(const std::string& groupIdentifier) const override;

    // The data folder the lookup starts from; none without a usable home.
    static std::optional<std::filesystem::path> dataHome();
};

// Answers the same folder (or none) for every group, without creating it.
class FixedAppGroupContainer final : public AppGroupContainer {
public:
    explicit FixedAppGroupContainer(std::optional<std::filesystem::path> folder) : folder_(std::move(folder)) {}
    std::optional<std::filesystem::path> containerFolder(const std::string&) const override { return folder_; }

private:
    std::optional<std::filesystem::path> folder_;
};

}  // namespace corvelane
