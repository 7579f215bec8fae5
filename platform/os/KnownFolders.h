#pragma once
// The folders that the original platform asked the Windows shell for, as they
// are on Linux. Each one can be moved by an environment variable so that
// tests and the demo run inside a temporary folder (docs/platform-mapping.md).
#include <string>

namespace os {

enum class KnownFolder {
    AppData,          // per-user application data: $XDG_DATA_HOME or ~/.local/share
    CommonAppData,    // all-users application data: /var/lib
    Documents,        // per-user documents: $XDG_DOCUMENTS_DIR or ~/Documents
    CommonDocuments,  // all-users documents: /srv
};

// Variables that override the folders above, and the program's own folder.
inline constexpr const char* kEnvAppData = "SHOPBRIDGE_APPDATA";
inline constexpr const char* kEnvCommonAppData = "SHOPBRIDGE_COMMON_APPDATA";
inline constexpr const char* kEnvDocuments = "SHOPBRIDGE_DOCUMENTS";
inline constexpr const char* kEnvCommonDocuments = "SHOPBRIDGE_COMMON_DOCUMENTS";
inline constexpr const char* kEnvProgramDir = "SHOPBRIDGE_PROGRAM_DIR";

// The folder without a trailing "/". Like the shell's query with its create
// flag, a missing folder is created (with its parents); the result is empty
// when it neither exists nor can be created.
std::string KnownFolderPath(KnownFolder folder);

// For a program that runs for no user (the service): the per-user folders
// become the all-users ones (application data: CommonAppData; documents:
// CommonDocuments), unless their override variables are set. Its account's
// home is the data folder, where per-user folders have no place. Called
// first thing in main, before any thread exists (it sets the variables).
void UseAllUsersFolders();

// Full path of the running executable; empty when it cannot be read.
std::string ExecutablePath();
// Folder of the running executable (or $SHOPBRIDGE_PROGRAM_DIR), ending in "/".
std::string ProgramFolder();

// Creates a folder with any missing parent. True only when this call created
// it: false when it existed already or could not be created.
bool CreateFolder(const std::string& path);
bool FolderExists(const std::string& path);

}  // namespace os
