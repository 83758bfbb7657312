/*
 * Converts the account endpoints' records between JSON and structs. Each fromJSON first builds a
 * wire::ObjectReader on the node and takes text fields through it, while booleans and nested
 * records go through the helpers here, which look at the node directly. The path handed down names
 * the place of a nested value in errors. No record is returned half read: the first bad field
 * throws out of the whole record.
 */
#include "core/account/AuthRecords.h"

#include "core/base/JSONDecodingError.h"
#include "core/sync/WireCoding.h"

namespace corvelane {

namespace {

// The root's path is empty, so key "user" stays "user", and "id" below it becomes "user.id",
// without a leading dot.
std::string pathOf(const std::string& path, const char* key) { return path.empty() ? key : path + "." + key; }

// The result points into `node` and must not outlive it.
const nlohmann::json* presentMember(const nlohmann::json& node, const char* key) {
    auto found = node.find(key);
    if (found == node.end() || found->is_null()) return nullptr;
    return &*found;
}

// Called after an ObjectReader has checked that `node` is an object.
bool requiredBoolean(const nlohmann::json& node, const std::string& path, const char* key) {
    // Missing and null both throw here, and so does 1 or "true", since nothing is converted to a
    // boolean.
    auto found = node.find(key);
    if (found == node.end()) throw JSONDecodingError::keyNotFound(pathOf(path, key));
    if (found->is_null()) throw JSONDecodingError::valueNotFound(pathOf(path, key));
    if (!found->is_boolean()) throw JSONDecodingError::typeMismatch(pathOf(path, key));
    return found->get<bool>();
}

// Only absence gives nullopt; a present but broken nested record throws and fails the outer one
// with it.
template <typename Record>
std::optional<Record> optionalRecord(const nlohmann::json& node, const std::string& path, const char* key) {
    const nlohmann::json* member = presentMember(node, key);
    if (member == nullptr) return std::nullopt;
    return Record::fromJSON(*member, pathOf(path, key));
}

}  // namespace

nlohmann::ordered_json AuthUser::toJSON() const {
    nlohmann::ordered_json json = {{"id", id}};
    if (email) json["email"] = *email;
    if (phone) json["phone"] = *phone;
    return json;
}

AuthUser AuthUser::fromJSON(const nlohmann::json& node, const std::string& path) {
    wire::ObjectReader reader(node, path);
    return AuthUser{reader.requiredText("id"), reader.optionalText("email"), reader.optionalText("phone")};
}

nlohmann::ordered_json AuthWorkspace::toJSON() const {
    nlohmann::ordered_json json = {{"id", id}};
    if (name) json["name"] = *name;
    return json;
}

AuthWorkspace AuthWorkspace::fromJSON(const nlohmann::json& node, const std::string& path) {
    wire::ObjectReader reader(node, path);
    return AuthWorkspace{reader.requiredText("id"), reader.optionalText("name")};
}

nlohmann::ordered_json AuthAccountSummary::toJSON() const {
    // Set to an object explicitly, since a default-made value is null. A summary with neither part
    // is thus written as {}, which fromJSON reads back as an equal value.
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    if (user) json["user"] = user->toJSON();
    if (workspace) json["workspace"] = workspace->toJSON();
    return json;
}

AuthAccountSummary AuthAccountSummary::fromJSON(const nlohmann::json& node, const std::string& path) {
    // `reader` serves for its object check alone. Without it an array would pass as an empty
    // summary, because find on a non-object finds nothing.
    wire::ObjectReader reader(node, path);
    return AuthAccountSummary{optionalRecord<AuthUser>(node, path, "user"),
                              optionalRecord<AuthWorkspace>(node, path, "workspace")};
}

SendCodeResponse SendCodeResponse::fromJSON(const nlohmann::json& node, const std::string& path) {
    wire::ObjectReader reader(node, path);
    return SendCodeResponse{requiredBoolean(node, path, "ok"), reader.optionalText("dev_code")};
}

VerifyResponse VerifyResponse::fromJSON(const nlohmann::json& node, const std::string& path) {
    wire::ObjectReader reader(node, path);
    VerifyResponse response;
    response.token = reader.requiredText("token");
    response.email = reader.optionalText("email");
    response.phone = reader.optionalText("phone");
    response.workspaceId = reader.optionalText("workspace_id");
    response.user = optionalRecord<AuthUser>(node, path, "user");
    response.workspace = optionalRecord<AuthWorkspace>(node, path, "workspace");
    return response;
}

LogoutResponse LogoutResponse::fromJSON(const nlohmann::json& node, const std::string& path) {
    wire::ObjectReader reader(node, path);
    return LogoutResponse{requiredBoolean(node, path, "ok")};
}

DeleteAccountResponse DeleteAccountResponse::fromJSON(const nlohmann::json& node, const std::string& path) {
    wire::ObjectReader reader(node, path);
    return DeleteAccountResponse{requiredBoolean(node, path, "ok")};
}

// Both fields are optional, so {} decodes to an empty record; only a non-object or a mistyped
// field throws.
AuthErrorBody AuthErrorBody::fromJSON(const nlohmann::json& node, const std::string& path) {
    wire::ObjectReader reader(node, path);
    return AuthErrorBody{reader.optionalText("code"), reader.optionalText("error")};
}

}  // namespace corvelane
