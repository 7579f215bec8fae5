#pragma once
// One send of the notice e-mail, run on the task pool: everything the
// pending-notice file holds goes as one message to the configured
// recipient; the file keeps only what was appended after it was read.
//
// A failed send logs one line and sets FErrorCorreoNotificado, so that
// later failures stay silent (and "Enviando mail" is not written) until a
// send succeeds. The desktop program adds the advice of a refused sign-in
// and opens its link; the service writes only the first advice line.
class TPrestaShopServerData;

class TEnviarCorreoTask {
public:
    explicit TEnviarCorreoTask(TPrestaShopServerData& dm) : FDm(dm) {}
    // Never raises.
    void Invoke() noexcept;

private:
    TPrestaShopServerData& FDm;
};
