#include "desktop/dialogs/CajaMensaje.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QScreen>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>
#include <algorithm>

#include "shopdata/TextoRespuesta.h"

namespace {

// A run of this many characters without a blank gets a break opportunity
// (an invisible zero-width space), so that a line without blanks (a shop's
// long token or a page of one line) wraps inside the box instead of making
// it as wide as the screen.
constexpr int kTramoSinCorte = 60;

QString ConCortes(const QString& texto) {
    QString r;
    r.reserve(texto.size() + texto.size() / kTramoSinCorte);
    int tramo = 0;
    for (const QChar c : texto) {
        if (c.isSpace()) {
            tramo = 0;
        } else if (++tramo > kTramoSinCorte && !c.isLowSurrogate()) {
            r += QChar(0x200B);
            tramo = 1;
        }
        r += c;
    }
    return r;
}

// Room the box needs beside its text: title bar, icon margins, buttons.
constexpr int kAltoMarco = 200;
// The widest a box's text runs before it wraps when the box's own width
// cannot be read (the box's limit on a screen of ordinary width), taken a
// little short so that wrapped lines are rather counted too many than too
// few.
constexpr int kAnchoTexto = 440;

// The screen lines a line of the text takes in a label `ancho` pixels wide,
// wrapped as the box's label wraps it: at blanks and at the breaks
// ConCortes adds, a word that does not fit beside the one before it going
// to the next line whole (so a word and a long run take three lines where
// the width of their text would say two).
int LineasEnvueltas(const QString& linea, const QFont& fuente, int ancho) {
    if (linea.isEmpty()) return 1;
    QTextLayout capa(ConCortes(linea), fuente);
    QTextOption opcion;
    opcion.setWrapMode(QTextOption::WordWrap);
    capa.setTextOption(opcion);
    int n = 0;
    capa.beginLayout();
    for (QTextLine l = capa.createLine(); l.isValid(); l = capa.createLine()) {
        l.setLineWidth(ancho);
        ++n;
    }
    capa.endLayout();
    return std::max(1, n);
}

// The text cut to the lines a box of `alto` pixels can show, with a note of
// the whole text's lines and bytes when something was cut: a shop's answer
// of many short lines would otherwise make the box taller than the screen,
// its buttons out of reach. A line that wraps counts as the lines it takes
// in a label `ancho` pixels wide.
QString CortadoALoQueCabe(const QString& texto, const QFont& fuente, int ancho, int alto, const std::string& entero) {
    const QFontMetrics fm(fuente);
    const int lineasCaben = std::max(4, (alto - kAltoMarco) / std::max(1, fm.lineSpacing()) - 1);
    const QStringList lineas = texto.split(QChar('\n'));
    QStringList mostradas;
    int usadas = 0;
    bool cortado = false;
    for (const QString& linea : lineas) {
        const int ocupa = LineasEnvueltas(linea, fuente, ancho);
        if (usadas + ocupa > lineasCaben) {
            // What is left of the room, from the start of this line.
            const int quedan = lineasCaben - usadas;
            if (quedan > 0) {
                // The longest start of it that fits.
                qsizetype n = 0;
                for (qsizetype hasta = linea.size(); n < hasta;) {
                    const qsizetype medio = (n + hasta + 1) / 2;
                    if (LineasEnvueltas(linea.left(medio), fuente, ancho) <= quedan) n = medio;
                    else hasta = medio - 1;
                }
                if (n > 0 && n < linea.size() && linea[n].isLowSurrogate()) --n;
                if (n > 0) mostradas << linea.left(n);
            }
            cortado = true;
            break;
        }
        mostradas << linea;
        usadas += ocupa;
    }
    if (!cortado) return texto;
    // A final line break ends the last line; it starts none.
    const auto lineasEnteras =
        std::count(entero.begin(), entero.end(), '\n') + (entero.empty() || entero.back() != '\n' ? 1 : 0);
    return mostradas.join(QChar('\n')) + QString::fromStdString(" [...] (texto cortado: " + std::to_string(lineasEnteras) +
                                                                 " líneas, " + std::to_string(entero.size()) +
                                                                 " bytes en total)");
}

// The label that shows the box's text; nullptr when Qt names it otherwise.
QLabel* Etiqueta(QMessageBox& caja) { return caja.findChild<QLabel*>(QStringLiteral("qt_msgbox_label")); }

// The width the box's label wraps its present text at: the box sizes
// itself for its text (on the screen it goes to) only while it is shown, so
// it is shown once where nothing appears, and hidden again.
int AnchoEtiqueta(QMessageBox& caja) {
    QLabel* etiqueta = Etiqueta(caja);
    if (etiqueta == nullptr) return kAnchoTexto;
    const bool visible = caja.isVisible();
    if (!visible) {
        caja.setAttribute(Qt::WA_DontShowOnScreen, true);
        caja.show();
    }
    const int ancho = etiqueta->contentsRect().width();
    if (!visible) {
        caja.hide();
        caja.setAttribute(Qt::WA_DontShowOnScreen, false);
    }
    return ancho > 0 ? ancho : kAnchoTexto;
}

// The height of the screen the box will be shown on, less what the
// desktop's panels take.
int AltoPantalla(QWidget* padre) {
    QScreen* pantalla = padre != nullptr ? padre->screen() : QGuiApplication::primaryScreen();
    return pantalla != nullptr ? pantalla->availableGeometry().height() : 600;
}

std::unique_ptr<QMessageBox> Terminada(std::unique_ptr<QMessageBox> caja, QMessageBox::StandardButton defecto) {
    if (defecto != QMessageBox::NoButton) caja->setDefaultButton(defecto);
    return caja;
}

}  // namespace

std::unique_ptr<QMessageBox> TCajaMensaje::Crear(QWidget* padre, QMessageBox::Icon icono, const QString& titulo,
                                                 const std::string& texto, QMessageBox::StandardButtons botones,
                                                 QMessageBox::StandardButton defecto) {
    auto caja = std::make_unique<QMessageBox>(icono, titulo, QString(), botones, padre);
    caja->setTextFormat(Qt::PlainText);
    const QString recortado = QString::fromStdString(TextoRespuesta::Recortado(texto));
    const int alto = AltoPantalla(padre);
    QLabel* etiqueta = Etiqueta(*caja);
    const QFont fuente = etiqueta != nullptr ? etiqueta->font() : caja->font();
    // The lines are counted at the width the box gives its label for the
    // text (half a small screen, or what its longest unbroken run needs).
    // The box may take another width for the text cut: it is counted again
    // at that one until the two agree (else at the narrowest seen, which
    // counts the most lines).
    caja->setText(ConCortes(recortado));
    int ancho = AnchoEtiqueta(*caja);
    int menor = ancho;
    for (int vuelta = 0; vuelta < 4; ++vuelta) {
        caja->setText(ConCortes(CortadoALoQueCabe(recortado, fuente, ancho, alto, texto)));
        const int otro = AnchoEtiqueta(*caja);
        if (otro == ancho) return Terminada(std::move(caja), defecto);
        menor = std::min(menor, otro);
        ancho = otro;
    }
    caja->setText(ConCortes(CortadoALoQueCabe(recortado, fuente, menor, alto, texto)));
    return Terminada(std::move(caja), defecto);
}

QMessageBox::StandardButton TCajaMensaje::Mostrar(QWidget* padre, QMessageBox::Icon icono, const QString& titulo,
                                                  const std::string& texto, QMessageBox::StandardButtons botones,
                                                  QMessageBox::StandardButton defecto) {
    const auto caja = Crear(padre, icono, titulo, texto, botones, defecto);
    caja->exec();
    return caja->standardButton(caja->clickedButton());
}

void TCajaMensaje::Error(QWidget* padre, const QString& titulo, const std::string& texto) {
    Mostrar(padre, QMessageBox::Critical, titulo, texto, QMessageBox::Ok, QMessageBox::NoButton);
}

void TCajaMensaje::Aviso(QWidget* padre, const QString& titulo, const std::string& texto) {
    Mostrar(padre, QMessageBox::Warning, titulo, texto, QMessageBox::Ok, QMessageBox::NoButton);
}

void TCajaMensaje::Informacion(QWidget* padre, const QString& titulo, const std::string& texto) {
    Mostrar(padre, QMessageBox::Information, titulo, texto, QMessageBox::Ok, QMessageBox::NoButton);
}

QMessageBox::StandardButton TCajaMensaje::Pregunta(QWidget* padre, const QString& titulo, const std::string& texto,
                                                   QMessageBox::StandardButtons botones,
                                                   QMessageBox::StandardButton defecto) {
    return Mostrar(padre, QMessageBox::Question, titulo, texto, botones, defecto);
}
