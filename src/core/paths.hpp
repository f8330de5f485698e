#pragma once
// The program's folders. Both application-data folders are
// $XDG_DATA_HOME/com.vardoni.zelvoran (default ~/.local/share/com.vardoni.zelvoran).

#include <filesystem>

namespace tovanel {

inline constexpr const char* kAppIdentifier = "com.vardoni.zelvoran";

// The application-data folder, not created. Shell error when neither XDG_DATA_HOME
// nor HOME gives a base folder.
std::filesystem::path app_data_dir();

// The `logs` folder under the application-data folder, not created.
std::filesystem::path log_dir();

}  // namespace tovanel
