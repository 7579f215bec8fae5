#pragma once
// One public-address look-up on the task pool, and the completion chosen
// by whoever started it (run only after a successful look-up). Look-ups of
// the process run one at a time, each with its completion, so that two
// never interleave their dynamic-DNS updates.
#include <functional>

class TPrestaShopServerData;

class TExternalIPTask {
public:
    explicit TExternalIPTask(TPrestaShopServerData& dm) : FDm(dm) {}
    std::function<void()> FCompletion;  // empty: none
    // Never raises.
    void Invoke() noexcept;

private:
    TPrestaShopServerData& FDm;
};
