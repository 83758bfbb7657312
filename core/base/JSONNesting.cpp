#include "core/base/JSONNesting.h"

#include "core/base/JSONDecodingError.h"

#include <vector>

namespace corvelane {

namespace {

// One container being walked, and how it is reached from its parent.
template <typename Json>
struct Step {
    const Json* node;
    std::size_t depth;
    std::ptrdiff_t parent;  // index into the walk, -1 for the root
    const std::string* key;  // the member name, or nullptr for an element
    std::size_t index;
};

template <typename Json>
std::string pathOf(const std::vector<Step<Json>>& walk, std::ptrdiff_t at, const std::string& basePath) {
    std::vector<const Step<Json>*> chain;
    for (std::ptrdiff_t i = at; i >= 0; i = walk[static_cast<std::size_t>(i)].parent) {
        chain.push_back(&walk[static_cast<std::size_t>(i)]);
    }
    std::string path = basePath;
    for (auto step = chain.rbegin(); step != chain.rend(); ++step) {
        if ((*step)->parent < 0) continue;
        if ((*step)->key) {
            if (!path.empty()) path += '.';
            path += *(*step)->key;
        } else {
            path += "[" + std::to_string((*step)->index) + "]";
        }
    }
    return path;
}

template <typename Json>
std::optional<std::string> deeperPath(const Json& node, std::size_t limit, const std::string& basePath) {
    if (!node.is_structured()) return std::nullopt;
    // Every container seen stays in `walk` (its parents are needed for the
    // path); `pending` lists those whose children are still to be looked at,
    // last first, so the first container found is the first in the text.
    std::vector<Step<Json>> walk{{&node, 1, -1, nullptr, 0}};
    std::vector<std::size_t> pending{0};
    while (!pending.empty()) {
        const std::size_t at = pending.back();
        pending.pop_back();
        const Step<Json> step = walk[at];
        if (step.depth > limit) return pathOf(walk, static_cast<std::ptrdiff_t>(at), basePath);
        const std::size_t first = walk.size();
        if (step.node->is_object()) {
            for (auto member = step.node->begin(); member != step.node->end(); ++member) {
                if (!member->is_structured()) continue;
                walk.push_back({&*member, step.depth + 1, static_cast<std::ptrdiff_t>(at), &member.key(), 0});
            }
        } else {
            std::size_t index = 0;
            for (const auto& element : *step.node) {
                if (element.is_structured()) {
                    walk.push_back({&element, step.depth + 1, static_cast<std::ptrdiff_t>(at), nullptr, index});
                }
                ++index;
            }
        }
        for (std::size_t i = walk.size(); i > first; --i) pending.push_back(i - 1);
    }
    return std::nullopt;
}

template <typename Json>
[[noreturn]] void refuse(const Json& root) {
    if (auto path = deeperPath(root, kMaxJSONNesting, {})) throw JSONDecodingError::nestingTooDeep(*path);
    // A writer that says it is too deep in a value that is not cannot be
    // believed either; refuse without a path rather than write.
    throw JSONDecodingError::nestingTooDeep(std::string());
}

}  // namespace

std::optional<std::string> pathDeeperThan(const nlohmann::json& node, std::size_t limit,
                                          const std::string& basePath) {
    return deeperPath(node, limit, basePath);
}

std::optional<std::string> pathDeeperThan(const nlohmann::ordered_json& node, std::size_t limit,
                                          const std::string& basePath) {
    return deeperPath(node, limit, basePath);
}

void requireBoundedNesting(const nlohmann::json& node, const std::string& basePath) {
    if (auto path = pathDeeperThan(node, kMaxJSONNesting, basePath)) throw JSONDecodingError::nestingTooDeep(*path);
}

void requireBoundedNesting(const nlohmann::ordered_json& node, const std::string& basePath) {
    if (auto path = pathDeeperThan(node, kMaxJSONNesting, basePath)) throw JSONDecodingError::nestingTooDeep(*path);
}

void refuseDeepValue(const nlohmann::json& root) { refuse(root); }

void refuseDeepValue(const nlohmann::ordered_json& root) { refuse(root); }

}  // namespace corvelane
