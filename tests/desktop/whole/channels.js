// Every channel name the web interface may send, by who answers it, written
// out here rather than read from the program, so a name the program forgot
// shows up. Names that end the window or wait for a person are left out of
// the run (`waitsOrEnds`).

// The database channels, in their matching order.
export const database = [
  'initialize_local_database', 'get_database_status', 'get_schema_migrations', 'load_database_snapshot',
  'list_database_tasks', 'list_database_archived_tasks', 'list_database_notes', 'load_note_body',
  'search_notes', 'list_database_archived_notes', 'list_database_customers', 'list_database_messages',
  'list_database_entity_tags', 'list_database_tags', 'list_database_note_links',
  'list_database_note_entity_tags', 'list_database_note_atom_refs', 'list_database_links',
  'list_database_smart_lists', 'list_database_smart_list_members', 'list_database_all_smart_list_members',
  'list_database_all_smart_list_exclusions', 'list_database_smart_lists_for_task',
  'list_database_task_history', 'list_database_source_identity_map', 'list_database_sync_runs',
  'list_database_task_quadrants', 'list_database_all_smart_list_note_members',
  'list_database_all_smart_list_note_exclusions', 'list_database_all_smart_list_atom_refs',
  'list_database_backlinks', 'replace_note_smart_list_atom_refs', 'create_database_task',
  'create_database_task_from_message', 'update_database_task', 'update_database_tasks',
  'archive_database_task', 'restore_database_task', 'purge_database_task', 'create_database_customer',
  'update_database_customer', 'archive_database_customer', 'create_database_message',
  'archive_database_message', 'create_database_note', 'update_database_note', 'archive_database_note',
  'restore_database_note', 'purge_database_note', 'save_database_note_graph',
  'save_database_note_graph_patch', 'save_database_task_note', 'save_note_image_attachment',
  'reset_local_database', 'create_database_tag', 'rename_database_tag', 'tag_database_entity',
  'remove_database_entity_tag', 'link_database_task_customer', 'link_database_note_task',
  'link_database_note_customer', 'link_database_message_note', 'link_database_notes', 'unlink_database_link',
  'set_database_task_quadrant', 'remove_database_task_quadrant', 'create_database_smart_list',
  'update_database_smart_list', 'archive_database_smart_list', 'add_database_smart_list_member',
  'remove_database_smart_list_member', 'add_database_smart_list_exclusion',
  'remove_database_smart_list_exclusion', 'add_database_smart_list_note_member',
  'remove_database_smart_list_note_member', 'add_database_smart_list_note_exclusion',
  'remove_database_smart_list_note_exclusion', 'list_database_sync_outbox', 'list_database_sync_cursors',
  'build_database_pending_sync_batch', 'mark_database_sync_outbox_pushed',
  'mark_database_sync_outbox_failed', 'retry_database_sync_outbox', 'resolve_stale_base_rejection',
  'record_database_sync_run', 'apply_database_remote_sync_changes', 'commit_import_rows_to_database',
  'commit_migration_bundle_to_database', 'detect_legacy_database', 'commit_legacy_database_import',
  'purge_database_archived_content', 'purge_database_ics_projection', 'read_text_file_for_import',
  'read_markdown_directory_for_import', 'read_migration_bundle_for_import',
  'preview_database_markdown_export', 'write_markdown_export_to_directory',
  'write_database_markdown_export_to_directory', 'get_database_app_setting', 'get_database_app_settings',
  'save_database_app_setting',
];

// The URL fetch, a task channel of its own.
export const fetchChannels = ['fetch_url'];

// Main-thread channels: windows, quick capture, the menu bar, and the two
// calendar channels (answered as tasks before the main-thread table).
export const mainThread = [
  'open_apple_privacy_settings', 'open_quick_capture_window', 'prepare_quick_capture_window',
  'close_quick_capture_window', 'minimize_quick_capture_window', 'refresh_menu_bar_tray',
  'sync_apple_sources', 'writeback_apple_task',
];
export const windowCommands = [
  'window:setAlwaysOnTop', 'window:isAlwaysOnTop', 'window:startDragging', 'window:stopDragging',
  'window:canRegisterShortcut', 'window:registerShortcut', 'window:unregisterShortcut', 'window:hide',
  'window:minimize', 'window:close', 'window:focus', 'window:show',
];
export const gateway = [
  'get_local_gateway_settings', 'save_local_gateway_settings', 'create_local_gateway_credential',
  'list_local_gateway_credentials', 'revoke_local_gateway_credential', 'list_local_gateway_operations',
  'decide_local_gateway_operation', 'invoke_local_gateway_tool',
];
export const dialogsAndUpdates = [
  'openPath', 'confirm', 'notify', 'get_app_update_info', 'check_app_update', 'set_app_update_settings',
];
export const printing = [
  'print_preview', 'print', 'export-pdf', 'saveFile',
];
export const events = ['app_event'];

export const waitsOrEnds = new Set([
  'reset_local_database', 'window:hide', 'window:minimize', 'window:close', 'openPath', 'confirm', 'saveFile',
  'print', 'export-pdf',
]);

export const all = [
  ...database, ...fetchChannels, ...mainThread, ...windowCommands, ...gateway, ...dialogsAndUpdates, ...printing,
  ...events,
];
