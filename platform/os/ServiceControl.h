#pragma once
// Control of the synchronisation service: install, uninstall, start, stop,
// restart and query. Through systemd when the machine runs it; otherwise
// through a pid file, for developers' machines and CI, where the service
// runs as a plain background process.
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace os {

// The states as the desktop program numbers them (the Windows service
// states; 0 when the service is not installed or cannot be queried).
enum class ServiceState : int {
    NotInstalled = 0,
    Stopped = 1,
    StartPending = 2,
    StopPending = 3,
    Running = 4,
    ContinuePending = 5,
    PausePending = 6,
    Paused = 7,
};

struct ServiceDefinition {
    std::string name;         // unit name without ".service", e.g. "shopbridge"
    std::string displayName;  // "ShopBridge"
    std::string description;
    std::string executable;   // absolute path
    std::vector<std::string> arguments;
    std::string user;         // service account (systemd); empty runs as root
};

struct CommandResult {
    int exitCode = -1;  // -1 when the program could not be run or was killed
    std::string output;
    std::string errors;
};

// Runs a program and waits for it; the systemd backend runs systemctl
// through it, and tests replace it to see what would run.
class CommandRunner {
public:
    virtual ~CommandRunner() = default;
    virtual CommandResult Run(const std::vector<std::string>& argv) = 0;
};

// Runs argv[0] (looked up in PATH) with the arguments, capturing standard
// output and standard error.
CommandResult RunCommand(const std::vector<std::string>& argv);

class ProcessCommandRunner : public CommandRunner {
public:
    CommandResult Run(const std::vector<std::string>& argv) override { return RunCommand(argv); }
};

class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    // The operations throw rtl::Exception with the reason when they fail.
    virtual void Install(const ServiceDefinition& definition) = 0;
    // Stops the running service first, then removes it: a service left
    // running without its definition could be neither stopped nor queried.
    // Each step done is told to the step reporter.
    virtual void Uninstall(const std::string& name) = 0;
    virtual void Start(const std::string& name) = 0;
    virtual void Stop(const std::string& name) = 0;
    virtual void Restart(const std::string& name) = 0;
    // Never throws: NotInstalled when the service is unknown or cannot be
    // queried.
    virtual ServiceState QueryState(const std::string& name) noexcept = 0;
    // Path of the installed service's executable; empty when the service is
    // not installed or its configuration cannot be read. Never throws.
    virtual std::string ExecutablePath(const std::string& name) noexcept = 0;
    // Pause and continue: the running service's main process is sent
    // kPauseSignal or kContinueSignal, and does the rest itself.
    virtual void Pause(const std::string& name) = 0;
    virtual void Continue(const std::string& name) = 0;
    // For the running service itself: records that it is paused (or no
    // longer), so that QueryState answers Paused while it runs. Never throws.
    virtual void ReportPaused(const std::string& name, bool paused) noexcept = 0;

    // Receives a line for each step of Uninstall as it is done.
    void SetStepReporter(std::function<void(const std::string&)> reporter) { stepReporter_ = std::move(reporter); }

protected:
    void Step(const std::string& text) const {
        if (stepReporter_) stepReporter_(text);
    }

private:
    std::function<void(const std::string&)> stepReporter_;
};

// The signals of a pause and of a continue.
inline constexpr int kPauseSignal = 10;     // SIGUSR1
inline constexpr int kContinueSignal = 12;  // SIGUSR2

class SystemdServiceManager : public ServiceManager {
public:
    // runtimeFolder: where the units' runtime folders are ("RuntimeDirectory"
    // of the unit, named after it); the pause is marked in it.
    explicit SystemdServiceManager(CommandRunner& runner, std::string unitFolder = "/etc/systemd/system",
                                   std::string runtimeFolder = "/run");

    void Install(const ServiceDefinition& definition) override;
    void Uninstall(const std::string& name) override;
    void Start(const std::string& name) override;
    void Stop(const std::string& name) override;
    void Restart(const std::string& name) override;
    ServiceState QueryState(const std::string& name) noexcept override;
    std::string ExecutablePath(const std::string& name) noexcept override;
    void Pause(const std::string& name) override;
    void Continue(const std::string& name) override;
    void ReportPaused(const std::string& name, bool paused) noexcept override;
    std::string PausedMarkPath(const std::string& name) const;

    // The unit file that Install writes.
    static std::string UnitText(const ServiceDefinition& definition);
    std::string UnitPath(const std::string& name) const;

private:
    CommandResult Systemctl(const std::vector<std::string>& args, bool mustSucceed);

    CommandRunner& runner_;
    std::string unitFolder_;
    std::string runtimeFolder_;
};

class PidFileServiceManager : public ServiceManager {
public:
    // folder: where the definitions ("<name>.service") and pid files
    // ("<name>.pid") live; created when missing.
    explicit PidFileServiceManager(std::string folder);

    void Install(const ServiceDefinition& definition) override;
    void Uninstall(const std::string& name) override;
    // Starts the executable as a detached background process (new session,
    // standard streams on /dev/null) and records its pid. Starts made at
    // the same time, from threads or processes, go one after the other
    // (LockPath): one launches the service, the others find it running.
    void Start(const std::string& name) override;
    // SIGTERM, then SIGKILL when the process is still there after the stop
    // time-out.
    void Stop(const std::string& name) override;
    void Restart(const std::string& name) override;
    // NotInstalled, Stopped, Running or Paused: a process counts as the
    // service's only while its pid is alive and runs the service's
    // executable.
    ServiceState QueryState(const std::string& name) noexcept override;
    std::string ExecutablePath(const std::string& name) noexcept override;
    void Pause(const std::string& name) override;
    void Continue(const std::string& name) override;
    void ReportPaused(const std::string& name, bool paused) noexcept override;
    std::string PausedMarkPath(const std::string& name) const;

    void SetStopTimeout(std::chrono::milliseconds timeout) { stopTimeout_ = timeout; }
    std::string DefinitionPath(const std::string& name) const;
    std::string PidFilePath(const std::string& name) const;
    // The file that Start locks.
    std::string LockPath(const std::string& name) const;
    // A daemon that went to the background by itself records its pid here.
    void RegisterRunningProcess(const std::string& name, pid_t pid);
    // The pid of the running service, or 0.
    pid_t RunningPid(const std::string& name) const;

private:
    std::string folder_;
    std::chrono::milliseconds stopTimeout_{30000};
};

enum class ServiceBackend { Systemd, PidFile };

inline constexpr const char* kEnvServiceBackend = "SHOPBRIDGE_SERVICE_BACKEND";  // "systemd" or "pidfile"
inline constexpr const char* kEnvServiceDir = "SHOPBRIDGE_SERVICE_DIR";          // folder of the pid-file backend
inline constexpr const char* kDefaultServiceDir = "/var/lib/shopbridge/service";

// $SHOPBRIDGE_SERVICE_BACKEND when set, else systemd when the machine was
// booted with it (/run/systemd/system exists), else the pid file.
ServiceBackend DetectServiceBackend();
std::unique_ptr<ServiceManager> CreateServiceManager();

}  // namespace os
