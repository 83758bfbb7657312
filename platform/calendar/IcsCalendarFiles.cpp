/*
 * Reads a folder of iCalendar files into calendars and their items. readFolder comes first: it
 * makes one source for each subfolder or single .ics file and takes file contents through a cache
 * the caller passes in. On its result, folderItems parses whole files and keeps the parsed items
 * with the cached content, while findItem searches the scanned layout and normally parses only the
 * pieces one identifier needs. Both ways lead through itemFrom, which turns a libical component
 * and its overrides into an item, and end in placed, which adds what depends on the calendar and
 * the file.
 */
#include "platform/calendar/IcsCalendarFiles.h"

#include "base/Utf8.h"
#include "platform/calendar/IcsFileAccess.h"
#include "platform/calendar/IcsTimes.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace corvelane::platform::ics {
namespace fs = std::filesystem;
namespace {

// Case does not matter, so "Work.ICS" counts as a calendar file.
bool hasIcsExtension(const std::string& name) {
    if (name.size() < 4) return false;
    std::string extension = name.substr(name.size() - 4);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".ics";
}

bool hidden(const std::string& name) { return name.empty() || name[0] == '.'; }

// Directory iteration has no defined order, so entries are sorted by file name; that order later
// decides which of two items with the same identifier wins and which file names a calendar. After
// a failure partway the entries gathered so far come back with error set, so a caller has to check
// error before using them.
std::vector<fs::directory_entry> sortedEntries(const fs::path& folder, std::error_code& error) {
    std::vector<fs::directory_entry> entries;
    fs::directory_iterator it(folder, error);
    if (error) return entries;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error) return entries;
        entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
    return entries;
}

std::string trimmed(std::string text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(text.back())) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && blank(text[start])) ++start;
    return text.substr(start);
}

// Asked before a libical getter is used, so that an absent property is told apart from whatever
// value the getter returns for it.
bool hasProperty(icalcomponent* component, icalproperty_kind kind) {
    return icalcomponent_get_first_property(component, kind) != nullptr;
}

// The title as text: escapes undone ("a\, b" is "a, b").
std::string summaryOf(icalcomponent* component) {
    icalproperty* property = icalcomponent_get_first_property(component, ICAL_SUMMARY_PROPERTY);
    if (!property) return {};
    const char* value = icalproperty_get_summary(property);
    return value ? value : "";
}

// The first non-empty X-WR-CALNAME of the file's blocks.
std::optional<std::string> calendarName(const FileContent& content) {
    for (const auto& block : content.layout.blocks) {
        for (const auto& span : block.properties) {
            const std::string_view raw(content.bytes.data() + span.begin, span.end - span.begin);
            const std::string line = unfoldRepaired(raw);
            if (splitContentLine(line).name != "X-WR-CALNAME") continue;
            icalproperty* property = icalproperty_new_from_string(line.c_str());
            if (!property) continue;
            // The text belongs to the property, so it is copied into name before the property is
            // freed.
            const char* value = icalproperty_get_x(property);
            std::optional<std::string> name;
            if (value && *value) name = value;
            icalproperty_free(property);
            if (name) return name;
        }
    }
    return std::nullopt;
}

// Works from the files already in the source, so it runs after they are added. A calendar with
// neither kind, such as an empty folder, counts as an event calendar; one with only VTODO
// components holds reminders alone, and one with both holds both.
void markKinds(CalendarSource& source) {
    bool events = false;
    bool reminders = false;
    for (const auto& file : source.files) {
        for (const auto& block : file.content->layout.blocks) {
            for (const auto& component : block.components) {
                events = events || component.kind == "VEVENT";
                reminders = reminders || component.kind == "VTODO";
            }
        }
    }
    source.info.holdsEvents = events || !reminders;
    source.info.holdsReminders = reminders;
}

// The file's content, from the cache while its bytes are the same; absent
// (with the reason noted) when it cannot be used.
std::shared_ptr<FileContent> readContent(const fs::path& path, const std::string& shownName, FileCache& cache,
                                         std::vector<UnreadableCalendarFile>& unreadable) {
    FileBytes read = readCalendarFile(path);
    if (!read.bytes) {
        unreadable.push_back({shownName, read.reason});
        return nullptr;
    }
    // A path not seen before gets an empty entry here, which the next test fills.
    auto& cached = cache[path];
    // The file is read every time and compared byte for byte, so a change is noticed whatever the
    // file's modification time says. Changed bytes get a new FileContent instead of an update in
    // place: items parsed from the old bytes go with the old object, and anyone still holding that
    // object keeps a consistent one.
    if (!cached || cached->bytes != *read.bytes) {
        auto content = std::make_shared<FileContent>();
        content->bytes = std::move(*read.bytes);
        content->layout = scanLayout(content->bytes);
        cached = std::move(content);
    }
    // Tested for cached content too, so such a file is reported by every read and not just the
    // first. An empty file passes and is a calendar without items.
    if (!cached->bytes.empty() && cached->layout.blocks.empty()) {
        unreadable.push_back({shownName, "not an iCalendar file"});
        return nullptr;
    }
    return cached;
}

// A piece that ends at the end of a file may lack its line break; without one added here the next
// line would join it, as in "END:VEVENTEND:VCALENDAR".
void append(std::string& text, std::string_view piece) {
    text.append(piece);
    if (piece.empty() || piece.back() != '\n') text += "\r\n";
}

// A component whose END line was not found gets one, so that what is appended after it is not read
// as nested inside it.
void appendComponent(std::string& text, std::string_view bytes, const IcsComponent& component) {
    append(text, bytes.substr(component.begin, component.end - component.begin));
    if (!component.closed) text += "END:" + component.kind + "\r\n";
}

// A VCALENDAR of the block's own properties and the chosen components, as
// libical reads it.
ComponentPtr parseBlock(std::string_view bytes, const IcsBlock& block,
                        const std::vector<const IcsComponent*>& components) {
    // The order of the text matters: time zones go before the components whose times refer to
    // them, and the components keep the order of the given list, which parseItem relies on to find
    // the master first.
    std::string text = "BEGIN:VCALENDAR\r\n";
    for (const auto& span : block.properties) append(text, bytes.substr(span.begin, span.end - span.begin));
    for (const auto& component : block.components) {
        if (component.kind == "VTIMEZONE") appendComponent(text, bytes, component);
    }
    for (const IcsComponent* component : components) appendComponent(text, bytes, *component);
    text += "END:VCALENDAR\r\n";
    // Repair waits until the text is assembled because the layout's spans are offsets into the
    // original bytes, and a replacement can change the length.
    const std::string repaired = repairUTF8(text);
    ComponentPtr root(icalparser_parse_string(repaired.c_str()));
    // libical may return a root of another kind; that is turned into null, so callers have one
    // failure to test for.
    if (root && icalcomponent_isa(root.get()) != ICAL_VCALENDAR_COMPONENT) root.reset();
    return root;
}

// Parses each block once with all its events and reminders. A block that has none, or that libical
// cannot parse, is passed over and the remaining blocks still count. The stamp is made once, as
// all items of a file share it.
std::vector<CalendarItem> itemsOfFile(const CalendarFile& file) {
    std::vector<CalendarItem> items;
    const std::string& bytes = file.content->bytes;
    const std::string stamp = contentStamp(file.path, bytes);
    for (const auto& block : file.content->layout.blocks) {
        std::vector<const IcsComponent*> wanted;
        for (const auto& component : block.components) {
            if (kindOf(component)) wanted.push_back(&component);
        }
        if (wanted.empty()) continue;
        ComponentPtr root = parseBlock(bytes, block, wanted);
        if (!root) continue;
        // Overrides by kind and UID, found once for the whole block.
        std::unordered_map<std::string, std::vector<icalcomponent*>> overrides;
        std::vector<icalcomponent*> masters;
        for (icalcomponent* component = icalcomponent_get_first_component(root.get(), ICAL_ANY_COMPONENT); component;
             component = icalcomponent_get_next_component(root.get(), ICAL_ANY_COMPONENT)) {
            const icalcomponent_kind kind = icalcomponent_isa(component);
            if (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT) continue;
            // A component without RECURRENCE-ID is a master and may become an item. The others
            // only alter a master: one without a UID is dropped, and one whose master is not in
            // this block yields no item.
            if (!hasProperty(component, ICAL_RECURRENCEID_PROPERTY)) {
                masters.push_back(component);
            } else if (const char* uid = icalcomponent_get_uid(component)) {
                // The kind is part of the key so that an event and a reminder with the same UID do
                // not take each other's overrides.
                overrides[std::to_string(kind) + ":" + uid].push_back(component);
            }
        }
        // A named empty list lets the choice below bind to a reference instead of copying the
        // override list for each master.
        static const std::vector<icalcomponent*> none;
        for (icalcomponent* master : masters) {
            const icalcomponent_kind kind = icalcomponent_isa(master);
            const char* uid = icalcomponent_get_uid(master);
            auto found = uid && !overrides.empty() ? overrides.find(std::to_string(kind) + ":" + uid) : overrides.end();
            auto item = itemFrom(master, found == overrides.end() ? none : found->second,
                                 kind == ICAL_VEVENT_COMPONENT ? CalendarEntityKind::event
                                                               : CalendarEntityKind::reminder,
                                 stamp);
            if (item) items.push_back(std::move(*item));
        }
    }
    return items;
}

// The parsed items stay in the content, which the cache shares, so later reads reuse them until
// the file's bytes change. They hold only what follows from the path and the bytes; the calendar's
// title and the right to write can change without the bytes and are left to placed.
const std::vector<CalendarItem>& fileItems(CalendarFile& file) {
    if (!file.content->items) file.content->items = itemsOfFile(file);
    return *file.content->items;
}

// Takes the item by value, so the cached one stays without calendar details.
CalendarItem placed(CalendarItem item, const CalendarSource& source, const CalendarFile& file) {
    item.calendarId = source.info.id;
    item.calendarTitle = source.info.title;
    item.allowsModifications = file.writable;
    return item;
}

}  // namespace

std::optional<CalendarEntityKind> kindOf(const IcsComponent& component) {
    if (component.kind == "VEVENT") return CalendarEntityKind::event;
    if (component.kind == "VTODO") return CalendarEntityKind::reminder;
    return std::nullopt;
}

// Joins the path, the byte count and a hash, as in "<path>", a line break and "1200:<hash>". It
// covers the whole file, so an edit to one item also outdates the stamps of its neighbours.
// std::hash is only bound to agree within one run of the program, so a stamp is for comparison in
// that run and not for storage.
std::string contentStamp(const fs::path& path, const std::string& bytes) {
    return path.string() + "\n" + std::to_string(bytes.size()) + ":" + std::to_string(std::hash<std::string>{}(bytes));
}

FolderContents readFolder(const fs::path& folder, FileCache& cache) {
    FolderContents contents;
    std::error_code error;
    const auto entries = sortedEntries(folder, error);
    // Only a failure to list the top folder throws; a subfolder that cannot be listed is noted
    // below and the read goes on.
    if (error) throw CalendarStoreError(folder.filename().string(), error.message());
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (hidden(name)) continue;
        std::error_code kindError;
        CalendarSource source;
        source.path = entry.path();
        // The entry's name is the calendar's identifier: unique within the folder, but a renamed
        // entry becomes another calendar.
        source.info.id = name;
        // Tested before the extension, so a folder named "old.ics" is read as a folder. If the
        // test itself fails it gives false and the name alone decides.
        if (entry.is_directory(kindError)) {
            std::error_code listError;
            const auto inner = sortedEntries(entry.path(), listError);
            if (listError) {
                contents.unreadable.push_back({name, listError.message()});
                continue;
            }
            source.info.allowsModifications = canWriteFolder(entry.path());
            for (const auto& file : inner) {
                const std::string fileName = file.path().filename().string();
                std::error_code innerError;
                if (hidden(fileName) || !hasIcsExtension(fileName) || file.is_directory(innerError)) continue;
                const std::string shown = name + "/" + fileName;
                // A file that cannot be used is left out, yet its folder stays a calendar, even
                // with no files left.
                if (auto content = readContent(file.path(), shown, cache, contents.unreadable)) {
                    // A file counts as writable only when its folder is too.
                    const bool writable = source.info.allowsModifications && writableTarget(file.path()).has_value();
                    source.files.push_back({file.path(), shown, std::move(content), writable});
                }
            }
            std::optional<std::string> title;
            // The title comes from the displayname file if it has visible text, else from the
            // first file in name order that carries a calendar name, else from the folder's name.
            // A missing displayname is normal and is not reported as unreadable.
            if (FileBytes display = readCalendarFile(entry.path() / "displayname"); display.bytes) {
                std::string shown = trimmed(repairUTF8(*display.bytes));
                if (!shown.empty()) title = shown;
            }
            for (const auto& file : source.files) {
                if (title) break;
                title = calendarName(*file.content);
            }
            source.info.title = title.value_or(name);
        } else if (hasIcsExtension(name)) {
            auto content = readContent(entry.path(), name, cache, contents.unreadable);
            // Here the file is the whole calendar, so when it cannot be used no calendar is listed
            // at all, unlike a folder with a bad file in it.
            if (!content) continue;
            source.info.allowsModifications = writableTarget(entry.path()).has_value();
            // Without a name inside the file, "work.ics" is titled "work".
            source.info.title = calendarName(*content).value_or(entry.path().stem().string());
            source.files.push_back({entry.path(), name, std::move(content), source.info.allowsModifications});
        } else {
            continue;
        }
        markKinds(source);
        contents.sources.push_back(std::move(source));
    }
    return contents;
}

std::vector<CalendarItem> folderItems(FolderContents& contents, std::optional<CalendarEntityKind> kind) {
    std::vector<CalendarItem> items;
    // Views into the cached items, which outlive this call.
    std::unordered_set<std::string_view> seen;
    for (auto& source : contents.sources) {
        for (auto& file : source.files) {
            for (const auto& item : fileItems(file)) {
                // The identifier is claimed before the kind is tested. If "a" is first an event
                // and later a reminder, a request for reminders returns neither, so a filtered
                // list never shows an item that the full list leaves out.
                if (!seen.insert(item.id).second) continue;
                if (!kind || item.kind == *kind) items.push_back(placed(item, source, file));
            }
        }
    }
    return items;
}

std::optional<CalendarItem> findItem(FolderContents& contents, const std::string& id) {
    for (auto& source : contents.sources) {
        for (auto& file : source.files) {
            const std::string& bytes = file.content->bytes;
            for (const auto& block : file.content->layout.blocks) {
                for (const auto& component : block.components) {
                    const auto kind = kindOf(component);
                    // Compares against the scanned layout, so files without the identifier are not
                    // parsed. Overrides are skipped because their master stands for the item.
                    if (!kind || !component.hasUid || component.hasRecurrenceId || component.uid != id) continue;
                    std::optional<CalendarItem> item;
                    if (auto parsed = parseItem(bytes, block, component)) {
                        item = itemFrom(parsed->master, parsed->overrides, *kind, contentStamp(file.path, bytes));
                    } else {
                        // libical reads the pieces otherwise than the layout:
                        // the whole file decides, as a full read would.
                        for (const auto& known : fileItems(file)) {
                            if (known.id == id) {
                                item = known;
                                break;
                            }
                        }
                    }
                    // A match may yield no item, for example when no occurrence remains; the
                    // search then goes on, just as folderItems lets a later item have an
                    // identifier that produced nothing.
                    if (item) return placed(std::move(*item), source, file);
                }
            }
        }
    }
    return std::nullopt;
}

// Parses one master with its overrides and accepts the result only if libical's components match
// the requested pieces one for one. Absent means the component is no master, the text did not
// parse, or the two views differ. The overrideComponents point into the given block, which
// therefore has to outlive the result.
std::optional<ItemParse> parseItem(std::string_view bytes, const IcsBlock& block, const IcsComponent& master) {
    const auto kind = kindOf(master);
    if (!kind || !master.hasUid || master.hasRecurrenceId) return std::nullopt;
    ItemParse parse;
    // The master goes first and the overrides follow in file order; the checks below depend on it.
    std::vector<const IcsComponent*> pieces{&master};
    for (const auto& component : block.components) {
        if (component.kind == master.kind && component.hasUid && component.hasRecurrenceId &&
            component.uid == master.uid) {
            pieces.push_back(&component);
            parse.overrideComponents.push_back(&component);
        }
    }
    parse.root = parseBlock(bytes, block, pieces);
    if (!parse.root) return std::nullopt;
    const icalcomponent_kind wanted = *kind == CalendarEntityKind::event ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT;
    std::vector<icalcomponent*> found;
    for (icalcomponent* component = icalcomponent_get_first_component(parse.root.get(), ICAL_ANY_COMPONENT);
         component; component = icalcomponent_get_next_component(parse.root.get(), ICAL_ANY_COMPONENT)) {
        if (icalcomponent_isa(component) != ICAL_VTIMEZONE_COMPONENT) found.push_back(component);
    }
    // With equal counts and unchanged order, overrides[i] and overrideComponents[i] stand for the
    // same piece of the file.
    if (found.size() != pieces.size()) return std::nullopt;
    for (std::size_t i = 0; i < found.size(); ++i) {
        const char* uid = icalcomponent_get_uid(found[i]);
        // Position decides what is expected: of three components the first must lack RECURRENCE-ID
        // and the other two must have it, all with the master's kind and UID.
        if (icalcomponent_isa(found[i]) != wanted || !uid || master.uid != uid ||
            hasProperty(found[i], ICAL_RECURRENCEID_PROPERTY) != (i > 0)) {
            return std::nullopt;
        }
    }
    // These pointers belong to the tree under parse.root and are usable only while it lives.
    parse.master = found.front();
    parse.overrides.assign(found.begin() + 1, found.end());
    return parse;
}

// Absent when the UID is missing or empty, when a recurring item has no occurrence left, or when
// an event's start gives no moment. A recurring item takes its fields from one component, shown:
// the override of its first remaining occurrence, or else the master with its times moved.
std::optional<CalendarItem> itemFrom(icalcomponent* master, const std::vector<icalcomponent*>& overrides,
                                     CalendarEntityKind kind, const std::string& stamp) {
    const char* uid = icalcomponent_get_uid(master);
    if (!uid || !*uid) return std::nullopt;
    CalendarItem item;
    item.id = uid;
    item.kind = kind;
    item.stamp = stamp;
    item.recurring = hasProperty(master, ICAL_RRULE_PROPERTY) || hasProperty(master, ICAL_RDATE_PROPERTY);
    icalcomponent* shown = master;
    // Set when the master itself shows an occurrence other than its start.
    std::optional<icaltimetype> moved;
    // Without DTSTART there is nothing to count occurrences from, so the master is shown as it
    // stands. masterStart is then a null time, which is harmless because it is used only with
    // moved, and moved is set only when occurs is true.
    const bool occurs = item.recurring && hasProperty(master, ICAL_DTSTART_PROPERTY);
    const icaltimetype masterStart = occurs ? icalcomponent_get_dtstart(master) : icaltime_null_time();
    if (occurs) {
        const auto occurrence = firstRemainingOccurrence(master, overrides);
        if (!occurrence) return std::nullopt;
        const auto overriding = overridesOf(overrides, *occurrence);
        // An override carries its own times, so moved stays unset and nothing is shifted.
        if (!overriding.empty()) {
            shown = overriding.front();
        } else if (unixTime(*occurrence) != unixTime(masterStart)) {
            moved = occurrence;
        }
    }
    item.title = summaryOf(shown);
    if (kind == CalendarEntityKind::event) {
        const icaltimetype start = moved ? *moved : icalcomponent_get_dtstart(shown);
        item.start = unixTime(start);
        if (!item.start) return std::nullopt;
        // A start with a date and no time of day marks an all-day event.
        item.allDay = start.is_date != 0;
        // Keeps end absent for an event with neither property. DURATION counts because libical
        // works the end out from it.
        if (hasProperty(shown, ICAL_DTEND_PROPERTY) || hasProperty(shown, ICAL_DURATION_PROPERTY)) {
            const icaltimetype end = icalcomponent_get_dtend(shown);
            // For a master from 09:00 to 10:00 on the 1st, shown for its occurrence on the 15th,
            // libical still gives an end on the 1st; movedWith gets the master's start, that end
            // and the occurrence to place it.
            item.end = unixTime(moved ? movedWith(masterStart, end, *moved) : end);
        }
    } else {
        // Either sign is enough, so an item can be completed without a completionDate, which comes
        // from the COMPLETED property alone.
        item.completed = icalcomponent_get_status(shown) == ICAL_STATUS_COMPLETED ||
                         hasProperty(shown, ICAL_COMPLETED_PROPERTY);
        if (icalproperty* completed = icalcomponent_get_first_property(shown, ICAL_COMPLETED_PROPERTY)) {
            item.completionDate = unixTime(icalproperty_get_completed(completed));
        }
        if (hasProperty(shown, ICAL_DUE_PROPERTY)) {
            const icaltimetype due = icalcomponent_get_due(shown);
            // The due moment is also read from the master, so it is moved along with the
            // occurrence just as an event's end is.
            item.due = unixTime(moved ? movedWith(masterStart, due, *moved) : due);
        }
    }
    return item;
}

}  // namespace corvelane::platform::ics
