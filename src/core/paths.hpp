#pragma once
// The program's folders. Both application-data folders are
// $XDG_DATA_HOME/com.vardoni.zelvoran (default ~/.local/share/com.vardoni.zelvoran).
//
// The folder holds the books and the password hashes: it is made 0700 and the files the
// program keeps there (database, its WAL and shared-memory files, logs) 0600, whatever the
// umask, so no other local account can read them.

#include <filesystem>
#include <system_error>

namespace tovanel {

inline constexpr const char* kAppIdentifier = "com.vardoni.zelvoran";

// The application-data folder, not created. Shell error when neither XDG_DATA_HOME
// nor HOME gives a base folder.
std::filesystem::path app_data_dir();

// The `logs` folder under the application-data folder, not created.
std::filesystem::path log_dir();

// The `temp` folder under the application-data folder, not created: files the program
// keeps only while it runs (previews too large for one answer).
std::filesystem::path temp_dir();

// Creates `dir` with its parents when missing and sets its own mode to 0700 (an existing
// folder of ours is narrowed too). Parents keep the modes they get.
std::error_code make_private_dir(const std::filesystem::path& dir);

// Creates `file` empty when missing, without following a symbolic link, and sets its
// mode to 0600. A missing parent folder is an error.
std::error_code make_private_file(const std::filesystem::path& file);

// Sets an existing file's mode to 0600; a missing file is no error.
std::error_code narrow_if_present(const std::filesystem::path& file);

}  // namespace tovanel
