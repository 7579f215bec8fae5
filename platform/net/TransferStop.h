#pragma once
// A stop request for HTTP transfers in flight. A client given one (see
// HttpClient::SetStop) looks at it at least once a second while a request
// is under way, connecting or waiting for an answer included, and ends the
// request with HttpError (Cause::Stopped) once it is raised: a stopping
// program does not wait for a server that never answers.
//
// Raise may be called from any thread (a signal handler's thread, the
// service's stop); the flag stays raised until Lower.
#include <atomic>

namespace net {

class TransferStop {
public:
    void Raise() noexcept { raised_.store(true); }
    void Lower() noexcept { raised_.store(false); }
    bool Raised() const noexcept { return raised_.load(); }

private:
    std::atomic<bool> raised_{false};
};

}  // namespace net
