/*
 * Shows the program's messages and questions as Qt message boxes over the active window. Errors
 * are also written to the log when the data module exists; warnings and information go to the box
 * alone. Ask translates rtl::Answer to Qt's buttons and the pressed button back.
 */
#include "desktop/main/ReporterQt.h"

#include <QApplication>
#include <QMessageBox>

#include "shopdata/PrestaShopServerData.h"
#include "desktop/dialogs/CajaMensaje.h"

namespace {
QString TextoReporter(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

void TReporterQt::Error(const std::string& title, const std::string& text, const std::string& detail) {
    // The detail reaches the log but not the box: text "A" with detail "B" logs "A: B" and shows
    // "A".
    if (PrestaShopServerData)
        PrestaShopServerData->EscribirLog(0, false, "Sistema", "-", detail.empty() ? text : text + ": " + detail);
    TCajaMensaje::Error(QApplication::activeWindow(), TextoReporter(title), text);
}

void TReporterQt::Warning(const std::string& title, const std::string& text) {
    TCajaMensaje::Aviso(QApplication::activeWindow(), TextoReporter(title), text);
}

void TReporterQt::Info(const std::string& title, const std::string& text) {
    TCajaMensaje::Informacion(QApplication::activeWindow(), TextoReporter(title), text);
}

rtl::Answer TReporterQt::Ask(const std::string& title, const std::string& text, rtl::Answer defaultAnswer,
                             bool withCancel) {
    auto botones = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) botones |= QMessageBox::Cancel;
    const auto defecto = defaultAnswer == rtl::Answer::Yes  ? QMessageBox::Yes
                         : defaultAnswer == rtl::Answer::No ? QMessageBox::No
                                                            : QMessageBox::Cancel;
    const auto r = TCajaMensaje::Pregunta(QApplication::activeWindow(), TextoReporter(title), text, botones, defecto);
    // Any result other than Yes or No counts as Cancel, even when no Cancel button was offered.
    return r == QMessageBox::Yes ? rtl::Answer::Yes : r == QMessageBox::No ? rtl::Answer::No : rtl::Answer::Cancel;
}
