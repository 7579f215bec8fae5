#pragma once
// What the desktop tests share: the Qt application (offscreen), a fake
// window and a fake service control that record what the controller asks,
// and the records of a user log.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "desktop/main/ControlServicio.h"
#include "desktop/main/InterfazPrincipal.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exception.h"
#include "shopdata/EscritorLog.h"

#include "tests/desktop/TitulosCompletos.h"

namespace comunescritorio {

// The one QApplication of the test program, without a display.
inline QApplication& Aplicacion() {
    static int argc = 1;
    static char nombre[] = "test_desktop";
    static char* argv[] = {nombre, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: it would outlive the globals Qt tears down at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Draws the widget into build/screenshots/<nombre>.png; the picture must
// not be of one colour only.
inline void GuardarCaptura(QWidget& w, const QString& nombre) {
    const QPixmap imagen = w.grab();
    tituloscompletos::Comprobar(w, nombre);
    ASSERT_FALSE(imagen.isNull());
    const QImage img = imagen.toImage();
    bool variado = false;
    for (int y = 0; y < img.height() && !variado; y += 7)
        for (int x = 0; x < img.width() && !variado; x += 7) variado = img.pixel(x, y) != img.pixel(0, 0);
    EXPECT_TRUE(variado);
    ASSERT_TRUE(QDir().mkpath(SHOPBRIDGE_SCREENSHOTS_DIR));
    const QString ruta = QString(SHOPBRIDGE_SCREENSHOTS_DIR) + "/" + nombre + ".png";
    ASSERT_TRUE(imagen.save(ruta, "PNG")) << ruta.toStdString();
}

// Runs the event loop until the condition holds or the time is up.
inline bool Esperar(const std::function<bool()>& condicion, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!condicion()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// One 500-byte record as the log writer makes it.
inline std::string Registro(int nivel, const std::string& usuario, const std::string& bbdd,
                            const std::string& mensaje) {
    return TEscritorLog::Registro(rtl::EncodeDateTime(2026, 12, 17, 10, 30, 0, 0), static_cast<uint8_t>(nivel),
                                  usuario, bbdd, mensaje);
}

// How often a text stands in a log file (UTF-8 text, Windows-1252 file).
inline int Veces(const std::string& log, const std::string& texto) {
    const std::string buscado = rtl::Utf8ToWin1252(texto);
    int n = 0;
    for (size_t p = log.find(buscado); p != std::string::npos; p = log.find(buscado, p + 1)) ++n;
    return n;
}

class TServicioFalso : public TControlServicio {
public:
    std::atomic<int> estado{1};
    std::atomic<int> inicios{0};
    std::atomic<int> paradas{0};
    std::atomic<int> consultas{0};
    // false: a start request is taken but the service stays stopped.
    std::atomic<bool> arranca{true};
    std::string version = "2.4.1.7";
    // Failures to raise (empty: none).
    std::string falloIniciar;
    std::string falloParar;
    // After a stop the service reads stopped from this many queries on
    // (-1: it never stops).
    std::atomic<int> consultasHastaDetenido{0};
    // Called on the control thread: after a stop has taken effect, and in a
    // start before it takes effect (the service still reads as before).
    // Set before the request is made.
    std::function<void()> alParar;
    std::function<void()> alIniciar;

    int Estado() noexcept override {
        ++consultas;
        if (detenidoEn >= 0 && consultas >= detenidoEn) {
            detenidoEn = -1;
            estado = 1;
        }
        return estado;
    }
    std::string Version() noexcept override { return version; }
    void Iniciar() override {
        ++inicios;
        if (alIniciar) alIniciar();
        if (!falloIniciar.empty()) throw rtl::Exception(falloIniciar);
        if (arranca) estado = 4;
    }
    void Parar() override {
        ++paradas;
        if (!falloParar.empty()) throw rtl::Exception(falloParar);
        const int n = consultasHastaDetenido;
        if (n == 0)
            estado = 1;
        else if (n > 0)
            detenidoEn = consultas + n;
        else
            estado = 3;
        if (alParar) alParar();
    }

private:
    std::atomic<int> detenidoEn{-1};
};

class TVentanaFalsa : public TInterfazPrincipal {
public:
    std::string titulo;
    std::string paneles[2];
    std::vector<std::string> informaciones;
    std::vector<std::string> mensajes;
    std::vector<std::string> errores;
    std::vector<std::string> ventanasPedidas;
    std::set<std::string> ventanasDisponibles;
    std::map<std::string, bool> habilitados;
    std::vector<std::string> urls;
    std::vector<std::string> carpetas;
    int acercas = 0;
    int terminaciones = 0;
    bool visible = true;
    bool respuesta = true;

    void Informacion(const std::string& t) override { informaciones.push_back(t); }
    bool Pregunta(const std::string&) override { return respuesta; }
    void Error(const std::string& t) override { errores.push_back(t); }
    void Mensaje(const std::string& t) override { mensajes.push_back(t); }
    void Progreso(int, int) override {}
    void Habilitar(const std::string& g, bool h) override { habilitados[g] = h; }
    void Titulo(const std::string& t) override { titulo = t; }
    void Panel(int p, const std::string& t) override { paneles[p] = t; }
    void AbrirUrl(const std::string& u) override { urls.push_back(u); }
    void AbrirCarpeta(const std::string& c) override { carpetas.push_back(c); }
    bool AbrirVentana(const std::string& clase) override {
        ventanasPedidas.push_back(clase);
        return ventanasDisponibles.count(clase) != 0;
    }
    void MostrarAcerca() override { ++acercas; }
    void Terminar() override { ++terminaciones; }
    bool Visible() const override { return visible; }
};

}  // namespace comunescritorio
