// The program's message boxes: whatever text they are given is shown as
// written (markup never becomes a link or an image) and at a readable length.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTest>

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

// A shop's answer of many lines (the 61 lines of a refused "Actualizar
// lista", twenty lines that each wrap, one line of 2,000 characters, lines
// of a word and a long run, lines of short words) gives a
// box no taller than the screen it is shown on, its "Aceptar" inside it, and
// a note that says how long the whole answer was. Drawn as it lies on a
// 1366x768 desktop into build/screenshots/.
TEST(CajaMensaje, AnAnswerOfManyLinesFitsTheScreenWithItsButton) {
    comunescritorio::Aplicacion();
    std::string sesentaYUna;
    for (int i = 1; i <= 61; ++i) sesentaYUna += "Línea " + std::to_string(i) + ": campo rechazado\n";
    std::string envueltas;
    for (int i = 1; i <= 20; ++i) envueltas += std::string(110, static_cast<char>('a' + i % 26)) + " fin\n";
    // A word and a long run without blanks: the run does not fit beside the
    // word, so Qt wraps each line into three where the width of its text
    // would say two.
    std::string palabraYTramo;
    for (int i = 1; i <= 40; ++i) palabraYTramo += "Referencia " + std::string(100, 'x') + "\n";
    // Lines of short words, in a box as narrow as the screen makes it: they
    // wrap at the box's own width, not at that of a wider screen.
    std::string palabras;
    for (int i = 1; i <= 40; ++i) {
        for (int j = 0; j < 14; ++j) palabras += "palabra ";
        palabras += "\n";
    }
    struct Caso {
        const char* nombre;
        std::string texto;
        const char* nota;
        const char* captura;  // drawn into build/screenshots/ under this name
    } casos[] = {
        {"61 líneas", sesentaYUna, "texto cortado: 61 líneas, ", "CajaMensaje_respuesta_larga"},
        {"20 líneas que se parten", envueltas, nullptr, nullptr},
        {"una línea de 2000", std::string(2000, 'x'), nullptr, nullptr},
        {"palabra y tramo", palabraYTramo, "texto cortado: 40 líneas, ", "CajaMensaje_palabra_y_tramo"},
        {"palabras cortas", palabras, "texto cortado: 40 líneas, ", nullptr},
    };
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    for (const auto& k : casos) {
        SCOPED_TRACE(k.nombre);
        const auto caja = TCajaMensaje::Crear(nullptr, QMessageBox::Critical, "Tendalia", k.texto);
        caja->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(caja.get()));
        QCoreApplication::processEvents();
        EXPECT_LE(caja->frameGeometry().height(), pantalla.height());
        EXPECT_LE(caja->frameGeometry().width(), pantalla.width());
        const QAbstractButton* aceptar = caja->button(QMessageBox::Ok);
        ASSERT_NE(aceptar, nullptr);
        EXPECT_TRUE(aceptar->isVisible());
        EXPECT_TRUE(caja->rect().contains(QRect(aceptar->mapTo(caja.get(), QPoint(0, 0)), aceptar->size())));
        if (k.nota) {
            EXPECT_NE(caja->text().toStdString().find(k.nota), std::string::npos);
        }
        if (k.captura) {
            // As it lies on an ordinary laptop's screen.
            QImage escritorio(1366, 768, QImage::Format_RGB32);
            escritorio.fill(QColor(0x3a, 0x6e, 0xa5));
            const QPixmap imagen = caja->grab();
            ASSERT_LE(imagen.height(), 768);
            QPainter pintor(&escritorio);
            pintor.drawPixmap((1366 - imagen.width()) / 2, (768 - imagen.height()) / 2, imagen);
            pintor.end();
            ASSERT_TRUE(QDir().mkpath(SHOPBRIDGE_SCREENSHOTS_DIR));
            ASSERT_TRUE(escritorio.save(QString(SHOPBRIDGE_SCREENSHOTS_DIR) + "/" + k.captura + ".png", "PNG"));
        }
        caja->hide();
    }
    // A short answer is shown whole.
    const auto corta = TCajaMensaje::Crear(nullptr, QMessageBox::Critical, "Tendalia", "uno\ndos\ntres");
    EXPECT_EQ(corta->text().toStdString(), "uno\ndos\ntres");
}

}  // namespace prueba_cajamensaje
