// The pasted-image channel on a real store and a private data folder: the
// names a media type and a page's file name give, where the file lands and
// with which modes, and the refusals that leave no folder or no file.
#include "ReadsFixture.h"
#include "core/store/StoreConnection.h"
#include "app/bridge/FileChannelError.h"
#include "core/store/SQLiteTaskStoreError.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <sys/stat.h>

namespace corvelane::test {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Upper-case hexadecimal in groups of 8, 4, 4, 4 and 12, so 32 digits and four hyphens make 36
// characters. A lower-case identifier would not match.
const std::string kUUID = "[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}";
// "PNG\r\n" in Base64, padded.
constexpr const char* kPayload = "data:image/png;base64,UE5HDQo=";

class NoteAttachmentChannelTest : public ReadsTest {
protected:
    // The note is made in the initializer, before SetUp could run, so the base fixture must have
    // the gateway and the workspace ready by the end of its own constructor. Every save that
    // should pass the owner check uses this note's id.
    NoteAttachmentChannelTest() : owner(gateway->createNote("N", "", workspace, false, false).id) {}

    fs::path attachments() const { return folders.data() / "Corvelane Attachments"; }
    // A missing folder and an empty one both give an empty list, so tests that care which it is
    // check the folder as well. Without the exists check the iterator would throw on a missing
    // folder. The iteration order is unspecified, so callers compare at most one entry or just the
    // count.
    std::vector<fs::path> files() const {
        std::vector<fs::path> found;
        if (fs::exists(attachments())) {
            for (const auto& entry : fs::directory_iterator(attachments())) found.push_back(entry.path());
        }
        return found;
    }
    // Gives the store error of a save, or nullopt when the save is accepted, which compares
    // unequal to any expected error. Other exceptions, FileChannelError among them, are not caught
    // here and fail the calling test.
    std::optional<SQLiteTaskStoreError> refusal(const json& input) {
        try {
            call("save_note_image_attachment", {{"input", input}});
        } catch (const SQLiteTaskStoreError& error) {
            return error;
        }
        return std::nullopt;
    }
    // Binary mode keeps the carriage return and line feed of the payload as they were stored. A
    // path that cannot be opened also reads as an empty string.
    static std::string contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The mask drops the file type bits, leaving only the permissions to compare. If stat fails,
    // the failure is recorded and the zeroed struct gives mode 0.
    static unsigned mode(const fs::path& path) {
        struct stat status {};
        EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
        return status.st_mode & 0777;
    }

    std::string owner;
};

struct NameCase {
    const char* name;
    json input;            // beside "data_url" and "owner_id"
    const char* recorded;  // a pattern for the recorded file name
    const char* mediaType;
};
// GoogleTest finds this by argument-dependent lookup and prints the row's name in failure
// messages.
void PrintTo(const NameCase& row, std::ostream* out) { *out << row.name; }

class AttachmentNameTable : public NoteAttachmentChannelTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(AttachmentNameTable, StoresTheFileUnderAFreshIdentifier) {
    const auto& row = GetParam();
    // The parameter is const, so the row's input is copied before the shared keys are added.
    json input = row.input;
    input["data_url"] = kPayload;
    input["owner_id"] = owner;
    json reply = call("save_note_image_attachment", {{"input", input}});

    const std::string recorded = reply["file_name"];
    EXPECT_TRUE(std::regex_match(recorded, std::regex(row.recorded))) << recorded;
    EXPECT_EQ(reply["mime_type"], row.mediaType);
    EXPECT_EQ(reply["owner_id"], owner);
    EXPECT_EQ(reply["workspace_id"], workspace);

    const fs::path path = reply["local_path"].get<std::string>();
    EXPECT_EQ(path.parent_path(), attachments());
    const std::string stored = path.filename().string();
    // 36 characters of identifier and one hyphen come before the recorded name: "x.png" is stored
    // under 37 + 5 = 42 characters. This is an ASSERT because substr(36) below throws when the
    // name is shorter than that.
    ASSERT_EQ(stored.size(), 37 + recorded.size()) << stored;
    EXPECT_TRUE(std::regex_match(stored.substr(0, 36), std::regex(kUUID))) << stored;
    EXPECT_EQ(stored.substr(36), "-" + recorded);
    EXPECT_EQ(contents(path), "PNG\r\n");
    EXPECT_EQ(files(), std::vector<fs::path>{path});  // no temporary left beside it
    // Only the owner may read or write the file, and only the owner may enter the folder.
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(mode(attachments()), 0700u);
    // The row must hold the same full path as the reply, under the same owner.
    EXPECT_EQ(StoreConnection::of(*store).int64("select count(*) from attachments where owner_id = ? and local_path = ?;",
                                      {owner, path.string()}),
              1);
}

// With no usable file name, the extension is taken from the media type: the part after the slash,
// the type itself when that part is empty, and "bin" when only slashes are left. A given name is
// cut to its last component and does not affect the media type, so "../x.png" is stored as "x.png"
// but stays application/octet-stream.
INSTANTIATE_TEST_SUITE_P(
    Names, AttachmentNameTable,
    ::testing::Values(
        NameCase{"MediaTypeGivesExtension", {{"mime_type", "image/png"}}, "attachment-[0-9A-F-]{36}\\.png",
                 "image/png"},
        NameCase{"EmptySubtypeUsesTheType", {{"mime_type", "image/"}}, "attachment-[0-9A-F-]{36}\\.image", "image/"},
        NameCase{"NoTypeIsOctetStream", json::object(), "attachment-[0-9A-F-]{36}\\.octet-stream",
                 "application/octet-stream"},
        NameCase{"OnlySlashesGiveBin", {{"mime_type", "//"}}, "attachment-[0-9A-F-]{36}\\.bin", "//"},
        NameCase{"EmptyNameIsGenerated", {{"mime_type", "image/png"}, {"file_name", ""}},
                 "attachment-[0-9A-F-]{36}\\.png", "image/png"},
        NameCase{"ParentStepDropped", {{"file_name", "../x.png"}}, "x\\.png", "application/octet-stream"},
        NameCase{"FolderDropped", {{"file_name", "a/b.png"}, {"mime_type", "image/png"}}, "b\\.png", "image/png"},
        NameCase{"PlainNameKept", {{"file_name", "shot 1.png"}}, "shot 1\\.png", "application/octet-stream"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    json input;  // beside "owner_id"
    const char* field;
};
void PrintTo(const RefusalCase& row, std::ostream* out) { *out << row.name; }

class AttachmentRefusalTable : public NoteAttachmentChannelTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(AttachmentRefusalTable, RefusesBeforeAnyFolderIsMade) {
    const auto& row = GetParam();
    // The owner is valid in each row, so the field named in the error can only come from the row's
    // own input.
    json input = row.input;
    input["owner_id"] = owner;
    EXPECT_EQ(refusal(input), SQLiteTaskStoreError::invalidField(row.field));
    EXPECT_FALSE(fs::exists(attachments()));
    EXPECT_EQ(StoreConnection::of(*store).int64("select count(*) from attachments;"), 0);
}

// Each bad payload breaks one rule. "UE5HDQo" is seven characters, not a multiple of four, while
// "UE=HDQo=" has the right length but padding in the middle, and "-_-_" fails on its alphabet
// alone. An empty file name is accepted and replaced, but "shots/" is refused because its last
// component is empty. The NUL strings give their lengths, 7 and 9, since a plain literal would end
// at the NUL. A NUL in the media type is reported as "file_name", the field of the name built from
// it.
INSTANTIATE_TEST_SUITE_P(
    Inputs, AttachmentRefusalTable,
    ::testing::Values(
        RefusalCase{"NoDataURL", json::object(), "data_url"},
        RefusalCase{"NoComma", {{"data_url", "UE5HDQo="}}, "data_url"},
        RefusalCase{"Blank", {{"data_url", "data:,UE5H DQo="}}, "data_url"},
        RefusalCase{"LineBreak", {{"data_url", "data:,UE5H\nDQo="}}, "data_url"},
        RefusalCase{"Unpadded", {{"data_url", "data:,UE5HDQo"}}, "data_url"},
        RefusalCase{"PaddingInside", {{"data_url", "data:,UE=HDQo="}}, "data_url"},
        RefusalCase{"UrlSafeAlphabet", {{"data_url", "data:,-_-_"}}, "data_url"},
        RefusalCase{"ParentFolder", {{"data_url", kPayload}, {"file_name", ".."}}, "file_name"},
        RefusalCase{"ParentFolderAfterSlash", {{"data_url", kPayload}, {"file_name", "a/.."}}, "file_name"},
        RefusalCase{"Dot", {{"data_url", kPayload}, {"file_name", "."}}, "file_name"},
        RefusalCase{"TrailingSlash", {{"data_url", kPayload}, {"file_name", "shots/"}}, "file_name"},
        RefusalCase{"NulInName", {{"data_url", kPayload}, {"file_name", std::string("a\0b.png", 7)}}, "file_name"},
        RefusalCase{"NulInMediaType", {{"data_url", kPayload}, {"mime_type", std::string("image/p\0g", 9)}},
                    "file_name"}),
    [](const auto& info) { return std::string(info.param.name); });

// An unknown or empty owner is refused later than the inputs in the table above: the folder
// already exists by then and stays, but no file may remain in it.
TEST_F(NoteAttachmentChannelTest, RefusedRowLeavesNoFile) {
    for (const std::string& stranger : {std::string("nte_none"), std::string()}) {
        EXPECT_EQ(refusal({{"data_url", kPayload}, {"owner_id", stranger}}),
                  SQLiteTaskStoreError::invalidField("owner_id"))
            << stranger;
    }
    EXPECT_TRUE(fs::is_directory(attachments()));
    EXPECT_TRUE(files().empty());
}

// "data:," has its comma and nothing after it, which is valid and stores a file of zero bytes.
// Only a missing comma is refused.
TEST_F(NoteAttachmentChannelTest, EmptyDataAndRemoteAddress) {
    json reply = call("save_note_image_attachment",
                      {{"input", {{"data_url", "data:,"}, {"owner_id", owner}, {"remote_url", "https://x/y.png"}}}});
    EXPECT_EQ(contents(reply["local_path"].get<std::string>()), "");
    EXPECT_EQ(reply["remote_url"], "https://x/y.png");
}

TEST_F(NoteAttachmentChannelTest, FolderInTheWayIsAFileError) {
    // The data folder has to exist first, or the stream below could not create the file that takes
    // the attachment folder's place.
    fs::create_directories(folders.data());
    std::ofstream(attachments()) << "not a folder";
    EXPECT_THROW(call("save_note_image_attachment", {{"input", {{"data_url", kPayload}, {"owner_id", owner}}}}),
                 FileChannelError);
    EXPECT_EQ(StoreConnection::of(*store).int64("select count(*) from attachments;"), 0);
}

// The identifier prefix takes 37 of the 255 bytes a file name may have.
TEST_F(NoteAttachmentChannelTest, LongestNameFitsAndALongerOneIsAFileError) {
    // 214 + 4 = 218 bytes, and 37 + 218 = 255, exactly the limit. The extra "a" in the second save
    // makes 256, which fails with ENAMETOOLONG.
    const std::string longest = std::string(214, 'a') + ".png";
    json reply = call("save_note_image_attachment",
                      {{"input", {{"data_url", kPayload}, {"owner_id", owner}, {"file_name", longest}}}});
    EXPECT_EQ(reply["file_name"], longest);
    try {
        call("save_note_image_attachment",
             {{"input", {{"data_url", kPayload}, {"owner_id", owner}, {"file_name", "a" + longest}}}});
        ADD_FAILURE() << "a name one byte too long was written";
    } catch (const FileChannelError& error) {
        EXPECT_EQ(error.code(), ENAMETOOLONG);
    }
    // The one file and the one row belong to the first save; the failed one adds neither.
    EXPECT_EQ(files().size(), 1u);
    EXPECT_EQ(StoreConnection::of(*store).int64("select count(*) from attachments;"), 1);
}

}  // namespace
}  // namespace corvelane::test
