/*
 * Exercises two service managers: one that turns each request into systemctl commands, and one
 * that launches the daemon itself and tracks it through a pid file. The systemd tests hand the
 * manager a fake command runner, so no systemctl runs; they compare the recorded command lines and
 * feed back canned answers. The pid file tests launch real processes, and the executable they
 * install is mostly this test binary, which turns itself into a daemon during static
 * initialisation when its command line asks for it. The daemons and the tests meet through files
 * in a folder of the test's own: a "ready" file says that signal handling is set up, and the
 * manager's files there carry the pid and the pause. The last tests cover the choice of manager by
 * environment variable and the real command runner.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/os/FileVersion.h"
#include "platform/os/KnownFolders.h"
#include "platform/os/ServiceControl.h"
#include "platform/rtl/Exception.h"
#include "tests/support/ErpDatabase.h"

namespace fs = std::filesystem;

namespace {

// This test program is also the test daemon: started with "--test-daemon"
// it waits for SIGTERM; with "--test-daemon-stubborn <file>" it ignores
// SIGTERM and then creates the file; with "--test-daemon-pausable <folder>
// <name>" it marks its pause and continue as the service does. It never
// reaches the tests.
int RunAsDaemonWhenAsked() {
    // A static initialiser gets no argc or argv, so the arguments are read back from the kernel,
    // which ends each one with a NUL byte.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    std::vector<std::string> args;
    std::string all = ss.str();
    // "prog\0--test-daemon\0" gives two arguments: after the second NUL, pos equals the size and
    // the loop ends without adding an empty third. Text without a closing NUL is still taken, up
    // to its end.
    for (size_t pos = 0; pos < all.size();) {
        const size_t end = all.find('\0', pos);
        args.push_back(all.substr(pos, end - pos));
        pos = end == std::string::npos ? all.size() : end + 1;
    }
    // Both the folder and the name must be there, since args[2] and args[3] are read below without
    // a further check.
    if (args.size() > 3 && args[1] == "--test-daemon-pausable") {
        // Marks its pause as the service does, from the signals it gets.
        sigset_t set;
        // Blocking the signals keeps one that arrives outside sigwait pending; with their default
        // action it would end the process. SIGTERM is left out of the set, so an ordinary stop
        // still works.
        sigemptyset(&set);
        sigaddset(&set, os::kPauseSignal);
        sigaddset(&set, os::kContinueSignal);
        ::sigprocmask(SIG_BLOCK, &set, nullptr);
        os::PidFileServiceManager m(args[2]);
        // Written only once the signals are blocked: a test that has seen this file can send a
        // pause without killing the daemon. The temporary stream closes at the end of the
        // statement.
        std::ofstream(args[2] + "/ready") << "ready";
        for (;;) {
            int signal = 0;
            // sigwait returns 0 when it has taken a signal from the set. The pause signal sets the
            // mark, the other one, continue, clears it.
            if (::sigwait(&set, &signal) == 0) m.ReportPaused(args[3], signal == os::kPauseSignal);
        }
    }
    // An ordinary test run leaves here and goes on to main. The size check comes first because
    // args[1] may not exist.
    if (args.size() < 2 || (args[1] != "--test-daemon" && args[1] != "--test-daemon-stubborn")) return 0;
    if (args[1] == "--test-daemon-stubborn") {
        ::signal(SIGTERM, SIG_IGN);
        // The file comes after SIG_IGN, so once it exists a SIGTERM is certain to be ignored.
        if (args.size() > 2) std::ofstream(args[2]) << "ready";
    }
    // pause() returns after a handled signal, hence the loop. Since it never ends, the
    // initialisation of g_daemon never completes and main is not reached. The plain daemon keeps
    // the default action of SIGTERM and dies from it.
    for (;;) ::pause();
}
// Exists for its initialiser, which runs before main; the value itself is not read.
[[maybe_unused]] const int g_daemon = RunAsDaemonWhenAsked();

// ------------------------------------------------------------------ systemd

class FakeRunner : public os::CommandRunner {
public:
    // Joins the arguments with single spaces, records the line and looks it up in `answers`. A
    // command with no prepared answer succeeds with exit code 0 and no output, so a test prepares
    // just the answers it cares about.
    os::CommandResult Run(const std::vector<std::string>& argv) override {
        std::string line;
        for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
        commands.push_back(line);
        auto it = answers.find(line);
        return it != answers.end() ? it->second : os::CommandResult{0, "", ""};
    }
    std::vector<std::string> commands;
    // Keyed by the whole joined line: one differing character in a key and the default success is
    // returned instead.
    std::map<std::string, os::CommandResult> answers;
};

// The name is the same for each definition built here, and PidFileServiceTest::TearDown relies on
// it to find a daemon left running. The user stays unset unless the test fills it in.
os::ServiceDefinition Definicion(const std::string& executable, std::vector<std::string> args = {}) {
    os::ServiceDefinition d;
    d.name = "shopbridge-test";
    d.displayName = "ShopBridge";
    d.description = "Servicio de Varnelia para conexión e-Commerce - Quilto ERP";
    d.executable = executable;
    d.arguments = std::move(args);
    return d;
}

TEST(SystemdService, InstallWritesTheUnitAndEnablesIt) {
    const std::string units = testsupport::ProcessTempDir() + "/units";
    fs::create_directories(units);
    FakeRunner runner;
    os::SystemdServiceManager m(runner, units);
    // The path has a space and an argument has a percent sign on purpose. In ExecStart the path
    // must come out in quotes, or systemd would split it, and 50% must become 50%%, because a
    // single % starts a specifier there. The plain --foreground stays unquoted.
    auto d = Definicion("/opt/shop bridge/ShopSyncSvc", {"--foreground", "50%"});
    d.user = "shopbridge";
    m.Install(d);
    std::ifstream in(units + "/shopbridge-test.service");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "# ShopBridge\n"
              "[Unit]\n"
              "Description=ShopBridge - Servicio de Varnelia para conexión e-Commerce - Quilto ERP\n"
              "After=network-online.target\n"
              "Wants=network-online.target\n\n"
              "[Service]\n"
              "Type=simple\n"
              "ExecStart=\"/opt/shop bridge/ShopSyncSvc\" --foreground 50%%\n"
              "User=shopbridge\n\n"
              "[Install]\n"
              "WantedBy=multi-user.target\n");
    // The reload comes before the enable, so systemd has read the new unit file by the time it is
    // asked to enable it.
    EXPECT_EQ(runner.commands,
              (std::vector<std::string>{"systemctl daemon-reload", "systemctl enable shopbridge-test.service"}));

    runner.commands.clear();
    m.Uninstall("shopbridge-test");
    EXPECT_FALSE(fs::exists(units + "/shopbridge-test.service"));
    EXPECT_EQ(runner.commands,
              (std::vector<std::string>{"systemctl stop shopbridge-test.service",
                                        "systemctl disable shopbridge-test.service", "systemctl daemon-reload"}));
    // The first uninstall removed the unit file, so a second one has nothing to remove and must
    // report that as an error.
    EXPECT_THROW(m.Uninstall("shopbridge-test"), rtl::Exception);
}

// The uninstall of a running service: stopped and disabled while systemd
// still has its unit file, then the file goes, then systemd reads its units
// again; each step is reported as it is done. A stop that fails leaves the
// unit installed and enabled.
TEST(SystemdService, UninstallStopsTheServiceBeforeRemovingItsUnit) {
    const std::string units = testsupport::ProcessTempDir() + "/units-desinstalar";
    fs::create_directories(units);
    const std::string unidad = units + "/shopbridge-test.service";

    // Each command as systemctl would see it: with or without the unit file.
    class Testigo : public os::CommandRunner {
    public:
        explicit Testigo(std::string unidad) : unidad_(std::move(unidad)) {}
        // Notes beside each command whether the unit file existed at that moment, which is how the
        // test sees the order of commands and file removal. The command equal to `failing` returns
        // exit code 1; the others succeed.
        os::CommandResult Run(const std::vector<std::string>& argv) override {
            std::string line;
            for (const auto& a : argv) line += (line.empty() ? "" : " ") + a;
            seen.push_back(line + (fs::exists(unidad_) ? " [unit]" : " [no unit]"));
            if (line == failing) return {1, "", "Failed to stop shopbridge-test.service: Access denied\n"};
            return {0, "", ""};
        }
        std::vector<std::string> seen;
        // Empty means that no command fails, as a joined command line is not empty.
        std::string failing;

    private:
        std::string unidad_;
    } runner(unidad);
    os::SystemdServiceManager m(runner, units);
    std::vector<std::string> pasos;
    // Pairs each reported step with the last command run before it. Since back() needs an element,
    // a step reported before any command had been recorded would be undefined behaviour here.
    m.SetStepReporter([&](const std::string& p) { pasos.push_back(p + " | " + runner.seen.back()); });

    m.Install(Definicion("/usr/local/bin/ShopSyncSvc"));
    runner.seen.clear();
    runner.failing = "systemctl stop shopbridge-test.service";
    EXPECT_THROW(m.Uninstall("shopbridge-test"), rtl::Exception);
    EXPECT_TRUE(fs::exists(unidad));
    // The failed stop is the last command: no disable and no reload follow it.
    EXPECT_EQ(runner.seen, (std::vector<std::string>{"systemctl stop shopbridge-test.service [unit]"}));
    // The list was not cleared after Install, so this also demands that installing reports no
    // steps.
    EXPECT_TRUE(pasos.empty());

    runner.seen.clear();
    runner.failing.clear();
    m.Uninstall("shopbridge-test");
    EXPECT_EQ(runner.seen, (std::vector<std::string>{"systemctl stop shopbridge-test.service [unit]",
                                                     "systemctl disable shopbridge-test.service [unit]",
                                                     "systemctl daemon-reload [no unit]"}));
    // The removal of the unit runs no command, so its step still carries the disable line,
    // recorded while the file existed. Together with the reload's "[no unit]" this places the
    // removal between those two commands.
    EXPECT_EQ(pasos, (std::vector<std::string>{
                         "Servicio detenido (systemctl stop shopbridge-test.service) | "
                         "systemctl stop shopbridge-test.service [unit]",
                         "Servicio deshabilitado (systemctl disable shopbridge-test.service) | "
                         "systemctl disable shopbridge-test.service [unit]",
                         "Unidad eliminada: " + unidad + " | systemctl disable shopbridge-test.service [unit]",
                         "Unidades de systemd leídas de nuevo (systemctl daemon-reload) | "
                         "systemctl daemon-reload [no unit]"}));
}

TEST(SystemdService, ControlCommandsAndTheirFailures) {
    FakeRunner runner;
    os::SystemdServiceManager m(runner, testsupport::ProcessTempDir());
    m.Start("shopbridge");
    m.Stop("shopbridge");
    m.Restart("shopbridge");
    EXPECT_EQ(runner.commands, (std::vector<std::string>{"systemctl start shopbridge.service",
                                                         "systemctl stop shopbridge.service",
                                                         "systemctl restart shopbridge.service"}));
    // Replaces the default success for this one line; stop and restart would still succeed.
    runner.answers["systemctl start shopbridge.service"] = {5, "", "Failed to start shopbridge.service: Access denied\n"};
    try {
        m.Start("shopbridge");
        // Reached only if Start did not throw. FAIL returns from the test, so the catch below
        // plays no part in it.
        FAIL() << "no exception";
    } catch (const rtl::Exception& e) {
        // The message quotes the command and appends its error output without the final newline.
        // The exit code 5 does not appear in it.
        EXPECT_EQ(e.Message(),
                  "Error en \"systemctl start shopbridge.service\": Failed to start shopbridge.service: Access denied");
    }
}

TEST(SystemdService, StatesFromSystemctlShow) {
    const std::string query = "systemctl show shopbridge.service --property=LoadState,ActiveState,SubState";
    // Pairs an answer of systemctl with the state it must map to. LoadState is decisive:
    // "not-found" gives NotInstalled although ActiveState says inactive, which for a loaded unit
    // means Stopped. A failed unit is Stopped, and a reloading one still counts as Running. When
    // the command itself fails, be it with exit code 1 or with -1, there is no state to read and
    // the service counts as not installed.
    struct Case {
        os::CommandResult answer;
        os::ServiceState state;
    } cases[] = {
        {{0, "LoadState=loaded\nActiveState=active\nSubState=running\n", ""}, os::ServiceState::Running},
        {{0, "LoadState=loaded\nActiveState=reloading\nSubState=reload\n", ""}, os::ServiceState::Running},
        {{0, "LoadState=loaded\nActiveState=activating\nSubState=start\n", ""}, os::ServiceState::StartPending},
        {{0, "LoadState=loaded\nActiveState=deactivating\nSubState=stop-sigterm\n", ""}, os::ServiceState::StopPending},
        {{0, "LoadState=loaded\nActiveState=inactive\nSubState=dead\n", ""}, os::ServiceState::Stopped},
        {{0, "LoadState=loaded\nActiveState=failed\nSubState=failed\n", ""}, os::ServiceState::Stopped},
        {{0, "LoadState=not-found\nActiveState=inactive\nSubState=dead\n", ""}, os::ServiceState::NotInstalled},
        {{1, "", "System has not been booted with systemd"}, os::ServiceState::NotInstalled},
        {{-1, "", "No such file or directory"}, os::ServiceState::NotInstalled},
    };
    for (const auto& c : cases) {
        // A new runner for each case, so the check of `commands` sees one query and nothing from
        // the case before.
        FakeRunner runner;
        runner.answers[query] = c.answer;
        // The units folder does not exist: the state has to come from the answer of systemctl
        // alone.
        os::SystemdServiceManager m(runner, "/nowhere");
        EXPECT_EQ(m.QueryState("shopbridge"), c.state) << c.answer.output;
        EXPECT_EQ(runner.commands, std::vector<std::string>{query});
    }
}

// A pause and a continue are signals to the unit's main process; the
// service marks its pause in the unit's runtime folder, and the state
// follows the mark while the unit is active.
TEST(SystemdService, PauseContinueAndThePausedState) {
    const std::string run = testsupport::ProcessTempDir() + "/run";
    // The unit's runtime folder is made by hand, as no systemd is there to create it. ReportPaused
    // leaves its mark under it.
    fs::create_directories(run + "/shopbridge");
    FakeRunner runner;
    os::SystemdServiceManager m(runner, testsupport::ProcessTempDir(), run);
    m.Pause("shopbridge");
    m.Continue("shopbridge");
    EXPECT_EQ(runner.commands,
              (std::vector<std::string>{"systemctl kill --kill-whom=main --signal=10 shopbridge.service",
                                        "systemctl kill --kill-whom=main --signal=12 shopbridge.service"}));
    const std::string query = "systemctl show shopbridge.service --property=LoadState,ActiveState,SubState";
    // With no mark yet, an active unit is plainly Running; the mark set next turns the same answer
    // into Paused.
    runner.answers[query] = {0, "LoadState=loaded\nActiveState=active\nSubState=running\n", ""};
    EXPECT_EQ(m.QueryState("shopbridge"), os::ServiceState::Running);
    m.ReportPaused("shopbridge", true);
    EXPECT_EQ(m.QueryState("shopbridge"), os::ServiceState::Paused);
    runner.answers[query] = {0, "LoadState=loaded\nActiveState=inactive\nSubState=dead\n", ""};
    EXPECT_EQ(m.QueryState("shopbridge"), os::ServiceState::Stopped);  // a mark left behind does not count
    // The mark from before is still in place when the unit becomes active again, so
    // ReportPaused(false) has to remove it before the state can read Running.
    runner.answers[query] = {0, "LoadState=loaded\nActiveState=active\nSubState=running\n", ""};
    m.ReportPaused("shopbridge", false);
    EXPECT_EQ(m.QueryState("shopbridge"), os::ServiceState::Running);
    runner.answers["systemctl kill --kill-whom=main --signal=10 shopbridge.service"] = {
        1, "", "Failed to kill unit shopbridge.service: Unit shopbridge.service is not loaded.\n"};
    EXPECT_THROW(m.Pause("shopbridge"), rtl::Exception);
}

TEST(SystemdService, ExecutablePathFromExecStart) {
    const std::string query = "systemctl show shopbridge.service --property=LoadState,ExecStart";
    FakeRunner runner;
    os::SystemdServiceManager m(runner, "/nowhere");
    // The path holds a space, so the value after "path=" must be read up to the " ; " that closes
    // the field; cutting at the first space would give "/opt/shop". The argv[] field repeats the
    // path and must not be mixed in.
    runner.answers[query] = {0,
                             "LoadState=loaded\nExecStart={ path=/opt/shop bridge/ShopSyncSvc ; argv[]=/opt/shop "
                             "bridge/ShopSyncSvc --foreground ; ignore_errors=no ; start_time=[n/a] ; "
                             "stop_time=[n/a] ; pid=0 ; code=(null) ; status=0/0 }\n",
                             ""};
    EXPECT_EQ(m.ExecutablePath("shopbridge"), "/opt/shop bridge/ShopSyncSvc");
    // A unit that systemd does not know gives an empty path, not an exception.
    runner.answers[query] = {0, "LoadState=not-found\nExecStart=\n", ""};
    EXPECT_EQ(m.ExecutablePath("shopbridge"), "");
}

// ----------------------------------------------------------------- pid file

class PidFileServiceTest : public ::testing::Test {
protected:
    // The static counter gives each test a folder of its own (services1, services2, ...), so
    // definitions, pid files and ready files of one test are not seen by the next in the same
    // process.
    void SetUp() override {
        static int n = 0;
        folder_ = testsupport::ProcessTempDir() + "/services" + std::to_string(++n);
        manager_ = std::make_unique<os::PidFileServiceManager>(folder_);
    }
    void TearDown() override {
        // Leave no daemon behind when a test fails half-way.
        if (pid_t pid = manager_->RunningPid("shopbridge-test")) ::kill(pid, SIGKILL);
    }
    std::string folder_;
    std::unique_ptr<os::PidFileServiceManager> manager_;
};

TEST_F(PidFileServiceTest, InstallStartQueryStopUninstall) {
    auto& m = *manager_;
    const std::string self = os::ExecutablePath();
    EXPECT_EQ(m.QueryState("shopbridge-test"), os::ServiceState::NotInstalled);
    EXPECT_EQ(m.ExecutablePath("shopbridge-test"), "");
    // Starting needs a definition, so before Install it throws.
    EXPECT_THROW(m.Start("shopbridge-test"), rtl::Exception);

    m.Install(Definicion(self, {"--test-daemon"}));
    EXPECT_EQ(m.QueryState("shopbridge-test"), os::ServiceState::Stopped);
    EXPECT_EQ(m.ExecutablePath("shopbridge-test"), self);
    // The version of the installed service is read from its executable.
    auto info = os::ReadFileVersionInfo(m.ExecutablePath("shopbridge-test"));
    ASSERT_TRUE(info);
    // The installed executable is this very binary, so both ways of reading the version must
    // agree.
    EXPECT_EQ(info->fileVersion, os::OwnVersionInfo().fileVersion);

    m.Start("shopbridge-test");
    const pid_t pid = m.RunningPid("shopbridge-test");
    // An assertion that ends the test: without a running process the checks below would mean
    // nothing.
    ASSERT_GT(pid, 0);
    EXPECT_NE(pid, getpid());
    EXPECT_EQ(m.QueryState("shopbridge-test"), os::ServiceState::Running);
    // A second start is refused while the first process runs; it does not launch another.
    EXPECT_THROW(m.Start("shopbridge-test"), rtl::Exception);

    m.Restart("shopbridge-test");
    const pid_t again = m.RunningPid("shopbridge-test");
    EXPECT_GT(again, 0);
    // A new pid shows that Restart replaced the process and did not merely leave the old one
    // running.
    EXPECT_NE(again, pid);

    m.Stop("shopbridge-test");
    EXPECT_EQ(m.QueryState("shopbridge-test"), os::ServiceState::Stopped);
    // Stop also removes the pid file, so the next Stop finds nothing running and throws.
    EXPECT_FALSE(fs::exists(m.PidFilePath("shopbridge-test")));
    EXPECT_THROW(m.Stop("shopbridge-test"), rtl::Exception);

    m.Uninstall("shopbridge-test");
    EXPECT_EQ(m.QueryState("shopbridge-test"), os::ServiceState::NotInstalled);
    EXPECT_THROW(m.Uninstall("shopbridge-test"), rtl::Exception);
}

// Without systemd the same order: the running service is stopped before its
// definition goes (a process left running would no longer count as the
// service, and nothing could stop it), each step reported.
TEST_F(PidFileServiceTest, UninstallStopsTheRunningServiceFirst) {
    auto& m = *manager_;
    m.Install(Definicion(os::ExecutablePath(), {"--test-daemon"}));
    m.Start("shopbridge-test");
    // Taken before the uninstall, since afterwards the manager can no longer tell which process it
    // was.
    const pid_t pid = m.RunningPid("shopbridge-test");
    ASSERT_GT(pid, 0);
    std::vector<std::string> pasos;
    m.SetStepReporter([&](const std::string& p) { pasos.push_back(p); });

    m.Uninstall("shopbridge-test");
    // Gone, or a zombie that nobody has reaped yet (the daemon is not our child).
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string linea;
    std::getline(stat, linea);
    // The line reads "123 (name) Z ...", and the name may itself contain spaces or parentheses, so
    // the search is for the last ')'. In "123 (test) Z" it is at index 9 and the state letter at
    // 11, hence the + 2. An empty line means that the process, and its stat file with it, is gone.
    const size_t cierre = linea.rfind(')');
    EXPECT_TRUE(linea.empty() || (cierre != std::string::npos && linea.substr(cierre + 2, 1) == "Z"))
        << "the service still runs: " << linea;
    EXPECT_EQ(m.QueryState("shopbridge-test"), os::ServiceState::NotInstalled);
    EXPECT_FALSE(fs::exists(m.PidFilePath("shopbridge-test")));
    EXPECT_EQ(pasos, (std::vector<std::string>{"Servicio detenido (proceso " + std::to_string(pid) + ")",
                                               "Definición del servicio eliminada: " +
                                                   m.DefinitionPath("shopbridge-test")}));
    // A stopped service: only its definition goes.
    pasos.clear();
    // Installed but not started, so there is no "Servicio detenido" step this time.
    m.Install(Definicion(os::ExecutablePath(), {"--test-daemon"}));
    m.Uninstall("shopbridge-test");
    EXPECT_EQ(pasos, (std::vector<std::string>{"Definición del servicio eliminada: " +
                                               m.DefinitionPath("shopbridge-test")}));
}

TEST_F(PidFileServiceTest, ADaemonThatIgnoresTheStopIsKilledAfterTheTimeOut) {
    auto& m = *manager_;
    const std::string ready = folder_ + "/ready";
    m.Install(Definicion(os::ExecutablePath(), {"--test-daemon-stubborn", ready}));
    m.Start("shopbridge-test");
    // Waits at most 500 x 20 ms, about 10 seconds. Stopping before the file exists could catch the
    // daemon before it ignores SIGTERM, and the test would pass without reaching the kill.
    for (int i = 0; i < 500 && !fs::exists(ready); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(ready));
    ASSERT_EQ(m.QueryState("shopbridge-test"), os::ServiceState::Running);
    // SIGTERM is ignored, so only the SIGKILL after the time-out stops it.
    m.SetStopTimeout(std::chrono::milliseconds(200));
    m.Stop("shopbridge-test");
    EXPECT_EQ(m.QueryState("shopbridge-test"), os::ServiceState::Stopped);
}

TEST_F(PidFileServiceTest, APidThatIsNotTheServiceCountsAsStopped) {
    auto& m = *manager_;
    m.Install(Definicion(os::ExecutablePath(), {"--test-daemon"}));
    // A pid file left behind whose number now belongs to another program:
    // the service is not running and Stop must not touch that process.
    m.RegisterRunningProcess("shopbridge-test", 1);
    EXPECT_EQ(m.QueryState("shopbridge-test"), os::ServiceState::Stopped);
    EXPECT_THROW(m.Stop("shopbridge-test"), rtl::Exception);
    // The failed Stop still clears the stale pid file away.
    EXPECT_FALSE(fs::exists(m.PidFilePath("shopbridge-test")));
    // A pid that no longer exists.
    m.RegisterRunningProcess("shopbridge-test", 999999999);
    EXPECT_EQ(m.QueryState("shopbridge-test"), os::ServiceState::Stopped);
}

TEST_F(PidFileServiceTest, PauseAndContinueReachTheServiceAndItsStateFollows) {
    auto& m = *manager_;
    // The daemon gets the same folder and service name as this manager, so the mark it writes is
    // the one QueryState looks for here.
    m.Install(Definicion(os::ExecutablePath(), {"--test-daemon-pausable", folder_, "shopbridge-test"}));
    EXPECT_THROW(m.Pause("shopbridge-test"), rtl::Exception);  // not running
    m.Start("shopbridge-test");
    for (int i = 0; i < 500 && !fs::exists(folder_ + "/ready"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(fs::exists(folder_ + "/ready"));
    // The daemon writes its mark some time after the signal was sent, so the state is polled, for
    // up to about 5 seconds. The last query decides the result, also after a time-out.
    auto becomes = [&m](os::ServiceState state) {
        for (int i = 0; i < 500 && m.QueryState("shopbridge-test") != state; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m.QueryState("shopbridge-test") == state;
    };
    EXPECT_EQ(m.QueryState("shopbridge-test"), os::ServiceState::Running);
    m.Pause("shopbridge-test");
    EXPECT_TRUE(becomes(os::ServiceState::Paused));
    // Pins the number behind Paused, so that reordering the enumeration shows up here.
    EXPECT_EQ(static_cast<int>(m.QueryState("shopbridge-test")), 7);
    m.Continue("shopbridge-test");
    EXPECT_TRUE(becomes(os::ServiceState::Running));
    m.Pause("shopbridge-test");
    EXPECT_TRUE(becomes(os::ServiceState::Paused));
    // Stopped while paused: stopped, whatever mark it left.
    m.Stop("shopbridge-test");
    EXPECT_EQ(m.QueryState("shopbridge-test"), os::ServiceState::Stopped);
}

TEST_F(PidFileServiceTest, StartFailsForAMissingExecutable) {
    auto& m = *manager_;
    m.Install(Definicion(folder_ + "/missing-daemon"));
    EXPECT_THROW(m.Start("shopbridge-test"), rtl::Exception);
    // The failed start leaves no trace: the service is still installed and merely stopped.
    EXPECT_EQ(m.QueryState("shopbridge-test"), os::ServiceState::Stopped);
    // A path that does not begin with '/' (here a leading space) and an argument with a line break
    // are refused at Install already, not at Start.
    EXPECT_THROW(m.Install(Definicion(" /bin/sleep")), rtl::Exception);
    EXPECT_THROW(m.Install(Definicion("/bin/sleep", {"a\nb"})), rtl::Exception);
}

// The processes of this program started as the test daemon with `tag` on
// their command line.
std::vector<pid_t> DaemonsTagged(const std::string& tag) {
    std::vector<pid_t> pids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only the folders with an all-digit name are processes; /proc holds many other entries.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string cmdline = ss.str();
        // The NUL on either side makes the tag match as a whole argument: ".../services1" is not
        // found in ".../services10". The one after the flag also rules out the stubborn and
        // pausable variants. A process that has ended, or a zombie, gives an empty command line
        // and does not count.
        if (cmdline.find(std::string("--test-daemon") + '\0' + tag + '\0') != std::string::npos)
            pids.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return pids;
}

// Two starts at once (a window's automatic start beside its restart) launch
// one process: the other start finds it running and says so, and the pid
// file names the one that runs. Start returns once its process has taken
// the daemon's command line, so the count needs no waiting.
TEST_F(PidFileServiceTest, StartsAtTheSameTimeLaunchOneProcess) {
    auto& m = *manager_;
    // The plain daemon ignores its extra argument; the folder is there as the tag that
    // DaemonsTagged searches for.
    m.Install(Definicion(os::ExecutablePath(), {"--test-daemon", folder_}));
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
        SCOPED_TRACE(vuelta);
        // A starting gate: each thread adds one and spins until both have arrived, so the two
        // Start calls overlap as closely as possible.
        std::atomic<int> listos{0};
        std::atomic<int> fallos{0};
        std::string motivo;
        std::mutex mutexMotivo;
        std::vector<std::thread> hilos;
        for (int h = 0; h < 2; ++h)
            hilos.emplace_back([&] {
                // Each thread with a manager of its own, as two programs have.
                os::PidFileServiceManager propio(folder_);
                ++listos;
                while (listos < 2) std::this_thread::yield();
                try {
                    propio.Start("shopbridge-test");
                } catch (const rtl::Exception& e) {
                    ++fallos;
                    std::lock_guard lock(mutexMotivo);
                    motivo = e.what();
                }
            });
        // After the joins no thread writes any more, so `motivo` can be read below without its
        // mutex.
        for (auto& t : hilos) t.join();
        const std::vector<pid_t> daemons = DaemonsTagged(folder_);
        // Extra daemons are killed before the assertion, which would leave the test at once;
        // TearDown knows just the pid in the pid file and would miss them.
        for (pid_t pid : daemons)
            if (pid != m.RunningPid("shopbridge-test")) ::kill(pid, SIGKILL);
        ASSERT_EQ(daemons.size(), 1u);
        EXPECT_EQ(daemons[0], m.RunningPid("shopbridge-test"));
        EXPECT_EQ(fallos.load(), 1);
        EXPECT_EQ(motivo, "El servicio shopbridge-test ya está en ejecución");
        m.Stop("shopbridge-test");
        // Stop must leave no tagged process before the next round counts again.
        EXPECT_TRUE(DaemonsTagged(folder_).empty());
    }
    m.Uninstall("shopbridge-test");
    // The lock file lasts across starts and stops and goes with the uninstall.
    EXPECT_FALSE(fs::exists(m.LockPath("shopbridge-test")));
}

TEST(ServiceBackend, ChosenByTheVariable) {
    const char* old = std::getenv(os::kEnvServiceBackend);
    // Copied because setenv may invalidate the string that getenv returned. From here on `old`
    // serves only to tell a variable that was unset from one that was empty.
    const std::string saved = old ? old : "";
    setenv(os::kEnvServiceBackend, "pidfile", 1);
    EXPECT_EQ(os::DetectServiceBackend(), os::ServiceBackend::PidFile);
    // Only the dynamic type is examined; the manager is destroyed at the end of the statement.
    EXPECT_NE(dynamic_cast<os::PidFileServiceManager*>(os::CreateServiceManager().get()), nullptr);
    setenv(os::kEnvServiceBackend, "systemd", 1);
    EXPECT_EQ(os::DetectServiceBackend(), os::ServiceBackend::Systemd);
    EXPECT_NE(dynamic_cast<os::SystemdServiceManager*>(os::CreateServiceManager().get()), nullptr);
    // The environment belongs to the whole process, so the earlier value is put back for the tests
    // that follow.
    if (old)
        setenv(os::kEnvServiceBackend, saved.c_str(), 1);
    else
        unsetenv(os::kEnvServiceBackend);
}

TEST(RunCommand, CapturesOutputErrorsAndExitCode) {
    auto r = os::RunCommand({"sh", "-c", "echo out; echo err >&2; exit 3"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_EQ(r.output, "out\n");
    EXPECT_EQ(r.errors, "err\n");
    // A program that cannot be run gives -1 and no exception; a shell exit code, 0 to 255, cannot
    // be mistaken for it.
    EXPECT_EQ(os::RunCommand({"/nonexistent/program"}).exitCode, -1);
}

}  // namespace
