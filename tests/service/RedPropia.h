#pragma once
// A test run again in a network of its own, where one machine holds whole
// IPv6 networks: its own program started once more, with a filter for that
// test alone, in a new network namespace whose loopback is up and routes
// every address of fd00::/16 to the machine itself, any of which a socket
// may bind (so that connections come from thousands of addresses of one
// /64, as from a machine behind one IPv6 prefix). Nothing of it reaches the
// machine's own network, and it ends with the program.
//
// A test calls Correr() when Dentro() is false and reports its outcome;
// inside, Dentro() is true and the test does its work. Making the namespace
// needs root (CAP_SYS_ADMIN and CAP_NET_ADMIN); where it cannot be made the
// outcome says why, and the test is to be skipped with that reason.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ErpDatabase.h"

extern char** environ;

namespace redpropia {

// Set in the program started inside: the file it writes once it is there.
inline const char* const kMarca = "SHOPBRIDGE_RED_PROPIA";

inline bool Dentro() {
    const char* m = std::getenv(kMarca);
    return m && *m;
}

// Called first by the test inside: tells the program outside that it ran.
inline void Anunciar() {
    if (const char* m = std::getenv(kMarca); m && *m) std::ofstream(m) << "dentro\n";
}

struct TResultado {
    // Why the namespace could not be made; empty when the test ran inside.
    std::string sinRed;
    // What went wrong outside the test itself (the namespace's set-up, the
    // program's start, its end); empty when none.
    std::string fallo;
    int codigo = -1;  // the program's exit code
};

namespace detail {

// A step of the set-up in the child, and its errno, sent to the parent
// when it fails.
struct TPaso {
    int paso = 0;
    int error = 0;
};

// The request that routes fd00::/16 to the loopback as local, as
// `ip -6 route add local fd00::/16 dev lo` makes it; built before the
// fork, since the child may only make system calls.
struct TRuta {
    nlmsghdr h;
    rtmsg r;
    char atributos[64];
};

inline size_t Ruta(TRuta& m, int lo) {
    std::memset(&m, 0, sizeof m);
    m.h.nlmsg_type = RTM_NEWROUTE;
    m.h.nlmsg_flags = NLM_F_REQUEST | NLM_F_ACK | NLM_F_CREATE | NLM_F_EXCL;
    m.h.nlmsg_seq = 1;
    m.r.rtm_family = AF_INET6;
    m.r.rtm_dst_len = 16;
    m.r.rtm_table = RT_TABLE_LOCAL;
    m.r.rtm_protocol = RTPROT_BOOT;
    m.r.rtm_scope = RT_SCOPE_HOST;
    m.r.rtm_type = RTN_LOCAL;
    size_t largo = NLMSG_ALIGN(NLMSG_LENGTH(sizeof(rtmsg)));
    auto* destino = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&m) + largo);
    destino->rta_type = RTA_DST;
    destino->rta_len = RTA_LENGTH(16);
    inet_pton(AF_INET6, "fd00::", RTA_DATA(destino));
    largo += RTA_ALIGN(destino->rta_len);
    auto* salida = reinterpret_cast<rtattr*>(reinterpret_cast<char*>(&m) + largo);
    salida->rta_type = RTA_OIF;
    salida->rta_len = RTA_LENGTH(sizeof(int));
    std::memcpy(RTA_DATA(salida), &lo, sizeof(int));
    largo += RTA_ALIGN(salida->rta_len);
    m.h.nlmsg_len = static_cast<uint32_t>(largo);
    return largo;
}

// In the child: the namespace and its set-up; 0 when done, else the step
// that failed (errno set).
inline int Preparar(const TRuta& ruta, size_t largoRuta) {
    if (unshare(CLONE_NEWNET) != 0) return 1;
    // The loopback of a new namespace is down.
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return 2;
    ifreq ifr{};
    std::memcpy(ifr.ifr_name, "lo", 3);
    if (ioctl(s, SIOCGIFFLAGS, &ifr) != 0) return 2;
    ifr.ifr_flags = static_cast<short>(ifr.ifr_flags | IFF_UP);
    if (ioctl(s, SIOCSIFFLAGS, &ifr) != 0) return 2;
    close(s);
    const int nl = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (nl < 0) return 3;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (sendto(nl, &ruta, largoRuta, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0) return 3;
    alignas(nlmsghdr) char respuesta[1024];
    const ssize_t n = recv(nl, respuesta, sizeof respuesta, 0);
    if (n < static_cast<ssize_t>(NLMSG_LENGTH(sizeof(nlmsgerr)))) return 3;
    const auto* h = reinterpret_cast<const nlmsghdr*>(respuesta);
    if (h->nlmsg_type == NLMSG_ERROR) {
        const int e = static_cast<const nlmsgerr*>(NLMSG_DATA(h))->error;
        if (e != 0) {
            errno = -e;
            return 3;
        }
    }
    close(nl);
    // Any address of the routed prefix may be bound, not only those of an
    // interface.
    const int f = open("/proc/sys/net/ipv6/ip_nonlocal_bind", O_WRONLY | O_CLOEXEC);
    if (f < 0 || write(f, "1", 1) != 1) return 4;
    close(f);
    return 0;
}

inline const char* NombrePaso(int paso) {
    switch (paso) {
        case 1: return "unshare(CLONE_NEWNET)";
        case 2: return "bringing the loopback up";
        case 3: return "routing fd00::/16 to the loopback";
        case 4: return "net.ipv6.ip_nonlocal_bind";
        default: return "starting the test program";
    }
}

}  // namespace detail

// Runs the current test again (its program, filtered to it) in a network
// of its own, with the test's output on this one's, and waits for its end.
inline TResultado Correr() {
    TResultado r;
    const auto* prueba = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string filtro = std::string("--gtest_filter=") + prueba->test_suite_name() + "." + prueba->name();
    const std::string marca = testsupport::NewTempPath("-red-propia");
    std::filesystem::remove(marca);
    const std::string entradaMarca = std::string(kMarca) + "=" + marca;
    std::vector<std::string> entorno;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, kMarca, std::strlen(kMarca)) != 0) entorno.emplace_back(*e);
    entorno.push_back(entradaMarca);
    std::vector<char*> envp;
    for (auto& e : entorno) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string programa = "/proc/self/exe";
    std::string argumento = filtro;
    char* argv[] = {programa.data(), argumento.data(), nullptr};

    detail::TRuta ruta;
    const size_t largoRuta = detail::Ruta(ruta, static_cast<int>(if_nametoindex("lo")));
    int tubo[2];
    if (pipe2(tubo, O_CLOEXEC) != 0) {
        r.fallo = std::string("pipe: ") + std::strerror(errno);
        return r;
    }
    std::fflush(nullptr);
    const pid_t padre = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        r.fallo = std::string("fork: ") + std::strerror(errno);
        close(tubo[0]);
        close(tubo[1]);
        return r;
    }
    if (pid == 0) {
        close(tubo[0]);
        // Ends with the test that started it, even when that one is killed.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != padre) _exit(127);
        detail::TPaso p;
        p.paso = detail::Preparar(ruta, largoRuta);
        if (p.paso == 0) {
            execve(argv[0], argv, envp.data());
            p.paso = 5;
        }
        p.error = errno;
        [[maybe_unused]] const ssize_t escrito = write(tubo[1], &p, sizeof p);
        _exit(127);
    }
    close(tubo[1]);
    detail::TPaso p;
    ssize_t leidos;
    do leidos = read(tubo[0], &p, sizeof p);
    while (leidos < 0 && errno == EINTR);
    close(tubo[0]);
    int estado = 0;
    while (waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
    }
    if (leidos == static_cast<ssize_t>(sizeof p)) {
        const std::string motivo = std::string(detail::NombrePaso(p.paso)) + ": " + std::strerror(p.error);
        // No namespace without the rights to make one, and no IPv6 in a
        // kernel without it: the test cannot run here.
        if (p.paso == 1 || (p.error == EAFNOSUPPORT || (p.paso == 4 && p.error == ENOENT)))
            r.sinRed = "no network of the test's own can be made here (" + motivo +
                       "); it needs root, or CAP_SYS_ADMIN and CAP_NET_ADMIN, and IPv6";
        else
            r.fallo = "the network of the test's own could not be set up: " + motivo;
        return r;
    }
    r.codigo = WIFEXITED(estado) ? WEXITSTATUS(estado) : 128 + WTERMSIG(estado);
    std::error_code ec;
    if (!std::filesystem::exists(marca, ec))
        r.fallo = "the test did not run in the network of its own (" + filtro + ", exit code " +
                  std::to_string(r.codigo) + ")";
    else if (r.codigo != 0)
        r.fallo = "the test failed in the network of its own (exit code " + std::to_string(r.codigo) +
                  "; its output is above)";
    std::filesystem::remove(marca, ec);
    return r;
}

}  // namespace redpropia

// Runs the rest of the current test in a network of its own: outside it,
// the test is run again there and its outcome reported here (skipped where
// no such network can be made).
#define SHOPBRIDGE_EN_RED_PROPIA()                                            \
    do {                                                                      \
        if (!redpropia::Dentro()) {                                           \
            const redpropia::TResultado resultado_ = redpropia::Correr();     \
            if (!resultado_.sinRed.empty()) GTEST_SKIP() << resultado_.sinRed; \
            EXPECT_EQ(resultado_.fallo, "");                                  \
            return;                                                           \
        }                                                                     \
        redpropia::Anunciar();                                                \
    } while (false)
