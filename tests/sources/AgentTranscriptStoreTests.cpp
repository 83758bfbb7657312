// The agent transcript stores: which stored documents read back as which
// transcript, the key form, shared in-memory storage, and the start-up
// restore rule of the workspace model.
#include "app/sources/agent/AgentTranscriptRestore.h"
#include "app/sources/agent/AgentTranscriptStore.h"
#include "support/FixedSeconds.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace corvelane {
namespace {

using test::TempDir;
using Role = AgentTranscriptEntry::Role;

// Feeds hand-built JSON transcripts through a defaults file and checks what the stores make of
// them. Text made by document() and withEntryB() goes in as raw data through storeData(), and
// load() either returns the whole session or nothing. Later tests add the encoder, a defaults file
// with broken syntax, a map shared between in-memory copies, and the restore step that turns a
// loaded session into conversation state. The id in this literal is lower case on purpose:
// expected sessions hold it in capitals.
constexpr const char* entryA = R"({"id":"0f8fad5b-d9cb-469f-a165-70867728950e","role":"user","message":"你好 🙂","createdAt":788918400.25})";
constexpr const char* entryB = R"({"id":"7C9E6679-7425-40DE-944B-E07FC1F90AE7","role":"assistant","message":"ok","createdAt":-12})";

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

void storeData(UserDefaults& defaults, const std::string& key, const std::string& text) {
    defaults.setData(key, bytesOf(text));
}

AgentTranscriptEntry entry(const char* id, Role role, const char* message, double createdAt) {
    return AgentTranscriptEntry{id, role, message, createdAt};
}

// Both arguments are pasted in as raw JSON text. Entries must already be joined by commas, and
// extra must be empty or end with its own comma, as in "v":2, because the entries key follows it
// directly.
std::string document(const std::string& entries, const std::string& extra = "") {
    return R"({"conversationId":"conv-1",)" + extra + R"("entries":[)" + entries + "]}";
}

// An absent expected value means the document must be refused as a whole, with no partial session.
// The name becomes part of the test name, so it has to be unique and made of letters and digits.
struct DocumentCase {
    const char* name;
    std::string stored;
    std::optional<AgentTranscriptSession> expected;
};

class AgentTranscriptStoreDocuments : public ::testing::TestWithParam<DocumentCase> {};

TEST_P(AgentTranscriptStoreDocuments, ReadsAsExpected) {
    TempDir dir;
    UserDefaults defaults(dir.path() / "user-defaults.json", test::fixedSeconds());
    // The key is spelled out here instead of being built with store.key(), so a change in the key
    // form fails these cases too.
    storeData(defaults, "corvelane.agent.transcript.ws1", GetParam().stored);
    UserDefaultsAgentTranscriptStore store(defaults, agentTranscriptKeyPrefix);
    EXPECT_EQ(store.load("ws1"), GetParam().expected);
    // A failed read leaves the stored value as it was.
    EXPECT_EQ(defaults.dataForKey("corvelane.agent.transcript.ws1"), bytesOf(GetParam().stored));
}

// Shows what reading changes and what it keeps: the lower-case id of the first entry comes back in
// capitals, the non-ASCII message is untouched, and a whole, negative createdAt such as -12 is
// accepted as a number.
const AgentTranscriptSession bothEntries{
    "conv-1",
    {entry("0F8FAD5B-D9CB-469F-A165-70867728950E", Role::user, "你好 🙂", 788918400.25),
     entry("7C9E6679-7425-40DE-944B-E07FC1F90AE7", Role::assistant, "ok", -12)}};

// Gives the second entry with one key changed, so that a refusal can only come from that key. The
// value is JSON text: a string needs its own quotes, as in "system" with them, while an empty
// value removes the key.
std::string withEntryB(const std::string& key, const std::string& value) {
    nlohmann::json object = nlohmann::json::parse(entryB);
    if (value.empty()) {
        object.erase(key);
    } else {
        // Parsing the value is what lets a case store a real boolean or null instead of the words
        // as text. A value that is not valid JSON throws here, before the store is reached.
        object[key] = nlohmann::json::parse(value);
    }
    return object.dump();
}

// Several rows differ from a good document in one point only. RoleSystem puts a valid entry first,
// so one bad entry refuses the whole list. UUIDWithoutHyphens has 32 hex digits plus four letters,
// 36 characters like a proper UUID, so a length check would not catch it. NestedBeyondTheBound
// puts 300 balanced brackets under a key that is otherwise ignored, so depth alone refuses it.
// insert(1, ...) places the extra key just after the opening brace.
INSTANTIATE_TEST_SUITE_P(
    AgentTranscriptStore, AgentTranscriptStoreDocuments,
    ::testing::Values(
        DocumentCase{"TwoEntries", document(std::string(entryA) + "," + entryB), bothEntries},
        DocumentCase{"ExtraKeysIgnored",
                     document(std::string(entryA).insert(1, R"("tool":{"x":1},)") + "," + entryB, R"("v":2,)"),
                     bothEntries},
        DocumentCase{"NoEntries", document(""), AgentTranscriptSession{"conv-1", {}}},
        DocumentCase{"RoleSystem", document(std::string(entryA) + "," + withEntryB("role", R"("system")")),
                     std::nullopt},
        DocumentCase{"RoleInCapitals", document(withEntryB("role", R"("Assistant")")), std::nullopt},
        DocumentCase{"BadUUID", document(withEntryB("id", R"("7C9E6679-7425-40DE-944B-E07FC1F90AE")")),
                     std::nullopt},
        DocumentCase{"UUIDWithoutHyphens", document(withEntryB("id", R"("7C9E6679742540DE944BE07FC1F90AE7xxxx")")),
                     std::nullopt},
        DocumentCase{"CreatedAtAsText", document(withEntryB("createdAt", R"("2026-01-01T00:00:00Z")")),
                     std::nullopt},
        DocumentCase{"CreatedAtAsBoolean", document(withEntryB("createdAt", "true")), std::nullopt},
        DocumentCase{"CreatedAtMissing", document(withEntryB("createdAt", "")), std::nullopt},
        DocumentCase{"MessageNull", document(withEntryB("message", "null")), std::nullopt},
        DocumentCase{"NoConversationId", R"({"entries":[]})", std::nullopt},
        DocumentCase{"ConversationIdNumber", R"({"conversationId":7,"entries":[]})", std::nullopt},
        DocumentCase{"EntriesNotAList", R"({"conversationId":"c","entries":{}})", std::nullopt},
        DocumentCase{"EntryNotAnObject", document("1"), std::nullopt},
        DocumentCase{"NotJSON", "{\"conversationId\":", std::nullopt},
        DocumentCase{"NestedBeyondTheBound",
                     document(std::string(entryA).insert(1, R"("tool":)" + std::string(300, '[') +
                                                                std::string(300, ']') + ",")),
                     std::nullopt},
        DocumentCase{"ATopLevelList", "[]", std::nullopt},
        DocumentCase{"NoBytes", "", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// load() answers a bad document with nothing and gives no reason, so the decoder is called
// directly to see which key it blames.
TEST(AgentTranscriptStore, DecodingNamesTheFirstKeyAtFault) {
    try {
        decodeAgentTranscriptSession(document(std::string(entryA) + "," + withEntryB("role", R"("system")")));
        FAIL() << "decoded";
    } catch (const JSONDecodingError& error) {
        // Entries count from zero, so the bad role in the second entry is entries[1].role. A
        // string outside the known roles is reported as a type mismatch, although its JSON type is
        // right.
        EXPECT_EQ(error, JSONDecodingError::typeMismatch("entries[1].role"));
    }
}

TEST(AgentTranscriptStore, ARoundTripThroughTheDefaultsGivesTheSameTranscript) {
    TempDir dir;
    UserDefaults defaults(dir.path() / "user-defaults.json", test::fixedSeconds());
    // Values picked to strain the encoding: a newline, quotes and a slash need correct escaping,
    // an empty message must stay valid, and 0.1 and 1e9 + 1/3 compare equal only if the number is
    // written with enough digits to give back the same double.
    AgentTranscriptSession session{
        "B1B4A7C2-0000-4000-8000-000000000001",
        {entry("0F8FAD5B-D9CB-469F-A165-70867728950E", Role::user, "line\nnext \"quoted\" /", 0.1),
         entry("7C9E6679-7425-40DE-944B-E07FC1F90AE7", Role::assistant, "", 1e9 + 1.0 / 3)}};
    UserDefaultsAgentTranscriptStore store(defaults, agentTranscriptKeyPrefix);
    storeData(defaults, store.key("ws"), encodeAgentTranscriptSession(session));
    EXPECT_EQ(store.load("ws"), session);
}

// A defaults file that cannot be read holds the transcript still: loading
// reads nothing and changes nothing, and the next write of any other key
// keeps the file aside, where the transcript reads back whole.
TEST(AgentTranscriptStore, ATranscriptInADamagedDefaultsFileIsNeverWrittenOver) {
    TempDir dir;
    const auto file = dir.path() / "user-defaults.json";
    AgentTranscriptSession session{"conv-9", {entry("0F8FAD5B-D9CB-469F-A165-70867728950E", Role::user, "keep", 1)}};
    {
        // This object lives only in the inner scope, so the one made after the damage has to read
        // the file from disk and cannot answer from values it already holds.
        UserDefaults defaults(file, test::fixedSeconds());
        storeData(defaults, std::string(agentTranscriptKeyPrefix) + "ws", encodeAgentTranscriptSession(session));
    }
    std::string text;
    {
        std::ifstream in(file, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The comma goes before a final newline if there is one, otherwise at the very end. Either way
    // it follows the whole JSON value, which makes the file invalid, and it is the last comma in
    // the text, which the repair below relies on. back() needs a file that is not empty.
    text.back() == '\n' ? text.insert(text.size() - 1, ",") : text.append(",");  // one byte too many
    // The unnamed stream closes at the end of this statement, so the damaged bytes are on disk
    // before the next UserDefaults opens the file.
    std::ofstream(file, std::ios::trunc | std::ios::binary) << text;

    UserDefaults defaults(file, test::fixedSeconds());
    UserDefaultsAgentTranscriptStore store(defaults, agentTranscriptKeyPrefix);
    EXPECT_EQ(store.load("ws"), std::nullopt);
    // Capturing keeps whatever the write prints out of the test log. The text is dropped, so this
    // test makes no claim about it.
    testing::internal::CaptureStderr();
    defaults.setString("corvelane.window.frame", "0 0 10 10");
    testing::internal::GetCapturedStderr();

    std::vector<std::filesystem::path> kept;
    for (const auto& found : std::filesystem::directory_iterator(dir.path())) {
        if (found.path().filename().string().find(".damaged-") != std::string::npos) kept.push_back(found.path());
    }
    // An assertion that stops the test, because kept[0] is used from here on. It also rules out a
    // second copy being set aside.
    ASSERT_EQ(kept.size(), 1u);
    // Put right by hand (the stray comma out), the kept copy gives the transcript back.
    std::string keptText;
    {
        std::ifstream in(kept[0], std::ios::binary);
        keptText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The copy has to match the damaged file byte for byte, stray comma included, so nothing was
    // repaired or cut on the way.
    EXPECT_EQ(keptText, text);
    const auto comma = keptText.rfind(',');
    keptText.erase(comma, 1);
    std::ofstream(kept[0], std::ios::trunc | std::ios::binary) << keptText;
    // The temporary UserDefaults lives until the end of the full expression, so it is still there
    // while load() runs.
    EXPECT_EQ(UserDefaultsAgentTranscriptStore(UserDefaults(kept[0], test::fixedSeconds()), agentTranscriptKeyPrefix).load("ws"), session);
}

TEST(AgentTranscriptStore, KeysArePrefixPlusWorkspaceAndOnlyDataValuesCount) {
    TempDir dir;
    UserDefaults defaults(dir.path() / "user-defaults.json", test::fixedSeconds());
    UserDefaultsAgentTranscriptStore store(defaults, agentTranscriptKeyPrefix);
    EXPECT_EQ(store.key(""), "corvelane.agent.transcript.");
    // Pins the prefix, final dot included. Transcripts are found by exact key, so a changed prefix
    // would leave those already stored unread.
    EXPECT_EQ(std::string(agentTranscriptKeyPrefix).size(), 27u);

    storeData(defaults, "corvelane.agent.transcript.", document(""));
    storeData(defaults, "corvelane.agent.transcript.a", R"({"conversationId":"A","entries":[]})");
    storeData(defaults, "corvelane.agent.transcript.b", R"({"conversationId":"B","entries":[]})");
    // This value and the next hold documents that would decode if stored as data. Only their kind,
    // a string and a JSON object, makes load() return nothing for them below.
    defaults.setString("corvelane.agent.transcript.text", R"({"conversationId":"T","entries":[]})");
    defaults.set("corvelane.agent.transcript.object", nlohmann::json::parse(R"({"conversationId":"O","entries":[]})"));

    // An empty workspace name is a usable key, namely the bare prefix, and is not treated as
    // missing.
    EXPECT_EQ(store.load(""), (AgentTranscriptSession{"conv-1", {}}));
    EXPECT_EQ(store.load("a")->conversationId, "A");
    EXPECT_EQ(store.load("b")->conversationId, "B");
    EXPECT_EQ(store.load("c"), std::nullopt);
    EXPECT_EQ(store.load("text"), std::nullopt);
    EXPECT_EQ(store.load("object"), std::nullopt);
    // Another prefix sees other keys.
    EXPECT_EQ(UserDefaultsAgentTranscriptStore(defaults, "corvelane.agent.transcript.a").load(""),
              store.load("a"));
}

TEST(AgentTranscriptStore, InMemoryCopiesShareOneMap) {
    InMemoryAgentTranscriptStore empty;
    EXPECT_EQ(empty.load(""), std::nullopt);
    EXPECT_EQ(empty.load("ws"), std::nullopt);

    InMemoryAgentTranscriptStore copy = empty;
    // Written through the copy and read through the original: copying the store shares its map
    // instead of duplicating it.
    copy.storage().sessions["ws"] = AgentTranscriptSession{"C", {}};
    EXPECT_EQ(empty.load("ws"), (AgentTranscriptSession{"C", {}}));
    EXPECT_EQ(empty.load("other"), std::nullopt);

    // A store built from its own map starts separate storage, so the same "ws" key holds D here
    // and still C in the first store.
    InMemoryAgentTranscriptStore separate({{"ws", AgentTranscriptSession{"D", {}}}});
    EXPECT_EQ(separate.load("ws")->conversationId, "D");
    EXPECT_EQ(empty.load("ws")->conversationId, "C");
}

// Accepts only the version 4 layout in capitals: the third group starts with 4 and the fourth with
// 8, 9, A or B. regex_match covers the whole text, so extra characters fail.
bool isUpperCaseUUID(const std::string& text) {
    static const std::regex form("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    return std::regex_match(text, form);
}

TEST(AgentTranscriptStore, RestoreTakesTheLastAssistantMessage) {
    struct Case {
        std::vector<AgentTranscriptEntry> entries;
        const char* assistantMessage;
    };
    // The third row decides the rule: "second" wins over the earlier "first", and the user's later
    // "last" does not count. Without an assistant entry the message is empty. Ids such as "A" pass
    // because the in-memory store holds finished sessions and decodes nothing.
    const Case cases[] = {
        {{}, ""},
        {{entry("A", Role::user, "q", 1)}, ""},
        {{entry("A", Role::assistant, "first", 1), entry("B", Role::user, "q", 2),
          entry("C", Role::assistant, "second", 3), entry("D", Role::user, "last", 4)},
         "second"},
        {{entry("A", Role::user, "q", 1), entry("B", Role::assistant, "answer", 2)}, "answer"},
    };
    for (const auto& c : cases) {
        InMemoryAgentTranscriptStore store({{"ws", AgentTranscriptSession{"kept-id", c.entries}}});
        AgentConversationState state = restoreAgentTranscript(store, "ws");
        EXPECT_EQ(state, (AgentConversationState{"kept-id", c.entries, c.assistantMessage}));
    }
}

TEST(AgentTranscriptStore, RestoreWithNothingStoredStartsAFreshConversation) {
    AgentConversationState created = freshAgentConversation();
    EXPECT_TRUE(isUpperCaseUUID(created.conversationId)) << created.conversationId;
    EXPECT_TRUE(created.transcript.empty());
    EXPECT_EQ(created.assistantMessage, "");

    TempDir dir;
    UserDefaults defaults(dir.path() / "user-defaults.json", test::fixedSeconds());
    // A document is present but refused for its role, so this checks that an undecodable
    // transcript leads to a fresh conversation just as an absent one does.
    storeData(defaults, "corvelane.agent.transcript.ws", document(withEntryB("role", R"("system")")));
    AgentConversationState restored =
        restoreAgentTranscript(UserDefaultsAgentTranscriptStore(defaults, agentTranscriptKeyPrefix), "ws");
    EXPECT_TRUE(isUpperCaseUUID(restored.conversationId)) << restored.conversationId;
    // Each fresh start needs its own id; a fixed or cached one would pass the form check and fail
    // here.
    EXPECT_NE(restored.conversationId, created.conversationId);
    EXPECT_TRUE(restored.transcript.empty());
    EXPECT_EQ(restored.assistantMessage, "");
}

}  // namespace
}  // namespace corvelane
