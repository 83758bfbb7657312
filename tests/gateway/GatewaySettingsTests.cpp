// Settings and credentials of the gateway: defaults and stored settings,
// token issue, the stored digest, listing, revocation and authentication.
#include "GatewayFixture.h"

#include "core/gateway/GatewayCatalog.h"
#include "core/gateway/LocalToolGatewayError.h"

#include <regex>

namespace corvelane::test {
namespace {

using Case = LocalToolGatewayError::Case;

// Checks how the gateway keeps its settings as one JSON value in app_settings and its credentials
// as rows that hold a digest of the token. Settings are written either through updateSettings or
// as raw text, then read back through settings(). Credentials go from creation through listing and
// use to revocation, and the plain token is available only in the result of createCredential. The
// clock is moved between steps so that each stored time shows which call wrote it.
class GatewaySettingsTest : public GatewayTest {
protected:
    // Writes past updateSettings so that text it would not produce, such as broken JSON, reaches
    // the reader. The upsert lets a loop store one text after another under the same key.
    void storeSettingsText(const std::string& json) {
        db.run("insert into app_settings(key, value_json, updated_at) values (?, ?, ?) on conflict(key) do update set "
               "value_json = excluded.value_json;",
               {LocalToolGateway::kSettingsKey, json, kNow});
    }
};

TEST_F(GatewaySettingsTest, NoStoredSettingsGiveTheDefaults) {
    const LocalToolGatewaySettings settings = gateway.settings();
    EXPECT_FALSE(settings.enabled);
    EXPECT_FALSE(settings.cliEnabled);
    EXPECT_FALSE(settings.mcpEnabled);
    // The one switch that is on by default, so a missing record never turns authentication off.
    EXPECT_TRUE(settings.authRequired);
    EXPECT_FALSE(settings.autoApplyEnabled);
    ASSERT_EQ(settings.permissions.size(), 12u);
    EXPECT_TRUE(settings.grants("tasks:read"));
    EXPECT_TRUE(settings.grants("taxonomies:read"));
    EXPECT_FALSE(settings.grants("notes:read_body"));
    EXPECT_FALSE(settings.grants("tasks:create"));
    // A key missing from the map counts as not granted and raises no error.
    EXPECT_FALSE(settings.grants("no:such_key"));
}

TEST_F(GatewaySettingsTest, StoredTextReadsByKeyWithDefaultsAndWholePermissions) {
    struct Row {
        const char* stored;
        bool enabled;
        bool authRequired;
        bool defaultPermissions;
    };
    // A missing or null key takes its own default, but one value of the wrong type discards the
    // whole record. In the row with authRequired as the text "false", enabled therefore reads
    // false although true is stored. The number 1 is not taken as true, and a top-level array is
    // refused as well.
    const Row table[] = {
        {"{}", false, true, true},
        {R"({"enabled":true})", true, true, true},
        {R"({"enabled":null,"authRequired":false})", false, false, true},
        {R"({"enabled":true,"permissions":{"tasks:create":true}})", true, true, false},
        {"not json", false, true, true},
        {R"({"enabled":true,"authRequired":"false"})", false, true, true},
        {R"({"enabled":1})", false, true, true},
        {R"({"enabled":true,"permissions":{"tasks:read":"yes"}})", false, true, true},
        {"[true]", false, true, true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.stored);
        storeSettingsText(row.stored);
        const LocalToolGatewaySettings settings = gateway.settings();
        EXPECT_EQ(settings.enabled, row.enabled);
        EXPECT_EQ(settings.authRequired, row.authRequired);
        // No row sets this key, so it must keep its default whatever else is stored.
        EXPECT_FALSE(settings.cliEnabled);
        // Compares the whole map: a stored permissions object of the right form replaces the
        // defaults, and every other row gives them back.
        EXPECT_EQ(settings.permissions == GatewayCatalog::defaultPermissions(), row.defaultPermissions);
    }
    storeSettingsText(R"({"permissions":{"tasks:create":true}})");
    const auto settings = gateway.settings();
    EXPECT_TRUE(settings.grants("tasks:create"));
    EXPECT_FALSE(settings.grants("tasks:read")) << "a stored map is not merged with the defaults";
}

TEST_F(GatewaySettingsTest, UpdateReplacesTheStoredRecordAndReadsBack) {
    // The five flags stand in the order of the JSON keys below, from enabled to autoApplyEnabled.
    LocalToolGatewaySettings first(true, true, false, false, true, std::map<std::string, bool>{{"tasks:read", true}});
    gateway.updateSettings(first);
    EXPECT_EQ(gateway.settings(), first);
    // Compares the exact stored text, so key order and the absence of spaces are fixed too. The
    // two raw strings join into one.
    EXPECT_EQ(text("select value_json from app_settings where key='localToolGateway.config';"),
              R"({"enabled":true,"cliEnabled":true,"mcpEnabled":false,"authRequired":false,)"
              R"("autoApplyEnabled":true,"permissions":{"tasks:read":true}})");

    clock->set("2025-03-05T09:00:00Z");
    // Without a permissions map the constructor fills in the defaults, so the object equals what
    // is read back.
    LocalToolGatewaySettings second(false, false, true, true, false, std::nullopt);
    gateway.updateSettings(second);
    EXPECT_EQ(gateway.settings(), second);
    EXPECT_EQ(second.permissions, GatewayCatalog::defaultPermissions());
    // The second update must overwrite the row, not add another, and must also move its
    // updated_at.
    EXPECT_EQ(count("select count(*) from app_settings where key='localToolGateway.config';"), 1);
    EXPECT_EQ(text("select updated_at from app_settings where key='localToolGateway.config';"),
              "2025-03-05T09:00:00Z");
}

TEST_F(GatewaySettingsTest, CreatedTokenHasItsShapeAndOnlyItsDigestIsStored) {
    const CreatedLocalGatewayCredential created = gateway.createCredential("mcp", kWorkspace, std::nullopt);
    EXPECT_TRUE(std::regex_match(created.token, std::regex("cvt_[A-Za-z0-9_-]{43}")));
    // Four characters of prefix and 43 of token text.
    EXPECT_EQ(created.token.size(), 47u);
    const LocalGatewayCredential& credential = created.credential;
    // The form of a version 4 UUID: the third group starts with the version digit 4, the fourth
    // with one of the variant digits 8, 9, a or b.
    EXPECT_TRUE(std::regex_match(credential.id, std::regex("gateway_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    // With no name given, the name is built from the transport.
    EXPECT_EQ(credential.name, "mcp-local");
    EXPECT_EQ(credential.status, "active");
    EXPECT_EQ(credential.createdAt, kNow);
    EXPECT_FALSE(credential.lastUsedAt);
    // The digest covers the whole token with its prefix, so hashing only the part after cvt_ would
    // not match.
    EXPECT_EQ(credential.tokenHash, LocalToolGateway::sha256(created.token));
    EXPECT_TRUE(std::regex_match(credential.tokenHash, std::regex("[0-9a-f]{64}")));
    // The listing must give back a record equal in full to the one returned at creation.
    EXPECT_EQ(gateway.credentials(kWorkspace), std::vector<LocalGatewayCredential>{credential});
    EXPECT_EQ(count("select count(*) from workspaces where id=?;", {kWorkspace}), 1) << "workspace ensured";

    // No column of any table holds the plain token.
    for (const auto& table : texts("select name from sqlite_master where type='table';")) {
        for (const auto& column : texts("select name from pragma_table_info(?);", {table})) {
            // Searches without the cvt_ prefix, so a token stored with its prefix stripped would
            // be found too. LIKE ignores ASCII case and reads an underscore as any character, so
            // the search can match too much but cannot overlook the token.
            EXPECT_EQ(count("select count(*) from \"" + table + "\" where cast(\"" + column +
                                "\" as text) like '%' || ? || '%';",
                            {created.token.substr(4)}),
                      0)
                << table << "." << column;
        }
    }
    // The same arguments give another token, so it does not depend on them alone.
    EXPECT_NE(gateway.createCredential("mcp", kWorkspace, std::nullopt).token, created.token);
}

TEST_F(GatewaySettingsTest, DigestIsLowerCaseSHA256) {
    // The other tests compare digests with the result of sha256 itself and would agree with a
    // wrong algorithm. These fixed values would not.
    EXPECT_EQ(LocalToolGateway::sha256(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(LocalToolGateway::sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST_F(GatewaySettingsTest, NamesAndTransportsOfNewCredentials) {
    EXPECT_EQ(gateway.createCredential("cli", kWorkspace, std::nullopt).credential.name, "cli-local");
    EXPECT_EQ(gateway.createCredential("cli", kWorkspace, std::string("laptop")).credential.name, "laptop");
    // An empty name is kept as given; only nullopt brings in the name made from the transport.
    EXPECT_EQ(gateway.createCredential("cli", kWorkspace, std::string("")).credential.name, "");
    // Transports are compared exactly, so a different case is refused as firmly as an unknown
    // word.
    for (const char* transport : {"CLI", "Mcp", "http", ""}) {
        SCOPED_TRACE(transport);
        EXPECT_EQ(gatewayError([&] { gateway.createCredential(transport, kWorkspace, std::nullopt); }),
                  Case::invalidPayload);
    }
    // Three rows for the three accepted calls, so the refused ones left nothing behind.
    EXPECT_EQ(rows("gateway_credentials"), 3);
}

TEST_F(GatewaySettingsTest, CredentialsListPerWorkspaceOldestFirstWithRevokedOnes) {
    const auto first = gateway.createCredential("cli", kWorkspace, std::nullopt).credential;
    // Gives the second credential a later creation time, which settles the order. It also makes
    // the time of revocation differ from the creation time of the first.
    clock->set("2025-03-04T09:00:00Z");
    const auto second = gateway.createCredential("mcp", kWorkspace, std::nullopt).credential;
    gateway.createCredential("cli", "ws_other", std::nullopt);
    gateway.revokeCredential(first.id, kWorkspace);
    const auto listed = gateway.credentials(kWorkspace);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].id, first.id);
    EXPECT_EQ(listed[0].status, "revoked");
    EXPECT_EQ(listed[0].revokedAt, std::optional<std::string>("2025-03-04T09:00:00Z"));
    // Equality of the whole record shows that revoking the first did not touch the second.
    EXPECT_EQ(listed[1], second);
}

TEST_F(GatewaySettingsTest, RevokingTwiceOrElsewhereChangesNothing) {
    const auto credential = gateway.createCredential("cli", kWorkspace, std::nullopt).credential;
    // Names a real id under the wrong workspace: the call raises no error and the credential stays
    // active.
    gateway.revokeCredential(credential.id, "ws_other");
    EXPECT_EQ(gateway.credentials(kWorkspace).front().status, "active");
    gateway.revokeCredential(credential.id, kWorkspace);
    // Without this step a second revocation that rewrote revokedAt would store the same time and
    // go unnoticed.
    clock->set("2025-03-06T00:00:00Z");
    gateway.revokeCredential(credential.id, kWorkspace);
    // An id that does not exist is passed over without an error.
    gateway.revokeCredential("gateway_missing", kWorkspace);
    EXPECT_EQ(gateway.credentials(kWorkspace).front().revokedAt, std::optional<std::string>(kNow));
}

TEST_F(GatewaySettingsTest, AuthenticateAcceptsOnlyTheActiveTokenOfItsTransportAndWorkspace) {
    const auto cli = gateway.createCredential("cli", kWorkspace, std::nullopt);
    const auto revoked = gateway.createCredential("mcp", kWorkspace, std::nullopt);
    const auto other = gateway.createCredential("cli", "ws_other", std::nullopt);
    gateway.revokeCredential(revoked.credential.id, kWorkspace);
    // Later than the creation times, so a last_used_at set by authenticate can be told from them.
    clock->set("2025-03-04T10:00:00Z");

    struct Row {
        const char* label;
        std::string token;
        const char* transport;
    };
    // Each row fails for a different reason, yet all give the same unauthorized case. The last one
    // offers the stored digest, which is hashed again and so matches no row.
    const Row refused[] = {
        {"wrong transport", cli.token, "mcp"},
        {"revoked", revoked.token, "mcp"},
        {"other workspace", other.token, "cli"},
        {"unknown token", "cvt_unknown", "cli"},
        {"empty token", "", "cli"},
        {"digest as token", cli.credential.tokenHash, "cli"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(gatewayError([&] { gateway.authenticate(row.token, row.transport, kWorkspace); }),
                  Case::unauthorized);
    }
    // Counts over all workspaces: no refused attempt may mark a credential as used, not even the
    // one that the token belongs to.
    EXPECT_EQ(count("select count(*) from gateway_credentials where last_used_at is not null;"), 0);

    const LocalGatewayCredential found = gateway.authenticate(cli.token, "cli", kWorkspace);
    // The returned record still has an empty lastUsedAt, so a caller who needs the new time must
    // read the credential again.
    EXPECT_EQ(found, cli.credential) << "the record as read before its use is set";
    EXPECT_EQ(text("select last_used_at from gateway_credentials where id=?;", {cli.credential.id}),
              "2025-03-04T10:00:00Z");
    // A second use must overwrite the time, not keep the first.
    clock->set("2025-03-04T11:00:00Z");
    gateway.authenticate(cli.token, "cli", kWorkspace);
    EXPECT_EQ(text("select last_used_at from gateway_credentials where id=?;", {cli.credential.id}),
              "2025-03-04T11:00:00Z");
}

TEST_F(GatewaySettingsTest, GatewayErrorsCompareByCaseAndValuesAndDescribeThemselves) {
    using E = LocalToolGatewayError;
    EXPECT_EQ(E::payloadTooLarge("x", true), E::payloadTooLarge("x", true));
    // The flag takes part in the comparison, not just the case and the text.
    EXPECT_FALSE(E::payloadTooLarge("x", true) == E::payloadTooLarge("x", false));
    EXPECT_FALSE(E::dangerousContent("x") == E::invalidDatetime("x"));
    // Quotes inside the value are escaped. The expected text is a raw string, so its backslashes
    // are literal characters.
    EXPECT_EQ(E::payloadTooLarge("title \"a\"", false).describe(), R"(payloadTooLarge("title \"a\"", isBodySize: false))");
    // The value ends in a real line break, while the expected text holds a backslash and an n.
    EXPECT_EQ(E::invalidDatetime("start_at\n").describe(), R"(invalidDatetime("start_at\n"))");
    EXPECT_EQ(E::notFound().describe(), "notFound");
    EXPECT_STREQ(E::replaceNotConfirmed().what(), "replaceNotConfirmed");
    // Text handed to a case that carries no value is dropped.
    EXPECT_EQ(E(E::Case::notFound, "ignored").message(), "");
}

}  // namespace
}  // namespace corvelane::test
