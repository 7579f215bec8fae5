// Qt's own buttons in Spanish: with Qt's translation from the distribution's
// package, and with the program's own captions where that package is
// missing (a folder without it).
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include "desktop/window/TraduccionQt.h"
#include "tests/desktop/ComunEscritorio.h"

namespace prueba_traduccionqt {

struct TCaso {
    const char* nombre;
    bool paquete;  // Qt's folder, where the package puts qtbase_es
};

class TraduccionQt : public ::testing::TestWithParam<TCaso> {};

TEST_P(TraduccionQt, MessageBoxButtonsReadInSpanish) {
    comunescritorio::Aplicacion();
    QTemporaryDir vacia;
    ASSERT_TRUE(vacia.isValid());
    {
        TTraduccionQt traduccion(GetParam().paquete ? QString() : vacia.path());
        EXPECT_EQ(traduccion.QtCargada(), GetParam().paquete);
        QMessageBox caja(QMessageBox::Question, "Tendalia", "¿Desea continuar?",
                         QMessageBox::Ok | QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        const auto texto = [&caja](QMessageBox::StandardButton b) {
            return caja.button(b)->text().remove('&').toStdString();
        };
        EXPECT_EQ(texto(QMessageBox::Ok), "Aceptar");
        EXPECT_EQ(texto(QMessageBox::Yes), "Sí");
        EXPECT_EQ(texto(QMessageBox::No), "No");
        EXPECT_EQ(texto(QMessageBox::Cancel), "Cancelar");
    }
    // Gone with the object: the other tests see Qt as it was.
    QMessageBox caja(QMessageBox::Information, "Tendalia", "Hecho", QMessageBox::Ok);
    EXPECT_EQ(caja.button(QMessageBox::Ok)->text().remove('&').toStdString(), "OK");
}

INSTANTIATE_TEST_SUITE_P(Carpetas, TraduccionQt,
                         ::testing::Values(TCaso{"QtPackage", true}, TCaso{"WithoutThePackage", false}),
                         [](const auto& i) { return std::string(i.param.nombre); });

}  // namespace prueba_traduccionqt
