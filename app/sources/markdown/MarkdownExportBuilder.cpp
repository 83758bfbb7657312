/*
 * Turns tasks, notes and outside records into one markdown document with a block of counts at its
 * head. The build function collects the text as a list of lines, which the helpers append to in a
 * fixed order, and joins them at the end. Because sections follow one another in that shared list,
 * each helper relies on the blank lines left by the step before it. Records are written in the
 * order given, and none are filtered out.
 */
#include "app/sources/markdown/MarkdownExportBuilder.h"

#include <glib.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace corvelane::MarkdownExportBuilder {

namespace {

const std::string kSeparator = " \u00B7 ";

// Line feeds first, then carriage returns, so "\r\n" becomes two spaces as a
// reader of the source would expect from two breaks.
std::string oneLine(std::string text) {
    // A break inside a title would cut its list item or heading in two; "Call\nback" becomes "Call
    // back".
    std::replace(text.begin(), text.end(), '\n', ' ');
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

bool fromWeComArchive(const std::string& source) {
    std::string lower = source;
    // Works on a copy, so the source is printed with its own capitals. The lambda takes an
    // unsigned char because tolower is undefined for negative values, which bytes of UTF-8 text
    // can be.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The word may stand anywhere, so "my-WeCom-sync" matches as well.
    return lower.find("wecom") != std::string::npos;
}

void addTasks(std::vector<std::string>& lines, const std::vector<TaskRecord>& tasks) {
    if (tasks.empty()) {
        // An empty list still gets a line of text, so the section does not look cut off.
        lines.emplace_back("暂无任务。");
        return;
    }
    for (const auto& task : tasks) {
        // Only the completed status ticks the box; every other status is written as open.
        lines.push_back(std::string(task.status == TaskStatus::completed ? "- [x] " : "- [ ] ") + oneLine(task.title));
        lines.push_back("  - id: `" + task.id + "`");
        lines.push_back("  - source: " + oneLine(task.source));
        // An optional field without a value leaves no line at all. The two leading spaces of these
        // lines nest them under their task.
        if (task.scheduledAt) lines.push_back("  - scheduled: " + *task.scheduledAt);
        if (task.dueAt) lines.push_back("  - due: " + *task.dueAt);
        // Deleted tasks are exported like the others, and this line is what tells them apart.
        if (task.deletedAt) lines.push_back("  - archived-at: " + *task.deletedAt);
        if (task.description && !task.description->empty()) {
            lines.push_back("  - description: " + oneLine(*task.description));
        }
    }
}

void addNotes(std::vector<std::string>& lines, const std::vector<NoteRecord>& notes) {
    if (notes.empty()) {
        lines.emplace_back("暂无笔记。");
        return;
    }
    for (const auto& note : notes) {
        lines.push_back("### " + oneLine(note.title));
        lines.emplace_back();
        lines.push_back("- id: `" + note.id + "`");
        lines.push_back("- source: " + oneLine(note.source));
        if (note.deletedAt) lines.push_back("- archived-at: " + *note.deletedAt);
        // Without this blank line markdown would read the first line of a plain body as part of
        // the last list item.
        lines.emplace_back();
        // The body keeps its own line breaks: it is one element of the list.
        lines.push_back(note.bodyMarkdown);
        lines.emplace_back();
    }
}

void addCustomers(std::vector<std::string>& lines, const std::vector<CustomerRecord>& customers) {
    // Starts without a blank line, as the section heading has just left one. The two groups below
    // may follow other entries and so add their own.
    lines.emplace_back("### 客户");
    lines.emplace_back();
    for (const auto& customer : customers) {
        lines.push_back("- " + oneLine(customer.displayName) + kSeparator + "source: " + oneLine(customer.source) +
                        kSeparator + "id: `" + customer.id + "`");
        // Here an empty string counts as missing, so no label stands without a value.
        if (customer.company && !customer.company->empty()) lines.push_back("  - company: " + oneLine(*customer.company));
        if (customer.email && !customer.email->empty()) lines.push_back("  - email: " + oneLine(*customer.email));
        if (customer.phone && !customer.phone->empty()) lines.push_back("  - phone: " + oneLine(*customer.phone));
    }
}

void addMessages(std::vector<std::string>& lines, const std::vector<MessageRecord>& messages) {
    lines.emplace_back();
    lines.emplace_back("### 消息");
    lines.emplace_back();
    for (const auto& message : messages) {
        // Only a message with no text at all gets the placeholder; a text that is present but
        // empty stays empty.
        const std::string body = oneLine(message.bodyText.value_or("（结构化消息，暂不展开）"));
        std::string line = "- " + message.sentAt + kSeparator + oneLine(message.senderType) + kSeparator +
                           oneLine(message.source);
        // The note goes between the source and the id, and only on messages whose source matches.
        if (fromWeComArchive(message.source)) line += kSeparator + "\u26A0\uFE0F 来自企业微信会话存档";
        line += kSeparator + "id: `" + message.id + "`";
        lines.push_back(std::move(line));
        lines.push_back("  - " + body);
    }
}

void addAttachments(std::vector<std::string>& lines, const std::vector<AttachmentRecord>& attachments) {
    lines.emplace_back();
    lines.emplace_back("### 附件");
    lines.emplace_back();
    for (const auto& attachment : attachments) {
        std::string line = "- " + oneLine(attachment.fileName) + kSeparator + oneLine(attachment.source);
        // An unknown size is left out, while a known size of 0 is still written.
        if (attachment.sizeBytes) line += kSeparator + formatFileSize(*attachment.sizeBytes);
        line += kSeparator + "owner: `" + attachment.ownerId + "`";
        lines.push_back(std::move(line));
    }
}

}  // namespace

std::string formatFileSize(std::int64_t bytes) {
    // A negative size is no size a file has; GLib takes an unsigned count.
    std::unique_ptr<gchar, decltype(&g_free)> text(g_format_size(static_cast<guint64>(std::max<std::int64_t>(bytes, 0))),
                                                   g_free);
    // GLib counts in thousands by default, so 1500 bytes read as 1.5 kB, and -5 is shown as 0
    // bytes. The string it allocates is freed by the pointer's deleter once copied.
    return text ? std::string(text.get()) : std::string();
}

std::string build(const std::vector<TaskRecord>& tasks, const std::vector<NoteRecord>& notes,
                  const std::vector<CustomerRecord>& customers, const std::vector<MessageRecord>& messages,
                  const std::vector<AttachmentRecord>& attachments, const std::string& exportedAt) {
    // The counts are the sizes of the lists passed in, so deleted records are included. The time
    // is written just as the caller gives it.
    std::vector<std::string> lines = {
        "---",
        "corvelane-export-version: 1",
        "exported-at: " + exportedAt,
        "task-count: " + std::to_string(tasks.size()),
        "note-count: " + std::to_string(notes.size()),
        "customer-count: " + std::to_string(customers.size()),
        "message-count: " + std::to_string(messages.size()),
        "attachment-count: " + std::to_string(attachments.size()),
        "---",
        "",
        "# 岚序笺导出",
        "",
        "## 任务",
        "",
    };
    addTasks(lines, tasks);
    lines.insert(lines.end(), {"", "## 笔记", ""});
    addNotes(lines, notes);
    lines.insert(lines.end(), {"", "## 外部来源", ""});
    // The placeholder needs all three lists to be empty. If only some are, their headings are left
    // out and nothing is said of them.
    if (customers.empty() && messages.empty() && attachments.empty()) {
        lines.emplace_back("暂无外部来源记录。");
    } else {
        if (!customers.empty()) addCustomers(lines, customers);
        if (!messages.empty()) addMessages(lines, messages);
        if (!attachments.empty()) addAttachments(lines, attachments);
    }
    std::string document;
    for (const auto& line : lines) {
        // Every element gets a line feed, the last one too, so the document ends with one.
        document += line;
        document += '\n';
    }
    return document;
}

}  // namespace corvelane::MarkdownExportBuilder
