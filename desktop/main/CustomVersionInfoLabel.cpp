/*
 * Keeps a label's text equal to one field of its attached component; attaching and detaching go
 * through the component, so that neither keeps a pointer to the other after it is gone.
 */
#include "desktop/main/CustomVersionInfoLabel.h"

#include "desktop/main/AppVersionInfo.h"

TCustomVersionInfoLabel::TCustomVersionInfoLabel(QWidget* padre) : QLabel(padre) {
    // The texts are shown as they stand: no accelerator characters.
    setTextFormat(Qt::PlainText);
}

TCustomVersionInfoLabel::~TCustomVersionInfoLabel() {
    if (FVersionInfo) FVersionInfo->Separar(this);
}

void TCustomVersionInfoLabel::SetVersionInfo(TAppVersionInfo* info) {
    if (info == FVersionInfo) return;
    if (FVersionInfo) FVersionInfo->Separar(this);
    FVersionInfo = info;
    if (FVersionInfo) FVersionInfo->Adjuntar(this);
    VersionInfoCambiada();
}

void TCustomVersionInfoLabel::VersionInfoCambiada() {
    setText(FVersionInfo ? QString::fromStdString(GetVersionLabelText()) : QString());
}

// Here the component itself lets go, so the pointer is dropped without calling Separar.
void TCustomVersionInfoLabel::VersionInfoLiberada() {
    FVersionInfo = nullptr;
    VersionInfoCambiada();
}
