#include "desktop/main/ReporterQt.h"

#include <QApplication>
#include <QMessageBox>

#include "shopdata/PrestaShopServerData.h"

namespace {
QString TextoReporter(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

void TReporterQt::Error(const std::string& title, const std::string& text, const std::string& detail) {
    if (PrestaShopServerData)
        PrestaShopServerData->EscribirLog(0, false, "Sistema", "-", detail.empty() ? text : text + ": " + detail);
    QMessageBox::critical(QApplication::activeWindow(), TextoReporter(title), TextoReporter(text));
}

void TReporterQt::Warning(const std::string& title, const std::string& text) {
    QMessageBox::warning(QApplication::activeWindow(), TextoReporter(title), TextoReporter(text));
}

void TReporterQt::Info(const std::string& title, const std::string& text) {
    QMessageBox::information(QApplication::activeWindow(), TextoReporter(title), TextoReporter(text));
}

rtl::Answer TReporterQt::Ask(const std::string& title, const std::string& text, rtl::Answer defaultAnswer,
                             bool withCancel) {
    auto botones = QMessageBox::Yes | QMessageBox::No;
    if (withCancel) botones |= QMessageBox::Cancel;
    const auto defecto = defaultAnswer == rtl::Answer::Yes  ? QMessageBox::Yes
                         : defaultAnswer == rtl::Answer::No ? QMessageBox::No
                                                            : QMessageBox::Cancel;
    const auto r = QMessageBox::question(QApplication::activeWindow(), TextoReporter(title), TextoReporter(text), botones, defecto);
    return r == QMessageBox::Yes ? rtl::Answer::Yes : r == QMessageBox::No ? rtl::Answer::No : rtl::Answer::Cancel;
}
