// The markdown export document line for line: the empty document byte for
// byte, a mixed document against its written-out form, and the edges where a
// present-but-empty value and an absent one differ.
#include "app/sources/markdown/MarkdownExportBuilder.h"

#include <gtest/gtest.h>

namespace corvelane {
namespace {

using MarkdownExportBuilder::build;

// The document for five empty lists: the header still prints each count as 0, and every section
// keeps its heading over a placeholder sentence. The last line ends with a line break too, which
// the count of 23 below includes.
const char* kEmptyDocument =
    "---\n"
    "corvelane-export-version: 1\n"
    "exported-at: 2025-03-01T08:15:30Z\n"
    "task-count: 0\n"
    "note-count: 0\n"
    "customer-count: 0\n"
    "message-count: 0\n"
    "attachment-count: 0\n"
    "---\n"
    "\n"
    "# 岚序笺导出\n"
    "\n"
    "## 任务\n"
    "\n"
    "暂无任务。\n"
    "\n"
    "## 笔记\n"
    "\n"
    "暂无笔记。\n"
    "\n"
    "## 外部来源\n"
    "\n"
    "暂无外部来源记录。\n";

TEST(MarkdownExportBuilderTest, EmptyDocumentByteForByte) {
    // The export time is handed in as text and printed as given, so the expected header can be a
    // constant.
    const std::string document = build({}, {}, {}, {}, {}, "2025-03-01T08:15:30Z");
    EXPECT_EQ(document, kEmptyDocument);
    EXPECT_EQ(std::count(document.begin(), document.end(), '\n'), 23);
}

TEST(MarkdownExportBuilderTest, MixedDocument) {
    // Optional fields are left unset, set to "" or filled on purpose. Here the empty due date
    // still prints a bare "due: " line, while the empty description prints nothing.
    TaskRecord done;
    done.id = "tsk_1";
    done.title = "Call\nback";
    done.status = TaskStatus::completed;
    done.source = "local";
    done.dueAt = "";
    done.description = "";
    TaskRecord open;
    open.id = "tsk_2";
    // CR and LF each become one space, so this title prints as "Plan  week" with two spaces. The
    // description's lone CR becomes one space, and its backticks go out unescaped.
    open.title = "Plan\r\nweek";
    open.source = "calendar";
    open.scheduledAt = "2025-01-02T03:04:05Z";
    open.deletedAt = "2025-01-03T00:00:00Z";
    open.description = "one\rtwo · `x`";
    NoteRecord note;
    note.id = "nte_1";
    note.title = "Day";
    note.source = "local";
    // Unlike a title, a note's body keeps its own line breaks, the blank line included.
    note.bodyMarkdown = "line 1\nline 2\n\nline 4";
    note.deletedAt = "";
    CustomerRecord customer;
    customer.id = "cus_1";
    customer.displayName = "Ada";
    customer.source = "crm";
    // An empty company leaves no line, whereas the note's empty deletedAt above does print
    // "archived-at: ".
    customer.company = "";
    customer.email = "ada@example.org";
    MessageRecord archived;
    archived.id = "msg_1";
    archived.sentAt = "2025-01-01T00:00:00Z";
    archived.senderType = "customer";
    // This source is printed in its own mixed case and brings the extra warning segment. No body
    // text is set, so the placeholder for structured messages stands in for it.
    archived.source = "WeCom_Archive";
    MessageRecord empty;
    empty.id = "msg_2";
    empty.sentAt = "t";
    empty.senderType = "agent";
    empty.source = "mail";
    // A body that is set but empty prints as an empty item, not as the placeholder.
    empty.bodyText = "";
    AttachmentRecord sized;
    sized.ownerId = "msg_1";
    sized.source = "mail";
    sized.fileName = "a.pdf";
    sized.sizeBytes = 1234567;
    AttachmentRecord unsized = sized;
    unsized.fileName = "b.png";
    // Without a size the whole size segment goes, separator included; 1234567 bytes in the other
    // attachment print as 1.2 MB.
    unsized.sizeBytes.reset();
    const std::string expected =
        "---\n"
        "corvelane-export-version: 1\n"
        "exported-at: T\n"
        "task-count: 2\n"
        "note-count: 1\n"
        "customer-count: 1\n"
        "message-count: 2\n"
        "attachment-count: 2\n"
        "---\n"
        "\n"
        "# 岚序笺导出\n"
        "\n"
        "## 任务\n"
        "\n"
        "- [x] Call back\n"
        "  - id: `tsk_1`\n"
        "  - source: local\n"
        "  - due: \n"
        "- [ ] Plan  week\n"
        "  - id: `tsk_2`\n"
        "  - source: calendar\n"
        "  - scheduled: 2025-01-02T03:04:05Z\n"
        "  - archived-at: 2025-01-03T00:00:00Z\n"
        "  - description: one two · `x`\n"
        "\n"
        "## 笔记\n"
        "\n"
        "### Day\n"
        "\n"
        "- id: `nte_1`\n"
        "- source: local\n"
        "- archived-at: \n"
        "\n"
        "line 1\nline 2\n\nline 4\n"
        "\n"
        "\n"
        "## 外部来源\n"
        "\n"
        "### 客户\n"
        "\n"
        "- Ada · source: crm · id: `cus_1`\n"
        "  - email: ada@example.org\n"
        "\n"
        "### 消息\n"
        "\n"
        "- 2025-01-01T00:00:00Z · customer · WeCom_Archive · \u26A0\uFE0F 来自企业微信会话存档 · id: `msg_1`\n"
        "  - （结构化消息，暂不展开）\n"
        "- t · agent · mail · id: `msg_2`\n"
        "  - \n"
        "\n"
        "### 附件\n"
        "\n"
        "- a.pdf · mail · 1.2\u00A0MB · owner: `msg_1`\n"
        "- b.png · mail · owner: `msg_1`\n";
    // The lists go in as tasks, notes, customers, messages and attachments, and records print in
    // the order given.
    EXPECT_EQ(build({done, open}, {note}, {customer}, {archived, empty}, {sized, unsized}, "T"), expected);
}

TEST(MarkdownExportBuilderTest, SourcesBlockHasNoPlaceholderOnceAnyListHasRecords) {
    CustomerRecord customer;
    customer.id = "c";
    customer.displayName = "D";
    customer.source = "s";
    const std::string onlyCustomers = build({}, {}, {customer}, {}, {}, "T");
    EXPECT_EQ(onlyCustomers.find("暂无外部来源记录。"), std::string::npos);
    // Customers alone leave no message or attachment heading behind.
    EXPECT_TRUE(onlyCustomers.ends_with("## 外部来源\n\n### 客户\n\n- D · source: s · id: `c`\n"));

    AttachmentRecord attachment;
    attachment.ownerId = "o";
    attachment.fileName = "f";
    attachment.source = "s";
    const std::string onlyAttachments = build({}, {}, {}, {}, {attachment}, "T");
    // With neither customers nor messages before it, the attachment heading follows two blank
    // lines instead of one; the expected text pins that spacing.
    EXPECT_TRUE(onlyAttachments.ends_with("## 外部来源\n\n\n### 附件\n\n- f · s · owner: `o`\n"));
}

// The unit changes at 1000, not 1024: 999 stays in bytes and 1000 becomes 1.0 kB. Only 1 takes the
// singular, and a no-break space joins number and unit from kB upwards.
TEST(MarkdownExportBuilderTest, SizesUseDecimalUnits) {
    struct Case {
        std::int64_t bytes;
        std::string text;
    } cases[] = {{0, "0 bytes"}, {1, "1 byte"}, {999, "999 bytes"}, {1000, "1.0\u00A0kB"}, {1500000, "1.5\u00A0MB"}};
    for (const auto& c : cases) EXPECT_EQ(MarkdownExportBuilder::formatFileSize(c.bytes), c.text) << c.bytes;
}

}  // namespace
}  // namespace corvelane
