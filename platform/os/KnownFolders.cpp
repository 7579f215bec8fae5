/*
 * Finds the data and document folders and the program's own folder, letting environment variables
 * override the defaults. UseAllUsersFolders works only through that environment: it points the
 * per-user variables at the shared folders, so it must run before KnownFolderPath is asked for
 * them. Since it changes the environment of the whole process, it belongs before other threads
 * start reading it.
 */
#include "platform/os/KnownFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace os {

namespace {

// An unset variable and an empty one are treated alike.
std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string HomeFolder() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    // Without HOME the user database is asked. pw_dir points into buf, so it is copied into the
    // returned string before buf is gone; result stays null when the user has no entry.
    std::vector<char> buf(16384);
    passwd pw{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return {};
}

// A lone "/" is kept, as removing it would leave no path.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string DefaultPath(KnownFolder folder) {
    switch (folder) {
        case KnownFolder::AppData: {
            std::string xdg = Env("XDG_DATA_HOME");
            if (!xdg.empty()) return xdg;
            std::string home = HomeFolder();
            // With no home known the result is empty, not a path hanging from the root.
            return home.empty() ? std::string() : home + "/.local/share";
        }
        case KnownFolder::CommonAppData:
            return "/var/lib";
        case KnownFolder::Documents: {
            std::string xdg = Env("XDG_DOCUMENTS_DIR");
            if (!xdg.empty()) return xdg;
            std::string home = HomeFolder();
            return home.empty() ? std::string() : home + "/Documents";
        }
        case KnownFolder::CommonDocuments:
            return "/srv";
    }
    return {};
}

const char* OverrideVariable(KnownFolder folder) {
    switch (folder) {
        case KnownFolder::AppData: return kEnvAppData;
        case KnownFolder::CommonAppData: return kEnvCommonAppData;
        case KnownFolder::Documents: return kEnvDocuments;
        case KnownFolder::CommonDocuments: return kEnvCommonDocuments;
    }
    return "";
}

}  // namespace

std::string KnownFolderPath(KnownFolder folder) {
    std::string path = Env(OverrideVariable(folder));
    if (path.empty()) path = DefaultPath(folder);
    if (path.empty()) return {};
    path = WithoutTrailingSlash(path);
    if (!FolderExists(path)) {
        CreateFolder(path);
        // Looks again instead of using CreateFolder's result: a folder that another process made
        // in between is just as good.
        if (!FolderExists(path)) return {};
    }
    return path;
}

void UseAllUsersFolders() {
    const std::pair<const char*, KnownFolder> pairs[] = {{kEnvAppData, KnownFolder::CommonAppData},
                                                         {kEnvDocuments, KnownFolder::CommonDocuments}};
    for (const auto& [variable, common] : pairs) {
        // A variable already set wins, so a second call changes nothing.
        if (!Env(variable).empty()) continue;
        // The all-users folder as it is named, without creating it here.
        std::string path = Env(OverrideVariable(common));
        if (path.empty()) path = DefaultPath(common);
        path = WithoutTrailingSlash(path);
        if (!path.empty()) ::setenv(variable, path.c_str(), 1);
    }
}

std::string ExecutablePath() {
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

std::string ProgramFolder() {
    std::string dir = Env(kEnvProgramDir);
    if (dir.empty()) {
        std::string exe = ExecutablePath();
        if (exe.empty()) return {};
        dir = fs::path(exe).parent_path().string();
    }
    dir = WithoutTrailingSlash(dir);
    // Exactly one slash ends the result, ready for a file name: "/opt/app//" becomes "/opt/app/",
    // and "/" stays.
    if (dir != "/") dir += '/';
    return dir;
}

bool CreateFolder(const std::string& path) {
    if (path.empty()) return false;
    std::error_code ec;
    // True only if this call created a folder; one that already existed gives false, as a failure
    // does.
    return fs::create_directories(path, ec) && !ec;
}

bool FolderExists(const std::string& path) {
    // stat follows symbolic links, so a link to a folder counts as one.
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace os
