// Finds the database of the older desktop version for the running channel:
// an ordered list of candidate files under one support folder (normally the
// data folder), of which the first that is really a SQLite database holding
// the tables `tasks` and `notes` is the answer.
//
// Candidates, without repeats: the channel file (by the bundle identifier:
// ".internal" anywhere gives "Corvelane Internal/corvelane-internal.sqlite3",
// else ".dev" gives "Corvelane Dev/corvelane-dev.sqlite3", else, also with no
// identifier, "Corvelane/corvelane.sqlite3"); then its backups in the same
// folder (names beginning "<channel file>.pre-electron-" with the extension
// exactly "bak"), names sorting last first; then four fixed paths.
//
// No state; any thread. Nothing here creates or changes a file: candidates
// are opened read-only and closed before the test returns. Every failure
// makes that candidate fail and the search moves on.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvelane::LegacyDatabaseDiscovery {

// Absent support folder: the data folder (not created). Absent when nothing
// passes the file test.
std::optional<std::filesystem::path> discover(const std::optional<std::filesystem::path>& supportDirectory,
                                              const std::optional<std::string>& bundleIdentifier);

std::vector<std::filesystem::path> candidates(const std::filesystem::path& supportDirectory,
                                              const std::optional<std::string>& bundleIdentifier);

// The file begins with "SQLite format 3" and its schema has the tables
// `tasks` and `notes`.
bool looksLikeLegacyDatabase(const std::filesystem::path& file);

}  // namespace corvelane::LegacyDatabaseDiscovery
