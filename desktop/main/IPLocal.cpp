/*
 * Walks the machine's network interfaces and returns the first suitable IPv4 address as text, with
 * the loopback address as the answer when the walk fails or finds none.
 */
#include "desktop/main/IPLocal.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace UIPLocal {

std::string DireccionIPLocal() {
    ifaddrs* lista = nullptr;
    if (::getifaddrs(&lista) != 0) return "127.0.0.1";
    std::string resultado = "127.0.0.1";
    for (ifaddrs* i = lista; i; i = i->ifa_next) {
        // An interface without an address has a null ifa_addr, so that is tested before the
        // family.
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        if (!(i->ifa_flags & IFF_UP) || (i->ifa_flags & IFF_LOOPBACK)) continue;
        char texto[INET_ADDRSTRLEN] = {};
        const auto* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if (::inet_ntop(AF_INET, &a->sin_addr, texto, sizeof texto)) {
            resultado = texto;
            break;
        }
    }
    ::freeifaddrs(lista);
    return resultado;
}

}  // namespace UIPLocal
