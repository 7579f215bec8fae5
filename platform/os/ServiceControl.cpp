/*
 * Installs, runs, pauses and queries background services through one of two managers: one drives
 * systemctl, the other keeps definition and pid files in a folder and signals processes itself.
 * CreateServiceManager picks between them. The systemd manager sends its commands through
 * Systemctl, which turns a failed exit into an exception when asked. The pid-file manager rests on
 * RunningPid, which accepts a stored pid only while that process runs the executable named in the
 * definition, so the definition has to outlive the process. In both, a paused service is a running
 * one whose mark file exists.
 */
#include "platform/os/ServiceControl.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Pause and Continue send these numbers, by kill here and as digits to systemctl, so a platform
// that numbers the signals differently must not compile.
static_assert(os::kPauseSignal == SIGUSR1 && os::kContinueSignal == SIGUSR2);

#include "platform/os/KnownFolders.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/IniFile.h"
#include "platform/rtl/Number.h"
#include "platform/rtl/Strings.h"

// Passed on by RunCommand so that commands inherit this process's environment; POSIX leaves its
// declaration to the program.
extern char** environ;

namespace fs = std::filesystem;

namespace os {

namespace {

// "shop" becomes "shop.service", both as the systemd unit and as the pid-file manager's definition
// file.
std::string Unit(const std::string& name) { return name + ".service"; }

// The pointers refer to the strings inside args, so args must outlive the result and stay
// unmodified; the closing null is what exec takes as the end of the list.
std::vector<char*> ArgvPointers(std::vector<std::string>& args) {
    std::vector<char*> out;
    out.reserve(args.size() + 1);
    for (auto& a : args) out.push_back(a.data());
    out.push_back(nullptr);
    return out;
}

// An exclusive lock on a file, held while it lives: flock, so that it
// keeps apart the threads of one process (each opens the file anew) as
// well as other processes. A file that cannot be opened locks nothing.
class FileLock {
public:
    // Close-on-exec matters here: a flock belongs to the open file, which fork shares, so a
    // service that inherited the descriptor would hold the lock for as long as it ran.
    explicit FileLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ < 0) return;
        // A signal may interrupt the wait for the lock; it is then taken up again.
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
    ~FileLock() {
        if (fd_ >= 0) ::close(fd_);  // the lock goes with the descriptor
    }
    // A copy would close the same descriptor a second time, and with it perhaps an unrelated file
    // that had since got the number.
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

// Writes a file through a temporary file in the same folder and a rename, so
// that a reader never sees half of it.
void WriteFileAtomically(const std::string& path, const std::string& text, mode_t mode) {
    // The pid in the name keeps two processes that write the same file from sharing one temporary.
    const std::string tmp = path + ".tmp" + std::to_string(getpid());
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out << text;
        // Closed before the check, because a full disk may only show when the buffered text is
        // flushed.
        out.close();
        if (!out) {
            std::error_code ec;
            fs::remove(tmp, ec);
            throw rtl::Exception("No se puede escribir " + path);
        }
    }
    ::chmod(tmp.c_str(), mode);
    // The mode is set before the rename, so the file appears under its final name with its
    // permissions in place.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        // Kept now, since the removal below may change errno before the message is built.
        const int err = errno;
        std::error_code ec;
        fs::remove(tmp, ec);
        throw rtl::Exception("No se puede escribir " + path + ": " + std::strerror(err));
    }
}

// Reads to the end of the stream rather than asking for a size, which files under /proc report as
// 0. A file that cannot be opened gives an empty string.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Quotes a word of a unit file's command line when it needs it.
std::string UnitWord(const std::string& word) {
    std::string escaped;
    // An empty word has to be written as "" or it would vanish from the command line and shift the
    // arguments after it.
    bool quote = word.empty();
    for (char c : word) {
        // systemd expands "%" specifiers in unit files, so a literal one is doubled; that alone
        // needs no quotes: 50% becomes 50%%.
        if (c == '%') {
            escaped += "%%";
            continue;
        }
        if (c == '"' || c == '\\') escaped += '\\';
        if (c == ' ' || c == '\t' || c == '"' || c == '\'' || c == '\\' || c == ';') quote = true;
        escaped += c;
    }
    // For example, the word a "b" becomes "a \"b\"", while /usr/bin/x stays as it is.
    return quote ? "\"" + escaped + "\"" : escaped;
}

// "Key=Value" lines of systemctl show.
std::string ShowValue(const std::string& output, const std::string& key) {
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The "=" is part of the comparison, so that a key does not match a longer one that starts
        // with it.
        if (line.compare(0, key.size() + 1, key + "=") == 0) return line.substr(key.size() + 1);
    }
    return {};
}

// Reads the /proc link to the program file; empty when the process is gone or the link may not be
// read.
std::string ExeOfProcess(pid_t pid) {
    std::error_code ec;
    std::string exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
    if (ec) return {};
    // Linux adds this suffix once the program file is removed or replaced. Without cutting it off,
    // a service whose executable was updated while it ran would no longer be recognised.
    const std::string deleted = " (deleted)";
    if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
        exe.erase(exe.size() - deleted.size());
    return exe;
}

// Resolves symbolic links and relative parts so that two spellings of one file compare equal; a
// path that cannot be resolved is compared as given.
std::string Canonical(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::canonical(path, ec);
    return ec ? path : p.string();
}

// A process that is neither gone nor a zombie.
bool ProcessAlive(pid_t pid) {
    if (pid <= 0) return false;
    // Signal 0 delivers nothing and only checks that the process exists. EPERM means it does exist
    // but belongs to another user.
    if (::kill(pid, 0) != 0 && errno != EPERM) return false;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    // The line reads "pid (name) state ...", and the name may itself hold spaces and parentheses.
    // In "42 (a) b) S 1" only the last ")" leads to the state, two characters further on.
    const size_t close = text.rfind(')');
    if (close != std::string::npos && close + 2 < text.size()) {
        const char state = text[close + 2];
        // A zombie still answers signal 0; counted as alive, it would keep Stop waiting until its
        // time limit.
        if (state == 'Z' || state == 'X') return false;
    }
    return true;
}

// Whether pid runs `executable` (compared by canonical path). When the
// process's executable link cannot be read (another user's process), its
// first argument is compared instead.
bool ProcessRuns(pid_t pid, const std::string& executable) {
    if (!ProcessAlive(pid)) return false;
    const std::string want = Canonical(executable);
    const std::string exe = ExeOfProcess(pid);
    if (!exe.empty()) return Canonical(exe) == want;
    std::string cmdline = ReadWholeFile("/proc/" + std::to_string(pid) + "/cmdline");
    // The arguments in cmdline are separated by NUL bytes, so the first one ends at the first NUL.
    const std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
    return !argv0.empty() && Canonical(argv0) == want;
}

}  // namespace

// ---------------------------------------------------------------------------

CommandResult RunCommand(const std::vector<std::string>& argv) {
    // Runs argv with no shell in between and collects both its output streams until they close.
    // When the command cannot be launched, exitCode keeps its initial value and errors holds the
    // reason, if the launch itself gave one.
    CommandResult result;
    if (argv.empty()) return result;
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    if (::pipe2(err, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The copies made as 1 and 2 survive exec, while the pipe's own descriptors are close-on-exec
    // and vanish from the command.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // posix_spawnp wants writable char pointers, so they point into a copy.
    std::vector<std::string> args = argv;
    auto ptrs = ArgvPointers(args);
    pid_t pid = 0;
    // Searches PATH for the program, and returns the error number instead of setting errno.
    const int rc = posix_spawnp(&pid, ptrs[0], &actions, nullptr, ptrs.data(), environ);
    // The write ends are closed here right after the launch: while this process held one open, the
    // reads below would never reach end of file.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (rc != 0) {
        ::close(out[0]);
        ::close(err[0]);
        result.errors = std::strerror(rc);
        return result;
    }
    // Both pipes are watched together. Reading one to its end first could block for good if the
    // command filled the other and waited for room.
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.output, &result.errors};
    int open = 2;
    char buf[4096];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up can come without POLLIN; the read is still needed to take what is left or
            // to see the end of file.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                // poll skips negative descriptors, so the finished stream drops out while the
                // other goes on.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with status 3 gives 3; a command ended by a signal gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// --------------------------------------------------------------- systemd ---

SystemdServiceManager::SystemdServiceManager(CommandRunner& runner, std::string unitFolder,
                                             std::string runtimeFolder)
    : runner_(runner), unitFolder_(std::move(unitFolder)), runtimeFolder_(std::move(runtimeFolder)) {}

std::string SystemdServiceManager::UnitPath(const std::string& name) const {
    return (fs::path(unitFolder_) / Unit(name)).string();
}

// Builds the unit file's text. A display name "Shop" with the description "Sync" gives
// "Description=Shop - Sync"; without a description the dash is left out too.
std::string SystemdServiceManager::UnitText(const ServiceDefinition& d) {
    std::string exec = UnitWord(d.executable);
    for (const auto& a : d.arguments) exec += " " + UnitWord(a);
    std::string text;
    text += "# " + d.displayName + "\n";
    text += "[Unit]\n";
    text += "Description=" + d.displayName + (d.description.empty() ? "" : " - " + d.description) + "\n";
    text += "After=network-online.target\n";
    text += "Wants=network-online.target\n\n";
    text += "[Service]\n";
    // With this type systemd counts the service as started once its process is launched, without
    // waiting for a sign of readiness.
    text += "Type=simple\n";
    text += "ExecStart=" + exec + "\n";
    // Without a User line systemd runs a system service as root.
    if (!d.user.empty()) text += "User=" + d.user + "\n";
    text += "\n[Install]\n";
    text += "WantedBy=multi-user.target\n";
    return text;
}

// Queries pass mustSucceed as false and judge the exit code themselves; actions pass true, so that
// a failure reaches the caller as an exception with systemctl's own words.
CommandResult SystemdServiceManager::Systemctl(const std::vector<std::string>& args, bool mustSucceed) {
    std::vector<std::string> argv{"systemctl"};
    argv.insert(argv.end(), args.begin(), args.end());
    CommandResult r = runner_.Run(argv);
    if (mustSucceed && r.exitCode != 0) {
        std::string cmd;
        for (const auto& a : argv) cmd += (cmd.empty() ? "" : " ") + a;
        // Standard error carries the reason as a rule; the normal output serves when it is empty.
        std::string why = r.errors.empty() ? r.output : r.errors;
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
        throw rtl::Exception("Error en \"" + cmd + "\": " + why);
    }
    return r;
}

// Writes or replaces the unit and enables it for the next boot, but does not start it.
void SystemdServiceManager::Install(const ServiceDefinition& definition) {
    if (definition.name.empty() || definition.executable.empty())
        throw rtl::Exception("Definición de servicio incompleta");
    WriteFileAtomically(UnitPath(definition.name), UnitText(definition), 0644);
    // The reload comes before enable, so that systemd knows the unit file just written.
    Systemctl({"daemon-reload"}, true);
    Systemctl({"enable", Unit(definition.name)}, true);
}

// Step reports each action after it has succeeded. An exception ends the sequence there, leaving
// the later actions undone.
void SystemdServiceManager::Uninstall(const std::string& name) {
    if (!fs::exists(UnitPath(name))) throw rtl::Exception("El servicio " + name + " no está instalado");
    // Stopped while systemd still knows the unit: once the file is gone the
    // process would run on with nothing left to stop it by.
    Systemctl({"stop", Unit(name)}, true);
    Step("Servicio detenido (systemctl stop " + Unit(name) + ")");
    // Disabled while the unit file still exists, because its [Install] section names the links to
    // remove.
    Systemctl({"disable", Unit(name)}, true);
    Step("Servicio deshabilitado (systemctl disable " + Unit(name) + ")");
    std::error_code ec;
    fs::remove(UnitPath(name), ec);
    if (ec) throw rtl::Exception("No se puede eliminar " + UnitPath(name) + ": " + ec.message());
    Step("Unidad eliminada: " + UnitPath(name));
    // Makes systemd drop the definition it still holds in memory.
    Systemctl({"daemon-reload"}, true);
    Step("Unidades de systemd leídas de nuevo (systemctl daemon-reload)");
}

// systemctl accepts starting a unit that already runs, so this start does not fail then, unlike
// the pid-file manager's.
void SystemdServiceManager::Start(const std::string& name) { Systemctl({"start", Unit(name)}, true); }
void SystemdServiceManager::Stop(const std::string& name) { Systemctl({"stop", Unit(name)}, true); }
void SystemdServiceManager::Restart(const std::string& name) { Systemctl({"restart", Unit(name)}, true); }

// Being noexcept, it answers NotInstalled when the state cannot be found out at all.
ServiceState SystemdServiceManager::QueryState(const std::string& name) noexcept {
    try {
        CommandResult r = Systemctl({"show", Unit(name), "--property=LoadState,ActiveState,SubState"}, false);
        if (r.exitCode != 0) return ServiceState::NotInstalled;
        const std::string load = ShowValue(r.output, "LoadState");
        // systemctl show also succeeds for a unit it does not know, so the load state decides
        // whether the service is installed.
        if (load.empty() || load == "not-found" || load == "error" || load == "bad-setting")
            return ServiceState::NotInstalled;
        const std::string active = ShowValue(r.output, "ActiveState");
        if (active == "active" || active == "reloading") {
            std::error_code ec;
            // systemd has no paused state; an active unit counts as paused while its mark exists.
            return fs::exists(PausedMarkPath(name), ec) ? ServiceState::Paused : ServiceState::Running;
        }
        if (active == "activating") return ServiceState::StartPending;
        if (active == "deactivating") return ServiceState::StopPending;
        // Whatever remains, such as "inactive" and "failed", counts as stopped.
        return ServiceState::Stopped;
    } catch (...) {
        return ServiceState::NotInstalled;
    }
}

std::string SystemdServiceManager::ExecutablePath(const std::string& name) noexcept {
    try {
        CommandResult r = Systemctl({"show", Unit(name), "--property=LoadState,ExecStart"}, false);
        if (r.exitCode != 0 || ShowValue(r.output, "LoadState") != "loaded") return {};
        // "{ path=/usr/bin/x ; argv[]=/usr/bin/x --a ; ignore_errors=no ; ... }"
        const std::string exec = ShowValue(r.output, "ExecStart");
        const size_t at = exec.find("path=");
        if (at == std::string::npos) return {};
        const size_t end = exec.find(" ;", at);
        // In "{ path=/usr/bin/x ; ..." the key is at 2 and " ;" at 17, so 17 - 2 - 5 = 10
        // characters are taken from position 7: "/usr/bin/x".
        return exec.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
    } catch (...) {
        return {};
    }
}

// Only sends the signal and does not wait: QueryState answers Paused once ReportPaused has made
// the mark. The service must handle both signals, whose default action ends a process.
void SystemdServiceManager::Pause(const std::string& name) {
    // Limited to the main process, so that helpers the service has launched are not hit by the
    // signal.
    Systemctl({"kill", "--kill-whom=main", "--signal=" + std::to_string(kPauseSignal), Unit(name)}, true);
}

void SystemdServiceManager::Continue(const std::string& name) {
    Systemctl({"kill", "--kill-whom=main", "--signal=" + std::to_string(kContinueSignal), Unit(name)}, true);
}

// With the runtime folder "/run", the mark of "shop" is "/run/shop/paused".
std::string SystemdServiceManager::PausedMarkPath(const std::string& name) const {
    return (fs::path(runtimeFolder_) / name / "paused").string();
}

namespace {

// The mark of a pause: an empty file, there while the service is paused.
void MarkPaused(const std::string& path, bool paused) noexcept {
    std::error_code ec;
    if (!paused) {
        // Removing a mark that is not there is no error, so a repeated continue does no harm.
        fs::remove(path, ec);
        return;
    }
    // O_NOFOLLOW refuses a symbolic link in the mark's place instead of creating a file wherever
    // it points. An existing mark is simply opened and left as it is.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) ::close(fd);
}

}  // namespace

void SystemdServiceManager::ReportPaused(const std::string& name, bool paused) noexcept {
    MarkPaused(PausedMarkPath(name), paused);
}

// -------------------------------------------------------------- pid file ---

PidFileServiceManager::PidFileServiceManager(std::string folder) : folder_(std::move(folder)) {}

// The definition is an INI file; its existence is what makes a service count as installed.
std::string PidFileServiceManager::DefinitionPath(const std::string& name) const {
    return (fs::path(folder_) / Unit(name)).string();
}

std::string PidFileServiceManager::LockPath(const std::string& name) const {
    return (fs::path(folder_) / (name + ".lock")).string();
}

std::string PidFileServiceManager::PidFilePath(const std::string& name) const {
    return (fs::path(folder_) / (name + ".pid")).string();
}

// Stores what Start needs later. The definition's user is not written: Start launches the service
// under the caller's own account.
void PidFileServiceManager::Install(const ServiceDefinition& d) {
    if (d.name.empty() || d.executable.empty()) throw rtl::Exception("Definición de servicio incompleta");
    CreateFolder(folder_);
    if (!FolderExists(folder_)) throw rtl::Exception("No se puede crear la carpeta " + folder_);
    std::string text = "[Service]\n";
    text += "DisplayName=" + d.displayName + "\n";
    text += "Description=" + d.description + "\n";
    text += "Executable=" + d.executable + "\n";
    text += "Arguments=" + std::to_string(d.arguments.size()) + "\n";
    // Arguments are numbered from 1 under a count, so two of them give Arguments=2, Arg1 and Arg2,
    // and Start can restore empty ones too.
    for (size_t i = 0; i < d.arguments.size(); ++i) text += "Arg" + std::to_string(i + 1) + "=" + d.arguments[i] + "\n";
    // Each value is one line of the definition and loses surrounding blanks there.
    auto fits = [](const std::string& v) { return v.find_first_of("\r\n") == std::string::npos && v == rtl::Trim(v); };
    bool ok = fits(d.displayName) && fits(d.description) && fits(d.executable);
    for (const auto& v : d.arguments) ok = ok && fits(v);
    // Checked before anything is written, so a rejected definition leaves an earlier one
    // untouched.
    if (!ok) throw rtl::Exception("Definición de servicio no válida");
    WriteFileAtomically(DefinitionPath(d.name), text, 0644);
}

void PidFileServiceManager::Uninstall(const std::string& name) {
    if (!fs::exists(DefinitionPath(name))) throw rtl::Exception("El servicio " + name + " no está instalado");
    // Stopped first: without its definition the running process would no
    // longer count as the service, and nothing would stop it.
    if (const pid_t pid = RunningPid(name); pid != 0) {
        // If stopping fails, the exception leaves the definition in place and the service can
        // still be managed.
        Stop(name);
        Step("Servicio detenido (proceso " + std::to_string(pid) + ")");
    }
    std::error_code ec;
    fs::remove(DefinitionPath(name), ec);
    if (ec) throw rtl::Exception("No se puede eliminar " + DefinitionPath(name) + ": " + ec.message());
    Step("Definición del servicio eliminada: " + DefinitionPath(name));
    // These files may or may not exist; the results of removing them are not looked at.
    fs::remove(PidFilePath(name), ec);
    fs::remove(PausedMarkPath(name), ec);
    fs::remove(LockPath(name), ec);
}

std::string PidFileServiceManager::ExecutablePath(const std::string& name) noexcept {
    try {
        if (!fs::exists(DefinitionPath(name))) return {};
        rtl::IniFile ini(DefinitionPath(name), rtl::IniFile::Mode::Buffered);
        return ini.ReadString("Service", "Executable", "");
    } catch (...) {
        return {};
    }
}

// The pid of the running service, or 0 when there is none. A pid file can outlive its process and
// the system reuses numbers, so the process must also run the definition's executable.
pid_t PidFileServiceManager::RunningPid(const std::string& name) const {
    std::ifstream in(PidFilePath(name));
    std::string line;
    if (!std::getline(in, line)) return 0;
    // A line that is no number, or one below 1, counts as not running. This also keeps kill from
    // getting 0 or a negative value, which would address whole process groups.
    auto pid = rtl::TryStrToInt(line);
    if (!pid || *pid <= 0) return 0;
    std::string exe;
    try {
        rtl::IniFile ini(DefinitionPath(name), rtl::IniFile::Mode::Buffered);
        exe = ini.ReadString("Service", "Executable", "");
    } catch (...) {
        return 0;
    }
    return !exe.empty() && ProcessRuns(*pid, exe) ? static_cast<pid_t>(*pid) : 0;
}

void PidFileServiceManager::RegisterRunningProcess(const std::string& name, pid_t pid) {
    WriteFileAtomically(PidFilePath(name), std::to_string(pid) + "\n", 0644);
}

ServiceState PidFileServiceManager::QueryState(const std::string& name) noexcept {
    try {
        if (!fs::exists(DefinitionPath(name))) return ServiceState::NotInstalled;
        // The mark is looked at only for a live process, so one left behind does not make a
        // stopped service look paused.
        if (RunningPid(name) == 0) return ServiceState::Stopped;
        std::error_code ec;
        return fs::exists(PausedMarkPath(name), ec) ? ServiceState::Paused : ServiceState::Running;
    } catch (...) {
        return ServiceState::NotInstalled;
    }
}

std::string PidFileServiceManager::PausedMarkPath(const std::string& name) const {
    return (fs::path(folder_) / (name + ".paused")).string();
}

void PidFileServiceManager::ReportPaused(const std::string& name, bool paused) noexcept {
    MarkPaused(PausedMarkPath(name), paused);
}

void PidFileServiceManager::Pause(const std::string& name) {
    const pid_t pid = RunningPid(name);
    if (pid == 0) throw rtl::Exception("El servicio " + name + " no está en ejecución");
    // As with systemd, success means that the signal was sent, not that the service has paused
    // yet.
    if (::kill(pid, kPauseSignal) != 0) throw rtl::Exception("No se puede pausar el servicio " + name + ": " + std::strerror(errno));
}

void PidFileServiceManager::Continue(const std::string& name) {
    const pid_t pid = RunningPid(name);
    if (pid == 0) throw rtl::Exception("El servicio " + name + " no está en ejecución");
    if (::kill(pid, kContinueSignal) != 0)
        throw rtl::Exception("No se puede reanudar el servicio " + name + ": " + std::strerror(errno));
}

void PidFileServiceManager::Start(const std::string& name) {
    if (!fs::exists(DefinitionPath(name))) throw rtl::Exception("El servicio " + name + " no está instalado");
    // Two starts at once (the window's automatic start beside a restart,
    // another program's) would both find no process and launch one each,
    // the second failing on the first's port: the look for the running
    // process and the launch up to its pid file are made under a lock.
    const FileLock lock(LockPath(name));
    // Looked up only once the lock is held, so that a start which had to wait sees the pid file
    // the earlier one wrote.
    if (RunningPid(name) != 0) throw rtl::Exception("El servicio " + name + " ya está en ejecución");
    rtl::IniFile ini(DefinitionPath(name), rtl::IniFile::Mode::Buffered);
    std::vector<std::string> args{ini.ReadString("Service", "Executable", "")};
    const int count = ini.ReadInteger("Service", "Arguments", 0);
    for (int i = 1; i <= count; ++i) args.push_back(ini.ReadString("Service", "Arg" + std::to_string(i), ""));
    // Checked before forking, where the error can still be thrown straight to the caller.
    if (args[0].empty() || ::access(args[0].c_str(), X_OK) != 0)
        throw rtl::Exception("No se puede ejecutar " + args[0] + ": " + std::strerror(errno));
    // Built before the fork: in a program with several threads the child may only make
    // async-signal-safe calls until exec, and allocating memory is not one.
    auto argv = ArgvPointers(args);

    // Two forks: the service runs in a session of its own, reparented away
    // from the caller, which gets its pid through a pipe; a second pipe
    // closed by exec tells whether exec worked.
    int pidPipe[2], execPipe[2];
    if (::pipe2(pidPipe, O_CLOEXEC) != 0) throw rtl::Exception("No se puede iniciar el servicio " + name);
    if (::pipe2(execPipe, O_CLOEXEC) != 0) {
        ::close(pidPipe[0]);
        ::close(pidPipe[1]);
        throw rtl::Exception("No se puede iniciar el servicio " + name);
    }
    const pid_t child = ::fork();
    if (child < 0) {
        for (int fd : {pidPipe[0], pidPipe[1], execPipe[0], execPipe[1]}) ::close(fd);
        throw rtl::Exception("No se puede iniciar el servicio " + name);
    }
    if (child == 0) {
        ::setsid();
        // The grandchild does not lead the new session, so it cannot pick up a controlling
        // terminal by opening one.
        const pid_t grandchild = ::fork();
        if (grandchild == 0) {
            const int devnull = ::open("/dev/null", O_RDWR);
            if (devnull >= 0) {
                ::dup2(devnull, 0);
                ::dup2(devnull, 1);
                ::dup2(devnull, 2);
                // With a standard descriptor closed in the caller, open may have returned 0, 1 or
                // 2 itself, which then has to stay open.
                if (devnull > 2) ::close(devnull);
            }
            if (::chdir("/") != 0) ::_exit(127);
            ::execv(argv[0], argv.data());
            // Reached only when execv failed, as it does not return otherwise. The number goes
            // through the pipe, and _exit leaves the caller's copied stdio buffers and exit
            // handlers alone.
            const int e = errno;
            (void)!::write(execPipe[1], &e, sizeof e);
            ::_exit(127);
        }
        (void)!::write(pidPipe[1], &grandchild, sizeof grandchild);
        ::_exit(0);
    }
    ::close(pidPipe[1]);
    ::close(execPipe[1]);
    // This process has closed its write ends by now; with its own still open, the read of execPipe
    // would never end after a successful exec.
    pid_t daemonPid = -1;
    const bool gotPid = ::read(pidPipe[0], &daemonPid, sizeof daemonPid) == sizeof daemonPid;
    int execErr = 0;
    // Waits for the outcome of exec: success closes the pipe and the read returns 0 bytes, failure
    // delivers a whole errno value.
    const bool execFailed = ::read(execPipe[0], &execErr, sizeof execErr) == sizeof execErr;
    ::close(pidPipe[0]);
    ::close(execPipe[0]);
    // Collects the first child, which exits at once; the service itself is no child of this
    // process and needs no wait.
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    // A failed second fork arrives here as a pid of -1.
    if (!gotPid || daemonPid <= 0) throw rtl::Exception("No se puede iniciar el servicio " + name);
    if (execFailed)
        throw rtl::Exception("No se puede iniciar el servicio " + name + ": " + std::strerror(execErr));
    // Recorded only after exec: until then the process still ran the caller's program, and
    // RunningPid would not have accepted it.
    RegisterRunningProcess(name, daemonPid);
}

void PidFileServiceManager::Stop(const std::string& name) {
    if (!fs::exists(DefinitionPath(name))) throw rtl::Exception("El servicio " + name + " no está instalado");
    const pid_t pid = RunningPid(name);
    std::error_code ec;
    if (pid == 0) {
        // What the pid file names is not the service, so the file is cleared away before the error
        // is reported.
        fs::remove(PidFilePath(name), ec);
        throw rtl::Exception("El servicio " + name + " no está en ejecución");
    }
    // Polls every 20 ms, since waitpid works only for children. The steady clock keeps the limit
    // right when the system time is changed.
    auto waitGone = [&](std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (ProcessAlive(pid)) {
            if (std::chrono::steady_clock::now() >= until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    };
    // ESRCH means the process ended after it was looked up, which is the result wanted.
    if (::kill(pid, SIGTERM) != 0 && errno != ESRCH)
        throw rtl::Exception("No se puede detener el servicio " + name + ": " + std::strerror(errno));
    // SIGTERM lets the service finish its work within stopTimeout_; after that it is killed and
    // given up to 5 seconds to disappear.
    if (!waitGone(stopTimeout_)) {
        ::kill(pid, SIGKILL);
        if (!waitGone(std::chrono::milliseconds(5000)))
            throw rtl::Exception("No se puede detener el servicio " + name);
    }
    // Removed only once the process is gone; while it runs, this file is the only way to find it.
    fs::remove(PidFilePath(name), ec);
}

// A stopped service is simply started, as systemctl restart does; calling Stop for it would throw.
void PidFileServiceManager::Restart(const std::string& name) {
    if (RunningPid(name) != 0) Stop(name);
    Start(name);
}

// ---------------------------------------------------------------------------

ServiceBackend DetectServiceBackend() {
    // The variable takes precedence; when it is unset or holds another value, the folder decides,
    // which exists only where systemd is the running init.
    const char* env = std::getenv(kEnvServiceBackend);
    if (env && std::strcmp(env, "pidfile") == 0) return ServiceBackend::PidFile;
    if (env && std::strcmp(env, "systemd") == 0) return ServiceBackend::Systemd;
    return FolderExists("/run/systemd/system") ? ServiceBackend::Systemd : ServiceBackend::PidFile;
}

std::unique_ptr<ServiceManager> CreateServiceManager() {
    if (DetectServiceBackend() == ServiceBackend::Systemd) {
        // The manager receives the runner by reference, so it is static to outlast every manager
        // created here.
        static ProcessCommandRunner runner;
        return std::make_unique<SystemdServiceManager>(runner);
    }
    const char* dir = std::getenv(kEnvServiceDir);
    // A variable that is set but empty counts as unset.
    return std::make_unique<PidFileServiceManager>(dir && *dir ? dir : kDefaultServiceDir);
}

}  // namespace os
