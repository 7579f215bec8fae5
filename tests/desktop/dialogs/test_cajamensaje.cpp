// The program's message boxes: whatever text they are given is shown as
// written (markup never becomes a link or an image) and at a readable length.
#include <gtest/gtest.h>

#include <QMessageBox>

#include "desktop/dialogs/CajaMensaje.h"
#include "shopdata/TextoRespuesta.h"
#include "tests/desktop/ComunEscritorio.h"

namespace prueba_cajamensaje {

TEST(CajaMensaje, TextIsPlainAndCut) {
    comunescritorio::Aplicacion();
    const std::string marcado = "<a href=\"https://malo.example/\">pulse</a> <img src=\"/etc/x.png\"> & <b>";
    for (const auto icono : {QMessageBox::Critical, QMessageBox::Warning, QMessageBox::Information,
                             QMessageBox::Question}) {
        const auto caja = TCajaMensaje::Crear(nullptr, icono, "Tendalia", marcado);
        EXPECT_EQ(caja->textFormat(), Qt::PlainText);
        EXPECT_EQ(caja->text().toStdString(), marcado);
    }
    const std::string grande = std::string(4 * 1024 * 1024, 'x');
    const auto caja = TCajaMensaje::Crear(nullptr, QMessageBox::Critical, "Tendalia", grande);
    EXPECT_LT(caja->text().size(), static_cast<qsizetype>(TextoRespuesta::kLargoMostrado + 100));
    EXPECT_EQ(caja->defaultButton(), nullptr);
    const auto pregunta = TCajaMensaje::Crear(nullptr, QMessageBox::Question, "Tendalia", "¿Seguro?",
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    EXPECT_EQ(pregunta->defaultButton(), pregunta->button(QMessageBox::No));
}

// A shop's 4 MB answer of one line, cut for the memo or the order tab and
// then shown in a box: the note keeps the whole answer's size, and the line
// wraps inside a box of ordinary width.
TEST(CajaMensaje, ACutAnswerKeepsItsSizeAndItsOneLineWraps) {
    comunescritorio::Aplicacion();
    const std::string cuerpo = std::string(4 * 1024 * 1024, 'x') + " FIN";
    const std::string nota = "texto cortado: " + std::to_string(cuerpo.size()) + " bytes en total";
    const std::string cortado = TextoRespuesta::ParaMostrar(cuerpo, {});
    EXPECT_EQ(TextoRespuesta::Recortado(cortado), cortado);
    const auto caja = TCajaMensaje::Crear(nullptr, QMessageBox::Critical, "Tendalia", cortado);
    const std::string mostrado = caja->text().toStdString();
    EXPECT_NE(mostrado.find(nota), std::string::npos) << mostrado.substr(mostrado.size() - 80);
    caja->show();
    EXPECT_LT(caja->width(), 900);
    caja->hide();
    // The wrap adds no visible character.
    QString visible = caja->text();
    visible.remove(QChar(0x200B));
    EXPECT_EQ(visible.toStdString(), cortado);
}

}  // namespace prueba_cajamensaje
