/*
 * Defines the database schema as numbered steps and applies one step at a time. The text of
 * version 1 is handed out for the caller to run, while versions 2 to 16 go through
 * applySchemaStep, which either executes a whole script or adds columns after testing for them.
 * Later steps alter and reference tables of earlier ones, so they must run in ascending order.
 * Nothing here inserts into schema_migrations or opens a transaction; both are left to the caller.
 */
#include "core/store/Schema.h"

#include "core/store/SQLiteDatabase.h"

namespace corvelane {

namespace {

// Every statement has "if not exists", so the script can run again on a database that already has
// these tables; an existing table keeps its columns as they are. In the unique key of tasks,
// SQLite treats nulls as distinct: many rows ('w1', 'local', null) fit side by side, but a second
// ('w1', 'local', '7') is refused. A row with deleted_at set is still a row and keeps its key
// occupied.
const char* const kVersion1 = R"SQL(
create table if not exists schema_migrations (
  version integer primary key,
  name text not null,
  applied_at text not null
);
create table if not exists workspaces (
  id text primary key,
  name text not null,
  region text not null default 'cn',
  created_at text not null,
  updated_at text not null,
  deleted_at text,
  revision integer not null default 0
);
create table if not exists tasks (
  id text primary key,
  workspace_id text not null references workspaces(id),
  title text not null,
  description text,
  status text not null default 'open',
  priority text,
  start_at text,
  scheduled_at text,
  due_at text,
  completed_at text,
  recurrence text,
  manual_order real,
  location text,
  source text not null default 'local',
  external_id text,
  source_ref text,
  source_message_id text,
  parent_id text,
  created_at text not null,
  updated_at text not null,
  deleted_at text,
  purged_at text,
  revision integer not null default 0,
  unique (workspace_id, source, external_id)
);
create table if not exists sync_outbox (
  id text primary key,
  workspace_id text not null references workspaces(id),
  entity_type text not null,
  entity_id text not null,
  operation text not null,
  payload_json text not null,
  status text not null default 'pending',
  created_at text not null,
  attempted_at text,
  error_message text
);
create index if not exists idx_tasks_workspace_status on tasks(workspace_id, status);
create index if not exists idx_tasks_workspace_scheduled on tasks(workspace_id, scheduled_at);
)SQL";

// The notes and write_audit tables are created without "if not exists", so a second run fails and
// the step must be applied once. The sync_state table does have it, because kSyncStateTableSQL
// creates the same table and may have run first. Whichever comes first decides the columns, so
// keep the two definitions alike.
const char* const kVersion2 = R"SQL(
create table notes (
  id text primary key,
  workspace_id text not null references workspaces(id),
  title text not null,
  body_markdown text not null default '',
  body_json text,
  kind text not null default 'manual',
  source text not null default 'local',
  external_id text,
  imported_path text,
  created_at text not null,
  updated_at text not null,
  deleted_at text,
  purged_at text,
  revision integer not null default 0,
  created_by_type text not null default 'user',
  created_via text,
  unique (workspace_id, source, external_id)
);
create index idx_notes_workspace_updated on notes(workspace_id, updated_at);
create table write_audit (
  id text primary key,
  workspace_id text not null references workspaces(id),
  entity_type text not null,
  entity_id text not null,
  operation text not null,
  actor text not null,
  payload_json text not null,
  created_at text not null
);
create table if not exists sync_state (
  workspace_id text primary key references workspaces(id),
  cursor text
);
)SQL";

// The entity_id, from_id and to_id columns have no foreign key, since the type column beside each
// says what kind of row is meant; SQLite therefore can't check that the target exists. The unique
// keys leave out deleted_at, so a tag 'work' marked deleted still blocks a new 'work' in the same
// workspace, and its row has to be reused. The same holds for a deleted link or tag assignment.
const char* const kVersion3 = R"SQL(
create table tags (
  id text primary key,
  workspace_id text not null references workspaces(id),
  name text not null,
  color text,
  created_at text not null,
  updated_at text not null,
  deleted_at text,
  revision integer not null default 0,
  unique (workspace_id, name)
);
create table entity_tags (
  id text primary key,
  workspace_id text not null references workspaces(id),
  entity_type text not null,
  entity_id text not null,
  tag_id text not null references tags(id),
  created_at text not null,
  deleted_at text,
  revision integer not null default 0,
  unique (workspace_id, entity_type, entity_id, tag_id)
);
create table links (
  id text primary key,
  workspace_id text not null references workspaces(id),
  from_type text not null,
  from_id text not null,
  to_type text not null,
  to_id text not null,
  relation_type text not null,
  created_at text not null,
  deleted_at text,
  revision integer not null default 0,
  unique (workspace_id, from_type, from_id, to_type, to_id, relation_type)
);
create index idx_tags_workspace on tags(workspace_id, deleted_at);
create index idx_entity_tags_entity on entity_tags(workspace_id, entity_type, entity_id, deleted_at);
create index idx_links_from on links(workspace_id, from_type, from_id);
create index idx_links_to on links(workspace_id, to_type, to_id);
create index idx_tasks_workspace_due on tasks(workspace_id, due_at);
)SQL";

// A task can appear once per note, but position is not unique, so rows can be renumbered one by
// one and share a position for a moment. The index ends in position so that one note's items can
// be read in order without a sort.
const char* const kVersion4 = R"SQL(
create table note_task_items (
  id text primary key,
  workspace_id text not null references workspaces(id),
  note_id text not null references notes(id),
  task_id text not null references tasks(id),
  position integer not null,
  title text not null,
  created_at text not null,
  updated_at text not null,
  unique (workspace_id, note_id, task_id)
);
create index idx_note_task_items_note on note_task_items(workspace_id, note_id, position);
)SQL";

// The primary key of smart_list_members gives a task one row per list, so it is either a member
// or, with excluded set, an exclusion, never both at once. The parent_id column has no foreign
// key, so SQLite accepts a parent that does not exist.
const char* const kVersion5 = R"SQL(
create table smart_lists (
  id text primary key,
  workspace_id text not null references workspaces(id),
  name text not null,
  filters_json text not null,
  operator text not null default 'and',
  pinned integer not null default 0,
  archived integer not null default 0,
  manual_order real not null default 0,
  parent_id text,
  created_at text not null,
  updated_at text not null
);
create index idx_smart_lists_workspace on smart_lists(workspace_id, archived, pinned, manual_order);
create table smart_list_members (
  smart_list_id text not null references smart_lists(id),
  task_id text not null references tasks(id),
  workspace_id text not null references workspaces(id),
  excluded integer not null default 0,
  primary key (smart_list_id, task_id)
);
)SQL";

// A message must have an external_id, so its unique key stops the same external message being
// stored twice in a workspace. For customers and attachments the column may be null, and rows
// without one don't clash. The customer_id of a message may be null too, which lets a message be
// stored before its customer is known; a non-null one refers to customers.
const char* const kVersion6 = R"SQL(
create table if not exists customers (
  id text primary key,
  workspace_id text not null references workspaces(id),
  display_name text not null,
  company text,
  phone text,
  email text,
  source text not null,
  external_id text,
  source_ref text,
  created_at text not null,
  updated_at text not null,
  deleted_at text,
  revision integer not null default 0,
  unique (workspace_id, source, external_id)
);
create table if not exists messages (
  id text primary key,
  workspace_id text not null references workspaces(id),
  customer_id text references customers(id),
  conversation_id text not null,
  source text not null,
  external_id text not null,
  sender_type text not null,
  sender_id text,
  body_text text,
  body_json text,
  sent_at text not null,
  imported_at text not null,
  deleted_at text,
  revision integer not null default 0,
  unique (workspace_id, source, external_id)
);
create table if not exists attachments (
  id text primary key,
  workspace_id text not null references workspaces(id),
  owner_type text not null,
  owner_id text not null,
  source text not null default 'local',
  external_id text,
  file_name text not null,
  mime_type text,
  local_path text,
  remote_url text,
  size_bytes integer,
  created_at text not null,
  updated_at text not null,
  deleted_at text,
  revision integer not null default 0,
  unique (workspace_id, source, external_id)
);
create index if not exists idx_messages_workspace_conversation on messages(workspace_id, conversation_id, sent_at);
create index if not exists idx_messages_customer_sent on messages(customer_id, sent_at);
)SQL";

// SQLite has no "if not exists" for adding a column, so a second run stops at the first statement
// although the rest would tolerate it. Notes have separate tables for members and exclusions, so
// unlike a task in smart_list_members, a note can have a row in both for one list. The
// source_task_title column is part of a key and defaults to an empty text because nulls would
// count as distinct and let duplicates in. With task_id as its primary key, task_quadrants holds
// one quadrant per task.
const char* const kVersion7 = R"SQL(
alter table smart_lists add column note_filters text;
create table if not exists smart_list_note_members (
  list_id text not null references smart_lists(id),
  note_id text not null references notes(id),
  manual_order real,
  created_at text not null,
  deleted_at text,
  primary key (list_id, note_id)
);
create table if not exists smart_list_note_exclusions (
  list_id text not null references smart_lists(id),
  note_id text not null references notes(id),
  created_at text not null,
  deleted_at text,
  primary key (list_id, note_id)
);
create table if not exists smart_list_atom_refs (
  list_id text not null references smart_lists(id),
  owner_type text not null,
  owner_id text not null,
  source_note_id text not null references notes(id),
  source_task_title text not null default '',
  created_at text not null,
  updated_at text,
  deleted_at text,
  primary key (list_id, owner_type, owner_id, source_note_id, source_task_title)
);
create table if not exists task_quadrants (
  task_id text primary key references tasks(id),
  workspace_id text not null references workspaces(id),
  quadrant text not null check (quadrant in ('q1', 'q2', 'q3', 'q4')),
  manual_order real,
  created_at text not null,
  updated_at text not null,
  deleted_at text,
  revision integer not null default 0
);
create index if not exists idx_smart_list_note_members_note on smart_list_note_members(note_id, deleted_at);
create index if not exists idx_smart_list_note_exclusions_note on smart_list_note_exclusions(note_id, deleted_at);
create index if not exists idx_smart_list_atom_refs_owner on smart_list_atom_refs(owner_type, owner_id, deleted_at);
create index if not exists idx_task_quadrants_workspace on task_quadrants(workspace_id, quadrant, deleted_at);
)SQL";

// Settings are keyed by name alone and so are shared by all workspaces, and token_hash is unique
// across workspaces as well. In gateway_operations the key over workspace, actor and request_id
// refuses a second row for a repeated request, while two actors may use the same request_id. The
// conversation_name column is added by step 15, which needs this table.
const char* const kVersion11 = R"SQL(
create table if not exists app_settings (
  key text primary key,
  value_json text not null,
  updated_at text not null
);
create table if not exists gateway_credentials (
  id text primary key,
  workspace_id text not null references workspaces(id),
  transport text not null,
  name text not null,
  token_hash text not null unique,
  status text not null default 'active',
  created_at text not null,
  last_used_at text,
  revoked_at text
);
create table if not exists gateway_operations (
  id text primary key,
  workspace_id text not null references workspaces(id),
  actor_id text not null,
  transport text not null,
  tool text not null,
  entity_type text not null,
  entity_id text,
  status text not null,
  summary text not null,
  payload_json text not null,
  scopes_json text not null,
  request_id text not null,
  created_at text not null,
  decided_at text,
  applied_at text,
  error_code text,
  error_message text,
  unique (workspace_id, actor_id, request_id)
);
create index if not exists idx_gateway_operations_workspace_time on gateway_operations(workspace_id, created_at desc);
)SQL";

// The task_id of a history event has no foreign key, so events can stay after their task row is
// gone. In source_identity_map one source key leads to one entity, but an entity may have several
// keys. A sync_runs row needs finished_at from the start, so a run can't be inserted with its end
// left open.
const char* const kVersion16 = R"SQL(
create table if not exists task_history_events (
  id text primary key,
  workspace_id text not null references workspaces(id),
  task_id text not null,
  event_type text not null,
  field_name text,
  old_value_json text,
  new_value_json text,
  actor_type text not null default 'local_user',
  source text not null default 'local',
  task_revision integer,
  created_at text not null,
  metadata_json text
);
create table if not exists source_identity_map (
  id text primary key,
  workspace_id text not null references workspaces(id),
  entity_type text not null,
  entity_id text not null,
  source text not null,
  source_key text not null,
  source_path text,
  source_line integer,
  raw_hash text,
  created_at text not null,
  updated_at text not null,
  unique (workspace_id, source, source_key)
);
create table if not exists sync_runs (
  id text primary key,
  workspace_id text not null references workspaces(id),
  action text not null,
  status text not null,
  item_count integer not null default 0,
  remote_cursor text,
  message text,
  error_message text,
  started_at text not null,
  finished_at text not null
);
create index if not exists idx_task_history_task_time on task_history_events(workspace_id, task_id, created_at desc);
create index if not exists idx_sync_runs_workspace_finished on sync_runs(workspace_id, finished_at);
)SQL";

// Counts matching rows of the table's column list, which gives 1 or 0; a table that does not exist
// has no rows and so gives false. Both names are pasted into the SQL as they are, so pass fixed
// names without quotes, as the callers here do.
bool hasColumn(SQLiteDatabase& database, const std::string& table, const std::string& column) {
    return database.int64("select count(*) from pragma_table_info('" + table + "') where name='" + column +
                          "';") == 1;
}

// Makes a column step repeatable. The tested column stands for the whole script: if it is there,
// nothing runs, so every column in the script must have been added together with it. If the table
// itself is missing, the test is false and SQLite rejects the alter.
void addColumnsUnlessPresent(SQLiteDatabase& database, const std::string& table, const std::string& testedColumn,
                             const std::string& alterScript) {
    if (!hasColumn(database, table, testedColumn)) database.execute(alterScript);
}

}  // namespace

// The alias table records, per graph table, ids that lost a natural-key
// clash to another row's id, so that later changes naming the loser land on
// the winner. It is bookkeeping of the sync side, never synced itself.
const char* const kSyncStateTableSQL =
    "create table if not exists sync_state (workspace_id text primary key references workspaces(id), cursor text);"
    "create table if not exists sync_id_aliases (table_name text not null, loser_id text not null, "
    "winner_id text not null, workspace_id text not null, primary key (table_name, loser_id));";

// Lists versions in ascending order without gaps. The list is built on the first call and lives
// until the program ends, so the reference stays valid. A new version needs an entry here and a
// case in applySchemaStep.
const std::vector<KnownMigration>& knownMigrations() {
    static const std::vector<KnownMigration> list = {
        {1, "ios_v1_local_task_subset"},
        {2, "native_notes_and_write_audit"},
        {3, "native_tags_and_links"},
        {4, "native_note_task_items"},
        {5, "native_smart_lists"},
        {6, "native_external_records"},
        {7, "native_react_ui_parity"},
        {8, "native_smart_list_react_fields"},
        {9, "native_md_calendar_events"},
        {10, "native_smart_list_member_order"},
        {11, "native_local_tool_gateway"},
        {12, "smart_list_color_priority"},
        {13, "sync_server_seq"},
        {14, "task_location"},
        {15, "gateway_conversation_name"},
        {16, "native_task_history"},
    };
    return list;
}

// Version 1 is handed out as text because applySchemaStep has no case for it.
const std::string& schemaVersion1Script() {
    static const std::string script = kVersion1;
    return script;
}

// Applies exactly the given version and none before it. To go from version 5 to 8, the caller
// passes 6, 7 and 8 in turn.
void applySchemaStep(SQLiteDatabase& database, std::int64_t version) {
    switch (version) {
        case 2: database.execute(kVersion2); break;
        case 3: database.execute(kVersion3); break;
        case 4: database.execute(kVersion4); break;
        case 5: database.execute(kVersion5); break;
        case 6: database.execute(kVersion6); break;
        case 7: database.execute(kVersion7); break;
        case 8:
            addColumnsUnlessPresent(database, "smart_lists", "icon_key", "alter table smart_lists add column icon_key text;");
            break;
        // Three columns hang on one test. They have no default, so tasks already stored read null
        // in all of them.
        case 9:
            addColumnsUnlessPresent(database, "tasks", "reminder_enabled",
                                    "alter table tasks add column reminder_enabled integer;"
                                    "alter table tasks add column reminder_anchor text;"
                                    "alter table tasks add column reminder_offset_minutes text;");
            break;
        // Both columns stay nullable: SQLite refuses to add a "not null" column without a default,
        // and existing members have no creation time to fill in.
        case 10:
            addColumnsUnlessPresent(database, "smart_list_members", "manual_order",
                                    "alter table smart_list_members add column manual_order real;"
                                    "alter table smart_list_members add column created_at text;");
            break;
        case 11: database.execute(kVersion11); break;
        case 12:
            addColumnsUnlessPresent(database, "smart_lists", "color",
                                    "alter table smart_lists add column color text;"
                                    "alter table smart_lists add column color_priority integer;");
            break;
        case 13:
            // Each table is tested on its own, so if tasks already has server_seq and notes does
            // not, only notes is altered.
            for (const char* table : {"tasks", "notes"}) {
                std::string name = table;
                addColumnsUnlessPresent(database, name, "server_seq",
                                        "alter table " + name + " add column server_seq integer;");
            }
            break;
        // The version 1 script already gives tasks a location, so this adds the column only to a
        // tasks table created without it.
        case 14:
            addColumnsUnlessPresent(database, "tasks", "location", "alter table tasks add column location text;");
            break;
        case 15:
            addColumnsUnlessPresent(database, "gateway_operations", "conversation_name",
                                    "alter table gateway_operations add column conversation_name text;");
            break;
        case 16: database.execute(kVersion16); break;
        // Version 1 and unknown numbers pass without an error, so a listed version with no case
        // here would change nothing and go unnoticed.
        default: break;
    }
}

}  // namespace corvelane
