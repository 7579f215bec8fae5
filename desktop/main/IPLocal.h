#pragma once
// The machine's local address as the main window writes it to "HttpIp":
// the first IPv4 address of an interface that is up and not the loopback,
// else "127.0.0.1".
#include <string>

namespace UIPLocal {
std::string DireccionIPLocal();
}
