#pragma once
// A label that shows one field of a version-information component and
// follows its changes: attached to the component, it is told of every
// change of file or enabled state and reads its text again. Without a
// component its text is empty.
#include <QLabel>

#include <string>

class TAppVersionInfo;

class TCustomVersionInfoLabel : public QLabel {
public:
    explicit TCustomVersionInfoLabel(QWidget* padre = nullptr);
    ~TCustomVersionInfoLabel() override;

    TAppVersionInfo* VersionInfo() const { return FVersionInfo; }
    // Detaches from the old component, attaches to the new one and reads
    // the text again; no effect when unchanged.
    void SetVersionInfo(TAppVersionInfo* info);

    // The component changed (or is going away: `info` null).
    void VersionInfoCambiada();
    void VersionInfoLiberada();

protected:
    // The field this label shows.
    virtual std::string GetVersionLabelText() const = 0;
    // For the field: the attached component, or null.
    const TAppVersionInfo* Info() const { return FVersionInfo; }

private:
    TAppVersionInfo* FVersionInfo = nullptr;
};
